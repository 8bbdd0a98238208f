// SPDX-License-Identifier: GPL-3.0-or-later
// Resumo_Rele: one row of the site overview for one relay, computed without
// widgets from the relay's own slots (Rele::slot), the ages of its reads and
// its status words as its model description names them. The overview table
// shows it; nothing here touches a window.
#pragma once

#include "Idade_Valor.h"

#include <QColor>
#include <QString>

#include <functional>

struct Rele;

// The link state of a relay as the overview shows it.
enum class Estado_Ligacao {
    Nunca_Lido,      // switched on but nothing read from it yet, or never polled
    Em_Linha,        // polled, and its values are recent
    Velho,           // read once, but no longer polled: its values are old
    Fora_De_Linha,   // polled, and its values are older than the limit: it does not answer
    Indisponivel,    // the road in use never reads its temperatures (a mirror gateway's range)
};

// What the row reads besides the slot table.
struct Entrada_Resumo {
    bool emScan = false;       // the scan runs and the relay is switched on
    bool velho = false;        // its values are older than the limit (Log_Comunicacao::valoresVelhos)
    double ultimaLeitura = 0;  // clock time of its last good read (0: none)
    int endereco = 0;          // its address on the road in use
    // The age of a read slot's value (ScanControl::Idade_Leitura; null: every value current).
    std::function<Idade_Valor(int slot)> idade;
};

struct Resumo_Rele {
    QString nome;
    QString modelo;            // the model code
    int endereco = 0;
    Estado_Ligacao estado = Estado_Ligacao::Nunca_Lido;
    int sensorQuente = 0;      // 1..n; 0: no sensor has a current reading
    int temperatura = 0;       // raw value of that sensor (see textoTemperatura)
    int offset = 0;            // the model's temperature offset: (temperatura - offset) / 10 ºC
    QString textoSensor;       // "S3", or Texto_Nunca_Lido
    QString textoTemperatura;  // "61.4 ºC", or Texto_Nunca_Lido
    // The sensors in alarm, in trip count-down and tripped (Texto_Sensores),
    // from current status words only; Texto_Nunca_Lido when the words are not current.
    QString alarmes, contagens, desligamentos;
    bool alarme = false, contagem = false, desligamento = false;
    double ultimaLeitura = 0;
    QString textoUltimaLeitura;   // "dd/MM/yyyy HH:mm:ss", or "--"
};

// The link state's text ("On Line", "Off Line", "Sem leitura recente", "--",
// "não disponível por este gateway").
QString Texto_Estado_Ligacao(Estado_Ligacao e);

// The row of relay `r`.
Resumo_Rele Calcula_Resumo(const Rele &r, const Entrada_Resumo &entrada);

// The colours of a row, as the device windows colour the same states: a trip
// or an alarm white on red, a relay off line white on red, old or never-read
// values grey on dark grey, a relay on line white on black, a relay the road
// does not serve black on light grey.
struct Cores_Resumo {
    QColor texto;
    QColor fundo;
};
Cores_Resumo Cores_Da_Linha(const Resumo_Rele &r);

// SPDX-License-Identifier: GPL-3.0-or-later
// Evento_Diario: one event of the journal (what happened to which relay, when,
// and at what temperature), its line in the day's journal file, and the
// detector that turns the poll engine's readings and link states into events.
// Widget-free; the detector runs on the poll worker and the link check.
//
// A journal file is a semicolon-separated table, UTF-8, one event a line,
// under a header line:
//   Id;Data e hora;Modelo;Endereço;Sensor;Evento;Estado;Temperatura (ºC);Reconhece;Detalhe
// Id        a number unique in the journal, growing with time
// Data e hora  local time and its offset from UTC, ISO 8601
//           "yyyy-MM-ddTHH:mm:ss.zzz+hh:mm"; older files have local time
//           alone, "yyyy-MM-dd HH:mm:ss.zzz", and still read
// Modelo    RVA, RVB, RVC, or empty (the port)
// Endereço  the relay's address, or empty
// Sensor    1..9, or empty (the relay as a whole)
// Evento    ALARME, CONTAGEM_DESLIGAMENTO, DESLIGAMENTO, VENTILACAO_GR1,
//           VENTILACAO_GR2, VENTILACAO_FORCADA, FALHA_SENSOR, FORA_DE_LINHA,
//           PORTA_PERDIDA, REGISTRO_NAO_GRAVADO, DISPOSITIVO_NAO_RECONHECIDO,
//           RECONHECIMENTO
// Estado    1 the condition started, 0 it ended (empty for RECONHECIMENTO)
// Temperatura  the sensor's temperature at that moment, one decimal, or empty
// Reconhece the Id that a RECONHECIMENTO acknowledges, or empty
// Detalhe   free text: the port and why, who acknowledged
#pragma once

#include "Sinais_Status.h"

#include <QDate>
#include <QMetaType>
#include <QString>

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

struct Evento {
    qint64 id = 0;
    double quando = 0.0;        // seconds since the epoch
    int device = 0;             // EQ_RVA, EQ_RVB, EQ_RVC; 0: no relay (the port)
    int endereco = 0;
    int sensor = 0;             // 0: none
    Tipo_Evento tipo = Tipo_Evento::Alarme;
    bool ativo = true;          // the condition started (true) or ended
    std::optional<double> temperatura;
    qint64 reconhece = 0;       // RECONHECIMENTO: the event acknowledged
    QString detalhe;
};
Q_DECLARE_METATYPE(Evento)

// The header line of a journal file (without line end).
QString Cabecalho_Eventos();
// The code of a kind in the file ("ALARME"), and back.
QString Codigo_Evento(Tipo_Evento tipo);
std::optional<Tipo_Evento> Tipo_Do_Codigo(const QString &codigo);
// What the window says of an event ("Alarme", "Fim do alarme", "Relé em linha").
QString Descricao_Evento(const Evento &e);
// An alarm, a trip count-down or a trip: waits for an operator's acknowledgement.
bool Evento_Critico(Tipo_Evento tipo);

// One line for a console: "EVENTO 2026-12-15T03:12:45.123-03:00 RVB 1 S2 Alarme 142.3 ºC".
QString Texto_Console_Evento(const Evento &e);

// The event's line in the journal (without line end), and back. Reading gives
// nothing for a line that is not one (the header, a torn or foreign line).
QString Linha_Evento(const Evento &e);
std::optional<Evento> Le_Linha_Evento(const QString &linha);
// Local time and offset as in the file ("2026-10-25T02:30:00.000+01:00").
QString Texto_Data_Hora(double quando);
// A file's time in either form, in seconds since the epoch; nothing for any
// other text. The older form without offset is taken as this machine's local time.
std::optional<double> Le_Data_Hora(const QString &texto);

// "Eventos_yyyy-MM-dd.csv", the journal file of a day, and the day of a file
// name (nothing for another file).
QString Nome_Arquivo_Eventos(const QDate &dia);
std::optional<QDate> Dia_Do_Arquivo(const QString &nome);

// Turns readings and link states into events, each change once. Status words
// are compared bit by bit with the last value read; a relay that stops
// answering keeps its last known bits (an off-line relay's alarm has not
// ended), so a change found when it answers again is told then. Thread-safe.
class Detector_Eventos {
public:
    using Saida = std::function<void(Evento)>;
    explicit Detector_Eventos(Saida saida) : saida_(std::move(saida)) {}

    // A value read into read slot `index` (poll worker).
    void leitura(int index, int valor, double quando);
    // Whether a polled relay answers (the link check); `detalhe` says what of
    // it the road cannot read, when anything.
    void ligacao(int device, bool emLinha, double quando, const QString &detalhe = {});
    // The serial line or TCP connection lost (true) or back; `texto` says which and why.
    void porta(bool perdida, const QString &texto, double quando);
    // A temperature record of the relay at `endereco` not stored (true) or stored again.
    void registro(int device, int endereco, bool falhou, const QString &texto, double quando);
    // The device at the relay's address is not that relay (true), or is again.
    void identidade(int device, int endereco, bool estranho, const QString &texto, double quando);

private:
    // An event told as it is, without state to compare with.
    void conta(Tipo_Evento tipo, int device, int endereco, bool ativo, const QString &texto, double quando);

    Saida saida_;
    std::mutex m_;
    std::map<int, int> palavras_;      // status word slot -> last value read
    std::map<int, bool> emLinha_;      // device -> last link state told
};

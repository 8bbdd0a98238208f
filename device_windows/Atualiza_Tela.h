// SPDX-License-Identifier: GPL-3.0-or-later
// Atualiza_Tela: turns one relay's read slots, message counters and scan flag
// into what its device window shows (temperatures, maxima, LEDs, parameter
// controls of the page on view, statistics, connection fields, the RVC front
// display). GUI thread only; it reads the slot table and never queues a write.
#pragma once

#include "Idade_Valor.h"
#include "Tela_Dispositivo.h"

#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

class QCheckBox;
class QTreeWidget;

// The gateway field where the transport has none.
extern const QString Texto_Sem_Gateway;   // "N/A"
// A value field whose slot the road in use never reads.
extern const QString Texto_Nao_Disponivel;   // "não disponível por este gateway"
// A value field whose slot was never read.
extern const QString Texto_Nunca_Lido;       // "--"
// The connection field of a relay that the road in use reads only in part.
extern const QString Texto_Parcial;          // "Parcial"

// ---------------------------------------------------------------- number formats
// "25.3 ºC": (raw - offset) / 10 with one decimal, a blank and U+00BA.
QString Texto_Temperatura(int raw, int offset = 0);
// The same without the unit (maxima).
QString Texto_Maxima(int raw, int offset = 0);
// part / tx * 100; 0 while tx is 0.
double Percentual(std::uint64_t parte, std::uint64_t tx);
// A message count of the general statistics table, right-aligned in 10 characters.
QString Texto_Contador_Geral(std::uint64_t n);
// "97.5%": every percentage of the statistics, one decimal.
QString Texto_Percentual(double percentual);
// The sensors whose bit is set in a status word (bit n-1 for sensor n), in
// runs: 511 -> "S1-9", 0b101 -> "S1,3", 0b110 -> "S2-3"; "-" for none.
QString Texto_Sensores(int palavra, int sensores);
// A relay answers while at most `retries` transmissions to it have been
// counted since its last good reply.
bool Rele_Em_Linha(std::uint64_t counterMsgTx, int retries, std::uint64_t tx);

// RVC front display: the next enabled sensor after position `cont` (0 at
// start, 0 again after sensor 9). Disabled sensors are passed over; with none
// enabled the cycle goes on one sensor at a time.
struct Passo_Display_RVC {
    int cont;     // the new position
    int sensor;   // 1..9
};
Passo_Display_RVC Proximo_Sensor_RVC(int cont, const std::array<bool, 9> &habilitado);
// Whole degrees and tenth digit of a raw RVC temperature for the two LCDs;
// below 0 the sign goes with the whole degrees ("-0" and "5" for -0.5).
struct Digitos_RVC {
    QString inteiro;
    QString decimo;
};
Digitos_RVC Divide_Temperatura_RVC(int raw);

// What the refresh of one window reads besides the slot table.
struct Contexto_Tela {
    const std::atomic<bool> *emScan = nullptr;                   // Set_Scan_Equipamento_RVx
    const std::atomic<std::uint64_t> *counterMsgTx = nullptr;    // RVA, RVB
    std::function<int()> endereco;                               // Get_Address_RVx
    std::function<int()> retries;                                // Get_Retries_Comunicacao
    QTreeWidget *tabelaGeral = nullptr;                          // Tabela_RX_TX of the general window
    QTreeWidget *tabelaPropria = nullptr;                        // the relay's own statistics table
    // The transport in use has no gateway (RS-485): the gateway field shows
    // Texto_Sem_Gateway in neutral colours.
    std::function<bool()> semGateway;
    // The gateway is what answers the reads (Modbus TCP): its field shows
    // the same state as the relay's.
    std::function<bool()> gatewayResponde;
    // RVA, RVB: the simulator dialog's check boxes and sliders (RVC: its window's).
    QVector<QCheckBox *> simulaSensor;
    QVector<QWidget *> simulaSlider;
    // What each read slot's value may be shown as (ScanControl::Idade_Leitura;
    // null: every value is current).
    std::function<Idade_Valor(int slot)> idade;
};

class Atualiza_Tela {
public:
    // `rele`: the relay the window shows, of the window's model.
    Atualiza_Tela(Tela_Dispositivo &tela, Rele &rele, Contexto_Tela contexto);

    // Whole refresh of the window.
    void Atualiza_tela();

    // Connection fields (RVA, RVB; for the RVC St_NetWork sets its one field).
    void St_NetWork(bool online);
    void St_Equipamento(bool flag);
    void St_Gateway(bool falhou);
    // Every tick: each temperature and maximum field is judged again by its
    // own slot's age (a value that aged without a refresh greys now), with
    // `dica` as its tooltip; `velho` (the relay's values are old) shows the
    // relay off line, and a relay that the road reads only in part says so.
    void Mostra_Idade(bool velho, const QString &dica);

    // The relay's statistics row of the general table and its own table.
    void Atualiza_Estatistica();
    // Counters and counterMsgTx to 0 are the caller's; this writes the zeros
    // into the general row (opcao 0) or the relay's own table (opcao 1).
    void Mostra_Estatistica_Zerada(int opcao);

    // Position of the RVC front-display cycle.
    int cont_Scan_RVC = 0;

    Tela_Dispositivo &tela() { return tela_; }
    Contexto_Tela &contexto() { return ctx_; }

private:
    void atualizaRV();
    void atualizaRVC();
    void simulador(int firmware);
    void sensores(int slotStSen);
    void parametros(int pagina, bool holdComTempo);
    void seletor();
    // The temperature fields: "---" for a disabled sensor, "Falha" where its
    // failure bit is set (as the model shows a failed sensor), otherwise the
    // value, in alarm colours where its bit is set.
    // Each field by its slot's age: "não disponível por este gateway" or "--"
    // (never read) greyed; an old value greyed without alarm colours.
    void Linhas_Temperatura(int alarme, int falha);
    // The temperature and maximum fields from the slots, as a refresh does.
    void Campos_Temperatura();
    void Maximas();
    // Slots are numbered as the model's description numbers them; the
    // relay's own slot of the table is noRele(slot).
    int noRele(int slotModelo) const;
    int valor(int slotModelo) const;
    Idade_Valor idade(int slotModelo) const;
    // A status word as its bits may be shown: 0 while a polled relay's word
    // was never read, or where the road never reads it.
    int palavra(int slot) const;
    // Some read slot of the relay is never read by the road in use.
    bool lidoEmParte() const;
    void Atualiza_Linha_Temperatura();
    void Atualiza_Linha_Temperatura_RVC();
    void Sinaliza_Led(Grupo_Led grupo, int palavra);
    void displayFrente();
    bool semGateway() const;

    Tela_Dispositivo &tela_;
    const Controles_Tela &c_;
    const Modelo_Rele &m_;
    Rele &rele_;   // the relay the window shows
    Contexto_Tela ctx_;
};

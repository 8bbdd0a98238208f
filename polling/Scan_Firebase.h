// SPDX-License-Identifier: GPL-3.0-or-later
// Scan_Firebase: the Firebase scan loop, its poll cycle (or a data-log fetch)
// and its write pass. Runs on the poll worker thread.
//
// The field gateway mirrors the registers of the Firebase device address into
// the database; a cycle reads them once and matches every enabled read slot by
// its relay address and register number. Writes are posted one at a time
// between cycles, every 0.5 s.
#pragma once

#include "Firebase_Leitura.h"
#include "Rele.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

class Log_Comunicacao;

// What the Firebase cycle needs of the gateway channel.
class Canal_Firebase {
public:
    virtual ~Canal_Firebase() = default;
    virtual std::vector<Registro_Firebase> Read_Holding_Firebase() = 0;
    virtual bool Error_Gateway() = 0;
    virtual bool WriteSingleRegister_Firebase(int address, int registro, int value) = 0;
    // Fetches the gateway's data logger of the device at `endereco` and
    // replaces its Firebase data log file; on failure the file is left as it
    // was and `motivo` says why.
    virtual bool Atualiza_Log_Firebase(int endereco, QString &motivo) = 0;
    // The address whose data logger holds relay `r`'s history.
    virtual int Endereco_Historico(const Rele &r) = 0;
    // What the last register read found that the operator must be told, or empty.
    virtual QString Aviso_Firebase() = 0;
    // The poll period, in seconds.
    virtual double periodo() = 0;
};

class Scan_Firebase {
public:
    // `pedidoHistorico`: the relays whose history plots asked for fresh data,
    // set by the GUI thread. A fetch takes the requests it serves, so one made
    // during a fetch waits for the next.
    Scan_Firebase(Canal_Firebase &canal, Log_Comunicacao &log, Pedidos_Historico &pedidoHistorico,
                  std::function<bool()> ativo);

    void Scan_Eddress_Firebase();
    void Scan_Equipamentos_Firebase();
    void Scan_Equipamentos_Write_Firebase();

    std::atomic<std::uint64_t> Msg_Error{0};
    double Delay_Config = 0.0;
    std::atomic<std::uint64_t> ciclos{0};
    // After each register cycle, with its duration in seconds.
    std::function<void(double)> aoFimDoCiclo;
    // The gateway state after each register read (true: no heartbeat for too long).
    std::function<void(bool)> aoEstadoGateway;
    // A gateway condition begins (its text) or ends (empty): for the journal.
    std::function<void(const QString &)> aoAvisoGateway;
    // The fetch asked for by a relay's history plot is over: the data log was
    // rewritten (`motivo` empty) or kept as it was, and why.
    std::function<void(int device, const QString &motivo)> aoHistorico;

private:
    Canal_Firebase &canal_;
    Log_Comunicacao &log_;
    Pedidos_Historico &pedidoHistorico_;
    std::function<bool()> ativo_;
    QString avisoDado_;   // the gateway condition last told, so it is told once
};

// SPDX-License-Identifier: GPL-3.0-or-later
// Scan_TCP: the Modbus TCP scan loop, its poll cycle and its write pass. Runs
// on the poll worker thread.
//
// The gateway (unit 1) mirrors the read slot table in its holding registers
// 0..99: register n holds read slot n, and write slot n is written to register
// n. One cycle is one write pass, a pause and one block read of 100 registers.
#pragma once

#include "Religacao.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class Log_Comunicacao;

// What the TCP cycle needs of the connection.
class Barramento_TCP {
public:
    virtual ~Barramento_TCP() = default;
    virtual bool conectado() = 0;
    // Closes the connection and opens a new one. False when it cannot be opened.
    virtual bool reabre() = 0;
    // `count` registers from `first` at unit 1; nothing on any failure.
    virtual std::optional<std::vector<int>> readHoldingRegistersMultiple(int first, int count) = 0;
    // One register at unit 1, after the 1 s wait. False on any failure.
    virtual bool WriteSingleRegister(int registry, int value) = 0;
    // The poll period, in seconds.
    virtual double periodo() = 0;
};

class Scan_TCP {
public:
    Scan_TCP(Barramento_TCP &bus, Log_Comunicacao &log, std::function<bool()> ativo);

    // The scan loop: one cycle every poll period. False at once when the
    // connection is not open; otherwise returns when the run ends.
    bool Scan_Eddress_TCP();
    void Scan_Equipamentos_TCP();
    void Scan_Equipamentos_Write_TCP();

    std::atomic<std::uint64_t> Msg_Error{0};
    double Delay_Config = 0.0;
    std::atomic<std::uint64_t> ciclos{0};
    // Connections opened again after a failed exchange (diagnostic).
    std::atomic<std::uint64_t> reaberturas{0};
    // After each complete cycle, with its duration in seconds.
    std::function<void(double)> aoFimDoCiclo;
    // Link state messages (one per change), on the worker thread.
    std::function<void(const QString &)> aoAviso;
    // The same changes of the link as a state: lost (true) or back.
    std::function<void(bool perdida, const QString &)> aoLigacao;

private:
    Barramento_TCP &bus_;
    Log_Comunicacao &log_;
    std::function<bool()> ativo_;
    // A failed exchange leaves the connection suspect (a gateway that dropped
    // it, a listener that timed out): the next cycle starts on a fresh one,
    // and reopenings that fail back off (1 s doubling to 30 s).
    bool reabrir_ = false;
    Religacao religacao_;
    void perdeu(const QString &why);
};

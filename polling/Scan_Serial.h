// SPDX-License-Identifier: GPL-3.0-or-later
// Scan_Serial: the RS-485 scan loop, its poll cycle over the read slots and
// the write pass over the write slots. Runs on the poll worker thread.
//
// One bus carries every relay, so each read and write is a transaction to one
// relay at a time, and pending writes go before reads. A read is of one
// register, or, with block reads on, of a block of the relay's registers
// (Blocos_Leitura) whose values its slots then take in their usual order.
#pragma once

#include "Blocos_Leitura.h"
#include "Identidade_Rele.h"
#include "Mapa_RS485.h"
#include "Religacao.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class Log_Comunicacao;


// What the serial cycle needs of the bus.
class Barramento_Serial {
public:
    virtual ~Barramento_Serial() = default;
    virtual bool conect_Serial() = 0;
    // Makes `address` the current device address, then waits `delay` seconds.
    virtual void config_Address_Read(int address, double delay) = 0;
    // Makes `address` the current device address and unit id, then waits 0.5 s.
    virtual void config_Address_Write(int address) = 0;
    // One holding register. False on any failure, a value of 65535 included.
    virtual bool readHoldingRegistersSingle(int registry, int &value) = 0;
    // Function 3 for `count` registers from `first`: their values (65535
    // included), or nothing on any failure, with `excecao` then the
    // exception code the device answered (0: no answer or another failure).
    // A bus that cannot read blocks answers as a device that does not know
    // the function.
    virtual std::optional<std::vector<int>> readHoldingRegistersBlock(int first, int count, int &excecao)
    {
        (void)first;
        (void)count;
        excecao = 1;
        return std::nullopt;
    }
    // Function 6 with the bus waits around it. False on any failure.
    virtual bool WriteSingleRegister(int registry, int value) = 0;
    // The clean-up read after a failed read (unit 47, register 255).
    virtual void Limpa_Buffer() = 0;
    // The poll period, in seconds.
    virtual double periodo() = 0;
    // Prepares the line before a run's first cycle; throws when it cannot.
    virtual void prepara() {}
    // What the line is, for the run's first trace line.
    virtual QString descricao() { return QString(); }
    // Why the line could not be opened (the port and what the system said).
    virtual QString erroConexao() { return QString(); }

    // Link healing. After a failed request: whether the line is gone (hung up,
    // I/O error) or, after `falhasSeguidas` failures in a row, its name now
    // points at another device or at none; `why` then says which.
    virtual bool ligacaoPerdida(int falhasSeguidas, QString *why)
    {
        (void)falhasSeguidas;
        (void)why;
        return false;
    }
    // Closes the line; conect_Serial opens it again.
    virtual void fecha() {}
    // Why the last conect_Serial failed.
    virtual QString motivoConexao() { return QString(); }
    // What the line's name points at now (empty: nothing); changes when a new
    // device takes the name.
    virtual QString marca() { return QString(); }
    // The line's name in messages.
    virtual QString nome() { return QStringLiteral("porta serial"); }
};

class Scan_Serial {
public:
    // `ativo` tells whether the run may go on (checked on every slot).
    Scan_Serial(Barramento_Serial &bus, Log_Comunicacao &log, std::function<bool()> ativo);

    // The scan loop: one cycle every poll period, write passes in between.
    // A line that cannot be opened, or is lost, is reopened with a back-off
    // until the run ends; returns when the run ends.
    bool Scan_Eddress_Serial();
    // One cycle. A relay's readings are stored when its identity holds in
    // this cycle (Identidade_Rele); those of a device that is not the relay
    // are refused and counted as failed reads.
    void Scan_Equipamentos_Serial();
    void Scan_Equipamentos_Write_Serial();

    // Each relay's registers are read in blocks; a relay that refuses a block
    // (exception 1, 2 or 3) is read a register at a time for the rest of the
    // run, and the operator is told once. Off: one register per request.
    bool leituraEmBloco = false;

    // Failed reads (diagnostic).
    std::atomic<std::uint64_t> Msg_Error{0};
    // Start of the last poll cycle.
    double Delay_Config = 0.0;
    // Completed poll cycles (diagnostic; the headless mode reports per cycle).
    std::atomic<std::uint64_t> ciclos{0};
    // Called after each complete poll cycle, on the worker thread, with the
    // cycle's duration in seconds (its write pass included).
    std::function<void(double)> aoFimDoCiclo;
    // Link state messages (one per change), on the worker thread.
    std::function<void(const QString &)> aoAviso;
    // The same changes of the link as a state: lost (true) or back.
    std::function<void(bool perdida, const QString &)> aoLigacao;
    // Called when the line cannot be opened at the start of the run (the
    // reason is on the bus); later failures to reopen are link notices.
    std::function<void()> aoFalhaAbertura;
    // Link losses that healed, and how long each lasted (seconds).
    std::vector<double> recuperacoes() const;

    // Failures in a row after which the line's name is checked for a new device.
    static constexpr int kFalhasAteVerificar = 3;

private:
    bool lerSlot(int n);
    // Block reads: the value of read slot n's register from a block read this
    // cycle, reading its block first when needed; nothing when the relay is
    // read a register at a time (or has just refused a block).
    std::optional<std::optional<int>> leDoBloco(int n, const ReadSlot &r, double &quando);
    // What a request's outcome means for the line (after a failure: a pause
    // and a clean-up read, or the line is found gone).
    void aposPedido(bool ok);
    // Tries to open the line; true when it is open.
    bool abre();
    // After a failed request: closes a line that is gone. True when it was.
    bool verificaLigacao();
    // Inside the scan loop, the line was lost and waits to be reopened.
    bool linhaPerdida() const { return religacao_ && !ligado_; }

    Barramento_Serial &bus_;
    Log_Comunicacao &log_;
    std::function<bool()> ativo_;
    Identidade_Rele identidade_;
    std::unique_ptr<Religacao> religacao_;
    bool ligado_ = false;
    int falhasSeguidas_ = 0;

    // The values of the blocks read from one relay (address) since the cycle
    // began or the last write: register -> value (none: a failed read), and
    // when each arrived. Dropped on another relay, a write, a new cycle.
    struct Lido {
        std::optional<int> valor;
        double quando = 0.0;
    };
    int enderecoBlocos_ = -1;
    std::map<int, Lido> lidos_;
    // Relays (addresses) that refused a block this run.
    std::set<int> umPorVez_;
};

// SPDX-License-Identifier: GPL-3.0-or-later
// Log_Comunicacao: what the poll cycles publish for every slot they handle:
// communication log lines for the device windows, temperature records in the
// per-relay log files, and the per-relay message counters.
//
// Called on the poll worker thread. Log lines reach the GUI thread as a queued
// signal; the counters are atomics; temperature records are appended to their
// file and closed at once, so a record is on disk when the call returns.
#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <memory>
#include <mutex>

#include "Idade_Valor.h"
#include "Mapa_RS485.h"
#include "Rele.h"

class Config_Comunicacao;
class Detector_Eventos;

class Log_Comunicacao : public QObject {
    Q_OBJECT
public:
    // The configured slave address of a model (EQ_RVA, EQ_RVB, EQ_RVC): a reply
    // or request at an address counts for every model configured there.
    using Endereco_Modelo = std::function<int(int device)>;
    // `config` (the road in use, the poll periods) outlives the log.
    Log_Comunicacao(const Config_Comunicacao &config, Endereco_Modelo enderecoDe, QObject *parent = nullptr);
    const Config_Comunicacao &config() const { return config_; }

private:
    const Config_Comunicacao &config_;
    Endereco_Modelo enderecoDe_;

public:
    // Last transmit count of the RVA and RVB relays at their last good reply.
    std::atomic<std::uint64_t> &counterMsgTx_RVA = Rele_Padrao(EQ_RVA).txNaResposta;
    std::atomic<std::uint64_t> &counterMsgTx_RVB = Rele_Padrao(EQ_RVB).txNaResposta;
    // The one of a relay; nullptr for one whose model keeps none (the RVC).
    std::atomic<std::uint64_t> *counterMsgTx(int device);

    // One line of the communication log of slot `index`'s model ("Read",
    // "Write" or "Error"; anything else, and RVC slots, produce nothing).
    // The line shows `valor` when given (a write: the value sent, which a poll
    // may meanwhile have replaced in the read slot), else the read slot's value.
    void Stamp_Log_Status(const QString &kind, int index, double timestamp, std::optional<int> valor = {});

    // Appends one temperature record, carrying `registry`, when slot `index`
    // is one of its model's temperature slots. False when the record could not be written;
    // the file is then as it was before the call (never half a record). A change
    // between storing and not storing is announced once, by `aviso`.
    bool GravaLogDados(int index, int address, int registry, int value, double timestamp);

    // A reply (kind 0) or a failure (otherwise) from the relays at `address`.
    // A reply also stamps the model's last good read.
    void Atualiza_Msg_RX_Error(int address, int kind = 0);

    // Clock time of the model's last good read, or of its start when it has
    // not answered since (0: neither). Any thread.
    double ultimaLeituraBoa(int device) const;
    // Clock time of the model's last good read (0: none yet). Any thread.
    double ultimaResposta(int device) const;
    // A model switched on: its age counts from now.
    void marcaInicio(int device);
    // Values older than this many seconds are stale: three poll periods or
    // 10 s, whichever is longer.
    static double limiteValoresVelhos(double periodoSegundos);
    // A value may miss this many cycles before it is stale: on a site whose
    // cycle outlasts the poll period, the limit grows with the cycle.
    static constexpr double CICLOS_ATE_VELHO = 3.0;
    // Seconds after which the values of relay `device` are stale: the limit
    // above for the poll period of the road in use, or CICLOS_ATE_VELHO times
    // the last complete cycle in which the relay answered, whichever is longer.
    // A relay that has not answered in this run counts the run's last complete
    // cycle, and while the run's first cycle is still going, its time so far.
    // A relay that falls silent keeps the cycle of its last answer: its own
    // time-outs never stretch its limit.
    double limiteVelho(int device) const;
    // A poll cycle begins / ends (poll worker). A cycle ends complete when it
    // visited every slot it meant to; a cycle cut short (Stop, a lost line, a
    // write pass taking its place) measures nothing.
    void cicloComeca();
    void cicloTermina(bool completo);
    // A new run: the cycles measured before no longer count.
    void esqueceCiclos();
    // The model's values are older than its limit (limiteVelho), counted from
    // its start when it has not answered since.
    bool valoresVelhos(int device) const;
    // The model has not answered within that limit, or not at all.
    bool semRespostaRecente(int device) const;
    // Read slot n was read well at `quando` (poll worker): its value's age
    // counts from then.
    void marcaLeituraSlot(int n, double quando);
    // Clock time of read slot n's own last good read (0: none). Any thread.
    double ultimaLeituraSlot(int n) const;
    // What read slot n's value may be shown as on the road in use: the slot's
    // own last good read against its relay's limit (limiteVelho). A relay
    // that is not polled is the caller's to judge (ScanControl::Idade_Leitura).
    Idade_Valor idadeValor(int n) const;
    // A request to the relays at `address`: counts TX and asks for a refresh.
    void Set_Atualiza_Tela(int address);

    // Text of a log line (also used by tests and the headless mode).
    static QString linhaLog(const QString &kind, int index, double timestamp, std::optional<int> valor = {});
    // "LogAddress_{address}.{RVA|RVB|RVC}" in Log/ beside the working directory.
    static QString arquivoTemperatura(int device, int address);

    // Appends `record` (line end included) to `path` whole or not at all: a
    // short write is rolled back to the size before it, and a torn tail left by
    // an older failure is cut first, so the file stays a sequence of whole
    // records. On failure `why` says what went wrong.
    static bool acrescentaRegistro(const QString &path, const QByteArray &record, QString *why = nullptr);
    // The write call used by acrescentaRegistro (tests inject short writes).
    using EscreveFn = long (*)(int fd, const void *data, unsigned long size);
    static void setEscreve(EscreveFn fn);

    // Publishes a message for the operator: printed on the console once and
    // emitted as `aviso` for the windows. Worker or GUI thread.
    void avisa(const QString &text);

    // The event journal's detector, told of every value read and of records
    // that cannot be stored (null: none). Set before polling starts.
    Detector_Eventos *eventos = nullptr;
    // Told of every value read (poll worker), after it is stored: read slot,
    // value, the relay's address and the time (empty: none). Must only queue,
    // never wait. Set before polling starts.
    std::function<void(int index, int valor, int endereco, double quando)> leituraBoa;

signals:
    // A log line for the window of `device` (a model with a communication log view).
    void linha(int device, const QString &kind, const QString &text);
    // A change the operator must see (a log file that can or cannot be
    // written, a link lost or back): one emission per change of state.
    void aviso(const QString &text);

private:
    std::mutex falhasMutex_;
    // Files whose last record could not be stored, with why.
    QHash<QString, QString> falhas_;
    mutable std::mutex leiturasMutex_;
    QHash<int, double> ultimaLeitura_;   // by device
    QHash<int, double> ultimaResposta_;  // by device
    // By read slot, every slot of the site; written by the poll worker, read by any thread.
    std::size_t nSlots_;
    std::unique_ptr<std::atomic<double>[]> leituraSlot_;
    // `ultima` (0: never) lies further back than relay `device`'s limit.
    bool passouDoLimite(double ultima, int device) const;
    // Under leiturasMutex_: when the cycle in progress began (0: none), the
    // run's last complete cycle (0: none yet) and, by relay, the last complete
    // cycle in which it answered.
    double inicioCiclo_ = 0.0;
    double cicloSite_ = 0.0;
    QHash<int, double> cicloRele_;
};

// One poll cycle as the stale limit counts it: begun when made, complete when
// `termina` is called, cut short when destroyed before that.
class Ciclo_Medido {
public:
    explicit Ciclo_Medido(Log_Comunicacao &log) : log_(log) { log_.cicloComeca(); }
    ~Ciclo_Medido()
    {
        if (!terminado_)
            log_.cicloTermina(false);
    }
    void termina()
    {
        terminado_ = true;
        log_.cicloTermina(true);
    }
    Ciclo_Medido(const Ciclo_Medido &) = delete;
    Ciclo_Medido &operator=(const Ciclo_Medido &) = delete;

private:
    Log_Comunicacao &log_;
    bool terminado_ = false;
};

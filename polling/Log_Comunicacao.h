// SPDX-License-Identifier: GPL-3.0-or-later
// Log_Comunicacao: what the poll cycles publish for every slot they handle:
// communication log lines for the device windows, temperature records in the
// per-relay log files, and the per-relay message counters.
//
// Called on the poll worker thread. Log lines reach the GUI thread as a queued
// signal; the counters are atomics; temperature records are appended to their
// file and closed at once, so a record is on disk when the call returns.
#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <optional>

class Log_Comunicacao : public QObject {
    Q_OBJECT
public:
    explicit Log_Comunicacao(QObject *parent = nullptr);

    // Last transmit count of the RVA and RVB relays at their last good reply.
    std::atomic<std::uint64_t> counterMsgTx_RVA{0};
    std::atomic<std::uint64_t> counterMsgTx_RVB{0};
    // The one of a model; nullptr for the RVC, which keeps none.
    std::atomic<std::uint64_t> *counterMsgTx(int device);

    // One line of the communication log of slot `index`'s model ("Read",
    // "Write" or "Error"; anything else, and RVC slots, produce nothing).
    // The line shows `valor` when given (a write: the value sent, which a poll
    // may meanwhile have replaced in the read slot), else the read slot's value.
    void Stamp_Log_Status(const QString &kind, int index, double timestamp, std::optional<int> valor = {});

    // Appends one temperature record when `registry` is one of the temperature
    // registers of the slot's model. False when the record could not be written.
    bool GravaLogDados(int index, int address, int registry, int value, double timestamp);

    // A reply (kind 0) or a failure (otherwise) from the relays at `address`.
    void Atualiza_Msg_RX_Error(int address, int kind = 0);
    // A request to the relays at `address`: counts TX and asks for a refresh.
    void Set_Atualiza_Tela(int address);

    // Text of a log line (also used by tests and the headless mode).
    static QString linhaLog(const QString &kind, int index, double timestamp, std::optional<int> valor = {});
    // Text of a temperature record, without its line end.
    static QByteArray registroTemperatura(int address, int registry, int value, double timestamp);
    // The shortest text of t that reads back as the same double, with a point
    // and at least one decimal.
    static QByteArray textoTempo(double t);
    // "LogAddress_{address}.{RVA|RVB|RVC}" in Log/ beside the working directory.
    static QString arquivoTemperatura(int device, int address);

signals:
    // A log line for the window of `device` (EQ_RVA or EQ_RVB).
    void linha(int device, const QString &kind, const QString &text);
};

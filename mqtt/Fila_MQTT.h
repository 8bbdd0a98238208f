// SPDX-License-Identifier: GPL-3.0-or-later
// Fila_MQTT: the bounded queue of QoS 1 messages on disk, so nothing is lost
// while the broker cannot be reached, nor when the program stops meanwhile.
// Used by the publisher's thread only.
//
// The queue file holds one message a line, appended whole or not at all:
//   <number> <time> <topic in base64> <payload in base64> <checksum>
// and a position file beside it holds the number of the last message the
// broker confirmed (written whole, at most every few seconds: a position that
// lags only sends some messages twice after a restart). Opening reads the
// messages after that position, in order; a torn or foreign line is passed
// over. Once a large confirmed prefix has built up the file is rewritten with
// what is left.
//
// A message that cannot be appended (a full disk) stays in memory, in its
// place, and is appended again before the next ones; the lines already in the
// file are never touched by a failed append. Beyond the size or age limit the
// oldest messages are dropped, and the caller is told how many.
#pragma once

#include <QByteArray>
#include <QString>

#include <deque>
#include <optional>

struct Mensagem_Fila {
    quint64 numero = 0;
    double quando = 0.0;   // when it was queued (seconds since the epoch)
    QByteArray topico;
    QByteArray payload;
    bool emDisco = false;  // its line is in the queue file
    qint64 bytesLinha = 0; // the length of its line once on disk
};

class Fila_MQTT {
public:
    Fila_MQTT(QString arquivo, qint64 maxBytes, double maxIdade);

    // Reads the file (GUI or publisher thread, before use). Returns how many
    // messages were dropped by the limits.
    qint64 abre(double agora);

    // Queues a message. Returns how many old messages the limits dropped.
    qint64 acrescenta(const QByteArray &topico, const QByteArray &payload, double quando);
    // Appends the lines of the messages not yet on disk, in order. False while
    // the disk refuses (why in `falha()`).
    bool gravaPendentes();
    // Why the last append failed (empty: the file is up to date).
    const QString &falha() const { return falha_; }

    const std::deque<Mensagem_Fila> &mensagens() const { return fila_; }
    bool vazia() const { return fila_.empty(); }
    qint64 bytes() const { return bytes_; }

    // The broker confirmed message `numero`: it leaves the queue once every
    // older one has. Returns whether it was in the queue.
    bool confirma(quint64 numero);
    // Drops the messages older than the age limit. Returns how many.
    qint64 descartaVelhas(double agora);
    // Saves the position (and rewrites the file when its confirmed prefix is
    // large) when kIntervaloPosicao has passed since the last save or `jaAgora`.
    void salvaPosicao(double agora, bool jaAgora = false);

    // The line of a message (with its line end), and back (nothing for a torn or foreign line).
    static QByteArray linha(const Mensagem_Fila &m);
    // Appends the line of a message to `destino`; returns its length.
    static qint64 acrescentaLinha(QByteArray &destino, const Mensagem_Fila &m);
    static std::optional<Mensagem_Fila> leLinha(const QByteArray &linha);

    static constexpr double kIntervaloPosicao = 5.0;   // seconds

private:
    qint64 aplicaLimites();
    void compacta();

    QString arquivo_, arquivoPosicao_;
    qint64 maxBytes_;
    double maxIdade_;
    std::deque<Mensagem_Fila> fila_;
    std::deque<quint64> confirmadasForaDeOrdem_;
    qint64 bytes_ = 0;
    quint64 proximo_ = 1;
    quint64 confirmado_ = 0;         // every message up to this one is confirmed
    quint64 posicaoSalva_ = 0;
    double ultimaGravacao_ = 0.0;
    qint64 bytesConfirmadosNoArquivo_ = 0;
    QString falha_;
};

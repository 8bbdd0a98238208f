// SPDX-License-Identifier: GPL-3.0-or-later
// Religacao: keeps a link (a serial line, a TCP connection) coming back by
// itself. Opening attempts are spaced by a back-off that starts at 1 s and
// doubles up to 30 s; a new device under the link's name (a re-plugged
// adapter, a restarted pty) is tried at once. Every change of state is one
// message, never one per attempt. Widget-free; runs on the poll worker and
// times everything through the clock seam.
#pragma once

#include <QString>

#include <functional>
#include <vector>

class Religacao {
public:
    using Aviso = std::function<void(const QString &)>;
    // The link went down (true) or came back, with the message that says so.
    using Estado = std::function<void(bool perdida, const QString &)>;
    static constexpr double kPrimeiraEspera = 1.0;
    static constexpr double kEsperaMaxima = 30.0;

    // `nome` names the link in messages ("porta /dev/ttyUSB0").
    Religacao(QString nome, Aviso avisa, Estado estado = {});

    // A callback that calls the owner's hook as it is when the message comes
    // (owners set their hooks after building the link), or nothing if unset.
    template <class... Args>
    static std::function<void(Args...)> encaminha(const std::function<void(Args...)> &gancho)
    {
        return [&gancho](Args... args) {
            if (gancho)
                gancho(args...);
        };
    }

    // Seconds to wait before the next attempt, 0 when one may be made now.
    // `marca` tells what the link's name points at now (empty: nothing); a
    // mark other than at the last failed attempt ends the wait at once.
    double esperaAteTentar(const QString &marca = QString()) const;

    // Outcome of an attempt. A failed one doubles the wait; `marca` as above.
    // After a loss, the link counts as back only at respondeu(): a name that
    // opens may still be the wrong device.
    void abriu();
    // A request over the link was answered.
    void respondeu();
    void falhou(const QString &why, const QString &marca = QString());
    // An open link was lost: reopen at once, then from the first back-off
    // step; lost again before any answer, the back-off goes on. `marca` as above.
    void perdeu(const QString &why, const QString &marca = QString());

    bool ligado() const { return ligado_; }
    // Seconds the last loss lasted, and every loss that has healed.
    const std::vector<double> &recuperacoes() const { return duracoes_; }

private:
    QString nome_;
    Aviso avisa_;
    Estado estado_;
    void muda(bool perdida, const QString &texto);
    bool ligado_ = false;
    bool jaLigou_ = false;
    bool aguardando_ = false;   // a wait has been announced and not ended
    bool recuperando_ = false;  // reopened after a loss, no answer yet
    QString motivo_;
    QString marca_;
    double espera_ = kPrimeiraEspera;
    double proxima_ = 0.0;      // clock time of the next attempt
    double desde_ = 0.0;        // when the link went down
    std::vector<double> duracoes_;
};

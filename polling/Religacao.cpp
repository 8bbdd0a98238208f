// SPDX-License-Identifier: GPL-3.0-or-later
#include "Religacao.h"

#include "Clock.h"

#include <algorithm>

Religacao::Religacao(QString nome, Aviso avisa, Estado estado)
    : nome_(std::move(nome)), avisa_(std::move(avisa)), estado_(std::move(estado))
{
}

void Religacao::muda(bool perdida, const QString &texto)
{
    avisa_(texto);
    if (estado_)
        estado_(perdida, texto);
}

double Religacao::esperaAteTentar(const QString &marca) const
{
    if (ligado_ || marca != marca_)
        return 0.0;
    return std::max(0.0, proxima_ - calvetra::now());
}

void Religacao::abriu()
{
    if (aguardando_ && !jaLigou_)
        muda(false, QStringLiteral("Ligação aberta: %1").arg(nome_));
    recuperando_ = aguardando_ && jaLigou_;
    ligado_ = true;
    jaLigou_ = true;
    aguardando_ = false;
    motivo_.clear();
    if (!recuperando_)
        espera_ = kPrimeiraEspera;   // until an answer, a new loss keeps backing off
}

void Religacao::respondeu()
{
    if (!recuperando_)
        return;
    recuperando_ = false;
    espera_ = kPrimeiraEspera;
    const double agora = calvetra::now();
    duracoes_.push_back(agora - desde_);
    muda(false, QStringLiteral("Ligação restabelecida: %1 (após %2 s)").arg(nome_).arg(agora - desde_, 0, 'f', 1));
}

void Religacao::falhou(const QString &why, const QString &marca)
{
    const double agora = calvetra::now();
    if (!aguardando_) {
        desde_ = agora;
        muda(true, QStringLiteral("Aguardando a %1: %2; nova tentativa automática").arg(nome_, why));
        aguardando_ = true;
        espera_ = kPrimeiraEspera;
    } else {
        espera_ = std::min(espera_ * 2.0, kEsperaMaxima);
    }
    ligado_ = false;
    motivo_ = why;
    marca_ = marca;
    proxima_ = agora + espera_;
}

void Religacao::perdeu(const QString &why, const QString &marca)
{
    if (!ligado_)
        return;
    const double agora = calvetra::now();
    ligado_ = false;
    aguardando_ = true;
    // Lost again before any answer: the same loss goes on, unannounced.
    const bool mesma = recuperando_;
    if (!mesma)
        desde_ = agora;
    recuperando_ = false;
    motivo_ = why;
    if (mesma) {
        // Opened, then lost again without an answer (the name led to a dead
        // or foreign device): back off as after a failed attempt.
        marca_ = marca;
        espera_ = std::min(espera_ * 2.0, kEsperaMaxima);
        proxima_ = agora + espera_;
    } else {
        // The first reopening comes at once (a restarted pty is usually
        // back); failures after it are spaced from the first back-off step.
        marca_ = QStringLiteral("\x01");   // never a real mark: try at once
        espera_ = kPrimeiraEspera / 2.0;
        proxima_ = agora;
    }
    if (!mesma)
        muda(true, QStringLiteral("Ligação perdida: %1: %2; reabrindo automaticamente").arg(nome_, why));
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "Religacao.h"

#include "Clock.h"

#include <algorithm>

Religacao::Religacao(QString nome, Aviso avisa) : nome_(std::move(nome)), avisa_(std::move(avisa)) {}

double Religacao::esperaAteTentar(const QString &marca) const
{
    if (ligado_ || marca != marca_)
        return 0.0;
    return std::max(0.0, proxima_ - calvetra::now());
}

void Religacao::abriu()
{
    const double agora = calvetra::now();
    if (aguardando_) {
        if (jaLigou_) {
            duracoes_.push_back(agora - desde_);
            avisa_(QStringLiteral("Ligação restabelecida: %1 (após %2 s)")
                       .arg(nome_)
                       .arg(agora - desde_, 0, 'f', 1));
        } else {
            avisa_(QStringLiteral("Ligação aberta: %1").arg(nome_));
        }
    }
    ligado_ = true;
    jaLigou_ = true;
    aguardando_ = false;
    motivo_.clear();
    espera_ = kPrimeiraEspera;
}

void Religacao::falhou(const QString &why, const QString &marca)
{
    const double agora = calvetra::now();
    if (!aguardando_) {
        desde_ = agora;
        avisa_(QStringLiteral("Aguardando a %1: %2; nova tentativa automática").arg(nome_, why));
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

void Religacao::perdeu(const QString &why)
{
    if (!ligado_)
        return;
    const double agora = calvetra::now();
    ligado_ = false;
    aguardando_ = true;
    desde_ = agora;
    motivo_ = why;
    // The first reopening comes at once (a restarted pty is usually back);
    // failures after it are spaced from the first back-off step.
    marca_ = QStringLiteral("\x01");   // never a real mark: try at once
    espera_ = kPrimeiraEspera / 2.0;
    proxima_ = agora;
    avisa_(QStringLiteral("Ligação perdida: %1: %2; reabrindo automaticamente").arg(nome_, why));
}

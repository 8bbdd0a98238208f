// SPDX-License-Identifier: GPL-3.0-or-later
#include "Configura_Serial.h"

#include "Arquivo_Texto.h"
#include "Config_Serial.h"

#include <QDir>

#include <cstdio>

Opcoes_Config_Serial Le_Opcoes_Config_Serial(const QStringList &args)
{
    Opcoes_Config_Serial o;
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args.at(i);
        const bool temValor = i + 1 < args.size();
        if (a == QStringLiteral("--configure-serial")) {
            o.pedido = true;
            if (temValor)
                o.porta = args.at(++i);
        } else if (a == QStringLiteral("--addresses") && temValor) {
            const QStringList partes = args.at(++i).split(QLatin1Char(','));
            std::optional<int> v[3];
            for (int k = 0; k < 3 && k < partes.size(); ++k)
                v[k] = Converte_Inteiro(partes.at(k));
            const auto valido = [](const std::optional<int> &e) { return e && *e >= 0 && *e <= 255; };
            if (partes.size() != 3 || !valido(v[0]) || !valido(v[1]) || !valido(v[2])) {
                o.erro = QStringLiteral("--addresses needs three slave addresses 0..255, as RVA,RVB,RVC");
                continue;
            }
            o.rva = *v[0];
            o.rvb = *v[1];
            o.rvc = *v[2];
        } else if (a == QStringLiteral("--timeout") && temValor) {
            const std::optional<double> t = Converte_Real(args.at(++i));
            if (!t || *t <= 0)
                o.erro = QStringLiteral("--timeout needs a number of seconds above 0");
            else
                o.timeout = *t;
        }
    }
    if (o.pedido && (o.porta.isEmpty() || o.porta.startsWith(QLatin1String("--"))))
        o.erro = QStringLiteral("--configure-serial needs the serial port");
    return o;
}

int Executa_Config_Serial(const Opcoes_Config_Serial &o)
{
    if (!o.erro.isEmpty()) {
        std::fprintf(stderr,
                     "Calvetra: %s\nusage: Calvetra --configure-serial PORT [--addresses RVA,RVB,RVC] [--timeout S]\n",
                     qPrintable(o.erro));
        return 2;
    }
    if (!Escreve_Config_Serial(QDir::currentPath(), o.porta, o.rva, o.rvb, o.rvc, 0, o.timeout)) {
        std::fprintf(stderr, "Calvetra: Conf/Config.Conf cannot be written\n");
        return 1;
    }
    return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "Medicao.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

QString quando(double t)
{
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(t * 1000.0)))
        .toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

QString decimal(double v, bool sinal = false)
{
    QString s = QString::number(v, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','));
    if (sinal && v >= 0)
        s.prepend(QLatin1Char('+'));
    return s;
}

QString duracao(double s)
{
    const qint64 total = std::llround(std::fabs(s));
    return QStringLiteral("%1%2:%3:%4")
        .arg(s < 0 ? QStringLiteral("-") : QString())
        .arg(total / 3600, 2, 10, QLatin1Char('0'))
        .arg(total / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(total % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

std::optional<QCPGraphData> Amostra_Proxima(const QCPGraphDataContainer &serie, double t)
{
    if (serie.isEmpty() || t < serie.constBegin()->key || t > (serie.constEnd() - 1)->key)
        return std::nullopt;
    auto depois = serie.findBegin(t, false);   // first sample with key >= t
    if (depois == serie.constEnd())
        return *(serie.constEnd() - 1);
    if (depois == serie.constBegin())
        return *depois;
    auto antes = depois - 1;
    return (t - antes->key) <= (depois->key - t) ? *antes : *depois;
}

QString Texto_Cursor(const Historico_Temperatura &h, const std::vector<int> &sensores, double t,
                     std::optional<double> referencia)
{
    QStringList partes;
    if (referencia)
        partes << QStringLiteral("%1 → %2, Δt %3").arg(quando(*referencia), quando(t), duracao(t - *referencia));
    else
        partes << quando(t);
    for (int n : sensores) {
        const std::optional<QCPGraphData> a = Amostra_Proxima(*h.serie(n - 1), t);
        QString valor = QStringLiteral("—");
        if (a && !referencia) {
            valor = decimal(a->value) + QStringLiteral(" ºC");
        } else if (a) {
            const std::optional<QCPGraphData> r = Amostra_Proxima(*h.serie(n - 1), *referencia);
            if (r)
                valor = QStringLiteral("Δ ") + decimal(a->value - r->value, true) + QStringLiteral(" ºC");
        }
        partes << QStringLiteral("S%1 %2").arg(n).arg(valor);
    }
    return partes.join(QStringLiteral("  |  "));
}

long long Exporta_CSV(const Historico_Temperatura &h, const std::vector<int> &sensores, double t0, double t1,
                      QIODevice &saida)
{
    QByteArray bloco = "Data/Hora";
    for (int n : sensores)
        bloco += ";Sensor " + QByteArray::number(n);
    bloco += "\r\n";

    // A merge over the sensors' series, each already in time order.
    struct Cursor {
        QCPGraphDataContainer::const_iterator it, fim;
    };
    std::vector<Cursor> c;
    for (int n : sensores) {
        const QCPGraphDataContainer &s = *h.serie(n - 1);
        auto it = std::lower_bound(s.constBegin(), s.constEnd(), t0,
                                   [](const QCPGraphData &d, double t) { return d.key < t; });
        c.push_back({it, s.constEnd()});
    }
    long long linhas = 0;
    for (;;) {
        double t = std::numeric_limits<double>::infinity();
        for (const Cursor &k : c)
            if (k.it != k.fim)
                t = std::min(t, k.it->key);
        if (!(t <= t1))
            break;
        bloco += QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(t * 1000.0)))
                     .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))
                     .toLatin1();
        for (Cursor &k : c) {
            bloco += ';';
            if (k.it != k.fim && k.it->key == t) {
                bloco += decimal(k.it->value).toLatin1();
                ++k.it;
            }
        }
        bloco += "\r\n";
        ++linhas;
        if (bloco.size() > (1 << 20)) {
            if (saida.write(bloco) != bloco.size())
                return -1;
            bloco.clear();
        }
    }
    if (saida.write(bloco) != bloco.size())
        return -1;
    return linhas;
}

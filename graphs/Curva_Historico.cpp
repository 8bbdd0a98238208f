// SPDX-License-Identifier: GPL-3.0-or-later
#include "Curva_Historico.h"

#include <algorithm>

void Quebra_Lacunas(QVector<QCPGraphData> &pontos, double lacuna)
{
    if (!(lacuna > 0))
        return;
    int quebras = 0;
    for (int i = 1; i < pontos.size(); ++i)
        quebras += pontos[i].key - pontos[i - 1].key > lacuna;
    if (quebras == 0)
        return;
    QVector<QCPGraphData> r;
    r.reserve(pontos.size() + quebras);
    for (int i = 0; i < pontos.size(); ++i) {
        if (i > 0 && pontos[i].key - pontos[i - 1].key > lacuna)
            r.append(QCPGraphData((pontos[i].key + pontos[i - 1].key) / 2, qQNaN()));
        r.append(pontos[i]);
    }
    pontos.swap(r);
}

void Curva_Historico::getOptimizedLineData(QVector<QCPGraphData> *lineData,
                                           const QCPGraphDataContainer::const_iterator &begin,
                                           const QCPGraphDataContainer::const_iterator &end) const
{
    QCPGraph::getOptimizedLineData(lineData, begin, end);
    // Zoomed out, many samples draw as one pixel column and consecutive drawn
    // points lie up to a couple of columns apart: a gap narrower than that
    // cannot be seen, and breaking there would break the line everywhere.
    double porPixel = 0;
    if (const QCPAxis *x = keyAxis())
        porPixel = x->range().size() / std::max(1, x->axisRect()->width());
    Quebra_Lacunas(*lineData, std::max(lacuna_, 3 * porPixel));
}

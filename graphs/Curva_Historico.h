// SPDX-License-Identifier: GPL-3.0-or-later
// Curva_Historico: a history curve that does not join samples far apart in
// time. Where a sensor has no sample for longer than the curve's gap the
// line breaks, so a time when the relay was not read (the program stopped,
// the link down) never looks like readings. Only the drawing changes: the
// series, the cursor and the export see the samples as they are.
#pragma once

#include <qcustomplot.h>

// Puts a point without a value (a break in the line) between consecutive
// points more than `lacuna` seconds apart.
void Quebra_Lacunas(QVector<QCPGraphData> &pontos, double lacuna);

class Curva_Historico : public QCPGraph {
public:
    Curva_Historico(QCPAxis *x, QCPAxis *y) : QCPGraph(x, y) {}

    // Seconds without a sample that break the line (0: never).
    void setLacuna(double segundos) { lacuna_ = segundos; }

protected:
    void getOptimizedLineData(QVector<QCPGraphData> *lineData, const QCPGraphDataContainer::const_iterator &begin,
                              const QCPGraphDataContainer::const_iterator &end) const override;

private:
    double lacuna_ = 0;
};

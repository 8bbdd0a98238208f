// SPDX-License-Identifier: GPL-3.0-or-later
// What the graph window's measuring cursor and CSV export read out of the
// history series: pure functions over the series, no widgets.
#pragma once

#include "Historico_Temperatura.h"
#include "Tarefa_Arquivo.h"

#include <QIODevice>
#include <QString>

#include <optional>
#include <vector>

// The sample nearest to time t, or none when t lies outside the series' time
// span (the cursor never shows a value that was not read).
std::optional<QCPGraphData> Amostra_Proxima(const QCPGraphDataContainer &serie, double t);

// The cursor's text at time t for the sensors listed (1-based); with `referencia`,
// the differences from the reading at that earlier click instead.
QString Texto_Cursor(const Historico_Temperatura &h, const std::vector<int> &sensores, double t,
                     std::optional<double> referencia = std::nullopt);

// One sensor's samples as they were when an export began: a shared copy (no
// points are copied), so a reload of the history during the export, on the
// GUI thread, changes nothing the export reads.
struct Serie_Exportada {
    int sensor = 0;                  // 1-based
    QVector<QCPGraphData> pontos;
    int inicio = 0;                  // the series' first sample in `pontos`
};
// GUI thread.
std::vector<Serie_Exportada> Series_Para_Exportar(const Historico_Temperatura &h, const std::vector<int> &sensores);

// The samples of the listed sensors with time in [t0, t1], one row per
// time stamp: local date and time in ISO 8601, then one column per sensor with a
// decimal comma, ';' between columns (what a Brazilian spreadsheet reads as
// numbers). A sensor without a sample at that time leaves its cell empty.
// Returns the rows written (without the header), or -1 if the device failed.
// Any thread. With `andamento`: counts the samples written against their
// total, and stops early (returning the rows so far) once it is cancelled.
long long Exporta_CSV(const std::vector<Serie_Exportada> &series, double t0, double t1, QIODevice &saida,
                      Andamento *andamento = nullptr);
long long Exporta_CSV(const Historico_Temperatura &h, const std::vector<int> &sensores, double t0, double t1,
                      QIODevice &saida);

// SPDX-License-Identifier: GPL-3.0-or-later
// What the graph window's measuring cursor and CSV export read out of the
// history series: pure functions over the series, no widgets.
#pragma once

#include "Historico_Temperatura.h"
#include "Resumo_Historico.h"
#include "Tarefa_Arquivo.h"

#include <QIODevice>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

// The sample nearest to time t, or none when t lies outside the series' time
// span (the cursor never shows a value that was not read).
std::optional<QCPGraphData> Amostra_Proxima(const QCPGraphDataContainer &serie, double t);

// The same read from the log itself through its summary (sensor 0-based): the
// raw records of the buckets around t, never a summary's value.
std::optional<QCPGraphData> Amostra_Proxima_Log(const QString &log, const Resumo &r, int sensor, double t);

// The sample of sensor n (1-based) nearest to time t.
using Amostra_Em = std::function<std::optional<QCPGraphData>(int n, double t)>;

// The cursor's text at time t for the sensors listed (1-based); with `referencia`,
// the differences from the reading at that earlier click instead.
QString Texto_Cursor(const Amostra_Em &amostra, const std::vector<int> &sensores, double t,
                     std::optional<double> referencia = std::nullopt);
inline QString Texto_Cursor(const Historico_Temperatura &h, const std::vector<int> &sensores, double t,
                            std::optional<double> referencia = std::nullopt)
{
    return Texto_Cursor([&h](int n, double x) { return Amostra_Proxima(*h.serie(n - 1), x); }, sensores, t, referencia);
}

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

// The samples of the listed sensors (1-based) with time in [t0, t1], one row per
// time stamp: local date and time in ISO 8601, then one column per sensor with a
// decimal comma, ';' between columns (what a Brazilian spreadsheet reads as
// numbers). A sensor without a sample at that time leaves its cell empty.
// Returns the rows written (without the header), or -1 if the device failed.
long long Exporta_CSV(const Historico_Temperatura &h, const std::vector<int> &sensores, double t0, double t1,
                      QIODevice &saida);
// Any thread. With `andamento`: counts the samples written against their
// total, and stops early (returning the rows so far) once it is cancelled.
long long Exporta_CSV(const std::vector<Serie_Exportada> &series, double t0, double t1, QIODevice &saida,
                      Andamento *andamento = nullptr);
// The same streamed from the log's raw records (a year of them is never held
// in memory), a part of some megabytes at a time; rows follow the log's order
// between parts where its clock was set back. continua(done, total) is asked
// after each part (bytes of the log); false cancels the export (returns -2).
long long Exporta_CSV_Log(const QString &log, const Resumo &r, const std::vector<int> &sensores, double t0, double t1,
                          QIODevice &saida, const std::function<bool(qint64, qint64)> &continua = {},
                          qint64 parte = 16 << 20);

// SPDX-License-Identifier: GPL-3.0-or-later
// Benchmark (not a test): the graph window's CSV export of a long history,
// N rows of three sensors (default 2,500,000), written to a file as the
// window's export task does, and, for comparison, the same rows' time stamps
// made by QDateTime one row at a time.
//   export_bench [ROWS] [FILE]
#include "Draw_Run_Plot.h"
#include "Historico_Temperatura.h"
#include "Medicao.h"
#include "Tarefa_Arquivo.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const long long linhas = argc > 1 ? std::atoll(argv[1]) : 2500000;
    QTemporaryDir dir;
    const QString arquivo = argc > 2 ? QString::fromLocal8Bit(argv[2]) : dir.filePath(QStringLiteral("export.csv"));

    Historico_Temperatura h{Formato_Modelo(Modelo_RVA())};
    const double t0 = QDateTime(QDate(2026, 1, 1), QTime(0, 0)).toMSecsSinceEpoch() / 1000.0;
    for (int s = 0; s < 3; ++s) {
        QVector<QCPGraphData> &p = h.serie(s)->pontos();
        p.reserve(static_cast<int>(linhas));
        for (long long i = 0; i < linhas; ++i)
            p.append(QCPGraphData(t0 + i * 1.5, 20.0 + s + (i % 900) / 10.0));
    }

    QElapsedTimer relogio;
    relogio.start();
    QFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(arquivo));
        return 1;
    }
    Andamento andamento;
    const long long n = Exporta_CSV(Series_Para_Exportar(h, {1, 2, 3}), t0, t0 + linhas * 1.5, f, &andamento);
    f.close();
    const double tExporta = relogio.nsecsElapsed() / 1e9;
    std::printf("export: %lld rows, %.1f MB in %.3f s (%.0f rows/s)\n", n, f.size() / 1e6, tExporta, n / tExporta);

    relogio.restart();
    qint64 bytes = 0;
    for (long long i = 0; i < linhas; ++i)
        bytes += QDateTime::fromMSecsSinceEpoch(static_cast<qint64>((t0 + i * 1.5) * 1000.0))
                     .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))
                     .size();
    std::printf("time stamps alone by QDateTime, one row at a time: %.3f s (%lld characters)\n",
                relogio.nsecsElapsed() / 1e9, static_cast<long long>(bytes));
    return 0;
}

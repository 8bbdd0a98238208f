// SPDX-License-Identifier: GPL-3.0-or-later
// Benchmark (not a test): loads a temperature log through the graph window's
// own loader and plot, and prints what it took.
//   history_bench LOGFILE [MODEL] [--append N] [--summaries]
// 1. `wc -l LOGFILE` twice (the first warms the page cache, the second is the yardstick);
// 2. a whole load into the model's history series;
// 3. a reload with nothing appended;
// 4. with --append N: N records appended to LOGFILE (it is changed!) and a reload;
// 5. a redraw of the history plot, offscreen at 1200 x 700.
// The last line: "parsed N records in S s, RSS M MB" (S: the whole load).
//
// With --summaries, the path of a log too large to load (a year of it): the
// summaries built in an empty cache folder (a temporary one), opened again
// from the cache five times (each by a new plot; O: the median), the whole
// span and one-hour spans redrawn, 3,000 records
// appended (the log is changed!) and reloaded, seven times. The last line:
// "year: N records, first open F s (wc -l W s), coarse ready C s, later open O s,
// redraw all A ms, redraw hour H ms, RSS M MB, append+reload R ms" (C: until the
// coarsest levels were drawn while the finer ones were still merged; H: the
// slowest of several hours; M: the peak; R: the median reload, its replot apart).
// With --cache DIR the summaries are kept in DIR (as the user's cache folder)
// instead of a temporary folder: run again, its "first open" is a later open
// by a fresh process, as when the program is started again.
#include "Draw_Run_Plot.h"
#include "Registro_Temperatura.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <random>

#include <cstdio>
#include <sys/resource.h>
#include <thread>

namespace {

double rssPicoMB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

double cpu(int quem)
{
    rusage u{};
    getrusage(quem, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

long faltas()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt + u.ru_majflt;
}

double rssAgoraMB()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> campos = f.readAll().split(' ');
    return campos.size() > 1 ? campos[1].toDouble() * 4096.0 / (1 << 20) : 0;
}

long long registros(const Historico_Temperatura &h)
{
    long long n = 0;
    for (int s = 0; s < h.sensores(); ++s)
        n += h.serie(s)->size();
    return n;
}

// Appends n records of the model after the time `t` (the log is changed).
void acrescenta(const QString &arquivo, const Formato_Historico &fmt, double t, long long n)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::Append))
        return;
    for (long long i = 0; i < n; ++i)
        f.write(Registro_Temperatura(3, fmt.registros[static_cast<std::size_t>(i % fmt.sensores)], fmt.tempOffset + 300,
                                     t + 1 + static_cast<double>(i / fmt.sensores) * 0.6) +
                '\n');
}

double redesenhaEm(Draw_Run_Plot &plot, double de, double ate)
{
    QElapsedTimer r;
    r.start();
    plot.historico()->xAxis->setRange(de, ate);   // the plot redraws its data for the range
    plot.historico()->replot(QCustomPlot::rpImmediateRefresh);
    return r.nsecsElapsed() / 1e6;
}

// Opens the log as the graph window does when it is too large to load; the
// seconds it took, and (in `grosso`) those until a summary's first levels
// were drawn (the whole when none came before it). The window's event loop
// runs meanwhile, as it does in the program.
double abre(Draw_Run_Plot &plot, const QString &arquivo, double *grosso = nullptr)
{
    QElapsedTimer r;
    r.start();
    double primeiro = -1;
    QEventLoop espera;
    const QMetaObject::Connection c1 = QObject::connect(&plot, &Draw_Run_Plot::nivelDesenhado, [&](int) {
        if (primeiro < 0)
            primeiro = r.nsecsElapsed() / 1e9;
    });
    const QMetaObject::Connection c2 = QObject::connect(&plot, &Draw_Run_Plot::cargaConcluida, &espera, &QEventLoop::quit);
    plot.setLimiteResumo(0);
    plot.Set_path(arquivo);
    plot.clickMethod(QStringLiteral("COM_RS485"));
    if (plot.carregando())
        espera.exec();
    const double t = r.nsecsElapsed() / 1e9;
    QObject::disconnect(c1);
    QObject::disconnect(c2);
    if (grosso)
        *grosso = primeiro < 0 ? t : primeiro;
    return t;
}

int resumos(const QString &arquivo, const Modelo_Rele &modelo, double tWc, const QString &cache)
{
    QTemporaryDir temporaria;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.isEmpty() ? temporaria.path() : cache));
    QElapsedTimer r;
    double tPrimeira = 0, tGrosso = 0, cpuPrimeira = 0;
    long long n = 0;
    const Config_Comunicacao config;   // built-in settings: the plot reads no file of them
    {
        Draw_Run_Plot plot(modelo, config);
        const double cpu0 = cpu(RUSAGE_SELF);
        tPrimeira = abre(plot, arquivo, &tGrosso);
        cpuPrimeira = cpu(RUSAGE_SELF) - cpu0;
        if (!plot.resumo()) {
            std::printf("summaries: FAILED\n");
            return 1;
        }
        n = plot.resumo()->amostras;
        // CPU over wall near the number of cores: the build keeps them all busy.
        std::printf("first open (summaries built, %d cores): %lld samples in %.3f s (%.2f x wc -l), CPU %.3f s, coarse "
                    "levels drawn after %.3f s, RSS now %.1f MB, peak %.1f MB\n",
                    static_cast<int>(std::thread::hardware_concurrency()), n, tPrimeira, tPrimeira / tWc, cpuPrimeira, tGrosso,
                    rssAgoraMB(), rssPicoMB());
    }
    // Opened again from the cache several times in this process (each by a
    // new plot, as a window opened anew): the median, with the CPU time and
    // the page faults of each, which a machine shared with other work
    // disturbs less than the wall time.
    std::vector<double> reaberturas;
    for (int i = 0; i < 5; ++i) {
        const double cpu0 = cpu(RUSAGE_SELF);
        const long faltas0 = faltas();
        Draw_Run_Plot outro(modelo, config);
        reaberturas.push_back(abre(outro, arquivo));
        std::printf("later open %d (cached summaries): %.3f s, CPU %.3f s, %ld page faults, RSS now %.1f MB\n", i + 1,
                    reaberturas.back(), cpu(RUSAGE_SELF) - cpu0, faltas() - faltas0, rssAgoraMB());
    }
    std::sort(reaberturas.begin(), reaberturas.end());
    const double tDepois = reaberturas[reaberturas.size() / 2];
    Draw_Run_Plot plot(modelo, config);
    abre(plot, arquivo);

    QCustomPlot *p = plot.historico();
    p->setParent(nullptr);
    p->resize(1200, 700);
    p->replot(QCustomPlot::rpImmediateRefresh);   // first draw: layout and fonts
    const QCPRange tudo = p->xAxis->range();
    std::vector<double> todos, horas;
    for (int i = 0; i < 5; ++i)
        todos.push_back(redesenhaEm(plot, tudo.lower, tudo.upper));
    std::mt19937 g(1);
    for (int i = 0; i < 9; ++i) {
        const double de = std::uniform_real_distribution<double>(tudo.lower, tudo.upper - 3600)(g);
        horas.push_back(redesenhaEm(plot, de, de + 3600));
    }
    std::sort(todos.begin(), todos.end());
    std::sort(horas.begin(), horas.end());
    std::printf("redraw of the whole span: median %.1f ms, max %.1f ms; of an hour: median %.1f ms, max %.1f ms\n",
                todos[todos.size() / 2], todos.back(), horas[horas.size() / 2], horas.back());

    // Appended as the poll worker appends: on from the last sample, so the
    // first records fall in the minute the summary ends with.
    std::vector<double> recargas, desenhos;
    for (int i = 0; i < 7; ++i) {
        acrescenta(arquivo, Formato_Modelo(modelo), plot.resumo()->indice.back().tMax, 3000);
        r.start();
        plot.clickMethod(QStringLiteral("COM_RS485"));
        plot.esperaCarga();
        recargas.push_back(r.nsecsElapsed() / 1e6);
        r.start();
        p->replot(QCustomPlot::rpImmediateRefresh);
        desenhos.push_back(r.nsecsElapsed() / 1e6);
    }
    const long long depois = plot.resumo()->amostras;
    std::sort(recargas.begin(), recargas.end());
    std::sort(desenhos.begin(), desenhos.end());
    std::printf("reload after 3000 appended records (%zu times): median %.3f ms, max %.3f ms; then its replot: median %.1f ms, "
                "max %.1f ms; %lld samples now\n",
                recargas.size(), recargas[recargas.size() / 2], recargas.back(), desenhos[desenhos.size() / 2],
                desenhos.back(), depois);
    p->setParent(&plot);

    std::printf("year: %lld records, first open %.2f s (wc -l %.2f s), coarse ready %.2f s, later open %.3f s, "
                "redraw all %.1f ms, redraw hour %.1f ms, RSS %.0f MB, append+reload %.1f ms\n",
                n, tPrimeira, tWc, tGrosso, tDepois, todos.back(), horas.back(), rssPicoMB(), recargas[recargas.size() / 2]);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: history_bench LOGFILE [RVA|RVB|RVC] [--append N] [--summaries [--cache DIR]]\n");
        return 2;
    }
    const QString arquivo = args[1];
    QString codigo = QStringLiteral("RVA");
    long long acrescimo = 0;
    bool comResumos = false;
    QString cache;
    for (int i = 2; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--summaries"))
            comResumos = true;
        else if (args[i] == QLatin1String("--cache") && i + 1 < args.size())
            cache = args[++i];
        else if (args[i] == QLatin1String("--append") && i + 1 < args.size())
            acrescimo = args[++i].toLongLong();
        else
            codigo = args[i].toUpper();
    }
    const Modelo_Rele *modelo = &Modelo_RVA();
    for (const Modelo_Rele *m : todosModelos())
        if (codigo == QLatin1String(m->code))
            modelo = m;

    // Twice: the first brings the log into the page cache, the second is the
    // yardstick, so it and the loads after it all read a warm cache.
    QElapsedTimer r;
    double tWc = 0, cpuWc = 0;
    for (int vez = 1; vez <= 2; ++vez) {
        const double cpu0 = cpu(RUSAGE_CHILDREN);
        r.start();
        QProcess wc;
        wc.start(QStringLiteral("wc"), {QStringLiteral("-l"), arquivo});
        wc.waitForFinished(-1);
        tWc = r.nsecsElapsed() / 1e9;
        cpuWc = cpu(RUSAGE_CHILDREN) - cpu0;
        std::printf("wc -l (%s cache): %s in %.3f s (CPU %.3f s)\n", vez == 1 ? "as found" : "warm",
                    wc.readAllStandardOutput().trimmed().constData(), tWc, cpuWc);
    }

    if (comResumos)
        return resumos(arquivo, *modelo, tWc, cache);

    const Config_Comunicacao config;
    Draw_Run_Plot plot(*modelo, config);
    Historico_Temperatura &h = plot.dados();
    const double rssAntes = rssAgoraMB();

    r.restart();
    const double cpu0 = cpu(RUSAGE_SELF);
    Historico_Temperatura::Leitura l = Historico_Temperatura::le(h.pedido(arquivo));
    const bool ok = l.estado == Historico_Temperatura::Estado::Ok;
    h.aplica(std::move(l));
    const double tCarga = r.nsecsElapsed() / 1e9;
    const double cpuCarga = cpu(RUSAGE_SELF) - cpu0;
    const long long n = registros(h);
    const double serieMB = static_cast<double>(n) * sizeof(QCPGraphData) / (1 << 20);
    // On a machine shared with other work the wall times wander; the CPU times
    // are the steadier comparison.
    std::printf("whole load: %s, %lld samples in %.3f s (%.2f x wc -l), CPU %.3f s (%.2f x wc -l); series %.1f MB, "
                "RSS now %.1f MB (%.1f before), peak %.1f MB\n",
                ok ? "ok" : "FAILED", n, tCarga, tCarga / tWc, cpuCarga, cpuCarga / cpuWc, serieMB, rssAgoraMB(),
                rssAntes, rssPicoMB());

    r.restart();
    Historico_Temperatura::Leitura nada = Historico_Temperatura::le(h.pedido(arquivo));
    const qint64 lidosNada = nada.bytesLidos;
    h.aplica(std::move(nada));
    std::printf("reload, nothing appended: %lld bytes read in %.3f ms\n", static_cast<long long>(lidosNada),
                r.nsecsElapsed() / 1e6);

    if (acrescimo > 0) {
        acrescenta(arquivo, h.formato(), h.serie(0)->isEmpty() ? 1.7e9 : (h.serie(0)->constEnd() - 1)->key, acrescimo);
        r.restart();
        Historico_Temperatura::Leitura mais = Historico_Temperatura::le(h.pedido(arquivo));
        const qint64 lidos = mais.bytesLidos;
        const bool inteira = mais.inteira;
        h.aplica(std::move(mais));
        std::printf("reload after %lld appended records: %s, %lld bytes read, %.3f ms, %lld samples now\n", acrescimo,
                    inteira ? "WHOLE FILE" : "appended part only", static_cast<long long>(lidos),
                    r.nsecsElapsed() / 1e6, registros(h));
    }

    QCustomPlot *p = plot.historico();
    p->setParent(nullptr);
    p->resize(1200, 700);
    plot.AtualizaGrafico();
    p->replot(QCustomPlot::rpImmediateRefresh);   // first draw: layout and fonts
    r.restart();
    p->replot(QCustomPlot::rpImmediateRefresh);
    std::printf("redraw of the whole history (1200 x 700, offscreen): %.1f ms\n", r.nsecsElapsed() / 1e6);
    p->setParent(&plot);

    std::printf("parsed %lld records in %.3f s, RSS %.0f MB\n", n, tCarga, rssPicoMB());
    return ok ? 0 : 1;
}

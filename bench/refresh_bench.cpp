// SPDX-License-Identifier: GPL-3.0-or-later
// Benchmark (not a test): one presentation tick with every refresh request
// raised, a site of five relays (the standard three, a second RVB and a second
// RVA) with their five device windows shown and polled, the main window's site
// overview on view, and every register map and statistics window open with
// live values, the values changing between ticks. Prints the mean and worst
// time of a tick.
//   QT_QPA_PLATFORM=offscreen build/bench/refresh_bench [TICKS]
#include "Clock.h"
#include "Mapa_RS485.h"
#include "Modelos.h"
#include "Tela_Dispositivo.h"
#include "Visao_Site.h"
#include "application.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    const int ticks = argc > 1 ? std::max(1, atoi(argv[1])) : 200;

    // The program writes its files in its working directory: use a scratch one.
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("programa"));
    QDir::setCurrent(dir.path() + QStringLiteral("/programa"));
    Acrescenta_Rele(Modelo_RVB(), 7, QStringLiteral("Trafo 2"));
    Acrescenta_Rele(Modelo_RVA(), 8, QStringLiteral("Trafo 3"));
    Inicializa_Modelos();

    Comunicacao com;
    VisualizerApp app(com);
    app.show_tela_escolha();
    app.scan.Set_Scan_Equipamento = true;
    for (const Rele *r : Site_Reles()) {
        app.telaDe(r->id)->show();
        app.scanDe(r->id) = true;
        app.janelasDe(r->id).status()->show();
    }
    app.Show_Mapa_RVA();
    app.Show_Mapa_RVB();
    app.Show_Mapa_RVC();
    app.Show_Mapa_Device();
    app.Show_Tela_Status();
    for (Rele *r : Site_Reles())
        r->setMapa = true;
    for (const Rele *r : Site_Reles())
        Read_Registro_RS485.setValue(r->slot(r->modelo->campos.stSen), (1 << r->modelo->sensors) - 1);

    // The values change between ticks, every slot read just now, so that the
    // windows and the overview show live values.
    const auto mudaValores = [&app](int i) {
        const double agora = calvetra::now();
        for (Rele *r : Site_Reles()) {
            const Modelo_Rele *m = r->modelo;
            const int stSen = r->slot(m->campos.stSen);
            for (int n = 0; n < m->sensors; ++n)
                Read_Registro_RS485.setValue(r->slot(m->campos.tempS1) + n, m->tempOffset + 200 + (i * 7 + n) % 50);
            const int st = (i % 2) ? 0xFF : 0;
            for (int s = r->slot(m->campos.tempS1) + m->sensors; s < r->fim(); ++s)
                if (s != stSen)
                    Read_Registro_RS485.setValue(s, st);
            for (int s = r->base; s < r->fim(); ++s)
                app.scan.log.marcaLeituraSlot(s, agora);
            r->tx.fetch_add(static_cast<std::uint64_t>(r->fim() - r->base));
            r->rx.fetch_add(static_cast<std::uint64_t>(r->fim() - r->base - (i % 3)));
            r->err.fetch_add(static_cast<std::uint64_t>(i % 3));
            r->atualiza = true;
        }
    };

    QElapsedTimer t;
    qint64 total = 0, pior = 0, pintura = 0;
    for (int i = 0; i < ticks; ++i) {
        mudaValores(i);
        t.start();
        app.Manipula_Tela_Apresentacao();
        const qint64 ns = t.nsecsElapsed();
        total += ns;
        pior = std::max(pior, ns);
        // The repaint that follows (outside the tick, in the event loop).
        t.start();
        QCoreApplication::processEvents();
        pintura += t.nsecsElapsed();
    }
    std::printf("presentation tick, site overview, five device, four map and six statistics windows refreshed: mean %.3f ms, worst %.3f ms over %d ticks (target < 5 ms)\n",
                total / 1e6 / ticks, pior / 1e6, ticks);
    std::printf("repaint after a tick: mean %.3f ms\n", pintura / 1e6 / ticks);

    // The overview's share of a tick: its refresh alone, after the same changes.
    qint64 visao = 0;
    for (int i = 0; i < ticks; ++i) {
        mudaValores(i);
        t.start();
        app.visaoSite().atualiza();
        visao += t.nsecsElapsed();
    }
    std::printf("site overview refresh alone: mean %.3f ms over %d ticks\n", visao / 1e6 / ticks, ticks);
    return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// Benchmark (not a test): one presentation tick with every refresh request
// raised, the three device windows shown and polled, and every register map
// and statistics window open with live values, the values changing between
// ticks. Prints the mean and worst time of a tick.
//   QT_QPA_PLATFORM=offscreen build/bench/refresh_bench [TICKS]
#include "Mapa_RS485.h"
#include "Modelos.h"
#include "Tela_Dispositivo.h"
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
    Inicializa_Modelos();

    Comunicacao com;
    VisualizerApp app(com);
    for (int d : {EQ_RVA, EQ_RVB, EQ_RVC}) {
        app.telaDe(d)->show();
        app.scanDe(d) = true;
        app.janelasDe(d).status()->show();
    }
    app.Show_Mapa_RVA();
    app.Show_Mapa_RVB();
    app.Show_Mapa_RVC();
    app.Show_Mapa_Device();
    app.Show_Tela_Status();
    for (Rele *r : Site_Reles())
        r->setMapa = true;
    Read_Registro_RS485.setValue(Read_RVA_ST_SEN, 7);
    Read_Registro_RS485.setValue(Read_RVB_ST_SEN, 15);
    Read_Registro_RS485.setValue(Read_RVC_ST_SEN, 511);

    QElapsedTimer t;
    qint64 total = 0, pior = 0, pintura = 0;
    for (int i = 0; i < ticks; ++i) {
        for (const Modelo_Rele *m : todosModelos()) {
            for (int n = 0; n < m->sensors; ++n)
                Read_Registro_RS485.setValue(m->campos.tempS1 + n, m->tempOffset + 200 + (i * 7 + n) % 50);
            const int st = (i % 2) ? 0xFF : 0;
            for (int s = m->campos.tempS1 + m->sensors; s < m->end; ++s)
                if (s != Read_RVA_ST_SEN && s != Read_RVB_ST_SEN && s != Read_RVC_ST_SEN)
                    Read_Registro_RS485.setValue(s, st);
            Rele &r = Rele_Padrao(m->device);
            r.tx.fetch_add(static_cast<std::uint64_t>(m->end - m->base));
            r.rx.fetch_add(static_cast<std::uint64_t>(m->end - m->base - (i % 3)));
            r.err.fetch_add(static_cast<std::uint64_t>(i % 3));
            r.atualiza = true;
        }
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
    std::printf("presentation tick, three device, four map and four statistics windows refreshed: mean %.3f ms, worst %.3f ms over %d ticks (target < 5 ms)\n",
                total / 1e6 / ticks, pior / 1e6, ticks);
    std::printf("repaint after a tick: mean %.3f ms\n", pintura / 1e6 / ticks);
    return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// The graph windows on their forms: live sampling into bounded buffers, the
// sensor buttons of both tabs and the shared visibility, clearing, reloads by
// transport, the close question, the toolbar's CSV and PNG, and opening from
// the application object.
#include "Clock.h"
#include "Curva_Historico.h"
#include "Comunicacao.h"
#include "Draw_Run_Plot.h"
#include "Estado_Scan.h"
#include "Medicao.h"
#include "Mapa_RS485.h"
#include "Registro_Temperatura.h"
#include "Tela_Dispositivo.h"
#include "TestSupport.h"
#include "Tarefa_Arquivo.h"
#include "Warning_Exit.h"
#include "application.h"

#include <qcustomplot.h>

#include <QAction>
#include <QBuffer>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QtTest>

#include <memory>

class TestJanelaGrafico : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TempWorkDir> dir_;
    std::unique_ptr<Comunicacao> com_;   // built-in settings, no file
    calvetra::FakeClock relogio_{1.7e9};
    std::unique_ptr<calvetra::ScopedClock> usaRelogio_;
    Pedidos_Historico pedido_;

    std::unique_ptr<Warning_Exit> janela(const Modelo_Rele &m)
    {
        return std::make_unique<Warning_Exit>(Rele_Padrao(m.device), new Draw_Run_Plot(m, com_->config), pedido_);
    }

    // Answers the next question box; gives back its title and text.
    void responde(QMessageBox::StandardButton b, QString *titulo, QString *texto)
    {
        QTimer::singleShot(0, this, [=] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            *titulo = box->windowTitle();
            *texto = box->text();
            box->button(b)->click();
        });
    }

    QString logRVA() const { return dir_->parent() + QStringLiteral("/Log/LogAddress_3.RVA"); }
    void grava(const QString &caminho, const QByteArray &bytes, QIODevice::OpenMode modo = QIODevice::WriteOnly)
    {
        QDir().mkpath(QFileInfo(caminho).absolutePath());
        QFile f(caminho);
        QVERIFY(f.open(modo));
        f.write(bytes);
    }
    static QByteArray ciclo(double t, int base)
    {
        QByteArray b;
        for (int s = 0; s < 3; ++s)
            b += Registro_Temperatura(3, 29 + s, base + s, t) + '\n';
        return b;
    }

private slots:
    void init()
    {
        dir_ = std::make_unique<TempWorkDir>();
        relogio_.set(1.7e9);
        usaRelogio_ = std::make_unique<calvetra::ScopedClock>(relogio_);
        Mapa_RS485_Reset();
        com_ = std::make_unique<Comunicacao>();
        com_->config.Set_SerialEnable(COM_RS485);
        com_->config.Set_Address_RVA(3);
        pedido_ = 0;
    }
    void cleanup()
    {
        usaRelogio_.reset();
        com_.reset();
        dir_.reset();
    }

    void liveBuffersKeepTheLastFiftySamples_data()
    {
        QTest::addColumn<int>("device");
        QTest::addColumn<int>("valor");
        QTest::addColumn<double>("graus");
        QTest::newRow("RVA 235") << EQ_RVA << 235 << 23.5;
        QTest::newRow("RVB 235") << EQ_RVB << 235 << 23.5;
        QTest::newRow("RVC 1253") << EQ_RVC << 1253 << 25.3;
        QTest::newRow("RVC 1000") << EQ_RVC << 1000 << 0.0;
    }
    void liveBuffersKeepTheLastFiftySamples()
    {
        QFETCH(int, device);
        QFETCH(int, valor);
        QFETCH(double, graus);
        const Modelo_Rele &m = modeloRele(device);
        Draw_Run_Plot plot(m, com_->config);
        for (int n = 0; n < m.sensors; ++n)
            Read_Registro_RS485.setValue(m.campos.tempS1 + n, valor);
        for (int tick = 0; tick < 60; ++tick) {
            plot.plot_updater();
            relogio_.advance(0.5);
        }
        for (int n = 1; n <= m.sensors; ++n) {
            QCOMPARE(plot.buffer(n).size(), 50);
            QCOMPARE(plot.curvaOnline(n)->data()->size(), 50);
            // Ticks 10..59 are kept, oldest first.
            QCOMPARE(plot.buffer(n).first().key, 1.7e9 + 10 * 0.5);
            QCOMPARE(plot.buffer(n).last().key, 1.7e9 + 59 * 0.5);
            QCOMPARE(plot.buffer(n).last().value, graus);
        }
        // Not running (window closed): ticks change nothing.
        plot.setStartStopGraphic(false);
        QVERIFY(!plot.StartStopGraphic());
        plot.plot_updater();
        QCOMPARE(plot.buffer(1).last().key, 1.7e9 + 59 * 0.5);
    }

    // A polled relay that has not answered lately (or at all) draws a gap in
    // the live curves: neither its last value nor the table's initial one
    // (-100 °C for an RVC never read) is drawn as a reading.
    void liveCurvesBreakWhileThePolledRelayHasNoCurrentReading()
    {
        com_->config.Set_Pulling_RS485(QStringLiteral("600"));   // stale after 10 s
        VisualizerApp app(*com_);
        Draw_Run_Plot *plot = app.Tela_Draw_RVC()->plot();
        const Modelo_Rele &m = Modelo_RVC();
        plot->clear_scrolling_timestamp_plot();
        auto tick = [&] {
            plot->plot_updater();
            relogio_.advance(0.5);
            return plot->buffer(1).last().value;
        };
        // Not polled (the user's own or simulated values): drawn as they are.
        Read_Registro_RS485.setValue(m.campos.tempS1, 1000);
        QCOMPARE(tick(), 0.0);
        // Polled, never answered: a gap, not -100 °C or 0 °C.
        app.scan.Set_Scan_Equipamento = true;
        app.scan.Scan_Modelo(EQ_RVC) = true;
        QVERIFY(qIsNaN(tick()));
        // An answer: its value.
        const int endereco = com_->config.Get_Address_Modelo(EQ_RVC);
        Read_Registro_RS485.setValue(m.campos.tempS1, 1253);
        app.scan.log.marcaLeituraSlot(m.campos.tempS1, relogio_.now());
        app.scan.log.Atualiza_Msg_RX_Error(endereco, 0);
        QCOMPARE(tick(), 25.3);
        relogio_.advance(9);
        QCOMPARE(tick(), 25.3);
        // Its register silent past the stale limit, though the relay answers
        // on its others: gaps until that register is read again.
        relogio_.advance(1);
        app.scan.log.Atualiza_Msg_RX_Error(endereco, 0);
        QVERIFY(qIsNaN(tick()));
        QVERIFY(qIsNaN(tick()));
        app.scan.log.marcaLeituraSlot(m.campos.tempS1, relogio_.now());
        app.scan.log.Atualiza_Msg_RX_Error(endereco, 0);
        QCOMPARE(tick(), 25.3);
        // The curve holds the same points, so its line breaks at the gaps.
        QCOMPARE(plot->curvaOnline(1)->data()->size(), plot->buffer(1).size());
        QVERIFY(qIsNaN((plot->curvaOnline(1)->data()->constEnd() - 2)->value));
        app.scan.Set_Scan_Equipamento = false;
        app.scan.Scan_Modelo(EQ_RVC) = false;
    }

    // The history line breaks where a sensor went without a sample for longer
    // than the gap, never where samples merely come at their usual pace.
    void historyLineBreaksAtGapsOnly_data()
    {
        QTest::addColumn<QVector<double>>("tempos");
        QTest::addColumn<double>("lacuna");
        QTest::addColumn<QVector<double>>("quebras");   // the times of the breaks
        QTest::newRow("regular") << QVector<double>{0, 1, 2, 3} << 60.0 << QVector<double>{};
        QTest::newRow("one gap") << QVector<double>{0, 1, 100, 101} << 60.0 << QVector<double>{50.5};
        QTest::newRow("exactly the gap") << QVector<double>{0, 60, 120} << 60.0 << QVector<double>{};
        QTest::newRow("two gaps") << QVector<double>{0, 70, 71, 200} << 60.0 << QVector<double>{35, 135.5};
        QTest::newRow("no gap set") << QVector<double>{0, 1e6} << 0.0 << QVector<double>{};
    }
    void historyLineBreaksAtGapsOnly()
    {
        QFETCH(QVector<double>, tempos);
        QFETCH(double, lacuna);
        QFETCH(QVector<double>, quebras);
        QVector<QCPGraphData> pontos;
        for (double t : tempos)
            pontos.append(QCPGraphData(t, 20.0 + t));
        Quebra_Lacunas(pontos, lacuna);
        QVector<double> vistas, amostras;
        for (const QCPGraphData &p : pontos)
            (qIsNaN(p.value) ? vistas : amostras).append(p.key);
        QCOMPARE(vistas, quebras);
        QCOMPARE(amostras, tempos);
    }

    // On the plot: a day of samples a second apart with a two-hour hole and
    // a 90 s one. Seen whole (a pixel is over a minute) the line breaks once,
    // at the long hole; zoomed into ten minutes around the short one, there;
    // zoomed into ten minutes without a hole, nowhere.
    void historyCurveBreaksAtTheHoleWhateverTheZoom()
    {
        struct Curva : Curva_Historico {
            using Curva_Historico::Curva_Historico;
            int quebras() const
            {
                QVector<QCPGraphData> linha;
                // What the plot draws: the samples in view, and one beyond each side.
                QCPGraphDataContainer::const_iterator de, ate;
                getVisibleDataBounds(de, ate, QCPDataRange(0, dataCount()));
                getOptimizedLineData(&linha, de, ate);
                return static_cast<int>(std::count_if(linha.begin(), linha.end(),
                                                      [](const QCPGraphData &d) { return qIsNaN(d.value); }));
            }
        };
        QCustomPlot p;
        p.resize(1000, 500);
        auto *c = new Curva(p.xAxis, p.yAxis);
        c->setAdaptiveSampling(true);
        c->setLacuna(60);
        QVector<QCPGraphData> pontos;
        for (int s = 0; s < 86400; ++s)
            if (s < 40000 || s >= 40000 + 7200)
                pontos.append(QCPGraphData(1.7e9 + s, 30.0 + (s % 17)));
        for (int s = 0; s < 90; ++s)   // a 90 s hole later on
            pontos.removeAt(60000 - 7200);
        c->data()->set(pontos, true);
        p.xAxis->setRange(1.7e9, 1.7e9 + 86400);
        p.replot();
        QCOMPARE(c->quebras(), 1);
        p.xAxis->setRange(1.7e9 + 59800, 1.7e9 + 60400);
        p.replot();
        QCOMPARE(c->quebras(), 1);
        p.xAxis->setRange(1.7e9 + 1000, 1.7e9 + 1600);
        p.replot();
        QCOMPARE(c->quebras(), 0);
    }

    void oneTimerHoweverOftenStarted()
    {
        Draw_Run_Plot plot(Modelo_RVA(), com_->config);
        QVERIFY(!plot.timer());
        plot.start();
        QTimer *t = plot.timer();
        plot.start();
        plot.start();
        QCOMPARE(plot.timer(), t);
        QVERIFY(t->isActive());
        QCOMPARE(t->interval(), 500);
        const QList<QTimer *> timers = plot.findChildren<QTimer *>();
        QCOMPARE(std::count_if(timers.begin(), timers.end(),
                               [](QTimer *x) { return x->isActive() && x->interval() == 500; }),
                 1);
    }

    void sensorButtonsOfBothTabsStayAlikeAndDriveBothCurves()
    {
        auto w = janela(Modelo_RVA());
        Draw_Run_Plot *plot = w->plot();
        Read_Registro_RS485.setValue(Modelo_RVA().campos.tempS1 + 1, 300);
        grava(logRVA(), ciclo(1.7e9, 200) + ciclo(1.7e9 + 1, 210));
        plot->clickMethod(COM_RS485);
        for (int i = 0; i < 3; ++i)
            plot->plot_updater();
        QCOMPARE(plot->curvaLog(2)->data()->size(), 2);

        // Sensor 2 on the history tab: both buttons unchecked, flag cleared.
        QTest::mouseClick(w->botaoLog(2), Qt::LeftButton);
        QVERIFY(!w->botaoLog(2)->isChecked());
        QVERIFY(!w->botaoOnline(2)->isChecked());
        QVERIFY(!plot->show_graphic(2));
        // Live curve 2 empties at the next tick; the others keep their points.
        plot->plot_updater();
        QCOMPARE(plot->curvaOnline(2)->data()->size(), 0);
        QCOMPARE(plot->curvaOnline(1)->data()->size(), 4);
        // The history curve follows at the next reload.
        QCOMPARE(plot->curvaLog(2)->data()->size(), 2);
        plot->clickMethod(COM_RS485);
        QCOMPARE(plot->curvaLog(2)->data()->size(), 0);
        QCOMPARE(plot->curvaLog(1)->data()->size(), 2);

        // Back on from the live tab: both checked, the live curve starts afresh.
        QTest::mouseClick(w->botaoOnline(2), Qt::LeftButton);
        QVERIFY(w->botaoOnline(2)->isChecked() && w->botaoLog(2)->isChecked());
        plot->plot_updater();
        QCOMPARE(plot->curvaOnline(2)->data()->size(), 1);
        QCOMPARE(plot->curvaOnline(1)->data()->size(), 5);
    }

    void clearButtonsAndReloadDrawAgain()
    {
        auto w = janela(Modelo_RVA());
        Draw_Run_Plot *plot = w->plot();
        grava(logRVA(), ciclo(1.7e9, 200));
        plot->clickMethod(COM_RS485);
        plot->plot_updater();
        QTest::mouseClick(w->findChild<QPushButton *>("pushButton_Clear_Grafico"), Qt::LeftButton);
        QCOMPARE(plot->curvaOnline(1)->data()->size(), 0);
        QCOMPARE(plot->buffer(1).size(), 0);
        QCOMPARE(plot->curvaLog(1)->data()->size(), 1);   // the history is another plot

        QTest::mouseClick(w->findChild<QPushButton *>("pushButton_Clear_Log"), Qt::LeftButton);
        QCOMPARE(plot->curvaLog(1)->data()->size(), 0);
        grava(logRVA(), ciclo(1.7e9 + 1, 220), QIODevice::Append);
        QTest::mouseClick(w->findChild<QPushButton *>("pushButton_Atualizar"), Qt::LeftButton);
        QCOMPARE(plot->curvaLog(1)->data()->size(), 2);
        QCOMPARE(plot->curvaLog(3)->data()->at(1)->value, 22.2);
    }

    void browsedFileAndAMalformedOneKeepTheLastGoodLoad()
    {
        auto w = janela(Modelo_RVA());
        Draw_Run_Plot *plot = w->plot();
        const QString outro = dir_->path() + "/copia.RVA";
        grava(outro, ciclo(1.7e9, 200) + ciclo(1.7e9 + 1, 201) + ciclo(1.7e9 + 2, 202));
        w->escolheArquivo = [&] { return outro; };
        // Choosing the file loads it, without "Atualizar", on any road.
        com_->config.Set_SerialEnable(COM_TCP);
        QTest::mouseClick(w->findChild<QPushButton *>("pushButton_Browse"), Qt::LeftButton);
        QCOMPARE(plot->pathfileSerial, outro);
        QCOMPARE(plot->curvaLog(1)->data()->size(), 3);
        com_->config.Set_SerialEnable(COM_RS485);

        // A cancelled dialog keeps the chosen file.
        w->escolheArquivo = [] { return QString(); };
        w->Select_file();
        QCOMPARE(plot->pathfileSerial, outro);

        grava(outro, "A3  ,R30  ,V235  \n" + ciclo(1.7e9 + 3, 203), QIODevice::Append);
        w->Atualizar_Log_RV();
        QCOMPARE(plot->curvaLog(1)->data()->size(), 3);
        QCOMPARE(plot->curvaLog(2)->data()->size(), 3);
        QVERIFY(w->statusBar()->currentMessage().contains("linha 1"));
    }

    void firebaseReloadAsksTheWorkerForEveryModelThatAsked()
    {
        auto rva = janela(Modelo_RVA());
        auto rvb = janela(Modelo_RVB());
        com_->config.Set_SerialEnable(COM_Firebase);
        grava(rva->plot()->pathfileSerial, ciclo(1.7e9, 200));   // not read in Firebase mode
        rva->Atualizar_Log_RV();
        QCOMPARE(pedido_.load(), Rele_Padrao(EQ_RVA).bitEdicao());
        rvb->Atualizar_Log_RV();
        QCOMPARE(pedido_.load(), Rele_Padrao(EQ_RVA).bitEdicao() | Rele_Padrao(EQ_RVB).bitEdicao());
        QCOMPARE(rva->plot()->curvaLog(1)->data()->size(), 0);

        // The worker's answer: the Firebase history file is read.
        grava(rvb->plot()->pathFirebase(), Registro_Temperatura(5, 32, 412, 1.7e9) + '\n');
        rvb->Historico_Firebase_Recebido(QString());
        QCOMPARE(rvb->plot()->curvaLog(4)->data()->size(), 1);
        QCOMPARE(rvb->plot()->curvaLog(4)->data()->at(0)->value, 41.2);
        // A failed fetch: the plot keeps what it shows, the status bar says why.
        grava(rvb->plot()->pathFirebase(), QByteArray());
        rvb->Historico_Firebase_Recebido(QStringLiteral("falha ao ler o banco de dados (HTTP 500)"));
        QCOMPARE(rvb->plot()->curvaLog(4)->data()->size(), 1);
        QVERIFY(rvb->statusBar()->currentMessage().contains(QStringLiteral("Histórico não atualizado")));
        QVERIFY(rvb->statusBar()->currentMessage().contains(QStringLiteral("HTTP 500")));

        // Over TCP the poll cycle writes the local log, as over RS-485: it is
        // read, and nothing is asked of the worker.
        pedido_ = 0;
        com_->config.Set_SerialEnable(COM_TCP);
        rva->Atualizar_Log_RV();
        QCOMPARE(pedido_.load(), 0);
        QCOMPARE(rva->plot()->curvaLog(1)->data()->size(), 1);
        QCOMPARE(rva->plot()->curvaLog(1)->data()->at(0)->value, 20.0);
    }

    void closingAsksAndStopsTheLiveSampling()
    {
        auto w = janela(Modelo_RVB());
        w->show();
        QVERIFY(w->plot()->StartStopGraphic());
        QString titulo, texto;
        responde(QMessageBox::No, &titulo, &texto);
        w->findChild<QAction *>("actionFechar")->trigger();
        QCOMPARE(titulo, QStringLiteral("Warning..."));
        QCOMPARE(texto, QStringLiteral("Fechar o gráfico?"));
        QVERIFY(w->isVisible());
        QVERIFY(w->plot()->StartStopGraphic());

        responde(QMessageBox::Yes, &titulo, &texto);
        QVERIFY(w->close());
        QVERIFY(!w->isVisible());
        QVERIFY(!w->plot()->StartStopGraphic());

        // Opening again runs the sampling again (and reloads RVA/RVB history).
        w->Abre_Grafico_RV(5);
        QVERIFY(w->isVisible());
        QVERIFY(w->plot()->StartStopGraphic());
        QVERIFY(w->plot()->pathfileSerial.endsWith("/Log/LogAddress_5.RVB"));
        w->hide();
    }

    void formTitlesAndButtonsFollowTheModel_data()
    {
        QTest::addColumn<int>("device");
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<int>("largura");
        QTest::newRow("RVA") << EQ_RVA << "Gráfico Rva" << 640;
        QTest::newRow("RVB") << EQ_RVB << "Gráfico Rvb" << 640;
        QTest::newRow("RVC") << EQ_RVC << "Gráfico Rvc" << 972;
    }
    void formTitlesAndButtonsFollowTheModel()
    {
        QFETCH(int, device);
        QFETCH(QString, titulo);
        QFETCH(int, largura);
        const Modelo_Rele &m = modeloRele(device);
        auto w = janela(m);
        QCOMPARE(w->windowTitle(), titulo);
        QCOMPARE(w->width(), largura);
        QCOMPARE(w->findChildren<QPushButton *>(QRegularExpression("^pushButton_Log_S\\d$")).size(), m.sensors);
        QCOMPARE(w->findChild<QTabWidget *>("Escolha_Tela")->currentIndex(), 0);
        for (int n = 1; n <= m.sensors; ++n) {
            QCOMPARE(w->plot()->curvaLog(n)->name(), QStringLiteral("Sensor %1").arg(n));
            QCOMPARE(w->plot()->curvaOnline(n)->pen().color(), Cor_Sensor(n));
            QVERIFY(w->botaoOnline(n)->isChecked());
        }
        QVERIFY(w->findChild<QPushButton *>("pushButton_Browse")->maximumWidth() <= 20);
    }

    void toolbarExportsTheVisibleRangeAndSavesAPicture()
    {
        auto w = janela(Modelo_RVA());
        w->show();
        grava(logRVA(), ciclo(1.7e9, 200) + ciclo(1.7e9 + 60, 210) + ciclo(1.7e9 + 120, 220));
        w->plot()->clickMethod(COM_RS485);
        w->plot()->historico()->xAxis->setRange(1.7e9 + 30, 1.7e9 + 130);
        const QString csv = dir_->path() + "/t.csv", png = dir_->path() + "/t.png";
        w->escolheSaida = [&](const QString &tipo) { return tipo == "csv" ? csv : png; };
        w->findChild<QAction *>("actionExportar_CSV")->trigger();
        QTRY_VERIFY(!w->exportando());
        QFile f(csv);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> linhas = f.readAll().split('\n');
        QCOMPARE(linhas.size(), 4);   // header, two rows, nothing after the last line end
        QVERIFY(linhas[1].endsWith(";21,0;21,1;21,2\r"));
        QVERIFY(linhas[2].endsWith(";22,0;22,1;22,2\r"));

        w->findChild<QTabWidget *>("Escolha_Tela")->setCurrentIndex(1);
        w->findChild<QAction *>("actionSalvar_PNG")->trigger();
        QImage img(png);
        QVERIFY(!img.isNull());
        QVERIFY(img.width() > 100);

        // The cursor: two clicks give the readings, then the differences.
        w->findChild<QAction *>("actionCursor")->setChecked(true);
        w->Marca_Cursor(1.7e9 + 60);
        QVERIFY(w->cursor()->text().contains("S1 21,0 ºC"));
        w->Marca_Cursor(1.7e9 + 120);
        QVERIFY(w->cursor()->text().contains("Δt 00:01:00"));
        QVERIFY(w->cursor()->text().contains("S3 Δ +1,0 ºC"));
        w->hide();
    }

    // A long export runs on a thread of its own, with a progress bar and
    // "Cancelar" in the status bar; the file appears whole at the end, byte
    // for byte what the export writes. Cancelled, it leaves no file, and a
    // file already at that name stays as it was.
    void longExportRunsOffTheGuiThreadAndCancels()
    {
        auto w = janela(Modelo_RVA());
        w->show();
        const double t0 = 1.7e9;
        const int ciclos = 150000;   // some 6 MB of text
        for (int s = 0; s < 3; ++s) {
            QVector<QCPGraphData> &p = w->plot()->dados().serie(s)->pontos();
            for (int i = 0; i < ciclos; ++i)
                if (s != 1 || i % 7)   // sensor 2 misses a sample now and then
                    p.append(QCPGraphData(t0 + i * 1.25, 20.0 + s + (i % 1000) / 10.0));
        }
        w->plot()->historico()->xAxis->setRange(t0 - 1, t0 + ciclos * 1.25);
        QBuffer esperado;
        esperado.open(QIODevice::WriteOnly);
        QCOMPARE(Exporta_CSV(w->plot()->dados(), {1, 2, 3}, t0 - 1, t0 + ciclos * 1.25, esperado), (long long)ciclos);

        const QString pasta = dir_->path() + "/export", csv = pasta + "/t.csv";
        QVERIFY(QDir().mkpath(pasta));
        w->escolheSaida = [&](const QString &) { return csv; };
        QAction *exportar = w->findChild<QAction *>("actionExportar_CSV");
        exportar->trigger();
        // Back from the menu while the rows are still being written.
        QVERIFY(w->exportando());
        QVERIFY(w->barraTarefa()->isVisible());
        QVERIFY(!QFile::exists(csv));
        QTRY_VERIFY_WITH_TIMEOUT(!w->exportando(), 120000);
        QVERIFY(!w->barraTarefa()->isVisible());
        QFile f(csv);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll() == esperado.data());
        f.close();
        QVERIFY2(w->statusBar()->currentMessage().startsWith(QStringLiteral("%1 linhas exportadas").arg(ciclos)),
                 qPrintable(w->statusBar()->currentMessage()));

        grava(csv, "antigo\n");
        exportar->trigger();
        QTest::mouseClick(w->barraTarefa()->botaoCancelar(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!w->exportando(), 120000);
        QFile antigo(csv);
        QVERIFY(antigo.open(QIODevice::ReadOnly));
        QCOMPARE(antigo.readAll(), QByteArray("antigo\n"));
        QCOMPARE(QDir(pasta).entryList(QDir::Files | QDir::Hidden), QStringList{"t.csv"});   // no temporary file left
        QVERIFY2(w->statusBar()->currentMessage().contains(QStringLiteral("cancelada")),
                 qPrintable(w->statusBar()->currentMessage()));
        w->hide();
    }

    void openingNeedsARunningScan()
    {
        com_->config.Set_SerialEnable(QString());
        VisualizerApp app(*com_);
        app.Abre_Grafico_RV(EQ_RVB);
        QVERIFY(app.Tela_Error()->isVisible());
        QVERIFY(!app.Tela_Draw_RVB()->isVisible());
        QVERIFY(!app.Tela_Draw_RVB()->plot()->timer());
        app.Tela_Error()->hide();

        // The device window's graph action goes the same way once the scan runs.
        app.scan.Set_Scan_Equipamento = true;   // as Play leaves it (no worker here)
        com_->config.Set_SerialEnable(COM_RS485);
        grava(logRVA(), ciclo(1.7e9, 200));
        grava(dir_->parent() + "/Log/LogAddress_7.RVC", Registro_Temperatura(7, 100, 1253, 1.7e9) + '\n');
        app.show_Tela_Scan_RVA();
        app.Tela_App_RVA()->findChild<QAction *>("action_Grafico_RVA")->trigger();
        QVERIFY(app.Tela_Draw_RVA()->isVisible());
        QVERIFY(app.Tela_Draw_RVA()->plot()->timer()->isActive());
        QVERIFY(app.Tela_Draw_RVA()->plot()->pathfileSerial.endsWith("/Log/LogAddress_3.RVA"));
        // RVA and RVB read their history on opening; RVC waits for "Atualizar".
        QCOMPARE(app.Tela_Draw_RVA()->plot()->curvaLog(1)->data()->size(), 1);
        com_->config.Set_Address_RVC(7);
        app.Abre_Grafico_RV(EQ_RVC);
        QVERIFY(app.Tela_Draw_RVC()->isVisible());
        QCOMPARE(app.Tela_Draw_RVC()->plot()->curvaLog(1)->data()->size(), 0);
        app.Tela_Draw_RVC()->findChild<QPushButton *>("pushButton_Atualizar")->click();
        QCOMPARE(app.Tela_Draw_RVC()->plot()->curvaLog(1)->data()->size(), 1);
        app.Tela_Draw_RVC()->hide();
        app.scan.Set_Scan_Equipamento = false;
        app.Tela_Draw_RVA()->hide();
        app.Tela_App_RVA()->hide();
    }
};

QTEST_MAIN(TestJanelaGrafico)
#include "tst_janela_grafico.moc"

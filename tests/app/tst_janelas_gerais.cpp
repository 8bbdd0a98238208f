// SPDX-License-Identifier: GPL-3.0-or-later
// The statistics windows, the poll-timing window, the equipment enable of the
// general statistics window and the small dialogs, on the application's real
// windows.
#include "Atualiza_Tela.h"
#include "Comunicacao.h"
#include "Estilo_Conexao.h"
#include "Idioma.h"
#include "Janelas_Gerais.h"
#include "Mapa_RS485.h"
#include "Mapa_Variaveis.h"
#include "Modelos.h"
#include "Tela_Configuracao.h"
#include "Tela_Dispositivo.h"
#include "TestSupport.h"
#include "Warning_Close.h"
#include "application.h"

#include "ui_Config_Port.h"
#include "ui_Estatistica.h"
#include "ui_Messagem_error.h"
#include "ui_Tela_Inic_V1_0.h"
#include "ui_Tela_Sobre.h"

#include <QAction>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableWidget>
#include <QTreeWidget>
#include <QUrl>
#include <QtTest>
#include <qcustomplot.h>

#include <memory>

namespace {

// Counts the times a window is shown.
class ContaAberturas : public QObject {
public:
    int vezes = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Show)
            ++vezes;
        return false;
    }
};

} // namespace

class TestJanelasGerais : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TempWorkDir> dir_;
    std::unique_ptr<Comunicacao> com_;
    std::unique_ptr<VisualizerApp> app_;

    QTreeWidgetItem *linhaGeral(int device) { return app_->Tabela_RX_TX()->topLevelItem(Rele_Padrao(device).linha); }
    // Types into a poll-timing cell as the user does.
    void digita(int linha, int coluna, const QString &texto)
    {
        app_->Tabela_Time()->setCurrentCell(linha, coluna);
        app_->Tabela_Time()->item(linha, coluna)->setText(texto);
    }
    static bool todosOsSlots(int device, const std::function<bool(const ReadSlot &)> &f)
    {
        const Modelo_Rele &m = modeloRele(device);
        for (int i = m.base; i < m.end; ++i)
            if (!f(Read_Registro_RS485.get(i)))
                return false;
        return true;
    }

private slots:
    void init()
    {
        dir_ = std::make_unique<TempWorkDir>();
        Mapa_RS485_Reset();
        com_ = std::make_unique<Comunicacao>();
        com_->config.Set_SerialEnable(QString());   // runs end at once
        Inicializa_Modelos();
        app_ = std::make_unique<VisualizerApp>(*com_);
    }

    void cleanup()
    {
        app_.reset();
        com_.reset();
        dir_.reset();
    }

    // ------------------------------------------------------------ statistics

    void statisticsFormats_data()
    {
        QTest::addColumn<int>("device");
        QTest::newRow("RVA") << EQ_RVA;
        QTest::newRow("RVB") << EQ_RVB;
        QTest::newRow("RVC") << EQ_RVC;
    }
    // The relay pictures on the main window's buttons show no figure that
    // reads as a temperature: every segment of their display is dark.
    void relayPicturesShowNoReading()
    {
        for (const Modelo_Rele *m : todosModelos()) {
            const QString nome = QStringLiteral(CALVETRA_IMAGENS "/%1.png").arg(QLatin1String(m->code));
            const QImage imagem = QImage(nome).convertToFormat(QImage::Format_ARGB32);
            QVERIFY2(!imagem.isNull(), qPrintable(nome));
            int acesos = 0;   // pixels in a lit segment's red
            for (int y = 0; y < imagem.height(); ++y)
                for (int x = 0; x < imagem.width(); ++x) {
                    const QColor c = imagem.pixelColor(x, y);
                    if (c.alpha() > 200 && c.red() > 220 && c.green() < 80 && c.blue() < 70)
                        ++acesos;
                }
            // One lit segment alone covers over a hundred; the brand mark's red has a few.
            QVERIFY2(acesos < 60, qPrintable(QStringLiteral("%1: %2 lit pixels").arg(nome).arg(acesos)));
        }
    }

    // TX 40 / RX 39 / Error 1: every percentage of every model, in the
    // general row, the model's own window and its status bar, in one format;
    // counts right-aligned in 10.
    void statisticsFormats()
    {
        QFETCH(int, device);
        const QString rx = QStringLiteral("97.5%"), erro = QStringLiteral("2.5%");
        Rele &m = Rele_Padrao(device);
        app_->telaDe(device)->show();
        app_->scanDe(device) = true;   // the RVC window refreshes while polled
        // Nothing sent yet: no division, zero percentages.
        app_->atualizaDe(device)->Atualiza_tela();
        QCOMPARE(linhaGeral(device)->text(6), QStringLiteral("0.0%"));
        QCOMPARE(app_->janelasDe(device).estatistica()->topLevelItem(5)->text(2), QStringLiteral("0.0%"));
        m.tx = 40;
        m.rx = 39;
        m.err = 1;
        app_->atualizaDe(device)->Atualiza_tela();
        QTreeWidgetItem *g = linhaGeral(device);
        QCOMPARE(g->text(3), QStringLiteral("        40"));
        QCOMPARE(g->text(4), QStringLiteral("        39"));
        QCOMPARE(g->text(5), QStringLiteral("         1"));
        QCOMPARE(g->text(6), rx);
        QCOMPARE(g->text(7), erro);
        QTreeWidget *propria = app_->janelasDe(device).estatistica();
        QCOMPARE(propria->topLevelItem(4)->text(2), rx);
        QCOMPARE(propria->topLevelItem(5)->text(2), erro);
        const Controles_Tela &c = app_->telaDe(device)->controles();
        c.seletor->setCurrentIndex(4);
        app_->atualizaDe(device)->Atualiza_tela();
        QCOMPARE(c.estatistica->text(), erro);
        QCOMPARE(propria->topLevelItem(1)->text(2), QStringLiteral("40"));

        // The opening refresh: address and counters, not the percentages.
        m.tx = 123;
        com_->config.Set_Address_Modelo(device, 17);
        app_->Show_Tela_Status();
        QCOMPARE(g->text(3), QStringLiteral("       123"));
        QCOMPARE(g->text(1), QStringLiteral("17"));
        QCOMPARE(g->text(6), rx);
        QCOMPARE(app_->Tabela_RX_TX()->columnWidth(2), 275);
    }

    // The general window's resets write "0.0%" and the zeroed counters; the
    // model window's reset writes its own zeros.
    void resets()
    {
        for (Rele *m : Site_Reles()) {
            m->tx = 10;
            m->rx = 9;
            m->err = 1;
            app_->atualizaDe(m->id)->Atualiza_tela();
        }
        app_->App_Status().actionReset_RVB->trigger();
        QCOMPARE(Msg_RVB_TX.load(), 0u);
        QCOMPARE(Msg_RVA_TX.load(), 10u);
        QCOMPARE(linhaGeral(EQ_RVB)->text(6), QStringLiteral("0.0%"));
        QCOMPARE(linhaGeral(EQ_RVB)->text(3), QStringLiteral("         0"));
        QCOMPARE(linhaGeral(EQ_RVA)->text(6), QStringLiteral("90.0%"));

        app_->App_Status().actionReset_All->trigger();
        for (const Rele *m : Site_Reles()) {
            QCOMPARE(m->tx.load(), 0u);
            QCOMPARE(m->err.load(), 0u);
            QCOMPARE(linhaGeral(m->id)->text(6), QStringLiteral("0.0%"));
            QCOMPARE(linhaGeral(m->id)->text(7), QStringLiteral("0.0%"));
            QCOMPARE(linhaGeral(m->id)->text(4), QStringLiteral("         0"));
        }
        QCOMPARE(app_->scan.log.counterMsgTx_RVB.load(), 0u);

        Msg_RVA_RX = 5;
        app_->Show_Tela_RVA_Status();
        QVERIFY(app_->Tela_RVA_Status()->isVisible());
        QCOMPARE(app_->Tabela_RX_TX_RVA()->columnWidth(1), 280);
        QAction *reset = app_->Tela_RVA_Status()->findChild<QAction *>(QStringLiteral("actionReset_RVA_2"));
        QVERIFY(reset);
        reset->trigger();
        QCOMPARE(Msg_RVA_RX.load(), 0u);
        QCOMPARE(app_->Tabela_RX_TX_RVA()->topLevelItem(4)->text(2), QStringLiteral("0.0%"));
    }

    // The main window's and a device window's actions open these windows.
    void actionsOpenTheirWindows()
    {
        app_->show_tela_escolha();
        const struct {
            QAction *acao;
            QWidget *janela;
        } principal[] = {{app_->App_show().actionStatus, app_->Tela_Status()},
                         {app_->App_show().actionTime, app_->Config_Time()},
                         {app_->App_show().actionMapa, app_->Tela_Device_Mapa()},
                         {app_->App_show().actionSobre, app_->Tela_Sobre()}};
        for (const auto &p : principal) {
            QVERIFY(!p.janela->isVisible());
            p.acao->trigger();
            QVERIFY2(p.janela->isVisible(), qPrintable(p.acao->text()));
        }
        QCOMPARE(app_->App_Sobre().label_Versao_edit->text(), QStringLiteral("1.0.1"));

        app_->show_Tela_Scan_RVC();
        const Controles_Tela &c = app_->Tela_App_RVC()->controles();
        c.acaoMapa->trigger();
        QVERIFY(app_->Tela_RVC_Mapa()->isVisible());
        c.acaoStatus->trigger();
        QVERIFY(app_->Tela_RVC_Status()->isVisible());
        // Each device window's statistics action is named for what it opens.
        for (const Modelo_Rele *m : todosModelos()) {
            const QString nome = QStringLiteral("Estatística de Comunicação");
            QCOMPARE(app_->telaDe(m->device)->controles().acaoStatus->text().remove(QLatin1Char('&')), nome);
            QCOMPARE(app_->janelasDe(m->device).status()->windowTitle(), nome + QLatin1Char(' ') + QLatin1String(m->code));
        }
        c.acaoSobre->trigger();
        QCOMPARE(app_->App_Sobre().label_Versao_edit->text(), QStringLiteral("1.0.0"));
    }

    // ------------------------------------------------------------ equipment enable

    // Unchecking a polled model switches it off and leaves the scan to the
    // others; unchecking the last one stops the scan; checking while running
    // polls it again.
    void enableColumnSwitchesPolling()
    {
        app_->Show_Tela_Status();
        for (int d : {EQ_RVA, EQ_RVB}) {
            app_->scan.Liga_Modelo(d, true);
            linhaGeral(d)->setCheckState(0, Qt::Checked);   // as Play ticks it: no change
        }
        app_->scan.Set_Scan_Equipamento = true;
        QVERIFY(Read_Registro_RS485.enabled(Read_RVB_TEMP_S1));

        linhaGeral(EQ_RVB)->setCheckState(0, Qt::Unchecked);
        QVERIFY(!app_->scan.Set_Scan_Equipamento_RVB.load());
        QVERIFY(!Read_Registro_RS485.enabled(Read_RVB_TEMP_S1));
        QVERIFY(!app_->Tela_App_RVB()->actionPlay()->isChecked());
        QCOMPARE(app_->Tela_App_RVB()->campoRede()->text(), QStringLiteral("Off Line"));
        QVERIFY(app_->scan.Set_Scan_Equipamento.load());
        QVERIFY(app_->scan.Set_Scan_Equipamento_RVA.load());

        linhaGeral(EQ_RVC)->setCheckState(0, Qt::Checked);   // while running: polled, shown on line
        QVERIFY(app_->scan.Set_Scan_Equipamento_RVC.load());
        QVERIFY(Read_Registro_RS485.enabled(Read_RVC_TEMP_S9));
        QCOMPARE(app_->Tela_App_RVC()->botaoStart()->text(), QStringLiteral("Stop"));
        QCOMPARE(app_->Tela_App_RVC()->campoRede()->styleSheet(), ESTILO_ON_LINE);

        linhaGeral(EQ_RVC)->setCheckState(0, Qt::Unchecked);
        QVERIFY(app_->scan.Set_Scan_Equipamento.load());
        linhaGeral(EQ_RVA)->setCheckState(0, Qt::Unchecked);
        QVERIFY(!app_->scan.Set_Scan_Equipamento.load());
        QVERIFY(app_->App_show().action_Play->isEnabled());
        QVERIFY(!app_->App_show().action_Pause->isEnabled());
        QVERIFY(!app_->App_show().action_Stop->isEnabled());

        // Checked while nothing runs: flag and slots only, no polling shown.
        linhaGeral(EQ_RVB)->setCheckState(0, Qt::Checked);
        QVERIFY(app_->scan.Set_Scan_Equipamento_RVB.load());
        QVERIFY(Read_Registro_RS485.enabled(Read_RVB_TEMP_S1));
        QVERIFY(!app_->scan.Set_Scan_Equipamento.load());
        QVERIFY(!app_->Tela_App_RVB()->actionPlay()->isChecked());
        // A counter refresh of the row is not a switch.
        app_->atualizaDe(EQ_RVB)->Atualiza_tela();
        QVERIFY(app_->scan.Set_Scan_Equipamento_RVB.load());
    }

    // ------------------------------------------------------------ poll timing

    void pollTiming_data()
    {
        QTest::addColumn<int>("linha");
        QTest::addColumn<int>("coluna");
        QTest::addColumn<QString>("digitado");
        QTest::addColumn<QString>("celula");
        QTest::addColumn<double>("segundos");   // < 0: nothing changes
        QTest::newRow("RVB inter msg 50") << 1 << 3 << "50" << "50" << 0.05;
        QTest::newRow("RVC inter device 20.7") << 2 << 4 << "20.7" << "20" << 0.0207;
        QTest::newRow("RVA inter msg with a comma") << 0 << 3 << "7,5" << "7" << 0.0075;
        QTest::newRow("RVC inter msg abc") << 2 << 3 << "abc" << "2.0" << -1.0;
        QTest::newRow("RVB inter device abc") << 1 << 4 << "abc" << "500.0" << -1.0;
        QTest::newRow("RVA inter device negative") << 0 << 4 << "-5" << "500.0" << -1.0;
        QTest::newRow("RVB inter msg too long") << 1 << 3 << "1e9" << "2.0" << -1.0;
    }
    void pollTiming()
    {
        QFETCH(int, linha);
        QFETCH(int, coluna);
        QFETCH(QString, digitado);
        QFETCH(QString, celula);
        QFETCH(double, segundos);
        app_->Show_Config_Time();
        QCOMPARE(app_->Tabela_Time()->item(1, 3)->text(), QStringLiteral("2"));
        QCOMPARE(app_->Tabela_Time()->item(1, 4)->text(), QStringLiteral("500"));
        const int device = todosModelos()[static_cast<std::size_t>(linha)]->device;
        const ReadSlot antes = Read_Registro_RS485.get(modeloRele(device).base);

        digita(linha, coluna, digitado);
        QCOMPARE(app_->Tabela_Time()->item(linha, coluna)->text(), celula);
        const QString aviso = app_->Config_Time()->statusBar()->currentMessage();
        if (segundos < 0) {
            QVERIFY2(aviso.contains(digitado), qPrintable(aviso));
            QVERIFY(todosOsSlots(device, [&](const ReadSlot &s) {
                return s.Sleep == antes.Sleep && s.InterDevice == antes.InterDevice && s.TimeOut == antes.TimeOut;
            }));
            return;
        }
        QVERIFY(aviso.isEmpty());
        QVERIFY(todosOsSlots(device, [&](const ReadSlot &s) {
            return qFuzzyCompare(coluna == 3 ? s.Sleep : s.InterDevice, segundos);
        }));
        // The other models keep theirs.
        const int outro = todosModelos()[static_cast<std::size_t>((linha + 1) % 3)]->device;
        QCOMPARE(Read_Registro_RS485.get(modeloRele(outro).base).Sleep, 0.002);
        // Reopening shows the slots' values in whole milliseconds.
        app_->Show_Config_Time();
        QCOMPARE(app_->Tabela_Time()->item(linha, coluna)->text(),
                 QString::number(static_cast<long long>(segundos * 1000.0)));
    }

    // The window shows the settings in use: each relay's configured address
    // and the communication settings' reply time limit, which is set there
    // and cannot be typed here.
    void pollTimingShowsTheSettings()
    {
        com_->config.Set_Address_Modelo(EQ_RVA, 3);
        com_->config.Set_Address_Modelo(EQ_RVB, 5);
        com_->config.Set_Address_Modelo(EQ_RVC, 7);
        com_->config.Set_TimeOut(0.05);
        app_->Show_Config_Time();
        const QString enderecos[] = {"3", "5", "7"};
        for (int linha = 0; linha < 3; ++linha) {
            QCOMPARE(app_->Tabela_Time()->item(linha, 0)->text(), enderecos[linha]);
            QCOMPARE(app_->Tabela_Time()->item(linha, 2)->text(), QStringLiteral("50"));
            QVERIFY(!(app_->Tabela_Time()->item(linha, 2)->flags() & Qt::ItemIsEditable));
        }
        // Changed settings show at the next opening.
        com_->config.Set_Address_Modelo(EQ_RVB, 21);
        com_->config.Set_TimeOut(1.5);
        app_->Show_Config_Time();
        QCOMPARE(app_->Tabela_Time()->item(1, 0)->text(), QStringLiteral("21"));
        QCOMPARE(app_->Tabela_Time()->item(2, 2)->text(), QStringLiteral("1500"));
        // A cell typed anyway (the flag is the view's) changes no slot.
        const ReadSlot antes = Read_Registro_RS485.get(modeloRele(EQ_RVA).base);
        digita(0, 2, QStringLiteral("9000"));
        QCOMPARE(Read_Registro_RS485.get(modeloRele(EQ_RVA).base).TimeOut, antes.TimeOut);
    }

    // ------------------------------------------------------------ screen fit

    // A window is brought whole into the screen's free area (1280 x 1000
    // here): smaller when taller or wider than it, never below its least
    // size, moved in from any edge; one that fits is left alone.
    void windowFitsTheScreen_data()
    {
        QTest::addColumn<QRect>("antes");
        QTest::addColumn<QSize>("minimo");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QRect>("depois");
        const QRect tela(0, 0, 1280, 1000);
        QTest::newRow("taller than the screen") << QRect(0, 0, 1090, 1200) << QSize(920, 620) << tela
                                                << QRect(0, 0, 1090, 1000);
        QTest::newRow("partly below") << QRect(100, 500, 1090, 675) << QSize(920, 620) << tela
                                      << QRect(100, 325, 1090, 675);
        QTest::newRow("partly right and above") << QRect(400, -30, 1090, 675) << QSize(920, 620) << tela
                                                << QRect(190, 0, 1090, 675);
        QTest::newRow("a panel on top") << QRect(0, 0, 1090, 675) << QSize(920, 620) << QRect(0, 40, 1280, 960)
                                        << QRect(0, 40, 1090, 675);
        QTest::newRow("least size larger than the screen") << QRect(50, 50, 1000, 700) << QSize(920, 620)
                                                           << QRect(0, 0, 800, 600) << QRect(0, 0, 920, 620);
        QTest::newRow("fits") << QRect(10, 20, 1090, 675) << QSize(920, 620) << tela << QRect(10, 20, 1090, 675);
    }
    void windowFitsTheScreen()
    {
        QFETCH(QRect, antes);
        QFETCH(QSize, minimo);
        QFETCH(QRect, area);
        QFETCH(QRect, depois);
        QMainWindow janela;
        janela.setMinimumSize(minimo);
        janela.setGeometry(antes);
        Cabe_Na_Tela(&janela, area);
        QCOMPARE(janela.geometry(), depois);
    }

    // A window coming on view is placed whole and centred on its screen,
    // wherever it was; a smaller screen makes it smaller, down to its least size.
    void windowShownWholeOnItsScreen()
    {
        QMainWindow janela;
        const QRect area = janela.screen()->availableGeometry();
        janela.setMinimumSize(area.size() / 2);
        janela.setGeometry(QRect(area.bottomRight() - QPoint(10, 10), area.size() * 3 / 4));
        Mostra_Na_Tela(&janela);
        QVERIFY(janela.isVisible());
        QVERIFY2(area.contains(janela.frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                      .arg(janela.x()).arg(janela.y())
                                                                      .arg(janela.width()).arg(janela.height())));
        // Centred up to the frame the platform adds once it is shown.
        QVERIFY((janela.geometry().center() - area.center()).manhattanLength() <= 8);
        janela.hide();
        janela.resize(area.size() * 2);
        Mostra_Na_Tela(&janela);
        QVERIFY(area.contains(janela.frameGeometry()));
        QVERIFY(janela.width() >= janela.minimumWidth());
    }

    // ------------------------------------------------------------ language

    // The program speaks Portuguese: numbers and month names by the default
    // locale, Qt's own dialogs ("Save As") from Qt's translations.
    void portugueseThroughout()
    {
        const QLocale antes;
        Instala_Idioma_Portugues(*QCoreApplication::instance(), dir_->path());   // no translations there
        QCOMPARE(QLocale().name(), QStringLiteral("pt_BR"));
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Save As"), QStringLiteral("Save As"));
        QVERIFY(Instala_Idioma_Portugues(*QCoreApplication::instance()));
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Save As"), QStringLiteral("Salvar como"));
        // A plot built now names its months in Portuguese.
        QCustomPlot grafico;
        QCOMPARE(grafico.locale().language(), QLocale::Portuguese);
        // The other tests see Qt's texts and the locale as they were.
        for (QTranslator *t : QCoreApplication::instance()->findChildren<QTranslator *>()) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
        QLocale::setDefault(antes);
    }

    // ------------------------------------------------------------ small dialogs

    // The question shown twice, "Yes" once: the settings window opens once,
    // for the model of the latest showing, and the question closes.
    void errorQuestionYesOpensSettingsOnce()
    {
        ContaAberturas conta;
        app_->Tela_App_Config()->installEventFilter(&conta);
        com_->config.Set_Address_Modelo(EQ_RVB, 21);
        app_->Show_Tela_Error_Comunicacao(EQ_RVA);
        app_->Show_Tela_Error_Comunicacao(EQ_RVB);
        QVERIFY(app_->Tela_Error()->isVisible());
        QCOMPARE(app_->Tela_Error()->windowTitle(), QStringLiteral("Error!!"));
        app_->App_Error().pushButton_Error_Yes->click();
        QCOMPARE(conta.vezes, 1);
        QVERIFY(!app_->Tela_Error()->isVisible());
        QCOMPARE(app_->telaConfiguracao()->Config()->spinBoxAddress->value(), 21);

        app_->Show_Tela_Error_Comunicacao(0);
        app_->App_Error().pushButton_Error_No->click();
        QVERIFY(!app_->Tela_Error()->isVisible());
        QCOMPARE(conta.vezes, 1);
    }

    // A graph asked for while nothing is polled: the question, not the graph.
    void graphWithoutScanAsksToReconfigure()
    {
        app_->show_Tela_Scan_RVB();
        QAction *grafico = app_->Tela_App_RVB()->controles().acaoGrafico;
        QVERIFY(grafico);
        grafico->trigger();
        QVERIFY(app_->Tela_Error()->isVisible());
        QVERIFY(!app_->Tela_Draw_RVB()->isVisible());
        app_->App_Error().pushButton_Error_Yes->click();
        QVERIFY(app_->Tela_App_Config()->isVisible());
        QCOMPARE(app_->telaConfiguracao()->Config()->spinBoxAddress->value(),
                 com_->config.Get_Address_Modelo(EQ_RVB));
    }

    // Play on a serial port that cannot be opened: the question offers the
    // settings of the relay being started.
    void serialPortFailureAsksToReconfigure()
    {
        com_->config.Set_SerialEnable(COM_RS485);
        com_->config.Set_SerialPort(dir_->path() + QStringLiteral("/ttyNaoExiste"));
        com_->config.Set_Address_Modelo(EQ_RVC, 9);
        app_->show_tela_escolha();
        app_->show_Tela_Scan_RVC();
        app_->Tela_App_RVC()->botaoStart()->click();
        QTRY_VERIFY(app_->Tela_Error()->isVisible());
        app_->App_Error().pushButton_Error_Yes->click();   // opening the settings stops the scan
        QVERIFY(app_->Tela_App_Config()->isVisible());
        QCOMPARE(app_->telaConfiguracao()->Config()->spinBoxAddress->value(), 9);
        QTRY_VERIFY(!app_->scan.workerActive());
    }

    void errorMessageOnlyWhenFlagged()
    {
        app_->label_Msg_Erro_ok()->setText(QStringLiteral(" Erro de Comunicação "));
        com_->transporte.viewError = 0;
        app_->Show_Msg_Erro_ok();
        QVERIFY(!app_->Tela_Msg_Erro_ok()->isVisible());
        app_->scan.Set_Scan_Equipamento = true;
        com_->transporte.viewError = 1;
        app_->Show_Msg_Erro_ok();
        QVERIFY(app_->Tela_Msg_Erro_ok()->isVisible());
        QCOMPARE(com_->transporte.viewError.load(), 0);
        QVERIFY(!app_->scan.Set_Scan_Equipamento.load());
        app_->Tela_Msg_Erro_ok()->findChild<QPushButton *>(QStringLiteral("pushButton_ok"))->click();
        QVERIFY(!app_->Tela_Msg_Erro_ok()->isVisible());
    }

    void aboutBoxVersionAndAddresses_data()
    {
        QTest::addColumn<int>("device");
        QTest::addColumn<QString>("versao");
        QTest::newRow("main window") << 0 << "1.0.1";
        QTest::newRow("RVA") << int(EQ_RVA) << "1.0.3";
        QTest::newRow("RVB") << int(EQ_RVB) << "1.0.3";
        QTest::newRow("RVC") << int(EQ_RVC) << "1.0.0";
    }
    void aboutBoxVersionAndAddresses()
    {
        QFETCH(int, device);
        QFETCH(QString, versao);
        QDir().mkpath(QStringLiteral("Conf"));
        QFile f(QStringLiteral("Conf/Fabricante.Conf"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("WebSite=https://reles.example.org\nemail=contato@reles.example.org\nsem igual\n");
        f.close();
        app_->Sobre_Equipamento(device);
        QVERIFY(app_->Tela_Sobre()->isVisible());
        QCOMPARE(app_->App_Sobre().label_Versao_edit->text(), versao);
        QVERIFY(app_->App_Sobre().label_Web->text().contains(QStringLiteral("href=\"https://reles.example.org\"")));
        QCOMPARE(app_->App_Sobre().label_email->text(), QStringLiteral("contato@reles.example.org"));
        app_->App_Sobre().pushButton_ok->click();
        QVERIFY(!app_->Tela_Sobre()->isVisible());
    }

    // Without a settings file the built-in addresses are used and written for editing.
    void makerSettingsDefaults()
    {
        const Dados_Fabricante d = Le_Dados_Fabricante();
        QCOMPARE(d.webSite, Dados_Fabricante().webSite);
        QVERIFY(QFile::exists(QStringLiteral("Conf/Fabricante.Conf")));
        QFile f(QStringLiteral("Conf/Fabricante.Conf"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("HomePage=https://pagina.example.net\nemail=\n");
        f.close();
        const Dados_Fabricante lido = Le_Dados_Fabricante();
        QCOMPARE(lido.homePage, QStringLiteral("https://pagina.example.net"));
        QCOMPARE(lido.email, Dados_Fabricante().email);   // an empty value keeps the built-in one
    }

    void homePageFailureWarns()
    {
        QList<QUrl> pedidas;
        bool abre = true;
        app_->setAbreUrl([&](const QUrl &u) {
            pedidas << u;
            return abre;
        });
        app_->App_show().actionHome_Page->trigger();   // wired by the main window
        app_->show_tela_escolha();
        app_->App_show().actionHome_Page->trigger();
        QCOMPARE(pedidas.size(), 1);
        QCOMPARE(pedidas.first(), QUrl(Le_Dados_Fabricante().homePage));
        QVERIFY(!app_->avisoUrl()->isVisible());
        abre = false;
        app_->Abre_Web_site();
        QVERIFY(app_->avisoUrl()->isVisible());
        QCOMPARE(app_->avisoUrl()->windowTitle(), QStringLiteral("Open Url"));
        QCOMPARE(app_->avisoUrl()->text(), QStringLiteral("Could not open url"));
    }
};

QTEST_MAIN(TestJanelasGerais)
#include "tst_janelas_gerais.moc"

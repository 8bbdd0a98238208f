// SPDX-License-Identifier: GPL-3.0-or-later
// The application object on real widgets: main window, close confirmation,
// presentation timer, the unsaved-parameters warning.
#include "Clock.h"
#include "Comunicacao.h"
#include "Mapa_RS485.h"
#include "Arquivo_Parametros.h"
#include "Imagens.h"
#include "Tela_Dispositivo.h"
#include "TestSupport.h"
#include "Warning_Close.h"
#include "application.h"

#include "ui_Msg_Warning.h"
#include "ui_Tela_Inic_V1_0.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTextEdit>
#include <QTreeWidget>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// Each test gets a fresh working directory, Comunicacao and VisualizerApp from init and loses them
// in cleanup; log_ records the presentation callbacks in call order, so a test can read which
// device each tick refreshed or simulated.
class TestApplication : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TempWorkDir> dir_;
    std::unique_ptr<Comunicacao> com_;
    std::unique_ptr<VisualizerApp> app_;
    QStringList log_;

    // Answers the next question box with the given button.
    void answerNextQuestion(QMessageBox::StandardButton b, QString *title, QString *text)
    {
        // The zero-delay timer fires only when an event loop runs again, which is inside the modal
        // box's own loop started by the close() or trigger() that follows, so the box is found as
        // the active modal widget. The title and text pointers are used then, while the caller
        // still waits in that box. A QVERIFY here returns from the lambda only, not from the test.
        QTimer::singleShot(0, this, [=] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            *title = box->windowTitle();
            *text = box->text();
            box->button(b)->click();
        });
    }

private slots:
    void init()
    {
        dir_ = std::make_unique<TempWorkDir>();
        Mapa_RS485_Reset();
        com_ = std::make_unique<Comunicacao>();
        com_->config.Set_SerialEnable(QString());   // runs end at once
        app_ = std::make_unique<VisualizerApp>(*com_);
        log_.clear();
        // Each hook appends "tela N" or "simula N" with the value the app passed, so the order of
        // refreshes and simulations in one tick can be compared as a list.
        app_->aoAtualizarTela = [this](int d) { log_ << QStringLiteral("tela %1").arg(d); };
        app_->aoSimular = [this](int d) { log_ << QStringLiteral("simula %1").arg(d); };
    }

    void cleanup()
    {
        // Taken down in the reverse order of init, the working directory last, after the objects
        // made inside it.
        app_.reset();
        com_.reset();
        dir_.reset();
    }

    // A polled relay whose last good read is older than the limit (three poll
    // periods or 10 s) is greyed with the time of that read and shown off
    // line at the next presentation tick; a good read brings it back.
    void staleValuesNeverLookLive()
    {
        // With the fake clock in scope, only advance() moves the time the staleness checks compare
        // against.
        calvetra::FakeClock relogio(1765766400.0);   // 15/12/2025
        calvetra::ScopedClock escopo(relogio);
        com_->config.Set_Address_RVA(3);
        // Both flags make RVA a polled relay; a relay that is not polled never gets the last-read
        // message, as checked below for RVB.
        app_->scan.Set_Scan_Equipamento = true;
        app_->scan.Set_Scan_Equipamento_RVA = true;
        // Marks every RVA register slot as read at the fake clock's now and records a good reply
        // for address 3, the RVA address set above.
        const auto leTudo = [this] {   // a good read of every RVA register now
            for (int n = Read_RVA; n < FIM_RVA_REGISTRO; ++n)
                app_->scan.log.marcaLeituraSlot(n, calvetra::now());
            app_->scan.log.Atualiza_Msg_RX_Error(3, 0);
        };
        Read_Registro_RS485.setValue(Read_RVA_ST_SEN, 7);   // three sensors on
        leTudo();
        Tela_Dispositivo *tela = app_->telaDe(EQ_RVA);
        QLineEdit *temp = tela->controles().temperatura.value(0);
        QLineEdit *estado = tela->controles().equipamento;
        QVERIFY(temp && estado);
        // The poll setting is divided by 1000 to give seconds. Here the limit comes out at 10, the
        // floor that applies while three periods stay below 10 s.
        const double limite = Log_Comunicacao::limiteValoresVelhos(com_->config.Get_Pulling_RS485() / 1000.0);
        QCOMPARE(limite, 10.0);

        // Half a second short of the limit the values still count as live: the field is enabled
        // and has no tooltip.
        relogio.advance(limite - 0.5);
        app_->Manipula_Tela_Apresentacao();
        QVERIFY(temp->isEnabled());
        QVERIFY(temp->toolTip().isEmpty());

        // One more second puts the last read 0.5 s past the limit, so the next tick greys the
        // field, gives it a tooltip with the time of that read and shows Off Line.
        relogio.advance(1.0);
        app_->Manipula_Tela_Apresentacao();
        QVERIFY(!temp->isEnabled());
        QCOMPARE(temp->styleSheet(), ESTILO_DESABILITADO);   // not white on black as if live
        QVERIFY(!estado->parentWidget()->isHidden());   // the message hides no connection field
        QVERIFY2(temp->toolTip().startsWith(QStringLiteral("Sem leitura desde 15/12/2025")), qPrintable(temp->toolTip()));
        QCOMPARE(estado->text(), QStringLiteral("Off Line"));
        QVERIFY(tela->statusBar()->currentMessage().startsWith(QStringLiteral("Sem leitura desde")));
        // Not the relays that are not polled: no message of a last read.
        QVERIFY(app_->telaDe(EQ_RVB)->controles().temperatura.value(0)->toolTip().isEmpty());

        // A fresh good read restores the field on the very next tick, with no tooltip left behind.
        leTudo();
        app_->Manipula_Tela_Apresentacao();
        QVERIFY(temp->isEnabled());
        QVERIFY(temp->toolTip().isEmpty());
        app_->scan.Set_Scan_Equipamento = false;
        app_->scan.Set_Scan_Equipamento_RVA = false;
    }

    // The limit counts in the poll periods of the road in use: a Firebase
    // relay read once a minute is not stale 10 s after each read.
    void theStaleLimitFollowsTheRoadsPollPeriod()
    {
        calvetra::FakeClock relogio(1765766400.0);
        calvetra::ScopedClock escopo(relogio);
        com_->config.Set_Address_RVA(3);
        // Worked limits: RS-485 at 600 gives 0.6 s, and 3 × 0.6 = 1.8 is below the 10 s floor, so
        // 10; TCP at 5 gives 3 × 5 = 15; Firebase at 60 gives 3 × 60 = 180.
        com_->config.Set_Pulling_RS485(600.0);
        com_->config.Set_Pulling_TCP(5);
        com_->config.Set_Pulling_Firebaise(60);
        app_->scan.Set_Scan_Equipamento = true;
        app_->scan.Set_Scan_Equipamento_RVA = true;
        const struct {
            const QString &road;
            double limite;
        } casos[] = {{COM_RS485, 10.0}, {COM_TCP, 15.0}, {COM_Firebase, 180.0}};
        // Each road is switched in, given a fresh good reply, then checked 0.5 s before and 0.5 s
        // after its own limit; the log's stale test and the scan's no-current-read test must agree
        // on both sides.
        for (const auto &c : casos) {
            com_->config.Set_SerialEnable(c.road);
            app_->scan.log.Atualiza_Msg_RX_Error(3, 0);
            relogio.advance(c.limite - 0.5);
            QVERIFY2(!app_->scan.log.valoresVelhos(EQ_RVA) && !app_->scan.Sem_Leitura_Atual(EQ_RVA), qPrintable(c.road));
            relogio.advance(1.0);
            QVERIFY2(app_->scan.log.valoresVelhos(EQ_RVA) && app_->scan.Sem_Leitura_Atual(EQ_RVA), qPrintable(c.road));
        }
        app_->scan.Set_Scan_Equipamento = false;
        app_->scan.Set_Scan_Equipamento_RVA = false;
    }

    // Link and log messages reach the status bars of every window.
    void warningsReachTheStatusBars()
    {
        // One warning must reach the main window's status bar, every device window's status bar,
        // and the log view at index 2 of RVA and RVB exactly once.
        app_->scan.log.avisa(QStringLiteral("Ligação perdida: porta X: teste"));
        QVERIFY(app_->App_show().statusbar->currentMessage().endsWith(QStringLiteral("Ligação perdida: porta X: teste")));
        for (int d : {EQ_RVA, EQ_RVB, EQ_RVC})
            QVERIFY(app_->telaDe(d)->statusBar()->currentMessage().endsWith(QStringLiteral("porta X: teste")));
        for (int d : {EQ_RVA, EQ_RVB}) {
            const QString log = app_->telaDe(d)->controles().log[2]->toPlainText();
            QCOMPARE(log.count(QStringLiteral("Ligação perdida: porta X: teste")), 1);
        }
    }

    void mainWindowAsBuilt()
    {
        // The main window is built on demand here; its title, size, buttons and actions are then
        // checked against the form.
        app_->show_tela_escolha();
        Warning_Close *w = app_->tela_escolha();
        QCOMPARE(w->windowTitle(), QStringLiteral("Calvetra - Vellomar"));
        QCOMPARE(w->size(), QSize(853, 640));
        QVERIFY(w->isVisible());

        const struct {
            const char *name;
            bool enabled;
        } buttons[] = {{"Button_Start_RVA", true}, {"Button_Start_RVB", true},
                       {"Button_Start_RVC", true}, {"Button_Start_Config", true}};
        for (const auto &b : buttons) {
            auto *p = w->findChild<QPushButton *>(QString::fromLatin1(b.name));
            QVERIFY2(p, b.name);
            QCOMPARE(p->isEnabled(), b.enabled);
            QVERIFY(p->isFlat());
            QVERIFY(p->text().isEmpty());
            QCOMPARE(p->size(), QSize(151, 151));
            QCOMPARE(p->iconSize(), QSize(150, 150));
            QCOMPARE(p->focusPolicy(), Qt::NoFocus);
            QCOMPARE(p->cursor().shape(), Qt::PointingHandCursor);
        }

        const struct {
            const char *name;
            const char *text;
            bool enabled;
            const char *menu;   // nullptr: on no menu
        } actions[] = {
            {"actionExit", "Fechar", true, "Arquivo"},
            {"action_Config", "Comunicação", true, "Configuração"},
            {"action_Rele_RVA", "Relé de Proteção Térmica - RVA", true, "Produto"},
            {"action_Rele_RVB", "Relé de Proteção Térmica - RVB", true, "Produto"},
            {"action_Rele_RVC", "Relé de Proteção Térmica - RVC", true, "Produto"},
            {"actionHome_Page", "Home Page", true, "Ajuda"},
            {"actionSobre", "Sobre", true, "Ajuda"},
            {"action_Play", "Play", true, nullptr},
            {"action_Pause", "Pause", true, nullptr},
            {"action_Stop", "Stop", true, nullptr},
            {"actionStatus", "Status", true, nullptr},
            {"actionTime", "Time", true, nullptr},
            {"actionMapa", "Mapa", true, nullptr},
        };
        // Maps each action's object name to the title of the menu holding it; an action on no menu
        // is absent and reads as an empty string, which matches a nullptr menu in the table.
        QHash<QString, QString> menuOf;
        for (QAction *m : w->menuBar()->actions())
            if (m->menu())
                for (QAction *a : m->menu()->actions())
                    menuOf[a->objectName()] = m->text();
        for (const auto &a : actions) {
            auto *act = w->findChild<QAction *>(QString::fromLatin1(a.name));
            QVERIFY2(act, a.name);
            QCOMPARE(act->text(), QString::fromUtf8(a.text));
            QCOMPARE(act->isEnabled(), a.enabled);
            QCOMPARE(menuOf.value(QString::fromLatin1(a.name)), a.menu ? QString::fromUtf8(a.menu) : QString());
        }
    }

    // A picture in the working directory wins over the built-in one; a missing
    // picture is an empty icon, never a failure.
    void imagesFromTheWorkingDirectoryOrBuiltIn()
    {
        // In the fresh working directory there is no Imagem folder, so the name resolves to the
        // built-in resource path; a missing picture and an empty name give null images instead of
        // failing.
        QCOMPARE(resolveImagem(QStringLiteral("Imagem/led_on.png")), QStringLiteral(":/Imagem/led_on.png"));
        QVERIFY(!carregaImagem(QStringLiteral("../Imagem/warning.png")).isNull());
        QVERIFY(carregaIcone(QStringLiteral("Imagem/nao-existe.png")).isNull());
        QVERIFY(carregaImagem(QString()).isNull());

        // Once a 4×4 red picture is saved under the same relative name in the working directory,
        // that file is resolved and loaded instead of the resource.
        QDir().mkpath(QStringLiteral("Imagem"));
        QImage red(4, 4, QImage::Format_RGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(QStringLiteral("Imagem/led_on.png")));
        QCOMPARE(resolveImagem(QStringLiteral("Imagem/led_on.png")), QStringLiteral("Imagem/led_on.png"));
        QCOMPARE(carregaImagem(QStringLiteral("Imagem/led_on.png")).size(), QSize(4, 4));
    }

    void statisticsRowsEndStartUpChecked()
    {
        // The three relay rows of the statistics tree stay unchecked until the main window is
        // shown.
        QTreeWidget *t = app_->Tabela_RX_TX();
        for (int linha : {LINHA_RVA, LINHA_RVB, LINHA_RVC})
            QCOMPARE(t->topLevelItem(linha)->checkState(0), Qt::Unchecked);
        app_->show_tela_escolha();
        for (int linha : {LINHA_RVA, LINHA_RVB, LINHA_RVC})
            QCOMPARE(t->topLevelItem(linha)->checkState(0), Qt::Checked);
    }

    void startUpLeavesEveryModelUnpolledWithDefaultAddresses()
    {
        // At start no model's first or last register slot is enabled for reading, each model's
        // base slot keeps its default address, and the presentation timer is already running at
        // 2500 ms.
        for (const Modelo_Rele *m : todosModelos()) {
            QVERIFY(!Read_Registro_RS485.enabled(m->base));
            QVERIFY(!Read_Registro_RS485.enabled(m->end - 1));
            QCOMPARE(Read_Registro_RS485.get(m->base).Address, m->defaultAddress);
        }
        QVERIFY(app_->timer.isActive());
        QCOMPARE(app_->timer.interval(), 2500);
    }

    void closeAsksAndNoKeepsTheWindow()
    {
        app_->show_tela_escolha();
        Warning_Close *w = app_->tela_escolha();
        QString title, text;
        // The answer is queued before close(), which waits in the question box until the timer
        // clicks No; close() then returns false and the window stays visible.
        answerNextQuestion(QMessageBox::No, &title, &text);
        QVERIFY(!w->close());
        QCOMPARE(title, QStringLiteral("Warning..."));
        QCOMPARE(text, QStringLiteral("Fechar software Calvetra?"));
        QVERIFY(w->isVisible());

        // Yes closes only the main window; a device window stays open.
        app_->Tela_App_RVB()->show();
        // Yes through the Exit action closes the main window only; the RVB window shown just
        // before stays open.
        answerNextQuestion(QMessageBox::Yes, &title, &text);
        app_->App_show().actionExit->trigger();
        QVERIFY(!w->isVisible());
        QVERIFY(app_->Tela_App_RVB()->isVisible());
    }

    void firstThreeTicks()
    {
        app_->show_tela_escolha();
        // The device windows start in a state the third tick must undo: RVC's button reads Stop
        // and RVB's Play is checked, while no scan flag is set.
        app_->Tela_App_RVC()->botaoStart()->setText(QStringLiteral("Stop"));
        app_->Tela_App_RVB()->actionPlay()->setChecked(true);

        // Ticks alternate: the first refreshes the screens, the second simulates, and the third
        // refreshes again and also brings the run indicators in line with the scan flags, leaving
        // counter at 3.
        app_->Manipula_Tela_Apresentacao();
        QCOMPARE(log_, (QStringList{"tela 3", "tela 5", "tela 7"}));
        log_.clear();
        app_->Manipula_Tela_Apresentacao();
        QCOMPARE(log_, (QStringList{"simula 3", "simula 5", "simula 7"}));
        QCOMPARE(app_->Tela_App_RVC()->botaoStart()->text(), QStringLiteral("Stop"));   // no sync yet
        log_.clear();
        app_->Manipula_Tela_Apresentacao();
        QCOMPARE(log_, (QStringList{"tela 3", "tela 5", "tela 7"}));
        QCOMPARE(app_->counter, 3);
        // Third tick: run indicators follow the scan flags.
        QCOMPARE(app_->Tela_App_RVC()->botaoStart()->text(), QStringLiteral("Start"));
        QCOMPARE(app_->Tela_App_RVC()->campoRede()->text(), QStringLiteral("Off Line"));
        QVERIFY(!app_->Tela_App_RVB()->actionPlay()->isChecked());
    }

    void aPolledModelWaitsForItsWorker()
    {
        // RVB is polled but its worker has not asked for a refresh, so the first tick skips it and
        // leaves the request flag false.
        app_->scan.Set_Scan_Equipamento_RVB = true;
        Atualiza_Equipamento_set(2, false);
        app_->Manipula_Tela_Apresentacao();
        QCOMPARE(log_, (QStringList{"tela 3", "tela 7"}));
        QVERIFY(!Atualiza_Equipamento_get(2));
        // With the refresh asked for, the second tick refreshes RVB while the other two, not
        // polled, simulate.
        Atualiza_Equipamento_set(2, true);   // the worker asks for a refresh
        log_.clear();
        app_->Manipula_Tela_Apresentacao();
        QCOMPARE(log_, (QStringList{"simula 3", "tela 5", "simula 7"}));
        app_->scan.Set_Scan_Equipamento_RVB = false;
    }

    void warningShownTwiceStartsOneWorker()
    {
        calvetra::FakeClock clock;
        calvetra::ScopedClock scoped(clock);
        app_->show_tela_escolha();
        QList<int> gravados;
        // gravados records each map save, and the file name the hook returns decides the save
        // dialog's outcome: empty for cancelled, a path for a chosen file.
        app_->aoGravarMapa = [&gravados](int d) { gravados << d; };
        QString arquivo;   // empty: the save dialog cancelled
        app_->arquivoParametros->escolheArquivo = [&arquivo](bool, const QString &, const QString &, const QString &) {
            return arquivo;
        };
        // RVB carries the unsaved-parameters mark, and the value put in its register shows
        // afterwards whether a read wrote over the edit.
        app_->scan.Set_AlteracaoParametros(EQ_RVB, true);
        Read_Registro_RS485.setValue(Read_RVB_ATA_S2, 855);   // the edit not yet saved

        // A second Play while the warning is open leaves it open and still starts no worker.
        app_->App_show().action_Play->trigger();
        QVERIFY(app_->Tela_Warning()->isVisible());
        app_->App_show().action_Play->trigger();
        QVERIFY(app_->Tela_Warning()->isVisible());
        QCOMPARE(app_->scan.workersStarted(), 0);

        // The save cancelled: the mark stays, nothing is read over the edit,
        // and the main window says why nothing started.
        app_->App_Warning().pushButton_Salvar->click();
        QCOMPARE(gravados, QList<int>{EQ_RVB});
        // The question closes half a second later on the clock.
        QVERIFY(app_->Tela_Warning()->isVisible());
        // The warning closes only after the fake clock passes half a second; QTRY_VERIFY then runs
        // the event loop until it is hidden.
        clock.advance(0.5);
        QTRY_VERIFY(!app_->Tela_Warning()->isVisible());
        QCOMPARE(app_->scan.workersStarted(), 0);
        // After the cancelled save the mark is still set and Play is left enabled for another try.
        QCOMPARE(app_->scan.Get_AlteracaoParametros(), 2);
        QVERIFY(app_->App_show().action_Play->isEnabled());
        QVERIFY2(app_->tela_escolha()->statusBar()->currentMessage().contains(QStringLiteral("RVB não salvos")),
                 qPrintable(app_->tela_escolha()->statusBar()->currentMessage()));
        QCOMPARE(Read_Registro_RS485.value(Read_RVB_ATA_S2), 855);

        // Asked again, saved to a file: the mark goes and one worker starts.
        app_->App_show().action_Play->trigger();
        QVERIFY(app_->Tela_Warning()->isVisible());
        // This time a real file in the test directory is chosen, so the save succeeds, the mark
        // clears to 0 and exactly one worker starts.
        arquivo = dir_->path() + QStringLiteral("/salvo.RVB");
        app_->App_Warning().pushButton_Salvar->click();
        QCOMPARE(gravados, (QList<int>{EQ_RVB, EQ_RVB}));
        QVERIFY(QFile::exists(arquivo));
        QCOMPARE(app_->scan.Get_AlteracaoParametros(), 0);
        // The spy is attached before the clock advance that starts the worker, so its first entry
        // is the first actionsState emission: Play off, Pause and Stop on.
        QSignalSpy estados(&app_->scan, &ScanControl::actionsState);
        clock.advance(0.5);
        QTRY_VERIFY(!app_->Tela_Warning()->isVisible());
        QCOMPARE(app_->scan.workersStarted(), 1);
        // Play, Pause and Stop went to the running state first.
        QVERIFY(!estados.isEmpty());
        QCOMPARE(estados.first(), (QVariantList{false, true, true}));
        // The transport is none: the worker ends at once and the scan is Stopped.
        QTRY_VERIFY(app_->App_show().action_Play->isEnabled());
        QVERIFY(!app_->App_show().action_Stop->isEnabled());
    }

    void workerEndResetsTheIndicators()
    {
        app_->show_tela_escolha();
        // Two relays polled; with no transport the worker ends at once, and its end must reset
        // Play, the Start button, the network field's style and the scan flags.
        app_->scan.Set_Scan_Equipamento_RVA = true;
        app_->scan.Set_Scan_Equipamento_RVC = true;
        app_->App_show().action_Play->trigger();
        QTRY_VERIFY(!app_->scan.workerActive());
        QTRY_VERIFY(app_->App_show().action_Play->isEnabled());
        QVERIFY(!app_->Tela_App_RVA()->actionPlay()->isChecked());
        QCOMPARE(app_->Tela_App_RVC()->botaoStart()->text(), QStringLiteral("Start"));
        QCOMPARE(app_->Tela_App_RVC()->campoRede()->styleSheet(), ESTILO_OFF_LINE);
        QVERIFY(!app_->scan.Set_Scan_Equipamento_RVA.load());
    }

    // Play on a serial port that cannot be opened: the error message says which
    // port and what the system said, the device windows' status bars name the
    // port, and the scan stays on, waiting for the port, until Stop.
    void playOnAPortThatCannotBeOpened()
    {
        // A path inside the test's temporary directory that does not exist, so opening it fails
        // every time.
        const QString porta = dir_->path() + QStringLiteral("/ttyNaoExiste");
        com_->config.Set_SerialEnable(COM_RS485);
        com_->config.Set_SerialPort(porta);
        app_->show_tela_escolha();
        app_->show_Tela_Scan_RVB();
        QAction *play = app_->Tela_App_RVB()->actionPlay();
        play->trigger();
        QTRY_VERIFY(app_->Tela_Msg_Erro_ok()->isVisible());

        const QString rotulo = app_->label_Msg_Erro_ok()->text();
        QVERIFY2(rotulo.startsWith(QStringLiteral("Erro ao abrir a porta serial ") + porta + QStringLiteral(": ")),
                 qPrintable(rotulo));
        // After the port name come ": " (2 characters); a label longer than that carries the
        // system's own message.
        QVERIFY2(rotulo.size() > rotulo.indexOf(porta) + porta.size() + 2, qPrintable(rotulo));   // the system's words
        for (QMainWindow *w : {static_cast<QMainWindow *>(app_->Tela_App_RVA()), static_cast<QMainWindow *>(app_->Tela_App_RVB()),
                               static_cast<QMainWindow *>(app_->Tela_App_RVC())})
            QTRY_VERIFY2(w->statusBar()->currentMessage().contains(porta), qPrintable(w->statusBar()->currentMessage()));

        // The failed open does not end the run: the worker stays active and Play stays checked
        // until Stop is triggered.
        QVERIFY(app_->scan.workerActive());
        QVERIFY(play->isChecked());
        app_->App_show().action_Stop->trigger();
        QTRY_VERIFY(!app_->scan.workerActive());
    }
};

// QTEST_MAIN builds the QApplication the widgets need and runs every private slot, with init
// before and cleanup after each one.
QTEST_MAIN(TestApplication)
#include "tst_application.moc"

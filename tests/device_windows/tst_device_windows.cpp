// SPDX-License-Identifier: GPL-3.0-or-later
// The device windows on their real forms, driven through the application
// object: what a refresh draws from the slots and counters, and what opening,
// Play / Stop, closing and resetting do.
#include "application.h"
#include "Atualiza_Tela.h"
#include "Clock.h"
#include "Defaut_Setup.h"
#include "Edicao.h"
#include "Mapa_RS485.h"
#include "Tela_Dispositivo.h"
#include "TesteJanelas.h"
#include "TestSupport.h"

#include "ui_Tela_Inic_V1_0.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLCDNumber>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextEdit>
#include "Warning_Close.h"
#include <QThread>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

namespace {

// Looks up a line edit anywhere under w by object name. findChild searches recursively and returns
// nullptr when nothing matches, so the tests rely on the object names the forms give their fields.
QLineEdit *edit(QWidget *w, const QString &name) { return w->findChild<QLineEdit *>(name); }
// The windows' LEDs are labels, found the same way by object name.
QLabel *led(QWidget *w, const QString &name) { return w->findChild<QLabel *>(name); }
// A LED's state is the dynamic property "aceso". A label that never had the property set gives an
// invalid QVariant, whose toBool() is false, so a LED that was never drawn reads as off.
bool aceso(QLabel *l) { return l->property("aceso").toBool(); }

} // namespace

// The tests use the helpers and members of TesteJanelas as they stand: app_, com_, tela(),
// comoLido(), atualiza(), modeloRele() and the set-up and tear-down calls.
class TestDeviceWindows : public TesteJanelas {
    Q_OBJECT
private:
    // Writes a raw register value straight into the shared Read_Registro_RS485 map at slot index
    // i. This is how every test feeds the windows in place of a real read.
    void setSlot(int i, int v) { Read_Registro_RS485.setValue(i, v); }

private slots:
    // QtTest calls init() before each test function, and before each data row, so every row starts
    // from a freshly started application.
    void init()
    {
        iniciaAplicacao();
        // onLineRule's counts (9 silent transmissions still on line, the 10th off line) depend on
        // this retry limit of 10.
        com_->config.Set_Retries_Comunicacao(10);
    }

    // Runs after each test function or row, so state set by one test never reaches the next.
    void cleanup() { encerraAplicacao(); }

    // One temperature row: text and colours from the enable flag, the status
    // words and the raw value, per model.
    void temperatureRow_data()
    {
        // The model the row is drawn for. It selects the register indices and the field names used
        // in temperatureRow.
        QTest::addColumn<int>("device");
        // Enable word for the sensors. Only sensor 1's bit comes from the row; sensor 2's bit is
        // added in the test.
        QTest::addColumn<int>("stSen");
        QTest::addColumn<int>("ata");
        QTest::addColumn<int>("dta");
        QTest::addColumn<int>("falha");
        // The raw temperature register in tenths of a degree. RVC rows carry the model's offset of
        // 1000 on top.
        QTest::addColumn<int>("raw");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("style");
        // RVC shows a sensor failure in its own style (yellow). RVA and RVB use the alarm red for
        // alarms, trips and failures alike.
        const QString ok = ESTILO_NORMAL, red = ESTILO_ALARME, yellow = ESTILO_FALHA_RVC, off = ESTILO_DESABILITADO;
        // Raw 253 in tenths is drawn as "25.3 ºC", with the unit inside the field itself.
        QTest::newRow("RVB 253") << EQ_RVB << 1 << 0 << 0 << 0 << 253 << "25.3 \u00BAC" << ok;
        QTest::newRow("RVB 1000") << EQ_RVB << 1 << 0 << 0 << 0 << 1000 << "100.0 \u00BAC" << ok;
        QTest::newRow("RVB alarm") << EQ_RVB << 1 << 1 << 0 << 0 << 253 << "25.3 \u00BAC" << red;
        QTest::newRow("RVB trip") << EQ_RVB << 1 << 0 << 1 << 0 << 253 << "25.3 \u00BAC" << red;
        // A failure bit replaces the number with "Falha", whatever the value.
        QTest::newRow("RVB failure") << EQ_RVB << 1 << 0 << 0 << 1 << 253 << "Falha" << red;
        QTest::newRow("RVB failure over trip") << EQ_RVB << 1 << 0 << 1 << 1 << 253 << "Falha" << red;
        // A disabled sensor shows "---" greyed, even with its alarm, trip and failure bits all
        // set.
        QTest::newRow("RVB disabled with every bit") << EQ_RVB << 0 << 1 << 1 << 1 << 253 << "---" << off;
        QTest::newRow("RVA failure") << EQ_RVA << 1 << 0 << 0 << 1 << 253 << "Falha" << red;
        QTest::newRow("RVA disabled with failure") << EQ_RVA << 0 << 1 << 0 << 1 << 253 << "---" << off;
        // Negative raw values keep their sign: -50 tenths gives "-5.0 ºC".
        QTest::newRow("RVA negative") << EQ_RVA << 1 << 0 << 0 << 0 << -50 << "-5.0 \u00BAC" << ok;
        // The RVC value carries an offset of 1000: 1000 is 0.0 ºC, and 995 is -5 tenths, drawn as
        // "-0.5 ºC" with the sign kept.
        QTest::newRow("RVC 1000") << EQ_RVC << 1 << 0 << 0 << 0 << 1000 << "0.0 \u00BAC" << ok;
        QTest::newRow("RVC 995") << EQ_RVC << 1 << 0 << 0 << 0 << 995 << "-0.5 \u00BAC" << ok;
        // On RVC a failure outranks the alarm and trip bits, so the text is "Falha" in the yellow
        // style, not red.
        QTest::newRow("RVC failure over alarm") << EQ_RVC << 1 << 1 << 1 << 1 << 1253 << "Falha" << yellow;
        QTest::newRow("RVC alarm") << EQ_RVC << 1 << 1 << 0 << 0 << 1253 << "25.3 \u00BAC" << red;
        QTest::newRow("RVC disabled with alarm") << EQ_RVC << 0 << 1 << 1 << 1 << 1253 << "---" << off;
    }

    void temperatureRow()
    {
        QFETCH(int, device);
        QFETCH(int, stSen);
        QFETCH(int, ata);
        QFETCH(int, dta);
        QFETCH(int, falha);
        QFETCH(int, raw);
        QFETCH(QString, text);
        QFETCH(QString, style);
        const Modelo_Rele &m = modeloRele(device);
        // Picks the model's ST_SEN register. Any device that is neither RVA nor RVB falls to the
        // RVC index, and the three lines below choose the same way.
        const int base = device == EQ_RVA ? Read_RVA_ST_SEN : device == EQ_RVB ? Read_RVB_ST_SEN : Read_RVC_ST_SEN;
        const int stAta = device == EQ_RVA ? Read_RVA_ST_ATA : device == EQ_RVB ? Read_RVB_ST_ATA : Read_RVC_ST_ATA;
        const int stDta = device == EQ_RVA ? Read_RVA_ST_DTA : device == EQ_RVB ? Read_RVB_ST_DTA : Read_RVC_ST_DTA;
        const int stFalha = device == EQ_RVA ? Read_RVA_ST_FALHA : device == EQ_RVB ? Read_RVB_ST_FALHA : Read_RVC_ST_FALHA;
        // Sensor 1 as given; sensor 2 enabled with no bits, to see that bits stay per sensor.
        setSlot(base, stSen | 2);
        setSlot(stAta, ata);
        setSlot(stDta, dta);
        setSlot(stFalha, falha);
        // Sensor 1's raw value goes into the model's first temperature register. Sensor 2's
        // register is assumed to follow it directly.
        setSlot(m.campos.tempS1, raw);
        // Sensor 2 gets the model's offset plus 200, so after the offset is removed it must read
        // "20.0 ºC" on every model (checked below).
        setSlot(m.campos.tempS1 + 1, m.tempOffset + 200);
        comoLido(device);   // the RVC window draws only while polled
        atualiza(device);
        // m.code is the model's short code as it appears in the form's object names, e.g.
        // lineEdit_<code>_Temp_S1.
        const QString code = QString::fromLatin1(m.code);
        QLineEdit *s1 = edit(tela(device), QStringLiteral("lineEdit_%1_Temp_S1").arg(code));
        QCOMPARE(s1->text(), text);
        QCOMPARE(s1->styleSheet(), style);
        // A disabled sensor's field must also be disabled, not only shown as "---".
        QCOMPARE(s1->isEnabled(), stSen != 0);   // a disabled sensor's field is greyed
        QLineEdit *s2 = edit(tela(device), QStringLiteral("lineEdit_%1_Temp_S2").arg(code));
        QCOMPARE(s2->text(), QStringLiteral("20.0 \u00BAC"));
        QCOMPARE(s2->styleSheet(), ESTILO_NORMAL);
        QVERIFY(s2->isEnabled());
        // The default relay's sensor-1 status (read with load()) must follow the enable bit given
        // to sensor 1.
        QCOMPARE(Rele_Padrao(m.device).statusSensor[0].load() != 0, stSen != 0);
        // The failure LED follows the failure bit on every model (RVC: its LED page on view).
        if (device == EQ_RVC)
            tela(device)->controles().paginasLed->setCurrentIndex(3);
        // Refreshed again after the page switch, so the LEDs are drawn with the LED page current.
        atualiza(device);
        QCOMPARE(aceso(led(tela(device), QStringLiteral("Imagem_Led_%1_Fail_S1").arg(code))), falha != 0);
        // Sensor 2 has no failure bit (only bit 1 of ST_SEN is set for it), so its failure LED
        // must stay dark whatever sensor 1 shows.
        QVERIFY(!aceso(led(tela(device), QStringLiteral("Imagem_Led_%1_Fail_S2").arg(code))));
    }

    // A value is drawn as live only while it is: "--" greyed before its
    // first read (an alarm bit never read colours nothing), live colours once
    // read, greyed with its value when its own read grows old though the
    // relay answers on its other registers, and greyed while the run is
    // paused however fresh; the maxima alike.
    void aValueIsShownLiveOnlyWhileItIs()
    {
        // A fake clock stands in for the time source while escopo is alive. relogio.advance() then
        // moves the time against which read stamps grow old.
        calvetra::FakeClock relogio(1765766400.0);
        calvetra::ScopedClock escopo(relogio);
        com_->config.Set_Pulling_RS485(600.0);   // old after 10 s
        com_->config.Set_Address_RVB(5);
        // Both the general scan flag and the RVB's own flag are set. The pause step below clears
        // only the general one, which is enough for nothing to be shown as live.
        app_->scan.Set_Scan_Equipamento = true;
        app_->scan.Set_Scan_Equipamento_RVB = true;
        const Controles_Tela &c = tela(EQ_RVB)->controles();
        // QVector::value() returns nullptr for a missing index, so a form with fewer fields fails
        // the QVERIFY below instead of crashing.
        QLineEdit *s1 = c.temperatura.value(0), *s2 = c.temperatura.value(1), *max1 = c.maxima.value(0);
        QVERIFY(s1 && s2 && max1);
        // All four RVB sensors are enabled, and the alarm word sets bit 0, which is an alarm on
        // sensor 1 only.
        setSlot(Read_RVB_ST_SEN, 0xF);
        setSlot(Read_RVB_ST_ATA, 1);
        // Before any read, all three fields show Texto_Nunca_Lido and are disabled. Sensor 1 also
        // gets no alarm colour, even though its alarm bit is set.
        app_->Manipula_Tela_Apresentacao();
        for (QLineEdit *e : {s1, s2, max1}) {
            QCOMPARE(e->text(), Texto_Nunca_Lido);
            QVERIFY(!e->isEnabled());
        }
        QCOMPARE(s1->styleSheet(), ESTILO_DESABILITADO);

        setSlot(Read_RVB_TEMP_S1, 253);
        setSlot(Read_RVB_TEMP_S2, 301);
        setSlot(Read_RVB_TEMP_MAX_S1, 400);
        // Only after the relay is marked as read do the values appear: sensor 1 in the alarm
        // style, sensor 2 normal, and the maximum as "40.0" with no unit.
        comoLido(EQ_RVB);
        atualiza(EQ_RVB);
        app_->Manipula_Tela_Apresentacao();
        QCOMPARE(s1->text(), QStringLiteral("25.3 \u00BAC"));
        QCOMPARE(s1->styleSheet(), ESTILO_ALARME);
        QCOMPARE(s2->styleSheet(), ESTILO_NORMAL);
        QCOMPARE(max1->text(), QStringLiteral("40.0"));
        QVERIFY(s1->isEnabled() && s2->isEnabled() && max1->isEnabled());

        // Sensor 1's register fails past the limit; every other one answers.
        relogio.advance(10.5);
        for (int n = Read_RVB; n < FIM_RVB_REGISTRO; ++n)
            if (n != Read_RVB_TEMP_S1)
                app_->scan.log.marcaLeituraSlot(n, relogio.now());
        // Logs a reply for address 5, the address given to the RVB above, so the relay itself
        // still counts as answering.
        app_->scan.log.Atualiza_Msg_RX_Error(5, 0);
        app_->Manipula_Tela_Apresentacao();
        // An old reading keeps its last text but is greyed and disabled. The fresh sensor 2 and
        // maximum stay live.
        QCOMPARE(s1->text(), QStringLiteral("25.3 \u00BAC"));
        QVERIFY(!s1->isEnabled());
        QCOMPARE(s1->styleSheet(), ESTILO_DESABILITADO);
        QVERIFY(s2->isEnabled() && max1->isEnabled());
        QCOMPARE(s2->styleSheet(), ESTILO_NORMAL);

        // Paused: nothing is live, however fresh.
        app_->scan.Set_Scan_Equipamento = false;
        app_->Manipula_Tela_Apresentacao();
        QVERIFY(!s2->isEnabled() && !max1->isEnabled());
        QCOMPARE(s2->styleSheet(), ESTILO_DESABILITADO);
        QCOMPARE(s2->text(), QStringLiteral("30.1 \u00BAC"));
        // The RVB flag is cleared as well, so the teardown starts from a relay that is not being
        // read.
        app_->scan.Set_Scan_Equipamento_RVB = false;
    }

    // Over a mirror gateway the RVC's slots past 99 are never read: its
    // temperatures say so, greyed and without a number, the front display
    // shows none, and its connection field is not "On Line".
    void aPartTheRoadCannotReadIsShownUnavailable()
    {
        // Over TCP the test expects the RVC's upper slots not to be read at all.
        com_->config.Set_SerialEnable(COM_TCP);
        comoLido(EQ_RVC);
        // The connection field is redrawn for the current transport before the values are
        // refreshed.
        tela(EQ_RVC)->Mostra_Rede(true);
        atualiza(EQ_RVC);
        app_->Manipula_Tela_Apresentacao();
        const Controles_Tela &c = tela(EQ_RVC)->controles();
        for (QLineEdit *e : c.temperatura) {
            QCOMPARE(e->text(), Texto_Nao_Disponivel);
            QVERIFY(!e->isEnabled());
            QCOMPARE(e->styleSheet(), ESTILO_DESABILITADO);
        }
        // The front display shows 0 rather than a temperature it cannot have.
        QCOMPARE(c.display->property("value").toDouble(), 0.0);
        // The connection field says Texto_Parcial instead of "On Line", and its tooltip names the
        // gateway as the reason.
        QCOMPARE(tela(EQ_RVC)->campoRede()->text(), Texto_Parcial);
        QVERIFY(tela(EQ_RVC)->campoRede()->toolTip().contains(QStringLiteral("não disponível por este gateway")));
        // The same relay over RS-485 is read whole.
        com_->config.Set_SerialEnable(COM_RS485);
        tela(EQ_RVC)->Mostra_Rede(true);
        atualiza(EQ_RVC);
        app_->Manipula_Tela_Apresentacao();
        QVERIFY(c.temperatura.value(0)->text().endsWith(QStringLiteral("\u00BAC")));
        QCOMPARE(tela(EQ_RVC)->campoRede()->text(), QStringLiteral("On Line"));
        app_->scan.Set_Scan_Equipamento = false;
        app_->scan.Set_Scan_Equipamento_RVC = false;
    }

    // Value fields keep the font of their form whatever colours a refresh
    // gives them, also when the window has not been shown yet (a style sheet
    // set then used to give them the desktop's font instead).
    void valueFieldsKeepTheFormsFont_data()
    {
        QTest::addColumn<int>("device");
        QTest::newRow("RVA") << EQ_RVA;
        QTest::newRow("RVB") << EQ_RVB;
        QTest::newRow("RVC") << EQ_RVC;
    }
    void valueFieldsKeepTheFormsFont()
    {
        QFETCH(int, device);
        const Modelo_Rele &m = modeloRele(device);
        const int sen = device == EQ_RVA ? Read_RVA_ST_SEN : device == EQ_RVB ? Read_RVB_ST_SEN : Read_RVC_ST_SEN;
        const int ata = device == EQ_RVA ? Read_RVA_ST_ATA : device == EQ_RVB ? Read_RVB_ST_ATA : Read_RVC_ST_ATA;
        const int falha = device == EQ_RVA ? Read_RVA_ST_FALHA : device == EQ_RVB ? Read_RVB_ST_FALHA : Read_RVC_ST_FALHA;
        // scanDe() gives the model's own scan flag by reference. Setting it lets the RVC window
        // draw at all.
        app_->scanDe(device) = true;   // the RVC window draws only while polled
        const Controles_Tela &c = tela(device)->controles();
        // Every value field is checked: temperatures, maxima and the status-word fields. palavras
        // can hold null entries, and those are skipped.
        QVector<QLineEdit *> campos = c.temperatura + c.maxima;
        for (QLineEdit *e : c.palavras)
            if (e)
                campos << e;
        // The window's own font, taken before any refresh, is the reference every field must keep.
        const QString forma = tela(device)->font().toString();
        // One bit per sensor: 4 sensors give 0b1111 = 15, 9 sensors give 511.
        const int todos = (1 << m.sensors) - 1;
        // normal, alarm on every sensor, failure on every sensor, sensors off, normal again
        const struct {
            int sen, ata, falha;
        } estados[] = {{todos, 0, 0}, {todos, todos, 0}, {todos, 0, todos}, {1, 0, 0}, {todos, 0, 0}};
        // The whole cycle runs first on the hidden window, then on the shown one, since a style
        // sheet applied before the first show behaves differently.
        for (bool mostrada : {false, true}) {
            if (mostrada)
                tela(device)->show();
            for (const auto &e : estados) {
                setSlot(sen, e.sen);
                setSlot(ata, e.ata);
                setSlot(falha, e.falha);
                atualiza(device);
                for (QLineEdit *campo : campos)
                    QVERIFY2(campo->font().toString() == forma,
                             qPrintable(campo->objectName() + QStringLiteral(": ") + campo->font().toString()));
            }
        }
    }

    void ledGroupsReadTheirOwnWords()
    {
        // All four sensors are enabled, and each group's word sets a different bit. A LED that
        // read another group's word would therefore light at the wrong sensor: ATA→S1, DTA→S2,
        // TRD→S3, TAR→S4, Fail none.
        setSlot(Read_RVB_ST_SEN, 15);
        setSlot(Read_RVB_ST_ATA, 1);
        setSlot(Read_RVB_ST_DTA, 2);
        // The TRD LED group is fed from the ST_PRE_DES word.
        setSlot(Read_RVB_ST_PRE_DES, 4);
        setSlot(Read_RVB_ST_TAR, 8);
        setSlot(Read_RVB_ST_FALHA, 0);
        comoLido(EQ_RVB);
        app_->Atualiza_tela_RVB();
        QWidget *w = tela(EQ_RVB);
        const struct {
            const char *grupo;
            int palavra;
        } grupos[] = {{"ATA", 1}, {"DTA", 2}, {"TRD", 4}, {"TAR", 8}, {"Fail", 0}};
        for (const auto &g : grupos)
            for (int n = 1; n <= 4; ++n)
                QCOMPARE(aceso(led(w, QStringLiteral("Imagem_Led_RVB_%1_S%2").arg(g.grupo).arg(n))),
                         bool((g.palavra >> (n - 1)) & 1));
        // TAR word 8 has no forced-cooling bit, so the RESF LED stays dark.
        QVERIFY(!aceso(led(w, QStringLiteral("Imagem_Led_RVB_TAR_RESF"))));
    }

    void forcedCoolingBit()
    {
        setSlot(Read_RVB_ST_SEN, 15);
        // Value 16 is bit 4, past the four sensor bits. It must light the forced-cooling LED and
        // check the ventilation action, while no TAR sensor LED lights.
        setSlot(Read_RVB_ST_TAR, 16);
        comoLido(EQ_RVB);
        app_->Atualiza_tela_RVB();
        QWidget *w = tela(EQ_RVB);
        QVERIFY(aceso(led(w, QStringLiteral("Imagem_Led_RVB_TAR_RESF"))));
        QVERIFY(w->findChild<QAction *>(QStringLiteral("action_Ventilacao_RVB"))->isChecked());
        for (int n = 1; n <= 4; ++n)
            QVERIFY(!aceso(led(w, QStringLiteral("Imagem_Led_RVB_TAR_S%1").arg(n))));
        // Clearing the word turns the LED and the action's checked state off again on the next
        // refresh.
        setSlot(Read_RVB_ST_TAR, 0);
        app_->Atualiza_tela_RVB();
        QVERIFY(!aceso(led(w, QStringLiteral("Imagem_Led_RVB_TAR_RESF"))));
        QVERIFY(!w->findChild<QAction *>(QStringLiteral("action_Ventilacao_RVB"))->isChecked());
    }

    // Retries 10, a transmission counted after its reply: still on line after
    // 9 silent transmissions, off line after the 10th. RVA and RVB each count
    // on their own.
    void onLineRule()
    {
        app_->scan.Set_Scan_Equipamento_RVA = true;
        app_->scan.Set_Scan_Equipamento_RVB = true;
        // The TX count at each relay's last good reply. Silence is measured from there.
        app_->scan.log.counterMsgTx_RVA = 100;   // last good reply of each relay
        app_->scan.log.counterMsgTx_RVB = 40;
        QLineEdit *rva = edit(tela(EQ_RVA), QStringLiteral("lineEdit_St_Equipamento_RVA"));
        QLineEdit *rvb = edit(tela(EQ_RVB), QStringLiteral("lineEdit_St_Equipamento_RVB"));

        // 100 + 1 (the transmission counted with its reply) + 9 silent ones. With 10 retries the
        // relay is still on line.
        Msg_RVA_TX = 100 + 1 + 9;
        // RVB is only one transmission past its last reply, so it is on line in both steps.
        Msg_RVB_TX = 41;
        app_->Atualiza_tela_RVA();
        app_->Atualiza_tela_RVB();
        QCOMPARE(rva->text(), QStringLiteral("On Line"));
        QCOMPARE(rva->styleSheet(), ESTILO_ON_LINE);

        // The 10th silent transmission makes RVA off line. RVB, with its own counter, stays on
        // line.
        Msg_RVA_TX = 100 + 1 + 10;
        app_->Atualiza_tela_RVA();
        app_->Atualiza_tela_RVB();
        QCOMPARE(rva->text(), QStringLiteral("Off Line"));
        QCOMPARE(rva->styleSheet(), ESTILO_OFF_LINE);
        QCOMPARE(rvb->text(), QStringLiteral("On Line"));

        // Not polled: off line whatever the counts.
        app_->scan.Set_Scan_Equipamento_RVB = false;
        app_->Atualiza_tela_RVB();
        QCOMPARE(rvb->text(), QStringLiteral("Off Line"));
    }

    void networkOffTurnsEveryConnectionFieldOff()
    {
        com_->config.Set_SerialEnable(COM_TCP);
        app_->scan.Set_Scan_Equipamento_RVB = true;
        // Network on and equipment on, over TCP. Both the gateway and equipment fields read "On
        // Line" afterwards.
        app_->St_NetWork_RVB(true);
        app_->St_Gateway_RVB(false);
        app_->St_Equipamento_RVB(true);
        QWidget *w = tela(EQ_RVB);
        QCOMPARE(edit(w, QStringLiteral("lineEdit_St_Gateway_RVB"))->text(), QStringLiteral("On Line"));
        QCOMPARE(edit(w, QStringLiteral("lineEdit_St_Equipamento_RVB"))->text(), QStringLiteral("On Line"));
        // Network off forces all three connection fields to "Off Line", including the two shown
        // "On Line" just before.
        app_->St_NetWork_RVB(false);
        for (const char *n : {"lineEdit_St_NetWork_RVB", "lineEdit_St_Gateway_RVB", "lineEdit_St_Equipamento_RVB"})
            QCOMPARE(edit(w, QLatin1String(n))->text(), QStringLiteral("Off Line"));
    }

    // Over Modbus TCP the gateway is what answers the reads: its field
    // follows the relay's, never a red "Off Line" while readings come in.
    void tcpGatewayFieldFollowsTheRelay()
    {
        com_->config.Set_SerialEnable(COM_TCP);
        app_->scan.Set_Scan_Equipamento_RVA = true;
        QLineEdit *g = edit(tela(EQ_RVA), QStringLiteral("lineEdit_St_Gateway_RVA"));
        // Over TCP the gateway field is driven by the relay's state: it follows
        // St_Equipamento_RVA, whatever was passed to St_Gateway_RVA.
        app_->St_Gateway_RVA(true);
        app_->St_Equipamento_RVA(true);
        QCOMPARE(g->text(), QStringLiteral("On Line"));
        app_->St_Equipamento_RVA(false);
        QCOMPARE(g->text(), QStringLiteral("Off Line"));
    }

    // RS-485 has no gateway: the field says "N/A" in neutral colours whatever
    // the network state; a gateway transport shows it on or off line.
    void gatewayFieldOnRs485IsNotApplicable()
    {
        QLineEdit *g = edit(tela(EQ_RVB), QStringLiteral("lineEdit_St_Gateway_RVB"));
        QLineEdit *rede = edit(tela(EQ_RVB), QStringLiteral("lineEdit_St_NetWork_RVB"));
        // QCOMPARE inside a lambda returns only from the lambda on failure. The failure is still
        // recorded, but the test function goes on to the next step.
        const auto naoAplicavel = [&] {
            QCOMPARE(g->text(), QStringLiteral("N/A"));
            QCOMPARE(g->styleSheet(), ESTILO_NAO_APLICAVEL);
        };
        app_->Atualiza_tela_RVB();
        naoAplicavel();
        // Network changes move the network field ("Off Line") but never the gateway field, which
        // stays "N/A" throughout.
        app_->St_NetWork_RVB(false);
        QCOMPARE(rede->text(), QStringLiteral("Off Line"));
        naoAplicavel();
        app_->St_NetWork_RVB(true);
        naoAplicavel();
        app_->St_Gateway_RVB(true);
        naoAplicavel();

        // Firebase is a gateway transport, so the same field now shows on or off line in the
        // on-line and off-line styles.
        com_->config.Set_SerialEnable(COM_Firebase);
        app_->St_Gateway_RVB(true);
        QCOMPARE(g->text(), QStringLiteral("Off Line"));
        QCOMPARE(g->styleSheet(), ESTILO_OFF_LINE);
        app_->St_Gateway_RVB(false);
        QCOMPARE(g->text(), QStringLiteral("On Line"));
    }

    // A temperature field shows its unit itself: no label beside it repeats it.
    void temperatureUnitShownOnce()
    {
        for (int device : {EQ_RVA, EQ_RVB, EQ_RVC}) {
            for (QLineEdit *e : tela(device)->controles().temperatura) {
                // Each temperature field must sit in a grid layout of its parent. A field outside
                // one fails with its name in the message.
                auto *grade = qobject_cast<QGridLayout *>(e->parentWidget()->layout());
                QVERIFY2(grade, qPrintable(e->objectName()));
                int linha = 0, coluna = 0, linhas = 0, colunas = 0;
                // Finds the field's row in the grid, then looks at every cell of that row.
                grade->getItemPosition(grade->indexOf(e), &linha, &coluna, &linhas, &colunas);
                for (int c = 0; c < grade->columnCount(); ++c) {
                    QLayoutItem *item = grade->itemAtPosition(linha, c);
                    // Empty cells and widgets that are not labels pass.
                    auto *l = item ? qobject_cast<QLabel *>(item->widget()) : nullptr;
                    // Either the degree sign (U+00B0) or the masculine ordinal indicator (U+00BA),
                    // which the fields themselves use, counts as a repeated unit.
                    QVERIFY2(!l || !(l->text().contains(QChar(0x00B0)) || l->text().contains(QChar(0x00BA))),
                             qPrintable(e->objectName() + QStringLiteral(" beside ") + (l ? l->objectName() : QString())));
                }
            }
        }
    }

    void rvcFrontDisplayPassesOverDisabledSensors()
    {
        comoLido(EQ_RVC);
        // 0x1FF enables all nine sensors. Clearing bits 1 and 2 disables sensors 2 and 3.
        setSlot(Read_RVC_ST_SEN, 0x1FF & ~(2 | 4));   // sensors 2 and 3 disabled
        for (int n = 0; n < 9; ++n)
            setSlot(Read_RVC_TEMP_S1 + n, 1000 + 100 * (n + 1) + n + 1);   // sensor n: n*10 + n/10 degrees
        const Controles_Tela &c = tela(EQ_RVC)->controles();
        app_->Atualiza_tela_RVC();   // the first refresh takes the flags from ST_SEN
        QList<int> vistos;
        for (int i = 0; i < 10; ++i) {
            app_->Atualiza_tela_RVC();
            const int k = c.displaySen->intValue();
            vistos << k;
            // The integer part is 10*k and the decimal digit is k, which ties each shown value to
            // the sensor number on the small display.
            QCOMPARE(c.display->intValue(), 10 * k);
            QCOMPARE(c.displayDec->intValue(), k);
        }
        // After the first refresh, the cycle runs 4 through 9, wraps to 1, then skips the disabled
        // 2 and 3 straight back to 4.
        QCOMPARE(vistos, (QList<int>{4, 5, 6, 7, 8, 9, 1, 4, 5, 6}));

        // Not polled: the display shows dashes and the cycle stays where it was.
        const int cont = app_->cont_Scan_RVC();
        app_->scan.Set_Scan_Equipamento_RVC = false;
        app_->Atualiza_tela_RVC();
        QCOMPARE(app_->cont_Scan_RVC(), cont);
        QCOMPARE(c.displaySen->intValue(), 0);
    }

    void rvcDisplayCycleFunction()
    {
        std::array<bool, 9> todos;
        todos.fill(true);
        // Sensor numbers are 1-based, and the array index is sensor-1. From 0 the first step goes
        // to sensor 1.
        QCOMPARE(Proximo_Sensor_RVC(0, todos).sensor, 1);
        QCOMPARE(Proximo_Sensor_RVC(8, todos).sensor, 9);
        // Here cont is 0 where the step goes from 8 to 9, and 1 where it wraps back to sensor 1.
        QCOMPARE(Proximo_Sensor_RVC(8, todos).cont, 0);
        std::array<bool, 9> sem9 = todos;
        sem9[8] = false;
        QCOMPARE(Proximo_Sensor_RVC(7, sem9).sensor, 8);
        QCOMPARE(Proximo_Sensor_RVC(8, sem9).sensor, 1);   // a disabled sensor 9 is passed over too
        QCOMPARE(Proximo_Sensor_RVC(8, sem9).cont, 1);
        std::array<bool, 9> nenhum{};
        // With no sensor enabled there is nothing to pass to: the step is a plain +1 (3→4), not an
        // endless search.
        QCOMPARE(Proximo_Sensor_RVC(3, nenhum).sensor, 4);   // nothing to pass to: one step
        // Splits an offset reading into integer and tenth strings. 995 is -5 tenths, so the
        // integer part is "-0", keeping the sign that a plain 0 would lose; 1253 gives "25" and
        // "3".
        QCOMPARE(Divide_Temperatura_RVC(995).inteiro, QStringLiteral("-0"));
        QCOMPARE(Divide_Temperatura_RVC(995).decimo, QStringLiteral("5"));
        QCOMPARE(Divide_Temperatura_RVC(1253).inteiro, QStringLiteral("25"));
        QCOMPARE(Divide_Temperatura_RVC(1253).decimo, QStringLiteral("3"));
    }

    // The RVC's status words are shown as the sensors they name, never as
    // the raw number ("Alarme: 511").
    void rvcStatusWordsNameTheirSensors_data()
    {
        QTest::addColumn<int>("palavra");
        QTest::addColumn<QString>("texto");
        // Set bits become 1-based sensor numbers after "S". Consecutive bits join into "a-b" runs,
        // and runs are separated by commas. No bit gives "-".
        QTest::newRow("none") << 0 << "-";
        QTest::newRow("all nine") << 511 << "S1-9";
        QTest::newRow("one") << 0x100 << "S9";
        QTest::newRow("two apart") << 0b101 << "S1,3";
        // Bits 0,1,4,5,7,8 give the runs 1-2, 5-6 and 8-9.
        QTest::newRow("runs") << 0b110110011 << "S1-2,5-6,8-9";
        // Bit 9 lies beyond the 9 sensors and is ignored, leaving "-".
        QTest::newRow("beyond the sensors") << 0x200 << "-";
    }
    void rvcStatusWordsNameTheirSensors()
    {
        QFETCH(int, palavra);
        QFETCH(QString, texto);
        QCOMPARE(Texto_Sensores(palavra, 9), texto);
        comoLido(EQ_RVC);   // a polled relay that answered: its words are readings
        // All nine sensors are enabled, so the words are shown as they are read.
        setSlot(Read_RVC_ST_SEN, 511);
        setSlot(Read_RVC_ST_ATA, palavra);
        setSlot(Read_RVC_ST_DTA, palavra);
        app_->Atualiza_tela_RVC();
        const Controles_Tela &c = tela(EQ_RVC)->controles();
        // The alarm word lands in palavras[0] and the DTA word in palavras[2].
        QCOMPARE(c.palavras[0]->text(), texto);
        QCOMPARE(c.palavras[2]->text(), texto);
    }

    void rvcFrontLedsAndWordsKeepTheirStateWhileNoSensorIsEnabled()
    {
        comoLido(EQ_RVC);
        setSlot(Read_RVC_ST_SEN, 1);
        // Bit 0 names sensor 1, and the ATA LED lights.
        setSlot(Read_RVC_ST_ATA, 0x201);      // bit 9 is masked off
        // TAR2 word 4 is bit 2, shown as "S3" in palavras[5], and it lights the TAR2 front LED.
        setSlot(Read_RVC_ST_TAR2, 4);
        // RESF 1 shows group 1 cooling off and group 2 on.
        setSlot(Read_RVC_RESF, 1);
        app_->Atualiza_tela_RVC();
        const Controles_Tela &c = tela(EQ_RVC)->controles();
        QVERIFY(aceso(c.ledFrenteATA));
        QVERIFY(aceso(c.ledFrenteTAR2));
        QVERIFY(!aceso(c.ledFrenteDTA));
        QCOMPARE(c.palavras[0]->text(), QStringLiteral("S1"));
        QCOMPARE(c.palavras[5]->text(), QStringLiteral("S3"));
        QCOMPARE(c.resfGR1->text(), Mensagem_GR1_OFF);
        QCOMPARE(c.resfGR2->text(), Mensagem_GR2_ON);
        // A failure of sensor 9 alone (bit 8; bit 9 is masked off).
        QVERIFY(!aceso(c.ledFrenteFalha));
        // 0x300 sets bits 8 and 9. Only bit 8 counts, so the word reads "S9" and the failure LED
        // lights.
        setSlot(Read_RVC_ST_FALHA, 0x300);
        app_->Atualiza_tela_RVC();
        QVERIFY(aceso(c.ledFrenteFalha));
        QCOMPARE(c.palavras[3]->text(), QStringLiteral("S9"));
        setSlot(Read_RVC_ST_FALHA, 0);
        app_->Atualiza_tela_RVC();
        QVERIFY(!aceso(c.ledFrenteFalha));

        // With no sensor enabled, clearing the alarm word changes nothing: the LED and the "S1"
        // text stay as they were.
        setSlot(Read_RVC_ST_SEN, 0);
        setSlot(Read_RVC_ST_ATA, 0);
        app_->Atualiza_tela_RVC();
        QVERIFY(aceso(c.ledFrenteATA));
        QCOMPARE(c.palavras[0]->text(), QStringLiteral("S1"));

        setSlot(Read_RVC_RESF, 7);   // not a RESF value: texts stay
        app_->Atualiza_tela_RVC();
        QCOMPARE(c.resfGR1->text(), Mensagem_GR1_OFF);
    }

    // The parameter controls of the page on view only; a combo value beyond
    // its list selects nothing; radio pairs follow bits and non-zero values.
    void parameterPageOnView()
    {
        Tela_Dispositivo *w = tela(EQ_RVB);
        auto *ata1 = w->findChild<QDoubleSpinBox *>(QStringLiteral("doubleSpinBox_RVB_ATA_S1"));
        auto *dspt = w->findChild<QComboBox *>(QStringLiteral("comboBox_RVB_DSPT"));
        auto *baud = w->findChild<QComboBox *>(QStringLiteral("comboBox_RVB_BaudRate"));
        auto *endereco = w->findChild<QSpinBox *>(QStringLiteral("spinBox_RVB_Address_RS485"));
        // ATA_S1 raw 853 is 85.3 in tenths. It appears only once page 2 is on view.
        setSlot(Read_RVB_ATA_S1, 853);
        // DSPT 9 lies beyond the combo's list, so currentIndex becomes -1 (nothing selected)
        // rather than a wrong entry.
        setSlot(Read_RVB_DSPT, 9);
        setSlot(Read_RVB_BAUDRATE, 1);
        setSlot(Read_RVB_ADDRESS_ERS, 17);
        // LOR_RELE 2: bit 0 clear gives RL1 Normal, bit 1 set gives RL2 Inversa.
        setSlot(Read_RVB_LOR_RELE, 2);
        setSlot(Read_RVB_RESF, 1);
        setSlot(Read_RVB_EXERCICIO, 0);
        // 0b1101 enables sensors 1, 3 and 4, so S2 is the only Off radio.
        setSlot(Read_RVB_ST_SEN, 0b1101);
        // The values before any refresh, to show that pages not on view keep them.
        const double ataAntes = ata1->value();
        const int baudAntes = baud->currentIndex();

        // On page 0 no parameter control is written: both the setpoint and the baud rate keep
        // their earlier values.
        w->controles().paginas->setCurrentIndex(0);
        app_->Atualiza_tela_RVB();
        QCOMPARE(ata1->value(), ataAntes);
        QCOMPARE(baud->currentIndex(), baudAntes);

        // Page 1 writes the communication and sensor controls only. The page-2 setpoint is still
        // untouched.
        w->controles().paginas->setCurrentIndex(1);
        app_->Atualiza_tela_RVB();
        QCOMPARE(dspt->currentIndex(), -1);
        QCOMPARE(baud->currentIndex(), 1);
        QCOMPARE(endereco->value(), 17);
        QCOMPARE(ata1->value(), ataAntes);   // another page's control
        QVERIFY(w->findChild<QRadioButton *>(QStringLiteral("radioButton_RVB_S1_On"))->isChecked());
        QVERIFY(w->findChild<QRadioButton *>(QStringLiteral("radioButton_RVB_S2_Off"))->isChecked());
        QVERIFY(w->findChild<QRadioButton *>(QStringLiteral("radioButton_RVB_S3_On"))->isChecked());
        QVERIFY(w->findChild<QRadioButton *>(QStringLiteral("radioButton_RVB_S4_On"))->isChecked());

        w->controles().paginas->setCurrentIndex(2);
        app_->Atualiza_tela_RVB();
        QCOMPARE(ata1->value(), 85.3);
        QVERIFY(w->findChild<QRadioButton *>(QStringLiteral("radioButton_RVB_Lor_RL1_Normal"))->isChecked());
        QVERIFY(w->findChild<QRadioButton *>(QStringLiteral("radioButton_RVB_Lor_RL2_Inversa"))->isChecked());
        QVERIFY(w->findChild<QRadioButton *>(QStringLiteral("radioButton_RVB_RESF_ON"))->isChecked());
        QVERIFY(w->findChild<QRadioButton *>(QStringLiteral("radioButton_RVB_EXER_Off"))->isChecked());

        // RVC setpoints carry the offset, hystereses do not.
        Tela_Dispositivo *c = tela(EQ_RVC);
        // The RVC window refreshes only while its relay is polled.
        app_->scan.Set_Scan_Equipamento_RVC = true;
        setSlot(Read_RVC_ATA_S9, 1905);
        setSlot(Read_RVC_HDA, 25);
        c->controles().paginas->setCurrentIndex(1);
        app_->Atualiza_tela_RVC();
        QCOMPARE(c->findChild<QDoubleSpinBox *>(QStringLiteral("doubleSpinBox_RVC_ATA_S9"))->value(), 90.5);
        QCOMPARE(c->findChild<QDoubleSpinBox *>(QStringLiteral("doubleSpinBox_RVC_HDA"))->value(), 2.5);
    }

    // A spin box being edited keeps the user's value for TIMER_CHANGE seconds
    // (RVC: until the edit is committed); a refresh is not an edit.
    void editHold()
    {
        calvetra::FakeClock clock;
        calvetra::ScopedClock scoped(clock);
        Tela_Dispositivo *w = tela(EQ_RVA);
        auto *trd = w->findChild<QSpinBox *>(QStringLiteral("spinBox_RVA_TRD"));
        w->controles().paginas->setCurrentIndex(2);
        setSlot(Read_RVA_TRD, 5);
        app_->Atualiza_tela_RVA();
        QCOMPARE(trd->value(), 5);
        // Drawing a relay value must not mark the slot for writing.
        QVERIFY(!Read_Registro_RS485.get(Read_RVA_TRD).Write);   // the refresh is no edit

        trd->setValue(9);
        // Starts the hold for that register. The user's 9 is kept instead of the relay's 5.
        Edicao_Inicia(Read_RVA_TRD);
        clock.advance(TIMER_CHANGE - 0.5);
        app_->Atualiza_tela_RVA();
        QCOMPARE(trd->value(), 9);
        // The total is now TIMER_CHANGE + 0.5 s, past the hold, so the relay's 5 returns.
        clock.advance(1.0);
        app_->Atualiza_tela_RVA();
        QCOMPARE(trd->value(), 5);

        Tela_Dispositivo *c = tela(EQ_RVC);
        auto *trdC = c->findChild<QSpinBox *>(QStringLiteral("spinBox_RVC_TRD"));
        app_->scan.Set_Scan_Equipamento_RVC = true;
        c->controles().paginas->setCurrentIndex(2);
        setSlot(Read_RVC_TRD, 3);
        trdC->setValue(7);
        Edicao_Inicia(Read_RVC_TRD);
        // RVC has no time limit: 60 s later the user's 7 is still kept.
        clock.advance(60);
        app_->Atualiza_tela_RVC();
        QCOMPARE(trdC->value(), 7);
        // After the commit of 8, the field shows 8 although the slot still holds 3.
        Edicao_Conclui(Read_RVC_TRD, Write_RVC_TRD, 8, false);
        app_->Atualiza_tela_RVC();
        QCOMPARE(trdC->value(), 8);
        setSlot(Read_RVC_TRD, 4);   // a later relay value shows too
        app_->Atualiza_tela_RVC();
        QCOMPARE(trdC->value(), 4);
    }

    void simulatorGateOnFirmware()
    {
        auto *box = app_->Tela_RVB_Simula()->findChild<QCheckBox *>(QStringLiteral("checkBox_RVB_S2"));
        auto *slider = app_->Tela_RVB_Simula()->findChild<QSlider *>(QStringLiteral("verticalSlider_RVB_S2"));
        QVERIFY(box && slider);
        // Firmware value 1536 enables the simulator's sensor box. At 1280 (below) it is disabled.
        setSlot(Read_RVB_FIRMWARE, 1536);
        app_->Atualiza_tela_RVB();
        QVERIFY(box->isEnabled());
        QVERIFY(!slider->isEnabled());   // a slider follows its box, not the firmware
        // Enabled by hand, the slider stays enabled across a refresh, since the refresh leaves it
        // to its box.
        slider->setEnabled(true);
        app_->Atualiza_tela_RVB();
        QVERIFY(slider->isEnabled());
        setSlot(Read_RVB_FIRMWARE, 1280);
        app_->Atualiza_tela_RVB();
        // With the box disabled, the slider is disabled as well.
        QVERIFY(!box->isEnabled());
        QVERIFY(!slider->isEnabled());
    }

    void statisticsAndSelector()
    {
        QLineEdit *campo = edit(tela(EQ_RVB), QStringLiteral("lineEdit_Status_RVB"));
        auto *seletor = tela(EQ_RVB)->findChild<QComboBox *>(QStringLiteral("comboBox_StatSuperRVB"));
        // TX = 0: percentages read 0.
        seletor->setCurrentIndex(3);
        app_->Atualiza_tela_RVB();
        QCOMPARE(campo->text(), QStringLiteral("0.0%"));
        QCOMPARE(app_->Tabela_RX_TX()->topLevelItem(LINHA_RVB)->text(6), QStringLiteral("0.0%"));
        QCOMPARE(app_->Tabela_RX_TX_RVB()->topLevelItem(4)->text(2), QStringLiteral("0.0%"));

        Msg_RVB_TX = 40;
        Msg_RVB_RX = 39;
        Msg_RVB_Error = 1;
        app_->Atualiza_tela_RVB();
        // 39 replies of 40 transmissions is 97.5%.
        QCOMPARE(campo->text(), QStringLiteral("97.5%"));
        const QStringList esperado{"97.5%", "40", "39", "1", "97.5%", "2.5%"};
        // Selector indices map to TX (0), RX (1), errors (2), reply % (3) and error % (4). Index 3
        // is repeated first to show the same text.
        const int indices[] = {3, 0, 1, 2, 3, 4};
        for (int i = 0; i < 6; ++i) {
            seletor->setCurrentIndex(indices[i]);
            app_->Atualiza_tela_RVB();
            QCOMPARE(campo->text(), esperado[i]);
        }
        QTreeWidgetItem *geral = app_->Tabela_RX_TX()->topLevelItem(LINHA_RVB);
        QCOMPARE(geral->text(1), QString::number(com_->config.Get_Address_RVB()));
        // The TX column is right-aligned to ten characters: eight spaces, then "40".
        QCOMPARE(geral->text(3), QStringLiteral("        40"));
        // 1 error in 40 transmissions is 2.5%.
        QCOMPARE(geral->text(7), QStringLiteral("2.5%"));
        QCOMPARE(app_->Tabela_RX_TX_RVB()->topLevelItem(5)->text(2), QStringLiteral("2.5%"));

        // Own-window reset: zeros there, counters and counterMsgTx at 0.
        app_->scan.log.counterMsgTx_RVB = 33;
        // Argument 1 resets from the RVB's own window. Counters and counterMsgTx go to 0, and rows
        // 1–5 there show zeros.
        app_->Reset_Statisca_RVB(1);
        QCOMPARE(Msg_RVB_TX.load(), 0u);
        QCOMPARE(app_->scan.log.counterMsgTx_RVB.load(), 0u);
        const QStringList zeros{"0", "0", "0", "0.0%", "0.0%"};
        for (int r = 1; r <= 5; ++r)
            QCOMPARE(app_->Tabela_RX_TX_RVB()->topLevelItem(r)->text(2), zeros[r - 1]);
        // General-window reset.
        Msg_RVC_TX = 10;
        // Argument 0 resets from the general window. Its RVC row's percentage returns to "0.0%".
        app_->Reset_Statisca_RVC(0);
        QCOMPARE(Msg_RVC_TX.load(), 0u);
        QCOMPARE(app_->Tabela_RX_TX()->topLevelItem(LINHA_RVC)->text(6), QStringLiteral("0.0%"));
    }

    void openingWhileStoppedClearsEveryScanFlag()
    {
        // Every relay flag is set, but the general scan was never started, so this is opening
        // "while stopped".
        app_->scan.Set_Scan_Equipamento_RVA = true;
        app_->scan.Set_Scan_Equipamento_RVB = true;
        app_->scan.Set_Scan_Equipamento_RVC = true;
        // Enables the slot for reading, to see that opening the window disables it again.
        Read_Registro_RS485.modify(Read_RVB_TEMP_S1, [](ReadSlot &s) { s.Enable = true; });
        setSlot(Read_RVB_TEMP_S1, 253);
        // Opening the RVB window clears all three flags and the slot's enable, and shows Play off
        // and the network "Off Line". The last value stays drawn.
        app_->show_Tela_Scan_RVB();
        QVERIFY(!app_->scan.Set_Scan_Equipamento_RVA.load());
        QVERIFY(!app_->scan.Set_Scan_Equipamento_RVB.load());
        QVERIFY(!app_->scan.Set_Scan_Equipamento_RVC.load());
        QVERIFY(!Read_Registro_RS485.enabled(Read_RVB_TEMP_S1));
        QVERIFY(!tela(EQ_RVB)->actionPlay()->isChecked());
        QCOMPARE(tela(EQ_RVB)->campoRede()->text(), QStringLiteral("Off Line"));
        QCOMPARE(edit(tela(EQ_RVB), QStringLiteral("lineEdit_RVB_Temp_S1"))->text(), QStringLiteral("25.3 \u00BAC"));
        QVERIFY(tela(EQ_RVB)->isVisible());
    }

    // Opened many times, one Play runs once; the first relay started starts
    // the scan, stopping one of two leaves it running, the last stop pauses it.
    void playStopPerRelay()
    {
        // Each window is opened three times. One Play must still start a single worker.
        for (int i = 0; i < 3; ++i) {
            app_->show_Tela_Scan_RVB();
            app_->show_Tela_Scan_RVC();
        }
        tela(EQ_RVB)->actionPlay()->trigger();
        QVERIFY(app_->scan.Set_Scan_Equipamento_RVB.load());
        QVERIFY(app_->scan.Set_Scan_Equipamento.load());
        QCOMPARE(app_->scan.workersStarted(), 1);
        QVERIFY(tela(EQ_RVB)->actionPlay()->isChecked());
        QCOMPARE(tela(EQ_RVB)->campoRede()->text(), QStringLiteral("On Line"));
        // The RVB row in the general statistics table is checked while it is read.
        QCOMPARE(app_->Tabela_RX_TX()->topLevelItem(LINHA_RVB)->checkState(0), Qt::Checked);
        QVERIFY(Read_Registro_RS485.enabled(Read_RVB_TEMP_S1));

        // The RVC window uses a Start/Stop button in place of the Play action, and its text shows
        // the state.
        tela(EQ_RVC)->botaoStart()->click();
        QVERIFY(app_->scan.Set_Scan_Equipamento_RVC.load());
        QCOMPARE(tela(EQ_RVC)->botaoStart()->text(), QStringLiteral("Stop"));
        QCOMPARE(tela(EQ_RVC)->campoRede()->text(), QStringLiteral("On Line"));
        // The second relay joins the running scan. No second worker starts.
        QCOMPARE(app_->scan.workersStarted(), 1);

        // Stopping RVB leaves the general scan on, because RVC is still read, and disables RVB's
        // slot.
        tela(EQ_RVB)->actionPlay()->trigger();
        QVERIFY(!app_->scan.Set_Scan_Equipamento_RVB.load());
        QVERIFY(app_->scan.Set_Scan_Equipamento.load());
        QVERIFY(!tela(EQ_RVB)->actionPlay()->isChecked());
        QVERIFY(!Read_Registro_RS485.enabled(Read_RVB_TEMP_S1));

        // The last stop clears the general flag. QTRY_VERIFY then waits, processing events, until
        // the worker has ended.
        tela(EQ_RVC)->botaoStart()->click();
        QVERIFY(!app_->scan.Set_Scan_Equipamento_RVC.load());
        QVERIFY(!app_->scan.Set_Scan_Equipamento.load());
        QCOMPARE(tela(EQ_RVC)->botaoStart()->text(), QStringLiteral("Start"));
        QCOMPARE(tela(EQ_RVC)->campoRede()->text(), QStringLiteral("Off Line"));
        QTRY_VERIFY(!app_->scan.workerActive());

        // Opening a window while the scan runs shows the relay's own state.
        app_->show_Tela_Scan_RVA();
        // RVA is started. Opening RVB afterwards must not show RVB as running.
        tela(EQ_RVA)->actionPlay()->trigger();
        app_->show_Tela_Scan_RVB();
        QVERIFY(app_->scan.Set_Scan_Equipamento_RVA.load());
        QVERIFY(!tela(EQ_RVB)->actionPlay()->isChecked());
        // Reopening RVA shows its own running state: Play checked and "On Line".
        app_->show_Tela_Scan_RVA();
        QVERIFY(tela(EQ_RVA)->actionPlay()->isChecked());
        QCOMPARE(tela(EQ_RVA)->campoRede()->text(), QStringLiteral("On Line"));
    }

    // A relay whose run ended (Stop, or the settings window opened) is not
    // read any more and says so in every connection field; a run started from
    // the main window's Play shows in each window whether that relay is read.
    void aStoppedRelayIsNotReadAndShowsOffLine_data()
    {
        // Chooses how the run ends: false stops it with Set_Scan_Stop, true opens the settings
        // window.
        QTest::addColumn<bool>("configuracao");
        QTest::addColumn<QString>("transporte");
        QTest::addColumn<QString>("gateway");
        // RS-485 has no gateway: that field stays not applicable.
        QTest::newRow("Stop") << false << COM_RS485 << Texto_Sem_Gateway;
        QTest::newRow("settings window") << true << COM_RS485 << Texto_Sem_Gateway;
        QTest::newRow("Stop, Firebase") << false << COM_Firebase << QStringLiteral("Off Line");
    }
    void aStoppedRelayIsNotReadAndShowsOffLine()
    {
        QFETCH(bool, configuracao);
        QFETCH(QString, transporte);
        QFETCH(QString, gateway);
        // The transport is set before the windows are opened and started.
        com_->config.Set_SerialEnable(transporte);
        app_->show_Tela_Scan_RVA();
        app_->show_Tela_Scan_RVC();
        tela(EQ_RVA)->actionPlay()->trigger();
        tela(EQ_RVC)->botaoStart()->click();
        QCOMPARE(tela(EQ_RVA)->campoRede()->text(), QStringLiteral("On Line"));
        app_->St_Equipamento_RVA(true);
        QVERIFY(Read_Registro_RS485.enabled(Read_RVA_TEMP_S1));

        if (configuracao)
            app_->Show_Tela_Configuracao(EQ_RVA);
        else
            app_->Set_Scan_Stop();
        // The worker must end before Play unchecks, which may come later through events, hence
        // QTRY on both.
        QTRY_VERIFY(!app_->scan.workerActive());
        QTRY_VERIFY(!tela(EQ_RVA)->actionPlay()->isChecked());
        // Slots of both relays, RVA and RVC, are no longer enabled for reading.
        for (int i : {Read_RVA_TEMP_S1, Read_RVA_ST_SEN, Read_RVC_TEMP_S9})
            QVERIFY2(!Read_Registro_RS485.enabled(i), qPrintable(QString::number(i)));
        for (const char *n : {"lineEdit_St_NetWork_RVA", "lineEdit_St_Equipamento_RVA"})
            QCOMPARE(edit(tela(EQ_RVA), QLatin1String(n))->text(), QStringLiteral("Off Line"));
        QCOMPARE(edit(tela(EQ_RVA), QStringLiteral("lineEdit_St_Gateway_RVA"))->text(), gateway);
        QCOMPARE(tela(EQ_RVC)->campoRede()->text(), QStringLiteral("Off Line"));
        QCOMPARE(tela(EQ_RVC)->botaoStart()->text(), QStringLiteral("Start"));
        // The settings window opened in one row is hidden before the main window's Play part.
        app_->Tela_App_Config()->hide();

        // The main window's Play with the RVB switched on (as the equipment
        // enable window does): the RVB window shows it read, the others not.
        app_->scan.Set_Scan_Equipamento_RVB = true;
        app_->scan.Play_Todos();   // the main window's Play
        QTRY_VERIFY(tela(EQ_RVB)->actionPlay()->isChecked());
        QCOMPARE(tela(EQ_RVB)->campoRede()->text(), QStringLiteral("On Line"));
        QVERIFY(Read_Registro_RS485.enabled(Read_RVB_TEMP_S1));
        QVERIFY(!tela(EQ_RVA)->actionPlay()->isChecked());
        QVERIFY(!Read_Registro_RS485.enabled(Read_RVA_TEMP_S1));
        QCOMPARE(tela(EQ_RVC)->campoRede()->text(), QStringLiteral("Off Line"));
    }

    // The main window's Play with no relay started in any window starts every
    // relay: each is read, its window and its statistics row say so. The
    // device windows' Play still starts one relay.
    void mainPlayWithNoRelayStartedStartsEveryRelay()
    {
        // The choice window is shown first, then every model's window.
        app_->show_tela_escolha();
        for (const Modelo_Rele *m : todosModelos())
            app_->show_Tela_Scan_Modelo(m->device);
        // The main Play with no relay flag set starts every model's relay.
        app_->App_show().action_Play->trigger();
        QVERIFY(app_->scan.Set_Scan_Equipamento.load());
        for (const Modelo_Rele *m : todosModelos()) {
            QVERIFY(app_->scan.Scan_Modelo(m->device).load());
            QVERIFY(Read_Registro_RS485.enabled(m->campos.tempS1));
            // The connection field may update after the start, so it is polled until it says "On
            // Line".
            QTRY_COMPARE(tela(m->device)->campoRede()->text(), QStringLiteral("On Line"));
            // Each model's row in the statistics table comes from its default relay's linha.
            QCOMPARE(app_->Tabela_RX_TX()->topLevelItem(Rele_Padrao(m->device).linha)->checkState(0), Qt::Checked);
        }
        QVERIFY(tela(EQ_RVA)->actionPlay()->isChecked());
        QCOMPARE(tela(EQ_RVC)->botaoStart()->text(), QStringLiteral("Stop"));
        // Main Stop, and a wait for the worker to end before the next step.
        app_->App_show().action_Stop->trigger();
        QTRY_VERIFY(!app_->scan.workerActive());

        // Afterwards a device window's Play starts only its own relay again.
        tela(EQ_RVB)->actionPlay()->trigger();
        QVERIFY(app_->scan.Set_Scan_Equipamento_RVB.load());
        QVERIFY(!app_->scan.Set_Scan_Equipamento_RVA.load());
        QVERIFY(!app_->scan.Set_Scan_Equipamento_RVC.load());
    }

    void firebaseDisablesForcedCoolingAndSensorSwitches()
    {
        app_->show_Tela_Scan_RVB();
        const Controles_Tela &c = tela(EQ_RVB)->controles();
        // The transport is switched to Firebase before Play, which disables the ventilation action
        // and every sensor-enable box.
        com_->config.Set_SerialEnable(COM_Firebase);
        tela(EQ_RVB)->actionPlay()->trigger();
        QVERIFY(!c.acaoVentilacao->isEnabled());
        for (QCheckBox *b : c.habilita)
            QVERIFY(!b->isEnabled());
        com_->config.Set_SerialEnable(COM_RS485);
        // The second trigger, now on RS-485, toggles Play off. The controls come back enabled.
        tela(EQ_RVB)->actionPlay()->trigger();
        QVERIFY(c.acaoVentilacao->isEnabled());
        for (QCheckBox *b : c.habilita)
            QVERIFY(b->isEnabled());
    }

    void closingRvb()
    {
        app_->show_Tela_Scan_RVB();
        // The windows tied to the RVB: settings, drawing, simulator, map and status.
        QList<QWidget *> satelites{app_->Tela_App_Config(), static_cast<QWidget *>(app_->Tela_Draw_RVB()), app_->Tela_RVB_Simula(),
                                   app_->Tela_RVB_Mapa(), app_->Tela_RVB_Status()};
        for (QWidget *s : satelites)
            s->show();
        tela(EQ_RVB)->close();   // title bar: only the window
        QVERIFY(!tela(EQ_RVB)->isVisible());
        for (QWidget *s : satelites)
            QVERIFY(s->isVisible());

        app_->show_Tela_Scan_RVB();
        // The window's own close action hides it together with every one of those windows.
        tela(EQ_RVB)->findChild<QAction *>(QStringLiteral("action_Fechar"))->trigger();
        QVERIFY(!tela(EQ_RVB)->isVisible());
        for (QWidget *s : satelites)
            QVERIFY2(!s->isVisible(), qPrintable(s->objectName()));

        // RVA's "&Fechar" closes only its own window; no scan flag changes.
        app_->show_Tela_Scan_RVA();
        tela(EQ_RVA)->actionPlay()->trigger();
        app_->Tela_RVA_Status()->show();
        tela(EQ_RVA)->findChild<QAction *>(QStringLiteral("action_Fechar"))->trigger();
        QVERIFY(!tela(EQ_RVA)->isVisible());
        QVERIFY(app_->Tela_RVA_Status()->isVisible());
        QVERIFY(app_->scan.Set_Scan_Equipamento_RVA.load());
    }

    void logLinesReachTheirWindow()
    {
        app_->show_Tela_Scan_RVB();
        // A log line sent for the RVB under "Error" lands in log[2] of the RVB window only. log[0]
        // and the RVA window stay empty.
        emit app_->scan.log.linha(EQ_RVB, QStringLiteral("Error"), QStringLiteral("linha de erro"));
        const Controles_Tela &c = tela(EQ_RVB)->controles();
        QCOMPARE(c.log[2]->toPlainText(), QStringLiteral("linha de erro"));
        QVERIFY(c.log[0]->toPlainText().isEmpty());
        QVERIFY(tela(EQ_RVA)->controles().log[2]->toPlainText().isEmpty());
        // The matching clear button empties that log.
        c.limpaLog[2]->click();
        QVERIFY(c.log[2]->toPlainText().isEmpty());
    }
};

// Creates the application object and runs every private slot as a test. The moc include is needed
// because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestDeviceWindows)
#include "tst_device_windows.moc"

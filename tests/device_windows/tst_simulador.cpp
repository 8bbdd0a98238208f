// SPDX-License-Identifier: GPL-3.0-or-later
// The temperature simulator on the real windows: what a slider or a sensor
// switch leaves in the read and write slots, the firmware gate, and the
// off-line relay logic that the presentation timer runs for a relay that is
// not polled, with its hystereses and masks.
#include "Atualiza_Tela.h"
#include "Mapa_RS485.h"
#include "Simulador.h"
#include "TesteJanelas.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QtTest>

class TestSimulador : public TesteJanelas {
    Q_OBJECT
private:
    // The window opened (its controls connected) and the relay polled or not.
    void abre(int device, bool emScan)
    {
        device == EQ_RVA ? app_->show_Tela_Scan_RVA() : device == EQ_RVB ? app_->show_Tela_Scan_RVB()
                                                                          : app_->show_Tela_Scan_RVC();
        app_->scanDe(device) = emScan;
    }
    // Where a model's simulator switches are: its dialog or its window.
    QWidget *simulador(int device)
    {
        QWidget *d = app_->janelasDe(device).simulador();
        return d ? d : static_cast<QWidget *>(tela(device));
    }
    QCheckBox *caixa(int device, int n)
    {
        return simulador(device)->findChild<QCheckBox *>(
            QStringLiteral("checkBox_%1_S%2").arg(QLatin1String(modeloRele(device).code)).arg(n));
    }
    QSlider *slider(int device, int n)
    {
        return simulador(device)->findChild<QSlider *>(
            QStringLiteral("verticalSlider_%1_S%2").arg(QLatin1String(modeloRele(device).code)).arg(n));
    }
    // Firmware that takes simulated temperatures, a refresh, and the sensor's switch ticked.
    void ligaSensor(int device, int n)
    {
        Read_Registro_RS485.setValue(modeloRele(device).campos.firmware, 1536);
        atualiza(device);
        QVERIFY(caixa(device, n)->isEnabled());
        caixa(device, n)->click();
        QVERIFY(caixa(device, n)->isChecked());
        QVERIFY(slider(device, n)->isEnabled());
        limpaEscritas();
    }

private slots:
    void init() { iniciaAplicacao(); }
    void cleanup() { encerraAplicacao(); }

    void dialogsAsBuilt()
    {
        for (int device : {EQ_RVA, EQ_RVB}) {
            QDialog *d = app_->janelasDe(device).simulador();
            QVERIFY(d);
            QCOMPARE(d->windowTitle(), QStringLiteral("Simulador de Temperatura"));
            QCOMPARE(d->size(), QSize(340, 280));
            const int n = modeloRele(device).sensors;
            const int inicio[] = {280, 260, 250, 250};
            for (int s = 1; s <= n; ++s) {
                QCOMPARE(caixa(device, s)->text(), QStringLiteral("Enable S%1").arg(s));
                QVERIFY(!caixa(device, s)->isChecked());
                QVERIFY(!slider(device, s)->isEnabled());
                QCOMPARE(slider(device, s)->minimum(), 10);
                QCOMPARE(slider(device, s)->maximum(), 2000);
                QCOMPARE(slider(device, s)->value(), inicio[s - 1]);
            }
            QVERIFY(!caixa(device, n + 1));
            QVERIFY(!d->findChildren<QLabel *>().isEmpty());
        }
        QCOMPARE(app_->Tela_RVA_Simula(), app_->janelasDe(EQ_RVA).simulador());
        QVERIFY(!app_->janelasDe(EQ_RVC).simulador());
        // The window's simulator action opens the dialog.
        abre(EQ_RVB, false);
        tela(EQ_RVB)->controles().acaoSimulador->trigger();
        QVERIFY(app_->Tela_RVB_Simula()->isVisible());
        QVERIFY(!app_->Tela_RVB_Simula()->isModal());
    }

    // A slider position v is a temperature in tenths: RVA and RVB registers
    // take it as it is, the RVC's with its offset and only while polled.
    void sliderSetsTheTemperature_data()
    {
        QTest::addColumn<int>("device");
        QTest::addColumn<int>("sensor");
        QTest::addColumn<bool>("emScan");
        QTest::addColumn<int>("escrita");   // write slot expected, -1: none
        QTest::addColumn<int>("valor");
        QTest::newRow("RVA S1 polled") << EQ_RVA << 1 << true << Write_RVA_TEMP_S1 << 285;
        QTest::newRow("RVA S3 not polled") << EQ_RVA << 3 << false << Write_RVA_TEMP_S3 << 285;
        QTest::newRow("RVB S4 polled") << EQ_RVB << 4 << true << Write_RVB_TEMP_S4 << 285;
        QTest::newRow("RVC S1 polled") << EQ_RVC << 1 << true << Write_RVC_TEMP_S1 << 1285;
        QTest::newRow("RVC S4 not polled") << EQ_RVC << 4 << false << -1 << 1285;
    }
    void sliderSetsTheTemperature()
    {
        QFETCH(int, device);
        QFETCH(int, sensor);
        QFETCH(bool, emScan);
        QFETCH(int, escrita);
        QFETCH(int, valor);
        abre(device, emScan);
        ligaSensor(device, sensor);
        // The slider shows the temperature it stands for, before and after a move.
        auto *mostrado = simulador(device)->findChild<QLabel *>(
            QStringLiteral("label_Valor_%1_S%2").arg(QLatin1String(modeloRele(device).code)).arg(sensor));
        QVERIFY(mostrado && !mostrado->isHidden());
        QCOMPARE(mostrado->text(), Texto_Temperatura(slider(device, sensor)->value()));
        // Every value sits in one row, under its slider's column.
        const auto linhaDe = [this, device](int n) {
            auto *l = simulador(device)->findChild<QLabel *>(
                QStringLiteral("label_Valor_%1_S%2").arg(QLatin1String(modeloRele(device).code)).arg(n));
            for (QGridLayout *g : simulador(device)->findChildren<QGridLayout *>()) {
                const int i = l ? g->indexOf(l) : -1;
                if (i < 0)
                    continue;
                int linha = 0, coluna = 0, ls = 0, cs = 0;
                g->getItemPosition(i, &linha, &coluna, &ls, &cs);
                return linha;
            }
            return -1;
        };
        QVERIFY(linhaDe(1) >= 0);
        QCOMPARE(linhaDe(modeloRele(device).sensors), linhaDe(1));
        slider(device, sensor)->setValue(285);
        QCOMPARE(mostrado->text(), QStringLiteral("28.5 \u00BAC"));
        QCOMPARE(Read_Registro_RS485.value(modeloRele(device).campos.tempS1 + sensor - 1), valor);
        QCOMPARE(pendentes(), escrita < 0 ? QVector<int>{} : QVector<int>{escrita});
        if (escrita >= 0) {
            QCOMPARE(Write_Registro_RS485.get(escrita).Value, valor);
            QCOMPARE(Write_Registro_RS485.get(escrita).Retry, 3);
        }
    }

    // Unticking a switch greys its slider and gives the sensor back: 0 is
    // written (RVC: only while polled) and the read slot keeps the value it
    // shows until the relay is read again.
    void switchingASensorOff_data()
    {
        QTest::addColumn<int>("device");
        QTest::addColumn<int>("sensor");
        QTest::addColumn<bool>("emScan");
        QTest::addColumn<int>("escrita");
        QTest::addColumn<int>("lido");
        // The read slot keeps the last value: a 0 would read as a temperature.
        QTest::newRow("RVB S2") << EQ_RVB << 2 << true << Write_RVB_TEMP_S2 << 300;
        QTest::newRow("RVA S1 not polled") << EQ_RVA << 1 << false << Write_RVA_TEMP_S1 << 300;
        QTest::newRow("RVC S4 polled") << EQ_RVC << 4 << true << Write_RVC_TEMP_S4 << 1300;
        QTest::newRow("RVC S4 not polled") << EQ_RVC << 4 << false << -1 << 1300;
    }
    void switchingASensorOff()
    {
        QFETCH(int, device);
        QFETCH(int, sensor);
        QFETCH(bool, emScan);
        QFETCH(int, escrita);
        QFETCH(int, lido);
        abre(device, emScan);
        ligaSensor(device, sensor);
        slider(device, sensor)->setValue(300);
        limpaEscritas();
        caixa(device, sensor)->click();
        QVERIFY(!slider(device, sensor)->isEnabled());
        QCOMPARE(Read_Registro_RS485.value(modeloRele(device).campos.tempS1 + sensor - 1), lido);
        QCOMPARE(pendentes(), escrita < 0 ? QVector<int>{} : QVector<int>{escrita});
        if (escrita >= 0)
            QCOMPARE(Write_Registro_RS485.get(escrita).Value, 0);
    }

    // Ticked again, the slider comes back at the sensor's temperature and
    // that position is what the relay is sent.
    void switchingASensorOnTakesItsTemperature()
    {
        abre(EQ_RVC, true);
        Read_Registro_RS485.setValue(Read_RVC_TEMP_S2, 1000 + 437);
        ligaSensor(EQ_RVC, 2);
        QCOMPARE(slider(EQ_RVC, 2)->value(), 437);
        caixa(EQ_RVC, 2)->click();
        Read_Registro_RS485.setValue(Read_RVC_TEMP_S2, 1000 + 512);
        caixa(EQ_RVC, 2)->click();
        QCOMPARE(slider(EQ_RVC, 2)->value(), 512);
        QCOMPARE(pendentes(), QVector<int>{Write_RVC_TEMP_S2});
        QCOMPARE(Write_Registro_RS485.get(Write_RVC_TEMP_S2).Value, 1512);
    }

    // The RVA and RVB switches work only on the firmware that takes simulated
    // temperatures (1536); the RVC's have no gate.
    void firmwareGate_data()
    {
        QTest::addColumn<int>("device");
        QTest::addColumn<int>("firmware");
        QTest::addColumn<bool>("liberado");
        for (int device : {EQ_RVA, EQ_RVB}) {
            const char *c = modeloRele(device).code;
            QTest::addRow("%s 1536", c) << device << 1536 << true;
            QTest::addRow("%s 1535", c) << device << 1535 << false;
            QTest::addRow("%s 1537", c) << device << 1537 << false;
            QTest::addRow("%s never read", c) << device << 0 << false;
        }
        QTest::newRow("RVC 0") << EQ_RVC << 0 << true;
    }
    void firmwareGate()
    {
        QFETCH(int, device);
        QFETCH(int, firmware);
        QFETCH(bool, liberado);
        abre(device, false);
        if (device != EQ_RVC) {
            // Ticked and moving under the right firmware first: another one greys it all.
            ligaSensor(device, 1);
        }
        Read_Registro_RS485.setValue(modeloRele(device).campos.firmware, firmware);
        atualiza(device);
        if (device == EQ_RVC) {
            caixa(device, 1)->click();
            QVERIFY(slider(device, 1)->isEnabled());
            return;
        }
        for (int s = 1; s <= modeloRele(device).sensors; ++s) {
            QCOMPARE(caixa(device, s)->isEnabled(), liberado);
            if (!liberado)
                QVERIFY(!slider(device, s)->isEnabled());
        }
    }

    // One step of the off-line logic for one sensor: the temperature is set,
    // the step runs, and the status bit must be as listed.
    void offlineThresholds_data()
    {
        QTest::addColumn<int>("device");
        QTest::addColumn<int>("palavra");     // status word slot
        QTest::addColumn<int>("sensor");      // 0-based
        QTest::addColumn<QVector<int>>("temperaturas");
        QTest::addColumn<QVector<bool>>("bits");
        // Slots as Configura_Valores_Iniciais leaves them, with the setpoints
        // set in offlineThresholds: ATA 1400, HDA 100, DTA 1500, TAR 900, HDR 50.
        QTest::newRow("RVA trip: DTA-9 keeps, DTA-11 clears")
            << EQ_RVA << Read_RVA_ST_DTA << 0 << QVector<int>{1500, 1491, 1490, 1489, 1500}
            << QVector<bool>{true, true, true, false, true};
        QTest::newRow("RVB alarm S2: ATA sets, ATA-HDA+1 keeps, ATA-HDA clears")
            << EQ_RVB << Read_RVB_ST_ATA << 1 << QVector<int>{1399, 1400, 1301, 1300, 1350}
            << QVector<bool>{false, true, true, false, false};
        QTest::newRow("RVB cooling S4") << EQ_RVB << Read_RVB_ST_TAR << 3 << QVector<int>{899, 900, 851, 850}
                                        << QVector<bool>{false, true, true, false};
        QTest::newRow("RVC alarm S9 with offsets") << EQ_RVC << Read_RVC_ST_ATA << 8
                                                   << QVector<int>{2399, 2400, 2301, 2300}
                                                   << QVector<bool>{false, true, true, false};
        QTest::newRow("RVC cooling group 1 S5") << EQ_RVC << Read_RVC_ST_TAR1 << 4
                                                << QVector<int>{1900, 1851, 1850}
                                                << QVector<bool>{true, true, false};
        QTest::newRow("RVC cooling group 2 S5") << EQ_RVC << Read_RVC_ST_TAR2 << 4
                                                << QVector<int>{1949, 1950, 1901, 1900}
                                                << QVector<bool>{false, true, true, false};
    }
    void offlineThresholds()
    {
        QFETCH(int, device);
        QFETCH(int, palavra);
        QFETCH(int, sensor);
        QFETCH(QVector<int>, temperaturas);
        QFETCH(QVector<bool>, bits);
        const Modelo_Rele &m = modeloRele(device);
        const Campos_Modelo &c = m.campos;
        for (int n = 0; n < m.sensors; ++n) {
            Read_Registro_RS485.setValue(c.ataS1 + n, 1400 + m.tempOffset);
            Read_Registro_RS485.setValue(c.dtaS1 + n, 1500 + m.tempOffset);
            Read_Registro_RS485.setValue(c.tempS1 + n, 0);
            if (c.tarS1 >= 0)
                Read_Registro_RS485.setValue(c.tarS1 + n, 900 + m.tempOffset);
            if (c.tar2S1 >= 0)
                Read_Registro_RS485.setValue(c.tar2S1 + n, 950 + m.tempOffset);
        }
        Read_Registro_RS485.setValue(c.hda, 100);
        if (c.hdr >= 0)
            Read_Registro_RS485.setValue(c.hdr, 50);
        for (int w : {c.stAta, c.stDta, c.stTar, c.stTar1, c.stTar2})
            Read_Registro_RS485.setValue(w, 0);
        for (int k = 0; k < temperaturas.size(); ++k) {
            Read_Registro_RS485.setValue(c.tempS1 + sensor, temperaturas[k]);
            Simula_Acionamento(m);
            QVERIFY2(bool(Read_Registro_RS485.value(palavra) & (1 << sensor)) == bits[k],
                     qPrintable(QStringLiteral("step %1, temperature %2").arg(k).arg(temperaturas[k])));
            // Only that sensor's bit moves.
            QCOMPARE(Read_Registro_RS485.value(palavra) & ~(1 << sensor), 0);
        }
    }

    // Clearing a bit uses the relay's masks: 8 bits wide for the RVA and RVB
    // alarm and trip words (the upper byte goes too, the unused low bits
    // stay), 16 bits for the RVB
    // cooling word and every RVC word.
    void clearingMasks_data()
    {
        QTest::addColumn<int>("device");
        QTest::addColumn<int>("palavra");
        QTest::addColumn<int>("depois");
        QTest::newRow("RVA alarm") << EQ_RVA << Read_RVA_ST_ATA << 0x00F8;
        QTest::newRow("RVB trip") << EQ_RVB << Read_RVB_ST_DTA << 0x00F0;
        QTest::newRow("RVB cooling") << EQ_RVB << Read_RVB_ST_TAR << 0xFFF0;
        QTest::newRow("RVC alarm") << EQ_RVC << Read_RVC_ST_ATA << 0xFE00;
        QTest::newRow("RVC cooling 2") << EQ_RVC << Read_RVC_ST_TAR2 << 0xFE00;
    }
    void clearingMasks()
    {
        QFETCH(int, device);
        QFETCH(int, palavra);
        QFETCH(int, depois);
        const Modelo_Rele &m = modeloRele(device);
        // Every sensor cold, every setpoint hot; the word has all its bits set.
        for (int n = 0; n < m.sensors; ++n)
            Read_Registro_RS485.setValue(m.campos.tempS1 + n, 10);
        Read_Registro_RS485.setValue(palavra, 0xFFFF);
        Simula_Acionamento(m);
        QCOMPARE(Read_Registro_RS485.value(palavra), depois);
    }

    // The whole road on the RVA: the slider at DTA_S1 while the relay is not
    // polled; the timer's simulation step sets the trip bit and the refresh
    // after it lights the trip LED; 11 below DTA_S1 puts it out again.
    void timerLightsTheTripLed()
    {
        abre(EQ_RVA, false);
        Read_Registro_RS485.setValue(Read_RVA_DTA_S1, 1500);
        ligaSensor(EQ_RVA, 1);
        auto *led = tela(EQ_RVA)->findChild<QLabel *>(QStringLiteral("Imagem_Led_RVA_DTA_S1"));
        QVERIFY(led);
        slider(EQ_RVA, 1)->setValue(1500);
        for (int tick = 0; tick < 3; ++tick)
            app_->Manipula_Tela_Apresentacao();
        QVERIFY(Read_Registro_RS485.value(Read_RVA_ST_DTA) & 1);
        QVERIFY(led->property("aceso").toBool());

        slider(EQ_RVA, 1)->setValue(1489);
        for (int tick = 0; tick < 3; ++tick)
            app_->Manipula_Tela_Apresentacao();
        QCOMPARE(Read_Registro_RS485.value(Read_RVA_ST_DTA) & 1, 0);
        QVERIFY(!led->property("aceso").toBool());
    }

    // A polled relay's status words are the relay's: no simulation step touches them.
    void polledRelayIsNotSimulated()
    {
        abre(EQ_RVB, true);
        Read_Registro_RS485.setValue(Read_RVB_TEMP_S1, 1999);
        Read_Registro_RS485.setValue(Read_RVB_ST_ATA, 0);
        for (int tick = 0; tick < 4; ++tick)
            app_->Manipula_Tela_Apresentacao();
        QCOMPARE(Read_Registro_RS485.value(Read_RVB_ST_ATA), 0);
        app_->scanDe(EQ_RVB) = false;
    }

    // The RVC's front keys have no register to act on: they send nothing and say so.
    void rvcFrontKeysAreInert()
    {
        abre(EQ_RVC, true);
        for (const char *nome : {"Button_RVC_SET", "Button_RVC_Up", "Button_RVC_Down", "Button_RVC_ESC"}) {
            auto *tecla = tela(EQ_RVC)->findChild<QPushButton *>(QLatin1String(nome));
            QVERIFY(tecla);
            QVERIFY(!tecla->toolTip().isEmpty());
            tecla->click();
        }
        QCOMPARE(pendentes(), QVector<int>{});
        app_->scanDe(EQ_RVC) = false;
    }
};

QTEST_MAIN(TestSimulador)
#include "tst_simulador.moc"

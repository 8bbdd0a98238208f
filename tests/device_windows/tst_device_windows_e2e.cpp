// SPDX-License-Identifier: GPL-3.0-or-later
// The device windows end to end: the relay simulator on a pty pair, the
// application in a working directory whose settings point at it, the real
// serial poll cycle in its worker and the presentation timer at its own pace.
#include "Defaut_Setup.h"
#include "Mapa_RS485.h"
#include "Modelos.h"
#include "Tela_Dispositivo.h"
#include "Config_Serial.h"
#include "TestSupport.h"
#include "application.h"

#include <QAction>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QtTest>

#include <memory>

namespace {
constexpr int TICK_MS = 2500;
const QRegularExpression TEMPERATURA(QStringLiteral("^-?\\d+\\.\\d \u00BAC$"));
}

class TestDeviceWindowsE2E : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TempWorkDir> dir_;
    std::unique_ptr<VisualizerApp> app_;
    QProcess sim_;
    QString link_, control_;

    QLineEdit *edit(int device, const QString &name) { return app_->telaDe(device)->findChild<QLineEdit *>(name); }

    void controle(const QByteArray &linhas)
    {
        QFile f(control_);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(linhas);
    }

private slots:
    void init()
    {
        dir_ = std::make_unique<TempWorkDir>();
        link_ = dir_->parent() + QStringLiteral("/ttyRELAYS");
        control_ = dir_->parent() + QStringLiteral("/relays.ctl");
        controle(QByteArray());
        sim_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        sim_.start(QStringLiteral(RELAY_SIM), {QStringLiteral("rtu"), QStringLiteral("--link"), link_,
                                               QStringLiteral("--rva"), QStringLiteral("3"), QStringLiteral("--rvb"),
                                               QStringLiteral("5"), QStringLiteral("--rvc"), QStringLiteral("7"),
                                               QStringLiteral("--fault"), QStringLiteral("rvb:fail=2"),
                                               QStringLiteral("--control"), control_, QStringLiteral("--quiet")});
        QVERIFY(sim_.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(link_), 5000);

        QVERIFY(Escreve_Config_Serial(QDir::currentPath(), link_, 3, 5, 7));

        Mapa_RS485_Reset();
        Inicializa_Modelos();
        supervisorio_Modbus.Inicializa();
        QCOMPARE(supervisorio_Modbus.Get_SerialEnable(), COM_RS485);
        app_ = std::make_unique<VisualizerApp>();
        app_->show_tela_escolha();
    }

    void cleanup()
    {
        app_->Set_Scan_Stop();
        app_.reset();
        sim_.terminate();
        sim_.waitForFinished(5000);
        dir_.reset();
    }

    // RVB: Play, live values within two ticks, Off Line under silence after
    // Retries transmissions, On Line again when the relay answers.
    void rvbLiveAndSilence()
    {
        app_->show_Tela_Scan_RVB();
        app_->telaDe(EQ_RVB)->actionPlay()->trigger();
        QVERIFY(app_->scan.Set_Scan_Equipamento.load());

        QLineEdit *s1 = edit(EQ_RVB, QStringLiteral("lineEdit_RVB_Temp_S1"));
        QLineEdit *rele = edit(EQ_RVB, QStringLiteral("lineEdit_St_Equipamento_RVB"));
        QTRY_VERIFY_WITH_TIMEOUT(rele->text() == QLatin1String("On Line"), 2 * TICK_MS + 500);
        QTRY_VERIFY_WITH_TIMEOUT(TEMPERATURA.match(s1->text()).hasMatch() && s1->text() != QLatin1String("0.0 \u00BAC"),
                                 2 * TICK_MS + 500);
        QCOMPARE(app_->telaDe(EQ_RVB)->campoRede()->text(), QStringLiteral("On Line"));
        // The failed sensor 2 of the simulator lights its failure LED.
        auto *falha2 = app_->telaDe(EQ_RVB)->findChild<QLabel *>(QStringLiteral("Imagem_Led_RVB_Fail_S2"));
        QTRY_VERIFY_WITH_TIMEOUT(falha2->property("aceso").toBool(), 2 * TICK_MS + 500);

        controle("fault rvb:silence=100\n");
        // Off Line after Retries failed transmissions, or a little earlier when
        // the values grow stale (10 s without a good read) first.
        QTRY_VERIFY_WITH_TIMEOUT(rele->text() == QLatin1String("Off Line"), 6 * TICK_MS);
        QTRY_VERIFY_WITH_TIMEOUT(Msg_RVB_Error.load() >= 10, 3 * TICK_MS);
        controle(QByteArray());
        QTRY_VERIFY_WITH_TIMEOUT(rele->text() == QLatin1String("On Line"), 6 * TICK_MS);
    }

    // RVA and RVC polled together on the same bus.
    void rvaAndRvcTogether()
    {
        app_->show_Tela_Scan_RVA();
        app_->show_Tela_Scan_RVC();
        app_->telaDe(EQ_RVA)->actionPlay()->trigger();
        app_->telaDe(EQ_RVC)->botaoStart()->click();
        QVERIFY(app_->scan.Set_Scan_Equipamento_RVA.load() && app_->scan.Set_Scan_Equipamento_RVC.load());

        QLineEdit *rva = edit(EQ_RVA, QStringLiteral("lineEdit_RVA_Temp_S3"));
        QLineEdit *rvc = edit(EQ_RVC, QStringLiteral("lineEdit_RVC_Temp_S9"));
        QTRY_VERIFY_WITH_TIMEOUT(TEMPERATURA.match(rva->text()).hasMatch() && rva->text() != QLatin1String("0.0 \u00BAC"),
                                 4 * TICK_MS);
        QTRY_VERIFY_WITH_TIMEOUT(TEMPERATURA.match(rvc->text()).hasMatch() && rvc->text() != QLatin1String("0.0 \u00BAC")
                                     && rvc->text() != QLatin1String("-100.0 \u00BAC"),
                                 4 * TICK_MS);
        QTRY_COMPARE_WITH_TIMEOUT(edit(EQ_RVA, QStringLiteral("lineEdit_St_Equipamento_RVA"))->text(),
                                  QStringLiteral("On Line"), 4 * TICK_MS);
        QCOMPARE(app_->telaDe(EQ_RVC)->campoRede()->text(), QStringLiteral("On Line"));
        QVERIFY(Msg_RVA_RX.load() > 0);
        QVERIFY(Msg_RVC_RX.load() > 0);
    }

    // A setpoint typed into the RVB window reaches the relay: once the write
    // has gone out, the relay's own value read back is the new one.
    void rvbSetpointReachesTheRelay()
    {
        app_->show_Tela_Scan_RVB();
        app_->telaDe(EQ_RVB)->actionPlay()->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(edit(EQ_RVB, QStringLiteral("lineEdit_St_Equipamento_RVB"))->text(),
                                  QStringLiteral("On Line"), 2 * TICK_MS + 500);
        app_->telaDe(EQ_RVB)->controles().paginas->setCurrentIndex(2);
        auto *ata = app_->telaDe(EQ_RVB)->findChild<QDoubleSpinBox *>(QStringLiteral("doubleSpinBox_RVB_ATA_S3"));
        ata->selectAll();
        QTest::keyClick(ata, Qt::Key_Delete);
        QTest::keyClicks(ata, ata->locale().toString(123.0, 'f', 1));
        QTest::keyClick(ata, Qt::Key_Return);
        QCOMPARE(Read_Registro_RS485.value(Read_RVB_ATA_S3), 1230);

        QTRY_VERIFY_WITH_TIMEOUT(!Write_Registro_RS485.flag(Write_RVB_ATA_S3), 2 * TICK_MS);
        Read_Registro_RS485.setValue(Read_RVB_ATA_S3, 0);
        QTRY_COMPARE_WITH_TIMEOUT(Read_Registro_RS485.value(Read_RVB_ATA_S3), 1230, 2 * TICK_MS);
        QTRY_COMPARE_WITH_TIMEOUT(ata->value(), 123.0, 2 * TICK_MS + 500);
    }
};

QTEST_MAIN(TestDeviceWindowsE2E)
#include "tst_device_windows_e2e.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
// The device windows end to end: the relay simulator on a pty pair, the
// application in a working directory whose settings point at it, the real
// serial poll cycle in its worker and the presentation timer at its own pace.
#include "Comunicacao.h"
#include "Mapa_RS485.h"
#include "Modelos.h"
#include "Tela_Dispositivo.h"
#include "Config_Serial.h"
#include "RelaySimTeste.h"
#include "TestSupport.h"
#include "application.h"
#include "Arquivo_Parametros.h"

#include <QAction>
#include <QCheckBox>
#include <QSlider>
#include <QStandardPaths>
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
    std::unique_ptr<Comunicacao> com_;
    std::unique_ptr<VisualizerApp> app_;
    QProcess sim_;
    QString link_, control_;

    // The relay's holding registers as an independent master (mbpoll) reads
    // them, one request each; -1 where it got no answer.
    QMap<int, int> leRegistros(int unidade, const QList<int> &registros)
    {
        QMap<int, int> r;
        for (int reg : registros) {
            QProcess p;
            p.start(QStringLiteral("mbpoll"), {QStringLiteral("-m"), QStringLiteral("rtu"), QStringLiteral("-b"),
                                               QStringLiteral("57600"), QStringLiteral("-P"), QStringLiteral("none"),
                                               QStringLiteral("-a"), QString::number(unidade), QStringLiteral("-0"),
                                               QStringLiteral("-r"), QString::number(reg), QStringLiteral("-c"),
                                               QStringLiteral("1"), QStringLiteral("-1"), QStringLiteral("-o"),
                                               QStringLiteral("1"), link_});
            p.waitForFinished(5000);
            const QRegularExpression valor(QStringLiteral("\\[%1\\]:\\s+(-?\\d+)").arg(reg));
            const QRegularExpressionMatch m = valor.match(QString::fromLocal8Bit(p.readAllStandardOutput()));
            r[reg] = m.hasMatch() ? m.captured(1).toInt() : -1;
        }
        return r;
    }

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
        QVERIFY(Inicia_RelaySim_RTU(sim_, QStringLiteral(RELAY_SIM), link_,
                                    {QStringLiteral("--rva"), QStringLiteral("3"), QStringLiteral("--rvb"),
                                     QStringLiteral("5"), QStringLiteral("--rvc"), QStringLiteral("7"),
                                     QStringLiteral("--fault"), QStringLiteral("rvb:fail=2"),
                                     QStringLiteral("--control"), control_, QStringLiteral("--quiet")}));

        QVERIFY(Escreve_Config_Serial(QDir::currentPath(), link_, 3, 5, 7));

        Mapa_RS485_Reset();
        Inicializa_Modelos();
        com_ = std::make_unique<Comunicacao>(QDir::currentPath());
        QCOMPARE(com_->config.Get_SerialEnable(), COM_RS485);
        app_ = std::make_unique<VisualizerApp>(*com_);
        app_->show_tela_escolha();
    }

    void cleanup()
    {
        app_->Set_Scan_Stop();
        app_.reset();
        com_.reset();
        Para_Processo(sim_);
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

    // The relays gone with their line (the simulator killed): the network
    // field goes off line and the temperatures grey, never "On Line" beside
    // values that are no longer read. Before Play nothing reads as a value.
    void aLostLineShowsNoNetworkAndGreysTheValues()
    {
        app_->show_Tela_Scan_RVB();
        QLineEdit *s1 = edit(EQ_RVB, QStringLiteral("lineEdit_RVB_Temp_S1"));
        QLineEdit *rede = app_->telaDe(EQ_RVB)->campoRede();
        QTRY_COMPARE_WITH_TIMEOUT(s1->text(), QStringLiteral("--"), 2 * TICK_MS);
        QVERIFY(!s1->isEnabled());
        app_->telaDe(EQ_RVB)->actionPlay()->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(TEMPERATURA.match(s1->text()).hasMatch() && s1->isEnabled(), 2 * TICK_MS + 500);
        QCOMPARE(rede->text(), QStringLiteral("On Line"));

        sim_.kill();
        sim_.waitForFinished(5000);
        QTRY_COMPARE_WITH_TIMEOUT(rede->text(), QStringLiteral("Off Line"), 8 * TICK_MS);
        QTRY_VERIFY_WITH_TIMEOUT(!s1->isEnabled(), 6 * TICK_MS);
        QCOMPARE(s1->styleSheet(), ESTILO_DESABILITADO);
        QVERIFY(TEMPERATURA.match(s1->text()).hasMatch());   // the last value, greyed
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

    // A parameter file opened and written to the RVA changes exactly the
    // relay's registers whose values differ, as an independent master reads
    // them before and after with the program's port closed.
    void rvaParameterFileWritesOnlyTheDifferences()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("mbpoll")).isEmpty())
            QSKIP("mbpoll (an independent Modbus master) is not installed");
        QString escolhido;
        app_->arquivoParametros->escolheArquivo = [&escolhido](bool, const QString &, const QString &,
                                                               const QString &) { return escolhido; };
        app_->show_Tela_Scan_RVA();
        app_->telaDe(EQ_RVA)->actionPlay()->trigger();
        // Every slot of the relay read twice over.
        QTRY_VERIFY_WITH_TIMEOUT(Msg_RVA_RX.load() >= 2 * FIM_RVA_REGISTRO, 6 * TICK_MS);
        escolhido = dir_->parent() + QStringLiteral("/rva.RVA");
        app_->telaDe(EQ_RVA)->findChild<QAction *>(QStringLiteral("action_Salvar"))->trigger();
        app_->Set_Scan_Stop();
        QTRY_VERIFY_WITH_TIMEOUT(!app_->scan.workerActive(), 5000);

        // The settings as the file has them: register -> (line, value).
        QFile f(escolhido);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QStringList linhas = QString::fromLocal8Bit(f.readAll()).split(QLatin1Char('\n'));
        f.close();
        QMap<int, int> arquivo;
        for (const QString &l : linhas) {
            const QStringList c = l.split(QLatin1Char('\t'));
            if (c.size() == 3 && c[0].trimmed() != QLatin1String("Reg"))
                arquivo[c[0].trimmed().toInt()] = c[2].trimmed().toInt();
        }
        QCOMPARE(arquivo.size(), 14);
        const QMap<int, int> antes = leRegistros(3, arquivo.keys());
        QCOMPARE(antes, arquivo);   // what was saved is what the relay holds

        // Two settings changed in the file: ATA_S2 and TRD.
        const int regAta2 = Read_Registro_RS485.get(Read_RVA_ATA_S2).Registry;
        const int regTrd = Read_Registro_RS485.get(Read_RVA_TRD).Registry;
        QMap<int, int> esperado = antes;
        esperado[regAta2] = antes[regAta2] + 50;
        esperado[regTrd] = antes[regTrd] == 20 ? 19 : antes[regTrd] + 1;
        for (QString &l : linhas) {
            QStringList c = l.split(QLatin1Char('\t'));
            if (c.size() == 3 && esperado.contains(c[0].trimmed().toInt()))
                c[2] = Centraliza(QString::number(esperado[c[0].trimmed().toInt()]), LARGURA_VALOR);
            l = c.join(QLatin1Char('\t'));
        }
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(linhas.join(QLatin1Char('\n')).toLocal8Bit());
        f.close();

        app_->telaDe(EQ_RVA)->findChild<QAction *>(QStringLiteral("action_Gravar_Parametros"))->trigger();
        QVERIFY(app_->scan.Set_Scan_Equipamento.load());
        QTRY_VERIFY_WITH_TIMEOUT(!Write_Registro_RS485.flag(Write_RVA_ATA_S2) && !Write_Registro_RS485.flag(Write_RVA_TRD),
                                 4 * TICK_MS);
        QTRY_COMPARE_WITH_TIMEOUT(Read_Registro_RS485.value(Read_RVA_TRD), esperado[regTrd], 4 * TICK_MS);
        app_->Set_Scan_Stop();
        QTRY_VERIFY_WITH_TIMEOUT(!app_->scan.workerActive(), 5000);
        QCOMPARE(leRegistros(3, arquivo.keys()), esperado);
    }

    // The simulator on a polled RVB: a slider moves the relay's own
    // temperature, and the alarm LED lights once it is at ATA.
    void rvbSliderMovesTheRelaysTemperature()
    {
        app_->show_Tela_Scan_RVB();
        app_->telaDe(EQ_RVB)->actionPlay()->trigger();
        auto *caixa = app_->Tela_RVB_Simula()->findChild<QCheckBox *>(QStringLiteral("checkBox_RVB_S1"));
        auto *slider = app_->Tela_RVB_Simula()->findChild<QSlider *>(QStringLiteral("verticalSlider_RVB_S1"));
        auto *led = app_->telaDe(EQ_RVB)->findChild<QLabel *>(QStringLiteral("Imagem_Led_RVB_ATA_S1"));
        QVERIFY(caixa && slider && led);
        // The relay's firmware, once read, frees the switches.
        QTRY_VERIFY_WITH_TIMEOUT(caixa->isEnabled(), 3 * TICK_MS);
        app_->telaDe(EQ_RVB)->controles().acaoSimulador->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(Read_Registro_RS485.value(Read_RVB_ATA_S1) > 0, 2 * TICK_MS);
        const int ata = Read_Registro_RS485.value(Read_RVB_ATA_S1);
        QVERIFY(!led->property("aceso").toBool());
        caixa->click();
        QVERIFY(slider->isEnabled());
        slider->setValue(ata - 30);
        // Read back from the relay (not just mirrored): below ATA, no alarm.
        Read_Registro_RS485.setValue(Read_RVB_TEMP_S1, 0);
        QTRY_COMPARE_WITH_TIMEOUT(Read_Registro_RS485.value(Read_RVB_TEMP_S1), ata - 30, 2 * TICK_MS);
        QTest::qWait(TICK_MS + 200);
        QVERIFY(!led->property("aceso").toBool());
        slider->setValue(ata);
        QTRY_VERIFY_WITH_TIMEOUT(Read_Registro_RS485.value(Read_RVB_ST_ATA) & 1, 2 * TICK_MS);
        QTRY_VERIFY_WITH_TIMEOUT(led->property("aceso").toBool(), 2 * TICK_MS);
        // Switched off: the relay measures again and its alarm clears.
        caixa->click();
        QTRY_VERIFY_WITH_TIMEOUT(Read_Registro_RS485.value(Read_RVB_TEMP_S1) < ata - 100, 2 * TICK_MS);
    }
};

QTEST_MAIN(TestDeviceWindowsE2E)
#include "tst_device_windows_e2e.moc"

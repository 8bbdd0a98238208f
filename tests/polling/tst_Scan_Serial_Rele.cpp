// SPDX-License-Identifier: GPL-3.0-or-later
// The real serial scan (scan control, worker, supervisor, Modbus client)
// against relay-sim on a pty pair, on a clock that runs 20 times fast.
#include "Clock.h"
#include "Config_Serial.h"
#include "Defaut_Setup.h"
#include "Mapa_RS485.h"
#include "Modelos.h"
#include "Port_Com_RS485.h"
#include "TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QtTest>

#include <atomic>
#include <cstdint>
#include <memory>

class TestScanSerialRele : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TempWorkDir> dir_;
    std::unique_ptr<calvetra::ScaledClock> clock_;
    std::unique_ptr<calvetra::ScopedClock> scoped_;
    std::unique_ptr<ScanControl> scan_;
    std::atomic<int> ciclos_{0};
    QProcess sim_;

    bool esperaCiclos(int n, int ms = 20000)
    {
        const int alvo = ciclos_.load() + n;
        return QTest::qWaitFor([&] { return ciclos_.load() >= alvo; }, ms);
    }

private slots:
    void init()
    {
        dir_ = std::make_unique<TempWorkDir>();
        const QString link = dir_->parent() + QStringLiteral("/ttyRELAYS");
        sim_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        sim_.start(QStringLiteral(RELAY_SIM), {QStringLiteral("rtu"), QStringLiteral("--link"), link,
                                               QStringLiteral("--rva"), QStringLiteral("3"), QStringLiteral("--rvb"),
                                               QStringLiteral("1"), QStringLiteral("--rvc"), QStringLiteral("7"),
                                               QStringLiteral("--quiet")});
        QVERIFY(sim_.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(link), 5000);
        QVERIFY(Escreve_Config_Serial(QDir::currentPath(), link, 3, 1, 7));

        Mapa_RS485_Reset();
        Inicializa_Modelos();
        supervisorio_Modbus.Inicializa();
        supervisorio_Modbus.Set_AlteracaoParametros();
        for (MsgCounter *c : {&Msg_RVA_TX, &Msg_RVA_RX, &Msg_RVA_Error, &Msg_RVB_TX, &Msg_RVB_RX, &Msg_RVB_Error})
            c->store(0);
        clock_ = std::make_unique<calvetra::ScaledClock>(20.0);
        scoped_ = std::make_unique<calvetra::ScopedClock>(*clock_);
        scan_ = std::make_unique<ScanControl>();
        ciclos_ = 0;
        connect(scan_.get(), &ScanControl::cicloConcluido, this, [this] { ++ciclos_; }, Qt::DirectConnection);
    }

    void cleanup()
    {
        scan_->shutdown();
        scan_.reset();
        scoped_.reset();
        clock_.reset();
        sim_.terminate();
        sim_.waitForFinished(5000);
        dir_.reset();
    }

    // The RVB at address 1 polled alone: whatever the current device address
    // becomes while the scan runs (another relay started, settings saved),
    // every read goes to the RVB's own address.
    void readsGoToTheSlotsRelayWhateverTheCurrentAddress()
    {
        scan_->Liga_Modelo(EQ_RVB, true);
        scan_->Set_Scan_Play();
        QVERIFY(esperaCiclos(1));
        QCOMPARE(Read_Registro_RS485.value(Read_RVB_ADDRESS_ERS), 1);
        QCOMPARE(Read_Registro_RS485.value(Read_RVB_ST_SEN), 15);   // four sensors
        const std::uint64_t erros = Msg_RVB_Error.load();
        const std::uint64_t rx = Msg_RVB_RX.load();

        // What starting the RVA (at 3) does to the current device address, in
        // the middle of a cycle.
        QTRY_VERIFY_WITH_TIMEOUT(Msg_RVB_RX.load() > rx + 5, 10000);
        supervisorio_Modbus.Set_Address_RVA(3);
        QCOMPARE(supervisorio_Modbus.Get_Address(), 3);
        QVERIFY(esperaCiclos(3));

        QCOMPARE(Read_Registro_RS485.value(Read_RVB_ADDRESS_ERS), 1);
        QCOMPARE(Read_Registro_RS485.value(Read_RVB_ST_SEN), 15);
        QCOMPARE(Msg_RVB_Error.load(), erros);
        QVERIFY(Msg_RVB_RX.load() > rx + 2 * 38);
        QCOMPARE(Msg_RVA_RX.load() + Msg_RVA_Error.load(), std::uint64_t(0));
    }
};

QTEST_GUILESS_MAIN(TestScanSerialRele)
#include "tst_Scan_Serial_Rele.moc"

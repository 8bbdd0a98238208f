// SPDX-License-Identifier: GPL-3.0-or-later
// The TCP poll cycle through the supervisor's real client against relay-sim's
// Modbus TCP gateway, checked with an independent master (libmodbus). The
// program's clock runs 10 times fast; the client's own 5 s limit does not.
#include "Clock.h"
#include "Barramento_Supervisor.h"
#include "Comunicacao.h"
#include "Diagnostico.h"
#include "Log_Comunicacao.h"
#include "Mapa_RS485.h"
#include "Modelo_Rele.h"
#include "Modelos.h"
#include "Port_Com_RS485.h"
#include "Scan_TCP.h"
#include "RelaySimTeste.h"
#include "TestSupport.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <modbus/modbus.h>

namespace {

// Register `reg` of unit 1 read by libmodbus; -1 on failure.
int leIndependente(int port, int reg)
{
    modbus_t *m = modbus_new_tcp("127.0.0.1", port);
    if (!m)
        return -1;
    modbus_set_slave(m, 1);
    std::uint16_t v = 0;
    const int r = modbus_connect(m) == 0 && modbus_read_registers(m, reg, 1, &v) == 1 ? v : -1;
    modbus_close(m);
    modbus_free(m);
    return r;
}

} // namespace

class TestScanTCPGateway : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TempWorkDir> dir_;
    std::unique_ptr<calvetra::ScaledClock> clock_;
    std::unique_ptr<calvetra::ScopedClock> scoped_;
    QProcess sim_;
    int port_ = 0;
    std::unique_ptr<Comunicacao> com_;   // built-in settings, no file
    std::unique_ptr<Log_Comunicacao> log_;
    std::unique_ptr<Barramento_Supervisor_TCP> bus_;

    void iniciaSim(const QStringList &extra = {})
    {
        sim_.setWorkingDirectory(dir_->path());
        port_ = Inicia_RelaySim(sim_, QStringLiteral(RELAY_SIM), QStringLiteral("tcp"), extra);
        QVERIFY(port_ > 0);
        com_->config.Set_TCP_IP(QStringLiteral("127.0.0.1"));
        com_->config.Set_PORT_TCP_IP(port_);
    }

    void liga(int device, int address)
    {
        com_->config.Set_Address_Modelo(device, address);
        Habilita_Leitura_Modelo(device, true);
        Configura_Endereco_Modelo(device, address);
    }

    std::unique_ptr<Scan_TCP> novoScan()
    {
        return std::make_unique<Scan_TCP>(*bus_, *log_, [] { return true; });
    }

private slots:
    void init()
    {
        dir_ = std::make_unique<TempWorkDir>();
        clock_ = std::make_unique<calvetra::ScaledClock>(10.0);
        scoped_ = std::make_unique<calvetra::ScopedClock>(*clock_);
        Mapa_RS485_Reset();
        Inicializa_Modelos();
        for (const Modelo_Rele *m : todosModelos())
            Habilita_Leitura_Modelo(m->device, false);
        com_ = std::make_unique<Comunicacao>();
        com_->config.Set_SerialEnable(COM_TCP);
        const Config_Comunicacao &config = com_->config;
        log_ = std::make_unique<Log_Comunicacao>(config, [&config](int device) { return config.Get_Address_Modelo(device); });
        bus_ = std::make_unique<Barramento_Supervisor_TCP>(com_->transporte, com_->config);
    }
    void cleanup()
    {
        com_->transporte.Open_Port_TCP(false);
        bus_.reset();
        log_.reset();
        com_.reset();
        sim_.terminate();
        if (!sim_.waitForFinished(5000))
            sim_.kill();
        sim_.waitForFinished();
        scoped_.reset();
        clock_.reset();
        dir_.reset();
    }

    void oneCycleStoresTheGatewayImageAndWritesSlot30ToRegister30()
    {
        iniciaSim();
        liga(EQ_RVA, 3);   // slots 0..25
        liga(EQ_RVB, 5);   // slots 26..64, slot 30 among them
        const int antes = leIndependente(port_, 30);
        QVERIFY(antes >= 0);
        const int novo = antes > 1 ? antes - 1 : antes + 1;
        Write_Registro_RS485.queue(30, novo);

        QVERIFY(com_->transporte.Open_Port_TCP(true));
        auto scan = novoScan();
        scan->Scan_Equipamentos_TCP();

        QVERIFY(!Write_Registro_RS485.flag(30));
        QCOMPARE(leIndependente(port_, 30), novo);          // register 30 at unit 1
        QCOMPARE(Read_Registro_RS485.value(30), novo);      // and read back in the same cycle
        // Setpoints and status words are steady; temperatures may move a tenth.
        const QSet<int> temperaturas{Read_RVA_TEMP_S1, Read_RVA_TEMP_S2, Read_RVA_TEMP_S3,
                                     Read_RVA_TEMP_MAX_S1, Read_RVA_TEMP_MAX_S2, Read_RVA_TEMP_MAX_S3};
        for (int n = Read_RVA; n < FIM_RVA_REGISTRO; ++n) {
            const int gw = leIndependente(port_, n);
            if (temperaturas.contains(n))
                QVERIFY2(qAbs(Read_Registro_RS485.value(n) - gw) <= 5, qPrintable(QString::number(n)));
            else
                QCOMPARE(Read_Registro_RS485.value(n), gw);
        }
        QCOMPARE(Msg_RVA_RX.load(), 26u);
        QCOMPARE(Msg_RVB_RX.load(), 39u);
        QCOMPARE(scan->Msg_Error.load(), 0u);
    }

    void aGatewayExceptionToAWriteIsAFailure_data()
    {
        QTest::addColumn<int>("codigo");
        QTest::newRow("10: path unavailable") << 10;
        QTest::newRow("11: target failed to respond") << 11;
        QTest::newRow("4: device failure") << 4;
    }
    void aGatewayExceptionToAWriteIsAFailure()
    {
        QFETCH(int, codigo);
        iniciaSim({"--fault", QStringLiteral("tcp:exception=100,code=%1").arg(codigo)});
        liga(EQ_RVB, 5);
        Write_Registro_RS485.queue(30, 3);
        QVERIFY(com_->transporte.Open_Port_TCP(true));
        auto scan = novoScan();
        scan->Scan_Equipamentos_Write_TCP();
        QVERIFY(Write_Registro_RS485.flag(30));             // still pending
        QCOMPARE(Write_Registro_RS485.get(30).Retry, 2);    // one retry spent
        QCOMPARE(Diag::Scan.load(), 0);
        QCOMPARE(Diag::Error.load(), 1);
    }

    void aConnectionDroppedByTheGatewayIsReopenedAndNeverASuccess()
    {
        // The gateway hangs up after every request.
        iniciaSim({"--fault", "tcp:drop-after=1"});
        liga(EQ_RVA, 3);
        QVERIFY(com_->transporte.Open_Port_TCP(true));
        auto scan = novoScan();

        scan->Scan_Equipamentos_TCP();   // served, then dropped
        QCOMPARE(Msg_RVA_RX.load(), 26u);
        Read_Registro_RS485.setValue(Read_RVA_ATA_S1, 12345);
        scan->Scan_Equipamentos_TCP();   // meets the dropped connection
        QCOMPARE(Msg_RVA_RX.load(), 26u);
        QCOMPARE(Msg_RVA_Error.load(), 26u);
        QCOMPARE(Read_Registro_RS485.value(Read_RVA_ATA_S1), 12345);   // nothing faked
        scan->Scan_Equipamentos_TCP();   // on a fresh connection
        QCOMPARE(scan->reaberturas.load(), 1u);
        QCOMPARE(Msg_RVA_RX.load(), 52u);
        QCOMPARE(Read_Registro_RS485.value(Read_RVA_ATA_S1), leIndependente(port_, Read_RVA_ATA_S1));
    }

    // A gateway whose replies do not answer the request (peers/hostile_tcp_peer.py):
    // each such block is a failure of every slot, counted, and none of its
    // 31337s is stored or written to the relay's temperature log. Its honest
    // reply in two segments is taken whole.
    void aHostileGatewaysRepliesAreNeverStored_data()
    {
        QTest::addColumn<QString>("modo");
        QTest::addColumn<bool>("aceito");
        for (const char *m : {"transaction", "protocol", "unit", "function", "count", "length"})
            QTest::newRow(m) << QString::fromLatin1(m) << false;
        QTest::newRow("split: the header, the rest 100 ms later") << QStringLiteral("split") << true;
    }
    void aHostileGatewaysRepliesAreNeverStored()
    {
        QFETCH(QString, modo);
        QFETCH(bool, aceito);
        sim_.setWorkingDirectory(dir_->path());
        sim_.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(HOSTILE_PEER), modo});
        QVERIFY(sim_.waitForReadyRead(10000));
        const QByteArray linha = sim_.readLine().trimmed();
        QVERIFY2(linha.startsWith("PORT "), linha.constData());
        com_->config.Set_TCP_IP(QStringLiteral("127.0.0.1"));
        com_->config.Set_PORT_TCP_IP(linha.mid(5).toInt());
        scoped_.reset();   // the peer's 100 ms are real ones
        liga(EQ_RVA, 3);
        std::vector<int> antes;
        for (int n = Read_RVA; n < FIM_RVA_REGISTRO; ++n)
            antes.push_back(Read_Registro_RS485.value(n));

        QVERIFY(com_->transporte.Open_Port_TCP(true));
        auto scan = novoScan();
        scan->Scan_Equipamentos_TCP();
        const QString registros = Log_Comunicacao::arquivoTemperatura(EQ_RVA, 3);
        if (aceito) {
            for (int n = Read_RVA; n < FIM_RVA_REGISTRO; ++n)
                QCOMPARE(Read_Registro_RS485.value(n), 31337);
            QCOMPARE(Msg_RVA_RX.load(), 26u);
            QCOMPARE(scan->reaberturas.load(), 0u);
            QVERIFY(QFile::exists(registros));
        } else {
            for (int n = Read_RVA; n < FIM_RVA_REGISTRO; ++n)
                QCOMPARE(Read_Registro_RS485.value(n), antes[static_cast<std::size_t>(n)]);
            QCOMPARE(Msg_RVA_RX.load(), 0u);
            QCOMPARE(Msg_RVA_Error.load(), 26u);
            QCOMPARE(scan->Msg_Error.load(), 26u);
            QVERIFY(!QFile::exists(registros));
        }
    }

    // A run retired while the flag is still set (Pause then Play at once) ends
    // by closing its connection, never by opening another one.
    void aRunEndsWithoutOpeningAnotherConnection()
    {
        QTcpServer gateway;   // accepts and stays silent
        QVERIFY(gateway.listen(QHostAddress::LocalHost));
        int conexoes = 0;
        QList<QTcpSocket *> abertas;
        connect(&gateway, &QTcpServer::newConnection, this, [&] {
            while (QTcpSocket *s = gateway.nextPendingConnection()) {
                ++conexoes;
                abertas << s;
            }
        });
        com_->config.Set_TCP_IP(QStringLiteral("127.0.0.1"));
        com_->config.Set_PORT_TCP_IP(gateway.serverPort());
        scoped_.reset();   // the engine on the real clock, as in the program
        ScanControl scan(com_->config, com_->transporte, com_->firebase);
        scan.Set_Scan_Play();
        QTRY_COMPARE_WITH_TIMEOUT(conexoes, 1, 5000);
        scan.Set_Scan_Pause();
        scan.Set_Scan_Play();
        QTRY_COMPARE_WITH_TIMEOUT(conexoes, 2, 15000);
        scan.Set_Scan_Stop();
        QVERIFY(QTest::qWaitFor([&] { return !scan.workerActive(); }, 15000));
        QTest::qWait(300);
        QCOMPARE(conexoes, 2);
        QVERIFY(!com_->transporte.Cliente_Conectado());
    }
};

QTEST_GUILESS_MAIN(TestScanTCPGateway)
#include "tst_Scan_TCP_Gateway.moc"

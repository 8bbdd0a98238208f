// SPDX-License-Identifier: GPL-3.0-or-later
// The transparent gateway road end to end (scan control, worker, serial cycle,
// gateway bus, Modbus client): against relay-sim's transparent gateway, and
// against an independent peer (pymodbus) standing in for the gateway. The
// program's clock runs 20 times fast.
#include "Clock.h"
#include "Config_Gateway.h"
#include "Config_Serial.h"
#include "Comunicacao.h"
#include "Log_Comunicacao.h"
#include "Mapa_RS485.h"
#include "Modelos.h"
#include "Port_Com_RS485.h"
#include "RelaySimTeste.h"
#include "TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <atomic>
#include <memory>
#include <mutex>

class TestScanGateway : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TempWorkDir> dir_;
    std::unique_ptr<calvetra::ScaledClock> clock_;
    std::unique_ptr<calvetra::ScopedClock> scoped_;
    std::unique_ptr<Comunicacao> com_;
    std::unique_ptr<ScanControl> scan_;
    std::atomic<int> ciclos_{0};
    QProcess peer_;

    // Starts `programa` and returns the TCP port it prints after `antes`.
    int iniciaPeer(const QString &programa, const QStringList &args, const QString &antes)
    {
        peer_.setProcessChannelMode(QProcess::SeparateChannels);
        peer_.start(programa, args);
        if (!peer_.waitForStarted(5000))
            return 0;
        QElapsedTimer t;
        t.start();
        const QRegularExpression porta(antes + QStringLiteral("(\\d+)"));
        while (t.elapsed() < 10000) {
            while (peer_.canReadLine()) {
                const QRegularExpressionMatch m = porta.match(QString::fromLatin1(peer_.readLine()));
                if (m.hasMatch())
                    return m.captured(1).toInt();
            }
            peer_.waitForReadyRead(100);
        }
        return 0;
    }

    // The program's settings for the gateway at `port`, block reads as given.
    void configura(int port, int rva, int rvb, int rvc, bool blocos)
    {
        QVERIFY(Escreve_Config_Simulador(QDir::currentPath(), QStringLiteral("gateway"), QString::number(port), rva,
                                         rvb, rvc));
        Config_Gateway g = Config_Gateway::Le(QDir::currentPath());
        QVERIFY(g.transparente);
        g.leituraEmBloco = blocos;
        QVERIFY(g.Grava(QDir::currentPath()));
        com_->config.Inicializa();
        QCOMPARE(Via_Leitura(com_->config), COM_Gateway);
        QCOMPARE(com_->config.Get_SerialEnable(), COM_TCP);   // Config.Conf as the tcp road has it
    }

    void paraPeer() { Para_Processo(peer_); }

private slots:
    void init()
    {
        dir_ = std::make_unique<TempWorkDir>();
        Mapa_RS485_Reset();
        Inicializa_Modelos();
        clock_ = std::make_unique<calvetra::ScaledClock>(20.0);
        scoped_ = std::make_unique<calvetra::ScopedClock>(*clock_);
        com_ = std::make_unique<Comunicacao>();
        scan_ = std::make_unique<ScanControl>(com_->config, com_->transporte, com_->firebase);
        ciclos_ = 0;
        connect(scan_.get(), &ScanControl::cicloConcluido, this, [this] { ++ciclos_; }, Qt::DirectConnection);
    }

    void cleanup()
    {
        scan_->shutdown();
        scan_.reset();
        com_.reset();
        scoped_.reset();
        clock_.reset();
        paraPeer();
        Config_Gateway::Define({});
        dir_.reset();
    }

    // The RVC behind relay-sim's transparent gateway: its nine temperatures
    // (registers 100 to 108, beyond any mirror block) are read, current, and
    // logged, a register at a time or in blocks alike (the relays read the
    // holes of their maps in a block, so no relay falls back).
    void rvcTemperaturesLiveOverTheGateway_data()
    {
        QTest::addColumn<bool>("blocos");
        QTest::newRow("one register per request") << false;
        QTest::newRow("block reads") << true;
    }
    void rvcTemperaturesLiveOverTheGateway()
    {
        QFETCH(bool, blocos);
        const int port = iniciaPeer(QStringLiteral(RELAY_SIM),
                                    {QStringLiteral("tcp"), QStringLiteral("--transparent"), QStringLiteral("--port"),
                                     QStringLiteral("0"), QStringLiteral("--rva"), QStringLiteral("3"),
                                     QStringLiteral("--rvb"), QStringLiteral("1"), QStringLiteral("--rvc"),
                                     QStringLiteral("7"), QStringLiteral("--read-gaps"), QStringLiteral("--quiet")},
                                    QStringLiteral("transparent gateway on 127\\.0\\.0\\.1:"));
        QVERIFY(port > 0);
        configura(port, 3, 1, 7, blocos);
        // Told on the worker thread: kept under a lock, dropped with `ouvinte`.
        std::mutex m;
        QStringList avisos;
        QObject ouvinte;
        connect(&scan_->log, &Log_Comunicacao::aviso, &ouvinte,
                [&](const QString &t) {
                    std::lock_guard<std::mutex> g(m);
                    avisos << t;
                },
                Qt::DirectConnection);

        scan_->Liga_Modelo(EQ_RVC, true);
        scan_->Set_Scan_Play();
        QVERIFY(Espera_Ciclos(ciclos_, 2));
        QVERIFY(scan_->Parte_Indisponivel(EQ_RVC).isEmpty());
        for (int s = 0; s < 9; ++s) {
            const int slot = Read_RVC_TEMP_S1 + s;
            const int v = Read_Registro_RS485.value(slot);
            QVERIFY2(v >= 1400 && v <= 1650, qPrintable(QStringLiteral("S%1 = %2").arg(s + 1).arg(v)));
            QVERIFY(!scan_->Slot_Sem_Leitura_Atual(slot));
        }
        QCOMPARE(Read_Registro_RS485.value(Read_RVC_FIRMWARE), 1536);

        // The RVC's log holds records of all nine, at its own register numbers.
        QFile log(Log_Comunicacao::arquivoTemperatura(EQ_RVC, 7));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray texto = log.readAll();
        for (int r = 100; r <= 108; ++r)
            QVERIFY2(QString::fromLatin1(texto).contains(QRegularExpression(QStringLiteral(",R%1 *,").arg(r))),
                     texto.left(400).constData());
        std::lock_guard<std::mutex> g(m);
        QVERIFY2(avisos.filter(QStringLiteral("leitura em bloco")).isEmpty(), qPrintable(avisos.join('\n')));
    }

    // The gateway goes away and comes back on the same port: the road says
    // the link is lost, and reads again once the gateway is back.
    void aGatewayThatGoesAwayIsReadAgainWhenBack()
    {
        const QStringList args{QStringLiteral("tcp"), QStringLiteral("--transparent"), QStringLiteral("--rva"),
                               QStringLiteral("3"), QStringLiteral("--rvb"), QStringLiteral("1"),
                               QStringLiteral("--rvc"), QStringLiteral("7"), QStringLiteral("--quiet"),
                               QStringLiteral("--port")};
        const int port = iniciaPeer(QStringLiteral(RELAY_SIM), args + QStringList{QStringLiteral("0")},
                                    QStringLiteral("transparent gateway on 127\\.0\\.0\\.1:"));
        QVERIFY(port > 0);
        configura(port, 3, 1, 7, true);
        scan_->Liga_Modelo(EQ_RVA, true);
        scan_->Set_Scan_Play();
        QVERIFY(Espera_Ciclos(ciclos_, 1));
        QVERIFY(!scan_->Porta_Perdida());

        paraPeer();
        QTRY_VERIFY_WITH_TIMEOUT(scan_->Porta_Perdida(), 20000);
        const int antes = ciclos_.load();
        QCOMPARE(iniciaPeer(QStringLiteral(RELAY_SIM), args + QStringList{QString::number(port)},
                            QStringLiteral("transparent gateway on 127\\.0\\.0\\.1:")),
                 port);
        QTRY_VERIFY_WITH_TIMEOUT(!scan_->Porta_Perdida(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(ciclos_.load() > antes + 1, 30000);
        QCOMPARE(Read_Registro_RS485.value(Read_RVA_ADDRESS_ERS), 3);
        QVERIFY(!scan_->Slot_Sem_Leitura_Atual(Read_RVA_TEMP_S1));
    }

    // An independent Modbus TCP server (pymodbus) as the gateway, with two
    // relays at units 3 and 5: every request names the relay's unit and its
    // own register numbers, blocks included; unit 1 of the mirror is never asked.
    void anIndependentPeerAsTheGateway()
    {
        const QString log = dir_->parent() + QStringLiteral("/peer.log");
        const int port = iniciaPeer(QStringLiteral("/usr/bin/python3"),
                                    {QStringLiteral(PEER_MODBUS_PY), QStringLiteral("tcp"), log, QStringLiteral("1")},
                                    QStringLiteral("PORT "));
        QVERIFY2(port > 0, peer_.readAllStandardError().constData());
        configura(port, 3, 5, 7, true);
        scan_->Liga_Modelo(EQ_RVA, true);
        scan_->Liga_Modelo(EQ_RVB, true);
        scan_->Set_Scan_Play();
        QVERIFY(Espera_Ciclos(ciclos_, 2));

        // Register r of unit u holds u * 1000 + r (the relays' numbering: table + 1).
        for (const auto &[slot, unidade] : {std::pair{Read_RVA_TEMP_S1, 3}, {Read_RVA_TEMP_S3, 3}, {Read_RVB_TEMP_S4, 5},
                                            {Read_RVB_HDA, 5}}) {
            const int registro = Read_Registro_RS485.get(slot).Registry;
            QCOMPARE(Read_Registro_RS485.value(slot), unidade * 1000 + registro);
            QVERIFY(!scan_->Slot_Sem_Leitura_Atual(slot));
        }
        QCOMPARE(Read_Registro_RS485.value(Read_RVA_ADDRESS_ERS), 3);
        QCOMPARE(Read_Registro_RS485.value(Read_RVB_ADDRESS_ERS), 5);

        QFile f(log);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList linhas = QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        int blocos = 0;
        for (const QString &l : linhas) {
            const QStringList c = l.split(QLatin1Char(' '));
            QVERIFY2(c.size() >= 4 && (c[1] == QLatin1String("3") || c[1] == QLatin1String("5")), qPrintable(l));
            if (c[0] == QLatin1String("R") && c[3].toInt() > 1)
                ++blocos;
        }
        QVERIFY(blocos > 0);
        // The RVA's TEMP_S1 (table 28, bus 29) came in a block from unit 3.
        QVERIFY(std::any_of(linhas.begin(), linhas.end(), [](const QString &l) {
            const QStringList c = l.split(QLatin1Char(' '));
            return c.size() == 4 && c[0] == QLatin1String("R") && c[1] == QLatin1String("3") && c[2].toInt() <= 29
                   && c[2].toInt() + c[3].toInt() > 29 && c[3].toInt() > 1;
        }));
    }
};

QTEST_GUILESS_MAIN(TestScanGateway)
#include "tst_Scan_Gateway.moc"

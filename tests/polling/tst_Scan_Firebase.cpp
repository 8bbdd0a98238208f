// SPDX-License-Identifier: GPL-3.0-or-later
// The Firebase poll cycle, history fetch and write pass against a scripted
// gateway channel, on a fake clock; the history fetch and Stop also through
// the supervisor's channel against a misbehaving database.
#include "Barramento_Supervisor.h"
#include "Clock.h"
#include "Comunicacao.h"
#include "Diagnostico.h"
#include "Firebase_Rest.h"
#include "Log_Comunicacao.h"
#include "Mapa_RS485.h"
#include "Modelo_Rele.h"
#include "Modelos.h"
#include "Scan_Firebase.h"
#include "CicloTeste.h"
#include "RelaySimTeste.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

#include <thread>

namespace {

struct CanalRoteiro : Canal_Firebase {
    QStringList eventos;
    std::vector<Registro_Firebase> buffer;
    bool erroGateway = false;
    bool escritaFalha = false;
    double periodoSeg = 60.0;
    QString falhaHistorico;                 // non-empty: the fetch fails with this
    std::function<void()> duranteHistorico; // runs while the fetch is in progress
    QString aviso;
    QList<int> enderecosHistorico;             // the data loggers fetched, in order
    std::function<int(const Rele &)> enderecoDe; // unset: every relay at 1

    // Each call returns the same buffer again, so a later cycle reads what an earlier one read
    // unless the test changes it.
    std::vector<Registro_Firebase> Read_Holding_Firebase() override
    {
        eventos << QStringLiteral("registros");
        return buffer;
    }
    bool Error_Gateway() override { return erroGateway; }
    // Logs "escreve <address> R<register>=<value>" so tests can check the exact write; with
    // escritaFalha set, every attempt fails.
    bool WriteSingleRegister_Firebase(int address, int registro, int value) override
    {
        eventos << QStringLiteral("escreve %1 R%2=%3").arg(address).arg(registro).arg(value);
        return !escritaFalha;
    }
    // duranteHistorico runs before the result is set, so it can change pedido_ or ativo_ while the
    // fetch is still in progress; the fetch succeeds only when falhaHistorico is empty.
    bool Atualiza_Log_Firebase(int endereco, QString &motivo) override
    {
        eventos << QStringLiteral("historico");
        enderecosHistorico << endereco;
        if (duranteHistorico)
            duranteHistorico();
        motivo = falhaHistorico;
        return falhaHistorico.isEmpty();
    }
    int Endereco_Historico(const Rele &r) override { return enderecoDe ? enderecoDe(r) : 1; }
    QString Aviso_Firebase() override { return aviso; }
    double periodo() override { return periodoSeg; }
};

} // namespace

// Runs the scan against CanalRoteiro and the environment that init rebuilds for each test.
class TestScanFirebase : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<Ambiente_Ciclo> amb_;
    CanalRoteiro canal_;
    std::unique_ptr<Comunicacao> com_;   // built-in settings, no file
    std::unique_ptr<Log_Comunicacao> log_;
    // Bit set of pending history requests, one edit bit per model; the scan reads and clears it,
    // and tests OR bits into it.
    Pedidos_Historico pedido_;
    // Atomic because in the stall test a worker thread reads it through the scan's predicate while
    // the main thread sets it to false.
    std::atomic<bool> ativo_{true};

    // Each scan shares canal_, log_ and pedido_ with the test; the predicate reads ativo_ at each
    // check, so setting ativo_ to false ends the loop or cuts a fetch short.
    std::unique_ptr<Scan_Firebase> novoScan()
    {
        return std::make_unique<Scan_Firebase>(canal_, *log_, pedido_, [this] { return ativo_.load(); });
    }
    // The model's edit bit, taken from a default relay of that device; ORing these builds request
    // masks for pedido_.
    static int bit(const Modelo_Rele &m) { return Rele_Padrao(m.device).bitEdicao(); }
    // The Firebase settings pointed at a local database on `porta`.
    void usaBanco(int porta)
    {
        // The Firebase client then connects to this local host and port, where a stub or nothing
        // is listening.
        qputenv("FIREBASE_DATABASE_EMULATOR_HOST", QByteArray("127.0.0.1:") + QByteArray::number(porta));
        com_->config.FirebaseProjectId(QStringLiteral("calvetra-teste"));
        com_->config.FirebaseMac_ID(QStringLiteral("11:22:33:44:55:66"));
        com_->config.FirebaseAddress(1);
    }
    // Puts the address in the settings and enables and addresses the model in the global tables,
    // so the scan polls it.
    void liga(int device, int address)
    {
        com_->config.Set_Address_Modelo(device, address);
        Habilita_Leitura_Modelo(device, true);
        Configura_Endereco_Modelo(device, address);
    }
    // The gateway's mirror of every register of a model at `address`, value = register + 1.
    void espelha(int device, int address)
    {
        const Modelo_Rele &m = modeloRele(device);
        for (int n = m.base; n < m.end; ++n) {
            const int r = Read_Registro_RS485.get(n).Registry;
            // Values are register + 1, so a slot that matched its record reads Registry + 1 and
            // can be told apart from one left untouched.
            canal_.buffer.push_back(Registro_Firebase{address, r, r + 1, 5.0});
        }
    }

private slots:
    void init()
    {
        amb_ = std::make_unique<Ambiente_Ciclo>();
        // Assigning a fresh CanalRoteiro also clears the callbacks a previous test installed.
        canal_ = CanalRoteiro();
        com_ = std::make_unique<Comunicacao>();
        const Config_Comunicacao &config = com_->config;
        // The lambda holds a reference into com_->config, so com_ must outlive log_; cleanup
        // therefore resets log_ first.
        log_ = std::make_unique<Log_Comunicacao>(config, [&config](int device) { return config.Get_Address_Modelo(device); });
        pedido_ = 0;
        ativo_ = true;
    }
    void cleanup()
    {
        qunsetenv("FIREBASE_DATABASE_EMULATOR_HOST");
        log_.reset();
        com_.reset();
        amb_.reset();
    }

    void slotsMatchTheBufferByAddressAndRegister()
    {
        liga(EQ_RVB, 1);   // the Firebase device address
        liga(EQ_RVA, 3);   // another relay: never in the buffer
        espelha(EQ_RVB, 1);
        // Taken before the scan, so an unchanged value afterwards shows the RVA slot was not
        // overwritten by the RVB's record of the same register number.
        const int antesRVA = Read_Registro_RS485.value(Read_RVA_ATA_S1);
        auto scan = novoScan();
        bool gateway = true;
        scan->aoEstadoGateway = [&](bool e) { gateway = e; };
        scan->Scan_Equipamentos_Firebase();

        // One pass reads the buffer once, whatever the number of relays.
        QCOMPARE(canal_.eventos, QStringList{QStringLiteral("registros")});
        for (int n = Read_RVB; n < FIM_RVB_REGISTRO; ++n)
            QCOMPARE(Read_Registro_RS485.value(n), Read_Registro_RS485.get(n).Registry + 1);
        // 39 is the count of enabled RVB slots; every one matched a record, so none failed.
        QCOMPARE(Msg_RVB_RX.load(), 39u);
        QCOMPARE(Msg_RVB_Error.load(), 0u);
        // The RVA at 3 fails on every enabled slot, even where its register
        // numbers are the RVB's.
        QCOMPARE(Read_Registro_RS485.value(Read_RVA_ATA_S1), antesRVA);
        QCOMPARE(Msg_RVA_TX.load(), 26u);
        QCOMPARE(Msg_RVA_Error.load(), 26u);
        // The scan's error total counts only the RVA's 26 unmatched slots.
        QCOMPARE(scan->Msg_Error.load(), 26u);
        // The callback receives Error_Gateway's result, which is false here.
        QVERIFY(!gateway);
        QVERIFY(QFile::exists(amb_->dir.parent() + QStringLiteral("/Log/LogAddress_1.RVB")));
    }

    void anEmptyBufferFailsEveryEnabledSlotAndReportsTheGateway()
    {
        liga(EQ_RVB, 1);
        canal_.erroGateway = true;
        Read_Registro_RS485.setValue(Read_RVB_TEMP_S1, 555);
        QSignalSpy linhas(log_.get(), &Log_Comunicacao::linha);
        auto scan = novoScan();
        bool gateway = false;
        scan->aoEstadoGateway = [&](bool e) { gateway = e; };
        scan->Scan_Equipamentos_Firebase();
        // With no records, all 39 RVB slots fail, and each failure writes one log line (163).
        QCOMPARE(Msg_RVB_Error.load(), 39u);
        QCOMPARE(Msg_RVB_RX.load(), 0u);
        // A failed slot keeps its last value instead of taking a made-up one.
        QCOMPARE(Read_Registro_RS485.value(Read_RVB_TEMP_S1), 555);
        QCOMPARE(linhas.count(), 39);
        QCOMPARE(linhas.last().at(1).toString(), QStringLiteral("Error"));
        QVERIFY(gateway);
    }

    void aHistoryRequestTakesTheCyclesPlaceOnce()
    {
        liga(EQ_RVB, 1);
        espelha(EQ_RVB, 1);
        pedido_ = bit(Modelo_RVB());
        auto scan = novoScan();
        QList<int> recarregados;
        scan->aoHistorico = [&](int device, const QString &motivo) {
            QVERIFY(motivo.isEmpty());
            recarregados << device;
        };
        scan->Scan_Equipamentos_Firebase();
        // A pending request makes this cycle a history fetch only: no register read and no RVB
        // transmit.
        QCOMPARE(canal_.eventos, QStringList{QStringLiteral("historico")});
        QCOMPARE(recarregados, QList<int>{EQ_RVB});
        // Once served, the request bit is cleared, so the next cycle (185) is a normal read.
        QCOMPARE(pedido_.load(), 0);
        QCOMPARE(Msg_RVB_TX.load(), 0u);   // no registers this time
        scan->Scan_Equipamentos_Firebase();
        QCOMPARE(canal_.eventos, (QStringList{"historico", "registros"}));
        QCOMPARE(Msg_RVB_RX.load(), 39u);
    }

    void noHistoryRequestIsLost()
    {
        // Two plots asked before the fetch: one download serves both.
        pedido_ = bit(Modelo_RVA()) | bit(Modelo_RVC());
        // The RVB's plot asks while the download runs: the next fetch is its.
        canal_.duranteHistorico = [this] { pedido_ |= bit(Modelo_RVB()); };
        auto scan = novoScan();
        QList<int> recarregados;
        scan->aoHistorico = [&](int device, const QString &) { recarregados << device; };
        scan->Scan_Equipamentos_Firebase();
        // Both earlier requests are answered in the order RVA then RVC, yet eventos below records
        // a single fetch for them.
        QCOMPARE(recarregados, (QList<int>{EQ_RVA, EQ_RVC}));
        // The bit added during the download survives, so clearing takes away only the bits this
        // fetch served.
        QCOMPARE(pedido_.load(), bit(Modelo_RVB()));
        canal_.duranteHistorico = nullptr;
        scan->Scan_Equipamentos_Firebase();
        QCOMPARE(recarregados, (QList<int>{EQ_RVA, EQ_RVC, EQ_RVB}));
        QCOMPARE(canal_.eventos, (QStringList{"historico", "historico"}));
        QCOMPARE(pedido_.load(), 0);

        // A fetch cut short by Stop leaves its request to the next run.
        pedido_ = bit(Modelo_RVA());
        // A failed fetch while ativo_ is false counts as interrupted: the bit stays in pedido_ and
        // aoHistorico is not called (213).
        canal_.falhaHistorico = QStringLiteral("interrompido");
        canal_.duranteHistorico = [this] { ativo_ = false; };
        scan->Scan_Equipamentos_Firebase();
        QCOMPARE(pedido_.load(), bit(Modelo_RVA()));
        QCOMPARE(recarregados.size(), 3);
    }

    // The supervisor's channel: a fetch that fails leaves the last good file,
    // and the plot that asked and the operator are told why.
    void aFailedHistoryFetchKeepsTheFileAndSaysWhy_data()
    {
        QTest::addColumn<QString>("banco");
        QTest::addColumn<QString>("porque");
        // banco selects the stub's behaviour; porque is a substring the reason must contain.
        QTest::newRow("database unreachable") << "refused" << "falha ao ler o banco de dados";
        QTest::newRow("no data-logger node") << "null" << "não tem registro de dados para o endereço 1";
        QTest::newRow("HTTP 500") << "500" << "HTTP 500";
        QTest::newRow("not JSON") << "garbage" << "not JSON";
    }
    void aFailedHistoryFetchKeepsTheFileAndSaysWhy()
    {
        QFETCH(QString, banco);
        QFETCH(QString, porque);
        QProcess stub;
        int porta = 0;
        if (banco == QStringLiteral("refused")) {
            // Once this block ends, livre is destroyed and stops listening, so nothing answers on
            // porta and the connection is refused.
            QTcpServer livre;
            QVERIFY(livre.listen(QHostAddress::LocalHost));
            porta = livre.serverPort();
        } else {
            porta = Inicia_Stub_Firebase(stub, QStringLiteral(STUB_FIREBASE), banco);
            QVERIFY(porta > 0);
        }
        usaBanco(porta);
        // Known contents of the history file; after the failed fetch the file must still hold
        // exactly these bytes (265).
        const QByteArray anterior = "A1  ,R29  ,V235  ,T1765766400.000    \n";
        QDir().mkpath(QStringLiteral("Log"));
        QFile f(com_->firebase.Arquivo_Log_Firebase());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(anterior);
        f.close();

        Canal_Supervisor_Firebase canal(com_->firebase, com_->config);
        // The predicate is always true, so this failure cannot be taken for an interrupted fetch.
        Scan_Firebase scan(canal, *log_, pedido_, [] { return true; });
        QSignalSpy avisos(log_.get(), &Log_Comunicacao::aviso);
        QString motivo;
        int device = 0;
        scan.aoHistorico = [&](int d, const QString &m) {
            device = d;
            motivo = m;
        };
        pedido_ = bit(Modelo_RVB());
        scan.Scan_Equipamentos_Firebase();
        QCOMPARE(device, EQ_RVB);
        QVERIFY2(motivo.contains(porque), qPrintable(motivo));
        // Exactly one warning per failed fetch, telling the operator the previous file was kept.
        QCOMPARE(avisos.count(), 1);
        QVERIFY(avisos.at(0).at(0).toString().contains(QStringLiteral("arquivo anterior foi mantido")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), anterior);
        stub.kill();
        stub.waitForFinished();
    }

    void stopAbortsARequestToAStalledDatabase()
    {
        QProcess stub;
        const int porta = Inicia_Stub_Firebase(stub, QStringLiteral(STUB_FIREBASE), QStringLiteral("stall"));
        QVERIFY(porta > 0);
        usaBanco(porta);
        // The request limit is far longer than the 5 s wait below, so only the stop predicate can
        // end the stalled request in time.
        com_->firebase.Limite_Firebase = 60.0;   // far beyond the test's patience
        liga(EQ_RVB, 1);
        Canal_Supervisor_Firebase canal(com_->firebase, com_->config);
        Scan_Firebase scan(canal, *log_, pedido_, [this] { return ativo_.load(); });
        std::atomic<bool> fim{false};
        // The loop runs on its own thread so the main thread can watch the stub's output and clear
        // ativo_ while a request hangs.
        std::thread worker([&] {
            scan.Scan_Eddress_Firebase();
            // Runs on the worker thread after the loop returns, before fim is set.
            calvetra::Libera_Conexao_Firebase();
            fim = true;
        });
        // Stop once the database holds the first request.
        QByteArray pedidos;
        (void)QTest::qWaitFor([&] {
            // Collects the stub's stdout in 50 ms waits until it reports the GET it received.
            stub.waitForReadyRead(50);
            pedidos += stub.readAllStandardOutput();
            return pedidos.contains("REQ GET");
        }, 10000);
        ativo_ = false;
        // Without the abort the worker would wait for the 60 s limit.
        const bool terminou = QTest::qWaitFor([&] { return fim.load(); }, 5000);
        stub.kill();   // ends a request left hanging, so the thread can be joined
        stub.waitForFinished();
        worker.join();
        QVERIFY2(pedidos.contains("REQ GET"), pedidos.constData());
        QVERIFY(terminou);
        // A read cut short is neither a reading nor a failure.
        QCOMPARE(Msg_RVB_RX.load(), 0u);
        QCOMPARE(Msg_RVB_Error.load(), 0u);
    }

    void aGatewayConditionIsToldOnceWhileItLasts()
    {
        QSignalSpy avisos(log_.get(), &Log_Comunicacao::aviso);
        auto scan = novoScan();
        QStringList diario;
        scan->aoAvisoGateway = [&](const QString &a) { diario << a; };
        canal_.aviso = QStringLiteral("carimbo no futuro");
        // The same warning on three cycles in a row raises the signal only once.
        for (int i = 0; i < 3; ++i)
            scan->Scan_Equipamentos_Firebase();
        QCOMPARE(avisos.count(), 1);
        // A cycle without the warning ends the condition, so its return on the next cycle counts
        // as new (320).
        canal_.aviso.clear();
        scan->Scan_Equipamentos_Firebase();
        canal_.aviso = QStringLiteral("carimbo no futuro");
        scan->Scan_Equipamentos_Firebase();
        QCOMPARE(avisos.count(), 2);
        QCOMPARE(avisos.at(1).at(0).toString(), QStringLiteral("carimbo no futuro"));
        // The journal sees each beginning and each end.
        QCOMPARE(diario, (QStringList{"carimbo no futuro", "", "carimbo no futuro"}));
    }

    // A queued write goes out on one pass; a failing write is retried and then dropped.
    void writesGoOneAtATimeWithTheirRetries()
    {
        liga(EQ_RVB, 1);
        Write_Registro_RS485.queue(Write_RVB_TRD, 10);
        auto scan = novoScan();
        scan->Scan_Equipamentos_Write_Firebase();
        const int reg = Write_Registro_RS485.get(Write_RVB_TRD).Registry;
        QCOMPARE(canal_.eventos, QStringList{QStringLiteral("escreve 1 R%1=10").arg(reg)});
        QVERIFY(!Write_Registro_RS485.flag(Write_RVB_TRD));
        // Diag::Scan is 1 after the successful write, and the failing write below leaves it at 1.
        QCOMPARE(Diag::Scan.load(), 1);

        canal_.escritaFalha = true;
        canal_.eventos.clear();
        Write_Registro_RS485.queue(Write_RVB_TRD, 11);
        // Six passes but only four attempts: after the third retry the write is dropped and its
        // flag cleared, so later passes send nothing.
        for (int pass = 0; pass < 6; ++pass)
            scan->Scan_Equipamentos_Write_Firebase();
        QCOMPARE(canal_.eventos.size(), 4);   // the first try and three retries
        QVERIFY(!Write_Registro_RS485.flag(Write_RVB_TRD));
        QCOMPARE(Diag::Scan.load(), 1);
    }

    void theLoopReadsOncePerPeriodAndWritesEveryHalfSecondBetween()
    {
        liga(EQ_RVB, 1);
        espelha(EQ_RVB, 1);
        // A 2 s period with three cycles: reads at about 0, 2 and 4 s, so the fake clock advances
        // between 4 and 5.1 s.
        canal_.periodoSeg = 2.0;
        auto scan = novoScan();
        int ciclos = 0;
        const double inicio = amb_->clock.now();
        // Stopping from the third cycle's end makes the loop return after exactly three reads.
        scan->aoFimDoCiclo = [&](double) {
            if (++ciclos == 3)
                ativo_ = false;
        };
        // A write queued after the first cycle goes out in the next pass between cycles.
        canal_.eventos.clear();
        // Queued before the loop starts, yet eventos index 1 must be the write: it goes out after
        // the first read, not before it.
        Write_Registro_RS485.queue(Write_RVB_TRD, 12);
        scan->Scan_Eddress_Firebase();
        QCOMPARE(ciclos, 3);
        QCOMPARE(canal_.eventos.filter(QStringLiteral("registros")).size(), 3);
        QCOMPARE(canal_.eventos.filter(QStringLiteral("escreve")).size(), 1);
        QCOMPARE(canal_.eventos.at(1).left(7), QStringLiteral("escreve"));
        const double duracao = amb_->clock.now() - inicio;
        // At 0.1 s or more per sleep, the roughly 4 s wait needs about 40 sleeps, well under 60; 1
        // ms steps would need thousands.
        QVERIFY2(duracao > 4.0 && duracao < 5.1, qPrintable(QString::number(duracao)));
        // Sleeps of 0.1 s at least between cycles (no spinning), not 1 ms steps.
        QVERIFY2(amb_->clock.sleepCount() < 60, qPrintable(QString::number(amb_->clock.sleepCount())));
    }
};

QTEST_GUILESS_MAIN(TestScanFirebase)
#include "tst_Scan_Firebase.moc"

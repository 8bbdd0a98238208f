// SPDX-License-Identifier: GPL-3.0-or-later
// Play, Pause and Stop driving the poll worker through its states.
#include "Clock.h"
#include "Comunicacao.h"
#include "Estado_Scan.h"
#include "Identidade_Rele.h"
#include "Log_Comunicacao.h"
#include "Mapa_RS485.h"
#include "Modelos.h"
#include "Port_Com_RS485.h"
#include "TestSupport.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

#include <atomic>
#include <stdexcept>

namespace {

// A scan loop that runs until its run ends, counting how many run at once.
struct LoopProbe {
    std::atomic<int> running{0};
    std::atomic<int> maxRunning{0};
    std::atomic<int> runs{0};
    std::atomic<bool> hold{false};   // keep looping after the run ended ("finishing a slot")

    void operator()(ScanControl &scan)
    {
        const int now = ++running;
        int prev = maxRunning.load();
        while (now > prev && !maxRunning.compare_exchange_weak(prev, now)) {}
        ++runs;
        while (scan.Scan_Ativo() || hold.load())
            QThread::msleep(1);
        --running;
    }
};

// A bus that answers every read with its register number plus 1000 (but a
// relay's identity registers as the relay at the address would), counting
// what the serial loop asks of it.
struct BarramentoRoteiro final : Barramento_Serial {
    std::atomic<int> leituras{0};
    std::atomic<int> preparos{0};
    bool falhaAoPreparar = false;
    int endereco = 0;
    std::atomic<bool> *ausente = nullptr;   // while set and true, the line does not open
    bool conect_Serial() override { return !(ausente && ausente->load()); }
    void config_Address_Read(int address, double delay) override
    {
        endereco = address;
        calvetra::sleepFor(delay);
    }
    void config_Address_Write(int) override {}
    bool readHoldingRegistersSingle(int registry, int &value) override
    {
        ++leituras;
        value = registry + 1000;
        for (const Modelo_Rele *m : todosModelos())
            for (int n : Registros_Identidade(*m)) {
                const ReadSlot r = Read_Registro_RS485.get(n);
                if (r.Registry == registry && r.Address == endereco)
                    value = n == m->campos.ers ? endereco : n == m->campos.firmware ? 1536 : 0;
            }
        return true;
    }
    bool WriteSingleRegister(int, int) override { return true; }
    void Limpa_Buffer() override {}
    double periodo() override { return 0.6; }
    void prepara() override
    {
        ++preparos;
        if (falhaAoPreparar)
            throw std::runtime_error("porta ausente");
    }
};

struct Actions {
    bool play = true, pause = true, stop = true;
};

} // namespace

class TestScanControl : public QObject {
    Q_OBJECT
private:
    Actions actions_;
    std::unique_ptr<Comunicacao> com_;   // built-in settings, no file
    std::unique_ptr<ScanControl> scan_;
    std::unique_ptr<LoopProbe> probe_;

    bool waitIdle(int ms = 5000)
    {
        return QTest::qWaitFor([this] { return !scan_->workerActive(); }, ms);
    }

private slots:
    void init()
    {
        Mapa_RS485_Reset();
        com_ = std::make_unique<Comunicacao>();
        scan_ = std::make_unique<ScanControl>(com_->config, com_->transporte, com_->firebase);
        probe_ = std::make_unique<LoopProbe>();
        LoopProbe *p = probe_.get();
        scan_->setLoops({[p](ScanControl &s) { (*p)(s); }, [p](ScanControl &s) { (*p)(s); },
                         [p](ScanControl &s) { (*p)(s); }});
        connect(scan_.get(), &ScanControl::actionsState, this, [this](bool a, bool b, bool c) {
            actions_ = {a, b, c};
        });
    }

    void cleanup()
    {
        probe_->hold = false;
        scan_.reset();
        probe_.reset();
        com_.reset();
    }

    // The default serial loop polls whatever bus the factory makes, one bus per
    // run, without the supervisor's serial line.
    void theSerialLoopPollsTheBusTheFactoryMakes()
    {
        calvetra::FakeClock clock;
        calvetra::ScopedClock scoped(clock);
        TempWorkDir dir;   // temperature logs go beside the working directory
        ScanControl s(com_->config, com_->transporte, com_->firebase);
        std::atomic<BarramentoRoteiro *> bus{nullptr};   // made on the worker thread
        std::atomic<int> fabricados{0};
        s.fabricaBarramento = [&] {
            ++fabricados;
            auto b = std::make_unique<BarramentoRoteiro>();
            bus = b.get();
            return std::unique_ptr<Barramento_Serial>(std::move(b));
        };
        s.Liga_Modelo(EQ_RVA, true);
        s.Set_Scan_Play();
        QVERIFY(QTest::qWaitFor([&] { return bus.load() && bus.load()->leituras.load() >= 2 * FIM_RVA_REGISTRO; }, 5000));
        QCOMPARE(bus.load()->preparos.load(), 1);
        s.Set_Scan_Stop();
        QVERIFY(QTest::qWaitFor([&] { return !s.workerActive(); }, 5000));
        QCOMPARE(fabricados.load(), 1);
        QCOMPARE(s.barramento(), nullptr);   // the run's bus ended with the run
        for (int slot : {Read_RVA_ATA_S1, Read_RVA_TEMP_S3, Read_RVA_LOR_RELE})
            QCOMPARE(Read_Registro_RS485.value(slot), Read_Registro_RS485.get(slot).Registry + 1000);

        // A bus that cannot be prepared ends the run with the serial error and no reads.
        QSignalSpy erro(&s, &ScanControl::erroComunicacaoSerial);
        s.fabricaBarramento = [&] {
            auto b = std::make_unique<BarramentoRoteiro>();
            b->falhaAoPreparar = true;
            bus = b.get();
            return std::unique_ptr<Barramento_Serial>(std::move(b));
        };
        s.Liga_Modelo(EQ_RVA, true);
        s.Set_Scan_Play();
        QVERIFY(QTest::qWaitFor([&] { return erro.count() == 1 && !s.workerActive(); }, 5000));
        QVERIFY(!s.Set_Scan_Equipamento.load());
    }

    // A line that is absent or lost is known to the windows (the network
    // field) until it opens again.
    void aLostLineIsKnownUntilItIsBack()
    {
        calvetra::FakeClock clock;
        calvetra::ScopedClock scoped(clock);
        TempWorkDir dir;
        ScanControl s(com_->config, com_->transporte, com_->firebase);
        std::atomic<bool> ausente{true};
        s.fabricaBarramento = [&] {
            auto b = std::make_unique<BarramentoRoteiro>();
            b->ausente = &ausente;
            return std::unique_ptr<Barramento_Serial>(std::move(b));
        };
        QVERIFY(!s.Porta_Perdida());
        s.Liga_Modelo(EQ_RVA, true);
        s.Set_Scan_Play();
        QVERIFY(QTest::qWaitFor([&] { return s.Porta_Perdida(); }, 5000));
        ausente = false;
        QVERIFY(QTest::qWaitFor([&] { return !s.Porta_Perdida(); }, 5000));
        s.Set_Scan_Stop();
        QVERIFY(QTest::qWaitFor([&] { return !s.workerActive(); }, 5000));
    }

    void playWithoutUnsavedParametersStartsOneWorker()
    {
        QSignalSpy ask(scan_.get(), &ScanControl::pedeSalvarParametros);
        scan_->Set_Scan_Play();
        QVERIFY(!actions_.play && actions_.pause && actions_.stop);
        QVERIFY(scan_->Set_Scan_Equipamento.load());
        QVERIFY(QTest::qWaitFor([this] { return probe_->runs.load() == 1; }, 5000));
        QCOMPARE(ask.count(), 0);
        QCOMPARE(scan_->Set_Scan_Equipamento_Serial(), QStringLiteral("COM_RS485"));
        QCOMPARE(Eddress_Show.load(), 255);   // no relay yet: the first read switches the bus
        scan_->Set_Scan_Stop();
        QVERIFY(waitIdle());
    }

    // A relay is read exactly while it is switched on: Stop (or the end of a
    // run, e.g. opening the settings window) switches every relay off; a
    // start that names none (Set_Scan_Play) then reads none of them, and the
    // main window's Play (Play_Todos) reads every one.
    void stoppedRelaysAreNotRead()
    {
        auto habilitados = [](int device) {
            const Modelo_Rele &m = modeloRele(device);
            int n = 0;
            for (int i = m.base; i < m.end; ++i)
                n += Read_Registro_RS485.enabled(i) ? 1 : 0;
            return n;
        };
        Habilita_Leitura_Modelo(EQ_RVA, true);   // left on by an earlier run
        Habilita_Leitura_Modelo(EQ_RVC, true);
        scan_->Set_Scan_Equipamento_RVB = true;
        QSignalSpy polled(scan_.get(), &ScanControl::modeloEmScan);
        scan_->Set_Scan_Play();
        QTRY_COMPARE(polled.count(), 1);
        QCOMPARE(polled.at(0).at(0).toInt(), EQ_RVB);
        QCOMPARE(habilitados(EQ_RVB), FIM_RVB_REGISTRO - Read_RVB);
        QCOMPARE(habilitados(EQ_RVA), 0);
        QCOMPARE(habilitados(EQ_RVC), 0);

        scan_->Set_Scan_Stop();
        QVERIFY(waitIdle());
        QCOMPARE(habilitados(EQ_RVB), 0);
        QVERIFY(!scan_->Set_Scan_Equipamento_RVB.load());

        polled.clear();
        scan_->Set_Scan_Play();
        QVERIFY(QTest::qWaitFor([this] { return probe_->runs.load() == 2; }, 5000));
        for (int d : {EQ_RVA, EQ_RVB, EQ_RVC})
            QCOMPARE(habilitados(d), 0);
        QCOMPARE(polled.count(), 0);
        scan_->Set_Scan_Stop();
        QVERIFY(waitIdle());

        scan_->Play_Todos();
        QVERIFY(QTest::qWaitFor([this] { return probe_->runs.load() == 3; }, 5000));
        QTRY_COMPARE(polled.count(), 3);
        for (const Modelo_Rele *m : todosModelos()) {
            QVERIFY(scan_->Scan_Modelo(m->device).load());
            QCOMPARE(habilitados(m->device), m->end - m->base);
        }
        scan_->Set_Scan_Stop();
        QVERIFY(waitIdle());

        // With one relay switched on, the main window's Play reads that one.
        polled.clear();
        scan_->Liga_Modelo(EQ_RVC, true);
        scan_->Play_Todos();
        QVERIFY(QTest::qWaitFor([this] { return probe_->runs.load() == 4; }, 5000));
        QTRY_COMPARE(polled.count(), 1);
        QCOMPARE(polled.at(0).at(0).toInt(), EQ_RVC);
        QVERIFY(!scan_->Scan_Modelo(EQ_RVA).load());
        QVERIFY(!scan_->Scan_Modelo(EQ_RVB).load());
        scan_->Set_Scan_Stop();
        QVERIFY(waitIdle());
    }

    void transportSettingChoosesTheLoop_data()
    {
        QTest::addColumn<QString>("selector");
        QTest::addColumn<int>("runs");
        QTest::newRow("serial") << QStringLiteral("COM_RS485") << 1;
        QTest::newRow("firebase") << QStringLiteral("COM_Firebase") << 1;
        QTest::newRow("none") << QString() << 0;
        QTest::newRow("unknown") << QStringLiteral("COM_X") << 0;
    }
    void transportSettingChoosesTheLoop()
    {
        QFETCH(QString, selector);
        QFETCH(int, runs);
        com_->config.Set_SerialEnable(selector);
        QSignalSpy stopped(scan_.get(), &ScanControl::indicadoresParados);
        scan_->Set_Scan_Play();
        if (runs > 0) {
            QVERIFY(QTest::qWaitFor([this] { return probe_->runs.load() == 1; }, 5000));
            scan_->Set_Scan_Pause();
        }
        QVERIFY(waitIdle());
        QTRY_COMPARE(stopped.count(), 1);
        QCOMPARE(probe_->runs.load(), runs);
        // Every run ends Stopped.
        QVERIFY(actions_.play && !actions_.pause && !actions_.stop);
        QVERIFY(!scan_->Set_Scan_Equipamento.load());
    }

    void pauseEnablesPlayAtOnceAndEndsStopped()
    {
        scan_->Set_Scan_Equipamento_RVA = true;
        scan_->Set_Scan_Equipamento_RVB = true;
        QSignalSpy polled(scan_.get(), &ScanControl::modeloEmScan);
        QSignalSpy stopped(scan_.get(), &ScanControl::indicadoresParados);
        scan_->Set_Scan_Play();
        QVERIFY(QTest::qWaitFor([this] { return probe_->runs.load() == 1; }, 5000));
        QTRY_COMPARE(polled.count(), 2);
        // The worker enabled the slots of the polled models only.
        QVERIFY(Read_Registro_RS485.enabled(Read_RVA_TEMP_S1));

        probe_->hold = true;   // the worker is still finishing its slot
        scan_->Set_Scan_Pause();
        QVERIFY(actions_.play && !actions_.pause && actions_.stop);
        QVERIFY(scan_->Set_Scan_Equipamento_RVB.load());   // kept until the worker ends
        QCOMPARE(stopped.count(), 0);

        probe_->hold = false;
        QVERIFY(waitIdle());
        QTRY_COMPARE(stopped.count(), 1);
        QVERIFY(actions_.play && !actions_.pause && !actions_.stop);
        QVERIFY(!scan_->Set_Scan_Equipamento_RVA.load());
        QVERIFY(!scan_->Set_Scan_Equipamento_RVB.load());
    }

    // Pause, then Play again while the old worker is still in its loop: never
    // two workers, and the old worker's end does not stop the new run.
    void startRequestDuringAWorkersEnding()
    {
        scan_->Set_Scan_Play();
        QVERIFY(QTest::qWaitFor([this] { return probe_->runs.load() == 1; }, 5000));
        probe_->hold = true;
        scan_->Set_Scan_Pause();
        scan_->Set_Scan_Play();
        QCOMPARE(scan_->workersStarted(), 1);
        QSignalSpy stopped(scan_.get(), &ScanControl::indicadoresParados);

        probe_->hold = false;   // the old worker now sees its run is over
        QVERIFY(QTest::qWaitFor([this] { return probe_->runs.load() == 2; }, 5000));
        QCOMPARE(scan_->workersStarted(), 2);
        QCOMPARE(probe_->maxRunning.load(), 1);
        QTest::qWait(50);
        QCOMPARE(stopped.count(), 0);
        QVERIFY(scan_->Set_Scan_Equipamento.load());
        QVERIFY(!actions_.play && actions_.pause && actions_.stop);

        scan_->Set_Scan_Stop();
        QVERIFY(waitIdle());
        QCOMPARE(probe_->running.load(), 0);
    }

    // "Salvar" saves the file of each marked model that has parameter files;
    // only a save that wrote its file clears that model's mark. A save
    // cancelled keeps the mark and starts nothing (polling would read the
    // relay's values back over the edits). "Não Salvar" drops the marks. The
    // RVC has no parameter files: nothing to save, its mark goes.
    void unsavedParametersAskFirst_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QList<int>>("cancelados");
        QTest::addColumn<QList<int>>("saved");
        QTest::addColumn<int>("marcas");
        QTest::addColumn<bool>("inicia");
        QTest::newRow("salvar") << QStringLiteral("Salvar") << QList<int>{} << QList<int>{EQ_RVA, EQ_RVB} << 0 << true;
        QTest::newRow("salvar, RVB cancelled")
            << QStringLiteral("Salvar") << QList<int>{EQ_RVB} << QList<int>{EQ_RVA, EQ_RVB} << 2 << false;
        QTest::newRow("salvar, both cancelled")
            << QStringLiteral("Salvar") << QList<int>{EQ_RVA, EQ_RVB} << QList<int>{EQ_RVA, EQ_RVB} << 3 << false;
        QTest::newRow("nao salvar") << QStringLiteral("Não Salvar") << QList<int>{EQ_RVA} << QList<int>{} << 0 << true;
    }
    // Each scan control follows the settings it was handed, not another's:
    // the road of its own settings says which part of a relay it cannot read,
    // and its own settings get the address a relay is started at.
    void eachScanFollowsTheSettingsItWasHanded()
    {
        Comunicacao outra;
        outra.config.Set_SerialEnable(COM_TCP);
        outra.config.Set_Address_Modelo(EQ_RVB, 21);
        ScanControl viaTCP(outra.config, outra.transporte, outra.firebase);
        const int enderecoAtual = com_->config.Get_Address();
        QVERIFY(scan_->Parte_Indisponivel(EQ_RVC).isEmpty());
        QVERIFY2(viaTCP.Parte_Indisponivel(EQ_RVC).startsWith(QStringLiteral("RVC: ")),
                 qPrintable(viaTCP.Parte_Indisponivel(EQ_RVC)));
        viaTCP.Liga_Modelo(EQ_RVB, true);
        QCOMPARE(outra.config.Get_Address(), 21);
        QCOMPARE(com_->config.Get_Address_Modelo(EQ_RVB), 1);
        QCOMPARE(com_->config.Get_Address(), enderecoAtual);
    }

    // The unsaved-parameter marks, one bit per model; an id that names no model clears them all.
    void parametersChangedMarksFormAMask()
    {
        ScanControl &s = *scan_;
        QCOMPARE(s.Get_AlteracaoParametros(), 0);
        s.Set_AlteracaoParametros(EQ_RVB, true);
        QCOMPARE(s.Get_AlteracaoParametros(), 2);
        s.Set_AlteracaoParametros(EQ_RVA, true);
        s.Set_AlteracaoParametros(EQ_RVC, true);
        QCOMPARE(s.Get_AlteracaoParametros(), 7);
        s.Set_AlteracaoParametros(EQ_RVA, false);
        QCOMPARE(s.Get_AlteracaoParametros(), 6);
        s.Set_AlteracaoParametros();
        QCOMPARE(s.Get_AlteracaoParametros(), 0);
        s.Set_AlteracaoParametros(EQ_RVC, true);
        s.Set_AlteracaoParametros(99, true);   // not a model: clears all
        QCOMPARE(s.Get_AlteracaoParametros(), 0);
    }

    void unsavedParametersAskFirst()
    {
        QFETCH(QString, option);
        QFETCH(QList<int>, cancelados);
        QFETCH(QList<int>, saved);
        QFETCH(int, marcas);
        QFETCH(bool, inicia);
        calvetra::FakeClock clock;
        calvetra::ScopedClock scoped(clock);
        QList<int> gravados;
        // A save that writes its file clears its model's mark, as the parameter file's save does.
        scan_->gravaMapaRegistrador = [this, &gravados, cancelados](int d) {
            gravados << d;
            if (!cancelados.contains(d))
                scan_->Set_AlteracaoParametros(d, false);
        };
        for (int d : {EQ_RVA, EQ_RVB, EQ_RVC})
            scan_->Set_AlteracaoParametros(d, true);
        scan_->Liga_Modelo(EQ_RVB, true);

        QSignalSpy ask(scan_.get(), &ScanControl::pedeSalvarParametros);
        QSignalSpy avisos(&scan_->log, &Log_Comunicacao::aviso);
        scan_->Set_Scan_Play();
        QCOMPARE(ask.count(), 1);
        QCOMPARE(ask.at(0).at(0).toInt(), 7);
        QCOMPARE(scan_->workersStarted(), 0);
        QVERIFY(!scan_->Set_Scan_Equipamento.load());

        QSignalSpy fecha(scan_.get(), &ScanControl::fechaWarning);
        scan_->Salvar_Mapa_Warning(7, option);
        QCOMPARE(gravados, saved);
        QCOMPARE(scan_->Get_AlteracaoParametros(), marcas);
        // The answer takes effect half a second later on the clock, and the
        // GUI thread never waits for it.
        QCOMPARE(clock.sleepCount(), 0L);
        clock.advance(0.45);
        QTest::qWait(150);
        QCOMPARE(fecha.count(), 0);
        QCOMPARE(scan_->workersStarted(), 0);
        clock.advance(0.05);
        QTRY_COMPARE(fecha.count(), 1);
        QCOMPARE(clock.sleepCount(), 0L);
        QCOMPARE(scan_->workersStarted(), inicia ? 1 : 0);
        QCOMPARE(scan_->Set_Scan_Equipamento.load(), inicia);
        if (inicia) {
            QVERIFY(!actions_.play && actions_.pause && actions_.stop);
            QCOMPARE(avisos.count(), 0);
        } else {
            // Stopped, and the status bars say which relay's parameters wait.
            QVERIFY(actions_.play && !actions_.pause && !actions_.stop);
            QVERIFY(!scan_->Scan_Modelo(EQ_RVB).load());
            QCOMPARE(avisos.count(), 1);
            QVERIFY2(avisos.at(0).at(0).toString().contains(QStringLiteral("RVB")), qPrintable(avisos.at(0).at(0).toString()));
        }
        scan_->Set_Scan_Stop();
        QVERIFY(waitIdle());
    }

    // A Stop or Pause given while the answer waits is the later command: the
    // scan stays stopped and the answer's start never comes.
    void aCommandWhileTheAnswerWaitsWins_data()
    {
        QTest::addColumn<bool>("pausa");
        QTest::newRow("stop") << false;
        QTest::newRow("pause") << true;
    }
    void aCommandWhileTheAnswerWaitsWins()
    {
        QFETCH(bool, pausa);
        calvetra::FakeClock clock;
        calvetra::ScopedClock scoped(clock);
        scan_->Set_AlteracaoParametros(EQ_RVA, true);
        scan_->Liga_Modelo(EQ_RVB, true);
        scan_->Set_Scan_Play();
        scan_->Salvar_Mapa_Warning(1, QStringLiteral("Não Salvar"));
        if (pausa)
            scan_->Set_Scan_Pause();
        else
            scan_->Set_Scan_Stop();
        clock.advance(1.0);
        QTest::qWait(200);
        QCOMPARE(scan_->workersStarted(), 0);
        QVERIFY(!scan_->Set_Scan_Equipamento.load());
        QCOMPARE(scan_->Get_AlteracaoParametros(), 0);
    }

    void aFailingLoopIsReportedAndStillStopsTheScan()
    {
        scan_->setLoops({[](ScanControl &) { throw std::runtime_error("porta perdida"); }, {}, {}});
        QSignalSpy stopped(scan_.get(), &ScanControl::indicadoresParados);
        scan_->Set_Scan_Play();
        QVERIFY(waitIdle());
        QTRY_COMPARE(stopped.count(), 1);
        QVERIFY(!scan_->Set_Scan_Equipamento.load());
        QVERIFY(actions_.play);
    }

    void tcpWithNothingListeningPreparesTheErrorText()
    {
        // A loopback port that nobody listens on.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();
        com_->config.Set_TCP_IP(QStringLiteral("127.0.0.1"));
        com_->config.Set_PORT_TCP_IP(QString::number(port));
        com_->config.Set_SerialEnable(COM_TCP);

        QSignalSpy texto(scan_.get(), &ScanControl::erroComunicacaoTCP);
        scan_->Set_Scan_Play();
        QVERIFY(waitIdle(15000));
        QTRY_COMPARE(texto.count(), 1);
        QCOMPARE(texto.at(0).at(0).toString(),
                 QStringLiteral(" Erro de Comunicação \n Address: 127.0.0.1 \n Porta: %1 ").arg(port));
        QCOMPARE(com_->transporte.viewError.load(), 1);
        QCOMPARE(probe_->runs.load(), 0);
        QVERIFY(actions_.play && !actions_.stop);
    }

    // The worker reports a failure through error, and finished still comes last.
    void workerReportsFailureThenFinished()
    {
        QStringList order;
        QString value;
        auto *w = new Worker([](const Worker::ProgressCallback &) -> QVariant {
            throw std::runtime_error("sem resposta");
        });
        WorkerSignals *sig = w->workerSignals();
        connect(sig, &WorkerSignals::error, this, [&](const QString &, const QString &v, const QString &trace) {
            order << QStringLiteral("error");
            value = v;
            QVERIFY(trace.contains(QStringLiteral("sem resposta")));
        });
        connect(sig, &WorkerSignals::result, this, [&] { order << QStringLiteral("result"); });
        connect(sig, &WorkerSignals::finished, this, [&] { order << QStringLiteral("finished"); });
        QThreadPool::globalInstance()->start(w);
        QTRY_COMPARE(order, (QStringList{"error", "finished"}));
        QCOMPARE(value, QStringLiteral("sem resposta"));
        delete sig;

        auto *ok = new Worker([](const Worker::ProgressCallback &progress) -> QVariant {
            progress(50);
            return 42;
        });
        sig = ok->workerSignals();
        QSignalSpy result(sig, &WorkerSignals::result);
        QSignalSpy progress(sig, &WorkerSignals::progress);
        QSignalSpy finished(sig, &WorkerSignals::finished);
        QThreadPool::globalInstance()->start(ok);
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(result.at(0).at(0).toInt(), 42);
        QCOMPARE(progress.at(0).at(0).toInt(), 50);
        delete sig;
    }

    void shutdownWaitsForTheWorker()
    {
        scan_->Set_Scan_Play();
        QVERIFY(QTest::qWaitFor([this] { return probe_->runs.load() == 1; }, 5000));
        scan_->shutdown();
        QCOMPARE(probe_->running.load(), 0);
        QVERIFY(!scan_->Set_Scan_Equipamento.load());
    }
};

QTEST_GUILESS_MAIN(TestScanControl)
#include "tst_ScanControl.moc"

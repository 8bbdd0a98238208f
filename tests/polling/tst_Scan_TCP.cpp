// SPDX-License-Identifier: GPL-3.0-or-later
// The TCP poll cycle and write pass against a scripted gateway, on a fake clock.
#include "Clock.h"
#include "Comunicacao.h"
#include "Estado_Scan.h"
#include "Diagnostico.h"
#include "Log_Comunicacao.h"
#include "Mapa_RS485.h"
#include "Modelos.h"
#include "Scan_TCP.h"
#include "CicloTeste.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// A gateway image of 100 registers; records every operation.
struct GatewayRoteiro : Barramento_TCP {
    QStringList eventos;
    std::vector<int> imagem = std::vector<int>(TOTAL_SCAN_EQUIPAMENTO, 0);
    bool ligado = true;
    bool blocoFalha = false;
    bool escritaFalha = false;
    bool reabreFalha = false;
    double periodoSeg = 10.0;
    std::vector<double> horasReabre;

    bool conectado() override { return ligado; }
    bool reabre() override
    {
        eventos << QStringLiteral("reabre");
        horasReabre.push_back(calvetra::now());
        return ligado && !reabreFalha;
    }
    std::optional<std::vector<int>> readHoldingRegistersMultiple(int first, int count) override
    {
        eventos << QStringLiteral("bloco %1 %2").arg(first).arg(count);
        if (blocoFalha)
            return std::nullopt;
        return std::vector<int>(imagem.begin() + first, imagem.begin() + first + count);
    }
    bool WriteSingleRegister(int registry, int value) override
    {
        calvetra::sleepFor(1.0);
        eventos << QStringLiteral("escreve %1=%2").arg(registry).arg(value);
        if (escritaFalha)
            return false;
        imagem[registry] = value;
        return true;
    }
    double periodo() override { return periodoSeg; }
};

} // namespace

class TestScanTCP : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<Ambiente_Ciclo> amb_;
    GatewayRoteiro gw_;
    std::unique_ptr<Comunicacao> com_;   // built-in settings, no file
    std::unique_ptr<Log_Comunicacao> log_;
    bool ativo_ = true;
    std::function<bool()> ativoAte_;

    std::unique_ptr<Scan_TCP> novoScan()
    {
        return std::make_unique<Scan_TCP>(gw_, *log_, [this] { return ativoAte_ ? ativoAte_() : ativo_; });
    }

    static void liga(int device, int address)
    {
        Habilita_Leitura_Modelo(device, true);
        Configura_Endereco_Modelo(device, address);
    }

private slots:
    void init()
    {
        amb_ = std::make_unique<Ambiente_Ciclo>();
        gw_ = GatewayRoteiro();
        for (int n = 0; n < TOTAL_SCAN_EQUIPAMENTO; ++n)
            gw_.imagem[n] = 500 + n;
        com_ = std::make_unique<Comunicacao>();
        const Config_Comunicacao &config = com_->config;
        log_ = std::make_unique<Log_Comunicacao>(config, [&config](int device) { return config.Get_Address_Modelo(device); });
        ativo_ = true;
        Eddress_Show = 1;
        Diag::Error = 0;
        Diag::Scan = 0;
    }
    void cleanup()
    {
        log_.reset();
        com_.reset();
        amb_.reset();
    }

    void slotsZeroTo25StoreRegistersZeroTo25()
    {
        liga(EQ_RVA, 3);   // read slots 0..25
        const int antes = Read_Registro_RS485.value(Read_RVB_ATA_S1);
        auto scan = novoScan();
        scan->Scan_Equipamentos_TCP();

        QCOMPARE(gw_.eventos, QStringList{QStringLiteral("bloco 0 100")});
        for (int n = Read_RVA; n < FIM_RVA_REGISTRO; ++n)
            QCOMPARE(Read_Registro_RS485.value(n), 500 + n);
        QCOMPARE(Read_Registro_RS485.value(Read_RVB_ATA_S1), antes);   // switched off: untouched
        // Counted for the relay at the slots' address, 3.
        QCOMPARE(Msg_RVA_TX.load(), 26u);
        QCOMPARE(Msg_RVA_RX.load(), 26u);
        QCOMPARE(Msg_RVA_Error.load(), 0u);
        QCOMPARE(Msg_RVB_TX.load(), 0u);
        QCOMPARE(scan->ciclos.load(), 1u);
        QCOMPARE(amb_->clock.totalSlept(), 1.0);   // the pause before the block
        // The temperatures went to the relay's temperature log, like the serial road.
        QVERIFY(QFile::exists(amb_->dir.parent() + QStringLiteral("/Log/LogAddress_3.RVA")));
    }

    // The gateway knows the registers by slot, but the records in the relay's
    // log carry the relay's own register numbers, as the serial road writes
    // them into the same files: R29 is sensor 1 on every road.
    void temperatureRecordsCarryTheRelaysRegisterNumbers_data()
    {
        QTest::addColumn<int>("device");
        QTest::addColumn<int>("regInic");
        QTest::addColumn<QList<int>>("registros");
        QTest::newRow("RVA") << EQ_RVA << 0 << QList<int>{29, 30, 31};
        QTest::newRow("RVB") << EQ_RVB << 0 << QList<int>{29, 30, 31, 32};
        QTest::newRow("RVA, firmware 6.0") << EQ_RVA << 2 << QList<int>{28, 29, 30};
    }
    void temperatureRecordsCarryTheRelaysRegisterNumbers()
    {
        QFETCH(int, device);
        QFETCH(int, regInic);
        QFETCH(QList<int>, registros);
        const Modelo_Rele &m = modeloRele(device);
        com_->config.Set_Inicio_Registro(regInic);
        liga(device, 9);
        auto scan = novoScan();
        scan->Scan_Equipamentos_TCP();
        com_->config.Set_Inicio_Registro(0);

        QFile f(Log_Comunicacao::arquivoTemperatura(device, 9));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QStringList vistos;
        for (const QByteArray &l : f.readAll().split('\n'))
            if (!l.isEmpty())
                vistos << QString::fromLatin1(l.left(l.indexOf(",V")));
        QStringList esperados;
        for (int s = 0; s < m.sensors; ++s)
            esperados << QStringLiteral("A9  ,R%1").arg(registros.at(s)).leftJustified(10, QLatin1Char(' '));
        QCOMPARE(vistos, esperados);
    }

    void aPendingWriteOnSlot30GoesToRegister30BeforeTheBlock()
    {
        liga(EQ_RVB, 5);   // read slots 26..64
        Write_Registro_RS485.queue(30, 42);
        QSignalSpy linhas(log_.get(), &Log_Comunicacao::linha);
        auto scan = novoScan();
        scan->Scan_Equipamentos_TCP();

        QCOMPARE(gw_.eventos, (QStringList{"escreve 30=42", "bloco 0 100"}));
        QVERIFY(!Write_Registro_RS485.flag(30));
        QCOMPARE(Read_Registro_RS485.value(30), 42);   // read back in the same cycle
        QCOMPARE(Diag::Scan.load(), 1);
        QCOMPARE(linhas.first().at(1).toString(), QStringLiteral("Write"));
    }

    void aFailedWriteSpendsItsRetriesAndIsNeverASuccess()
    {
        liga(EQ_RVA, 3);
        gw_.escritaFalha = true;
        Write_Registro_RS485.queue(Write_RVA_TRD, 10);
        auto scan = novoScan();
        for (int pass = 0; pass < 6; ++pass)
            scan->Scan_Equipamentos_Write_TCP();
        QCOMPARE(gw_.eventos.filter(QStringLiteral("escreve 7=10")).size(), 4);
        QVERIFY(!Write_Registro_RS485.flag(Write_RVA_TRD));
        QCOMPARE(Diag::Scan.load(), 0);
        QCOMPARE(Diag::Error.load(), 4);
    }

    void badValuesAndFailedBlocks_data()
    {
        QTest::addColumn<bool>("blocoFalha");
        QTest::addColumn<int>("falhas");      // failed slots of the RVA
        QTest::newRow("65535 fails its slot only") << false << 1;
        QTest::newRow("a failed block fails every enabled slot once") << true << 26;
    }
    void badValuesAndFailedBlocks()
    {
        QFETCH(bool, blocoFalha);
        QFETCH(int, falhas);
        liga(EQ_RVA, 3);
        Read_Registro_RS485.setValue(Read_RVA_TRD, 77);
        gw_.imagem[Read_RVA_TRD] = 65535;
        gw_.blocoFalha = blocoFalha;
        auto scan = novoScan();
        scan->Scan_Equipamentos_TCP();

        QCOMPARE(Read_Registro_RS485.value(Read_RVA_TRD), 77);   // kept, never 65535
        QCOMPARE(scan->Msg_Error.load(), static_cast<quint64>(falhas));
        QCOMPARE(Msg_RVA_Error.load(), static_cast<quint64>(falhas));
        QCOMPARE(Msg_RVA_RX.load(), static_cast<quint64>(26 - falhas));
        QCOMPARE(Msg_RVA_TX.load(), 26u);

        // A failed exchange makes the next cycle start on a fresh connection.
        gw_.blocoFalha = false;
        gw_.eventos.clear();
        scan->Scan_Equipamentos_TCP();
        const QStringList esperado = blocoFalha ? QStringList{"reabre", "bloco 0 100"} : QStringList{"bloco 0 100"};
        QCOMPARE(gw_.eventos, esperado);
        QCOMPARE(scan->reaberturas.load(), blocoFalha ? 1u : 0u);
    }

    void theLoopRunsACycleAtOnceThenOncePerPeriod()
    {
        liga(EQ_RVA, 3);
        auto scan = novoScan();
        const double inicio = amb_->clock.now();
        int ciclos = 0;
        scan->aoFimDoCiclo = [&](double) {
            if (++ciclos == 3)
                ativo_ = false;
        };
        QVERIFY(scan->Scan_Eddress_TCP());
        QCOMPARE(ciclos, 3);
        // The first block goes out after the 1 s pause, far inside a fresh
        // connection's 5 s; the next ones one period apart.
        const double duracao = amb_->clock.now() - inicio;
        QVERIFY2(duracao > 2 * 10.0 && duracao < 2 * 10.0 + 1.1, qPrintable(QString::number(duracao)));
        // Sleeps only: 1 ms steps between checks, about 9 s of them per period.
        QVERIFY2(qAbs(amb_->clock.sleepCount() - 18000) < 100, qPrintable(QString::number(amb_->clock.sleepCount())));
    }

    // A gateway that stays away: reopenings back off from 1 s to 30 s, the
    // loss and the return are said once each, and reading resumes by itself.
    void aLostGatewayIsReopenedWithBackOff()
    {
        liga(EQ_RVA, 3);
        gw_.periodoSeg = 1.0;
        gw_.blocoFalha = true;
        gw_.reabreFalha = true;
        auto scan = novoScan();
        QStringList avisos;
        scan->aoAviso = [&](const QString &t) { avisos << t; };
        const double inicio = amb_->clock.now();
        double fim = inicio + 200.0;   // the last wait may take 30 s after the return
        int ciclosBons = 0;
        scan->aoFimDoCiclo = [&](double) {
            if (!gw_.blocoFalha && ++ciclosBons == 2)
                fim = 0.0;
        };
        ativoAte_ = [&] {
            if (amb_->clock.now() > inicio + 100.0 && gw_.reabreFalha) {
                gw_.reabreFalha = false;   // the gateway is back
                gw_.blocoFalha = false;
            }
            return amb_->clock.now() < fim;
        };
        QVERIFY(scan->Scan_Eddress_TCP());
        ativoAte_ = nullptr;

        const std::vector<double> &h = gw_.horasReabre;
        QVERIFY2(h.size() >= 8, qPrintable(QString::number(h.size())));
        // Gaps between failed attempts grow 1, 2, 4, 8, 16, then stay at 30
        // (each within the 1 s poll period plus the loop's step).
        const double esperado[] = {1, 2, 4, 8, 16, 30};
        for (std::size_t i = 0; i + 1 < h.size() && i < 6; ++i) {
            const double gap = h[i + 1] - h[i];
            QVERIFY2(gap >= esperado[i] - 0.01 && gap <= esperado[i] + 1.1,
                     qPrintable(QStringLiteral("gap %1: %2").arg(i).arg(gap)));
        }
        QVERIFY2(avisos.size() == 2, qPrintable(avisos.join(QStringLiteral(" | "))));
        QVERIFY2(avisos[0].contains(QStringLiteral("perdida")), qPrintable(avisos[0]));
        QVERIFY2(avisos[1].contains(QStringLiteral("restabelecida")), qPrintable(avisos[1]));
        QCOMPARE(ciclosBons, 2);
    }

    void aLoopWithoutAConnectionEndsAtOnce()
    {
        gw_.ligado = false;
        auto scan = novoScan();
        QVERIFY(!scan->Scan_Eddress_TCP());
        QVERIFY(gw_.eventos.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestScanTCP)
#include "tst_Scan_TCP.moc"

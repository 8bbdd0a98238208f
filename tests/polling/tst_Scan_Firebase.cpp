// SPDX-License-Identifier: GPL-3.0-or-later
// The Firebase poll cycle, history fetch and write pass against a scripted
// gateway channel, on a fake clock.
#include "Clock.h"
#include "Defaut_Setup.h"
#include "Diagnostico.h"
#include "Log_Comunicacao.h"
#include "Mapa_RS485.h"
#include "Modelo_Rele.h"
#include "Modelos.h"
#include "Scan_Firebase.h"
#include "CicloTeste.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

struct CanalRoteiro : Canal_Firebase {
    QStringList eventos;
    std::vector<Registro_Firebase> buffer;
    bool erroGateway = false;
    bool escritaFalha = false;
    double periodoSeg = 60.0;

    std::vector<Registro_Firebase> Read_Holding_Firebase() override
    {
        eventos << QStringLiteral("registros");
        return buffer;
    }
    bool Error_Gateway() override { return erroGateway; }
    bool WriteSingleRegister_Firebase(int address, int registro, int value) override
    {
        eventos << QStringLiteral("escreve %1 R%2=%3").arg(address).arg(registro).arg(value);
        return !escritaFalha;
    }
    bool Atualiza_Log_Firebase() override
    {
        eventos << QStringLiteral("historico");
        return true;
    }
    double periodo() override { return periodoSeg; }
};

} // namespace

class TestScanFirebase : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<Ambiente_Ciclo> amb_;
    CanalRoteiro canal_;
    std::unique_ptr<Log_Comunicacao> log_;
    std::atomic<int> pedido_{0};
    bool ativo_ = true;

    std::unique_ptr<Scan_Firebase> novoScan()
    {
        return std::make_unique<Scan_Firebase>(canal_, *log_, pedido_, [this] { return ativo_; });
    }
    static void liga(int device, int address)
    {
        supervisorio_Modbus.Set_Address_Modelo(device, address);
        Habilita_Leitura_Modelo(device, true);
        Configura_Endereco_Modelo(device, address);
    }
    // The gateway's mirror of every register of a model at `address`, value = register + 1.
    void espelha(int device, int address)
    {
        const Modelo_Rele &m = modeloRele(device);
        for (int n = m.base; n < m.end; ++n) {
            const int r = Read_Registro_RS485.get(n).Registry;
            canal_.buffer.push_back(Registro_Firebase{address, r, r + 1, 5.0});
        }
    }

private slots:
    void init()
    {
        amb_ = std::make_unique<Ambiente_Ciclo>();
        canal_ = CanalRoteiro();
        log_ = std::make_unique<Log_Comunicacao>([](int device) { return supervisorio_Modbus.Get_Address_Modelo(device); });
        pedido_ = 0;
        ativo_ = true;
    }
    void cleanup() { amb_.reset(); }

    void slotsMatchTheBufferByAddressAndRegister()
    {
        liga(EQ_RVB, 1);   // the Firebase device address
        liga(EQ_RVA, 3);   // another relay: never in the buffer
        espelha(EQ_RVB, 1);
        const int antesRVA = Read_Registro_RS485.value(Read_RVA_ATA_S1);
        auto scan = novoScan();
        bool gateway = true;
        scan->aoEstadoGateway = [&](bool e) { gateway = e; };
        scan->Scan_Equipamentos_Firebase();

        QCOMPARE(canal_.eventos, QStringList{QStringLiteral("registros")});
        for (int n = Read_RVB; n < FIM_RVB_REGISTRO; ++n)
            QCOMPARE(Read_Registro_RS485.value(n), Read_Registro_RS485.get(n).Registry + 1);
        QCOMPARE(Msg_RVB_RX.load(), 39u);
        QCOMPARE(Msg_RVB_Error.load(), 0u);
        // The RVA at 3 fails on every enabled slot, even where its register
        // numbers are the RVB's.
        QCOMPARE(Read_Registro_RS485.value(Read_RVA_ATA_S1), antesRVA);
        QCOMPARE(Msg_RVA_TX.load(), 26u);
        QCOMPARE(Msg_RVA_Error.load(), 26u);
        QCOMPARE(scan->Msg_Error.load(), 26u);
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
        QCOMPARE(Msg_RVB_Error.load(), 39u);
        QCOMPARE(Msg_RVB_RX.load(), 0u);
        QCOMPARE(Read_Registro_RS485.value(Read_RVB_TEMP_S1), 555);
        QCOMPARE(linhas.count(), 39);
        QCOMPARE(linhas.last().at(1).toString(), QStringLiteral("Error"));
        QVERIFY(gateway);
    }

    void aHistoryRequestTakesTheCyclesPlaceOnce()
    {
        liga(EQ_RVB, 1);
        espelha(EQ_RVB, 1);
        pedido_ = EQ_RVB;
        auto scan = novoScan();
        int recarregado = 0;
        scan->aoHistorico = [&](int device) { recarregado = device; };
        scan->Scan_Equipamentos_Firebase();
        QCOMPARE(canal_.eventos, QStringList{QStringLiteral("historico")});
        QCOMPARE(recarregado, EQ_RVB);
        QCOMPARE(pedido_.load(), 0);
        QCOMPARE(Msg_RVB_TX.load(), 0u);   // no registers this time
        scan->Scan_Equipamentos_Firebase();
        QCOMPARE(canal_.eventos, (QStringList{"historico", "registros"}));
        QCOMPARE(Msg_RVB_RX.load(), 39u);
    }

    void writesGoOneAtATimeWithTheirRetries()
    {
        liga(EQ_RVB, 1);
        Write_Registro_RS485.queue(Write_RVB_TRD, 10);
        auto scan = novoScan();
        scan->Scan_Equipamentos_Write_Firebase();
        const int reg = Write_Registro_RS485.get(Write_RVB_TRD).Registry;
        QCOMPARE(canal_.eventos, QStringList{QStringLiteral("escreve 1 R%1=10").arg(reg)});
        QVERIFY(!Write_Registro_RS485.flag(Write_RVB_TRD));
        QCOMPARE(Diag::Scan.load(), 1);

        canal_.escritaFalha = true;
        canal_.eventos.clear();
        Write_Registro_RS485.queue(Write_RVB_TRD, 11);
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
        canal_.periodoSeg = 2.0;
        auto scan = novoScan();
        int ciclos = 0;
        const double inicio = amb_->clock.now();
        scan->aoFimDoCiclo = [&](double) {
            if (++ciclos == 3)
                ativo_ = false;
        };
        // A write queued after the first cycle goes out in the next pass between cycles.
        canal_.eventos.clear();
        Write_Registro_RS485.queue(Write_RVB_TRD, 12);
        scan->Scan_Eddress_Firebase();
        QCOMPARE(ciclos, 3);
        QCOMPARE(canal_.eventos.filter(QStringLiteral("registros")).size(), 3);
        QCOMPARE(canal_.eventos.filter(QStringLiteral("escreve")).size(), 1);
        QCOMPARE(canal_.eventos.at(1).left(7), QStringLiteral("escreve"));
        const double duracao = amb_->clock.now() - inicio;
        QVERIFY2(duracao > 4.0 && duracao < 5.1, qPrintable(QString::number(duracao)));
        // Half-second sleeps between cycles: no spinning.
        QVERIFY(amb_->clock.sleepCount() < 20);
    }
};

QTEST_GUILESS_MAIN(TestScanFirebase)
#include "tst_Scan_Firebase.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
// The real serial scan over a site of two RVB (and an RVA) that relay-sim
// simulates from the same site file, on a pty pair: each RVB's slots hold its
// own relay's values, and a setpoint queued on one RVB's write slot reaches
// that relay alone.
#include "Arquivo_Site.h"
#include "Clock.h"
#include "Config_Serial.h"
#include "Comunicacao.h"
#include "Mapa_RS485.h"
#include "Modelos.h"
#include "Port_Com_RS485.h"
#include "RelaySimTeste.h"
#include "SiteTeste.h"
#include "TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {
const QByteArray kSite = "RVB;12;Trafo 1\nRVA;4;Seco\nRVB;9;Trafo 2\n";
}

class TestScanSerialSite : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TempWorkDir> dir_;
    std::unique_ptr<calvetra::ScaledClock> clock_;
    std::unique_ptr<calvetra::ScopedClock> scoped_;
    std::unique_ptr<Comunicacao> com_;
    std::unique_ptr<ScanControl> scan_;
    std::atomic<int> ciclos_{0};
    QProcess sim_;
    Rele *rvb1_ = nullptr, *rvb2_ = nullptr;

private slots:
    void initTestCase()
    {
        dir_ = std::make_unique<TempWorkDir>();
        const QString arquivo = dir_->parent() + QStringLiteral("/Reles.Conf");
        QVERIFY(Define_Site_Teste(arquivo, kSite));
        QCOMPARE(Site_Reles().size(), std::size_t(3));
        rvb1_ = Site_Reles()[0];
        rvb2_ = Site_Reles()[2];
        QCOMPARE(rvb2_->modelo, &Modelo_RVB());

        const QString link = dir_->parent() + QStringLiteral("/ttyRELAYS");
        QVERIFY(Inicia_RelaySim_RTU(sim_, QStringLiteral(RELAY_SIM), link,
                                    {QStringLiteral("--site"), arquivo, QStringLiteral("--quiet")}));
        // Config.Conf's own addresses (3, 5, 7) are not the site's.
        QVERIFY(Escreve_Config_Serial(QDir::currentPath(), link, 3, 5, 7));

        Mapa_RS485_Reset();
        Inicializa_Modelos();
        com_ = std::make_unique<Comunicacao>(QDir::currentPath());
        Enderecos_Do_Site(com_->config);
        Configura_Valores_Iniciais();
        Configura_Endereco_Equipamento();
        clock_ = std::make_unique<calvetra::ScaledClock>(20.0);
        scoped_ = std::make_unique<calvetra::ScopedClock>(*clock_);
        scan_ = std::make_unique<ScanControl>(com_->config, com_->transporte, com_->firebase);
        connect(scan_.get(), &ScanControl::cicloConcluido, this, [this] { ++ciclos_; }, Qt::DirectConnection);
    }

    void cleanupTestCase()
    {
        scan_->shutdown();
        scan_.reset();
        com_.reset();
        scoped_.reset();
        clock_.reset();
        Para_Processo(sim_);
        dir_.reset();
    }

    void aSetpointWrittenToOneRvbReachesThatRelayAlone()
    {
        QCOMPARE(com_->config.Get_Address_Modelo(EQ_RVB), 12);
        QCOMPARE(com_->config.Get_Address_Modelo(rvb2_->id), 9);
        scan_->Liga_Modelo(rvb1_->id, true);
        scan_->Liga_Modelo(rvb2_->id, true);
        scan_->Set_Scan_Play();
        QVERIFY(Espera_Ciclos(ciclos_, 2));
        // Each RVB answered at its own address (the relay reports it).
        QCOMPARE(Read_Registro_RS485.value(rvb1_->slot(Read_RVB_ADDRESS_ERS)), 12);
        QCOMPARE(Read_Registro_RS485.value(rvb2_->slot(Read_RVB_ADDRESS_ERS)), 9);
        QVERIFY(rvb1_->rx.load() > 0 && rvb2_->rx.load() > 0);
        QCOMPARE(rvb1_->err.load() + rvb2_->err.load(), std::uint64_t(0));

        const int alarme1 = Read_Registro_RS485.value(rvb1_->slot(Read_RVB_ATA_S1));
        const int alarme2 = Read_Registro_RS485.value(rvb2_->slot(Read_RVB_ATA_S1));
        QCOMPARE(alarme2, alarme1);   // both at the relay's default
        const int novo = alarme2 - 7;
        Write_Registro_RS485.queue(rvb2_->slot(Read_RVB_ATA_S1), novo);
        QCOMPARE(Write_Registro_RS485.get(rvb2_->slot(Read_RVB_ATA_S1)).Address, 9);
        QVERIFY(Espera_Ciclos(ciclos_, 3));
        QVERIFY(!Write_Registro_RS485.flag(rvb2_->slot(Read_RVB_ATA_S1)));
        // Read back from the relays themselves.
        QCOMPARE(Read_Registro_RS485.value(rvb2_->slot(Read_RVB_ATA_S1)), novo);
        QCOMPARE(Read_Registro_RS485.value(rvb1_->slot(Read_RVB_ATA_S1)), alarme1);
    }
};

QTEST_GUILESS_MAIN(TestScanSerialSite)
#include "tst_Scan_Serial_Site.moc"

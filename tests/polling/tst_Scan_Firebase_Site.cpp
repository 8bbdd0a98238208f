// SPDX-License-Identifier: GPL-3.0-or-later
// The real Firebase scan over a site of two RVB, two RVA and an RVC that
// relay-sim's field gateway publishes from the same site file, each relay
// under its own address node and at its own load: each relay's slots and
// temperature log hold its own values, a setpoint and a history request reach
// that relay's node alone, and one relay the gateway stops reaching goes stale
// alone.
#include "Arquivo_Site.h"
#include "Clock.h"
#include "Comunicacao.h"
#include "Firebase_Gateway.h"
#include "Mapa_RS485.h"
#include "Modelos.h"
#include "Port_Com_RS485.h"
#include "RelaySimTeste.h"
#include "SiteTeste.h"
#include "Registro_Slot.h"
#include "TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <cstdlib>
#include <memory>

namespace {
const QByteArray kSite = "RVB;12;Trafo 1\nRVA;4;Seco\nRVB;9;Trafo 2\nRVC;7;Principal\nRVA;6;Seco 2\n";
// Loads far apart, so that relays of one model read far apart temperatures.
const QStringList kCargas{"12:140", "9:30", "4:120", "6:25", "7:80"};
const QString kMac = QStringLiteral("11:22:33:44:55:66");

struct Registro {
    int endereco, registro, valor;
};

// The records of a temperature log ("A12  ,R29  ,V235  ,T...").
QList<Registro> registros(const QString &arquivo)
{
    QList<Registro> lidos;
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return lidos;
    const QRegularExpression re(QStringLiteral("^A(\\d+)\\s*,R(\\d+)\\s*,V(\\d+)\\s*,T"));
    while (!f.atEnd()) {
        const QString linha = QString::fromLatin1(f.readLine());
        const QRegularExpressionMatch m = re.match(linha);
        lidos << (m.hasMatch() ? Registro{m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()}
                               : Registro{-1, -1, -1});
    }
    return lidos;
}
} // namespace

class TestScanFirebaseSite : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TempWorkDir> dir_;
    std::unique_ptr<calvetra::ScaledClock> clock_;
    std::unique_ptr<calvetra::ScopedClock> scoped_;
    std::unique_ptr<Comunicacao> com_;
    std::unique_ptr<ScanControl> scan_;
    std::atomic<int> ciclos_{0};
    QProcess sim_;
    QString controle_;
    std::vector<Rele *> reles_;

    Rele *rele(int endereco) const
    {
        for (Rele *r : reles_)
            if (com_->config.Get_Address_Modelo(r->id) == endereco)
                return r;
        return nullptr;
    }
    int temperatura(const Rele &r) const { return Read_Registro_RS485.value(r.slot(r.modelo->campos.tempS1)); }

private slots:
    void initTestCase()
    {
        dir_ = std::make_unique<TempWorkDir>();
        const QString arquivo = dir_->parent() + QStringLiteral("/Reles.Conf");
        QVERIFY(Define_Site_Teste(arquivo, kSite));
        reles_ = Site_Reles();
        QCOMPARE(reles_.size(), std::size_t(5));

        controle_ = dir_->parent() + QStringLiteral("/relays.ctl");
        QFile c(controle_);
        QVERIFY(c.open(QIODevice::WriteOnly));
        c.close();
        QStringList extra{QStringLiteral("--site"), arquivo, QStringLiteral("--mac"), kMac,
                          QStringLiteral("--control"), controle_};
        for (const QString &carga : kCargas)
            extra << QStringLiteral("--load") << carga;
        sim_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const int porta = Inicia_RelaySim(sim_, QStringLiteral(RELAY_SIM), QStringLiteral("firebase"), extra);
        QVERIFY(porta > 0);
        qputenv("FIREBASE_DATABASE_EMULATOR_HOST", QByteArray("127.0.0.1:") + QByteArray::number(porta));

        Mapa_RS485_Reset();
        Inicializa_Modelos();
        com_ = std::make_unique<Comunicacao>();
        Enderecos_Do_Site(com_->config);
        com_->config.Set_SerialEnable(QStringLiteral("COM_Firebase"));
        com_->config.FirebaseProjectId(QStringLiteral("calvetra-teste"));
        com_->config.FirebaseMac_ID(kMac);
        com_->config.FirebaseAddress(1);   // no relay of the site is there
        com_->config.Set_Pulling_Firebaise(20);
        Configura_Valores_Iniciais();
        Configura_Endereco_Equipamento();
        // 20 s cycles take 2 s: the gateway's one-second heartbeat is new at each.
        clock_ = std::make_unique<calvetra::ScaledClock>(10.0);
        scoped_ = std::make_unique<calvetra::ScopedClock>(*clock_);
        scan_ = std::make_unique<ScanControl>(com_->config, com_->transporte, com_->firebase);
        connect(scan_.get(), &ScanControl::cicloConcluido, this, [this] { ++ciclos_; }, Qt::DirectConnection);
        for (Rele *r : reles_)
            scan_->Liga_Modelo(r->id, true);
        scan_->Set_Scan_Play();
        QVERIFY(Espera_Ciclos(ciclos_, 2));
    }

    void cleanupTestCase()
    {
        scan_->shutdown();
        scan_.reset();
        com_.reset();
        scoped_.reset();
        clock_.reset();
        sim_.terminate();
        sim_.waitForFinished(5000);
        qunsetenv("FIREBASE_DATABASE_EMULATOR_HOST");
        dir_.reset();
    }

    void eachRelayHoldsItsOwnValues()
    {
        for (Rele *r : reles_) {
            const int endereco = com_->config.Get_Address_Modelo(r->id);
            QVERIFY2(r->rx.load() > 0, qPrintable(r->nome));
            QCOMPARE(r->err.load(), std::uint64_t(0));
            QCOMPARE(scan_->Parte_Indisponivel(r->id), QString());
            // Its own node: the relay reports its own address.
            if (r->modelo->campos.ers >= 0)
                QCOMPARE(Read_Registro_RS485.value(r->slot(r->modelo->campos.ers)), endereco);
        }
        // Relays of one model at loads far apart read far apart.
        QVERIFY(std::abs(temperatura(*rele(12)) - temperatura(*rele(9))) > 100);
        QVERIFY(std::abs(temperatura(*rele(4)) - temperatura(*rele(6))) > 100);

        // Each log holds records of its own relay alone, its sensor 1 near
        // what that relay's slot reads.
        for (Rele *r : reles_) {
            const int endereco = com_->config.Get_Address_Modelo(r->id);
            const int n = r->slot(r->modelo->campos.tempS1);
            const int registro = Registro_Do_Rele(n, com_->config.Get_Inicio_Registro());
            const QList<Registro> lidos = registros(Log_Comunicacao::arquivoTemperatura(r->id, endereco));
            QVERIFY2(!lidos.isEmpty(), qPrintable(r->nome));
            int s1 = 0;
            for (const Registro &x : lidos) {
                QCOMPARE(x.endereco, endereco);
                if (x.registro != registro)
                    continue;
                ++s1;
                QVERIFY2(std::abs(x.valor - temperatura(*r)) < 20,
                         qPrintable(QStringLiteral("%1: %2 against %3").arg(r->nome).arg(x.valor).arg(temperatura(*r))));
            }
            QVERIFY2(s1 > 0, qPrintable(r->nome));
        }
    }

    void aSetpointReachesOnlyItsRelay()
    {
        Rele *rvb1 = rele(12), *rvb2 = rele(9);
        const int alarme1 = Read_Registro_RS485.value(rvb1->slot(Read_RVB_ATA_S1));
        const int alarme2 = Read_Registro_RS485.value(rvb2->slot(Read_RVB_ATA_S1));
        QCOMPARE(alarme2, alarme1);   // both at the relay's default
        const int novo = alarme2 - 7;
        Write_Registro_RS485.queue(rvb2->slot(Read_RVB_ATA_S1), novo);
        QCOMPARE(Write_Registro_RS485.get(rvb2->slot(Read_RVB_ATA_S1)).Address, 9);
        QVERIFY(QTest::qWaitFor([&] { return !Write_Registro_RS485.flag(rvb2->slot(Read_RVB_ATA_S1)); }, 30000));
        QVERIFY(Espera_Ciclos(ciclos_, 2));
        // Read back from the gateway's nodes.
        QCOMPARE(Read_Registro_RS485.value(rvb2->slot(Read_RVB_ATA_S1)), novo);
        QCOMPARE(Read_Registro_RS485.value(rvb1->slot(Read_RVB_ATA_S1)), alarme1);
    }

    void aHistoryRequestFetchesOnlyItsRelaysLogger()
    {
        Rele *rvb2 = rele(9);
        QSignalSpy servidos(scan_.get(), &ScanControl::historicoFirebase);
        scan_->FlagAtualizaDadosFirebase.pede(rvb2->id);
        QVERIFY(servidos.wait(30000));
        QCOMPARE(servidos.at(0).at(0).toInt(), rvb2->id);
        QCOMPARE(servidos.at(0).at(1).toString(), QString());
        const QList<Registro> lidos = registros(Arquivo_Log_Firebase(9));
        QVERIFY(!lidos.isEmpty());
        for (const Registro &x : lidos)
            QCOMPARE(x.endereco, 9);
        for (const Rele *r : reles_)
            if (r != rvb2)
                QVERIFY(!QFile::exists(Arquivo_Log_Firebase(com_->config.Get_Address_Modelo(r->id))));
    }

    // Last: it leaves one relay stale.
    void aRelayTheGatewayNoLongerReachesGoesStaleAlone()
    {
        Rele *seco2 = rele(6);
        QFile c(controle_);
        QVERIFY(c.open(QIODevice::WriteOnly));
        c.write("fault 6:silence=100\n");
        c.close();
        QVERIFY(QTest::qWaitFor([&] { return scan_->log.valoresVelhos(seco2->id); }, 30000));
        const int n = seco2->slot(seco2->modelo->campos.tempS1);
        const int congelado = Read_Registro_RS485.value(n);
        QVERIFY(scan_->Slot_Sem_Leitura_Atual(n));
        QVERIFY(seco2->err.load() > 0);
        QVERIFY(Espera_Ciclos(ciclos_, 1));
        QCOMPARE(Read_Registro_RS485.value(n), congelado);   // nothing made up meanwhile
        for (const Rele *r : reles_) {
            if (r == seco2)
                continue;
            QVERIFY2(!scan_->log.valoresVelhos(r->id), qPrintable(r->nome));
            QVERIFY2(!scan_->Slot_Sem_Leitura_Atual(r->slot(r->modelo->campos.tempS1)), qPrintable(r->nome));
        }
    }
};

QTEST_GUILESS_MAIN(TestScanFirebaseSite)
#include "tst_Scan_Firebase_Site.moc"

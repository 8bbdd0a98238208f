// SPDX-License-Identifier: GPL-3.0-or-later
// A site of 40 relays: the off-line edit mark and the Firebase history request
// of a relay far down the list (the 35th, beyond any 31-bit mask) work as the
// first relay's do.
#include "Arquivo_Site.h"
#include "Clock.h"
#include "Comunicacao.h"
#include "Log_Comunicacao.h"
#include "Mapa_RS485.h"
#include "Modelo_Rele.h"
#include "Modelos.h"
#include "Port_Com_RS485.h"
#include "Scan_Firebase.h"
#include "TestSupport.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

constexpr int kReles = 40;
constexpr int kLonge = 34;   // the 35th relay

// A gateway channel that records which data loggers were fetched.
struct CanalHistorico : Canal_Firebase {
    QList<int> buscados;
    std::vector<Registro_Firebase> Read_Holding_Firebase() override { return {}; }
    bool Error_Gateway() override { return false; }
    bool WriteSingleRegister_Firebase(int, int, int) override { return true; }
    bool Atualiza_Log_Firebase(int endereco, QString &motivo) override
    {
        buscados << endereco;
        motivo.clear();
        return true;
    }
    int Endereco_Historico(const Rele &r) override { return r.endereco; }
    QString Aviso_Firebase() override { return {}; }
    double periodo() override { return 60.0; }
};

} // namespace

class TestMarcasSite : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TempWorkDir> dir_;
    std::unique_ptr<Comunicacao> com_;
    std::unique_ptr<ScanControl> scan_;
    Rele *longe_ = nullptr;

private slots:
    void initTestCase()
    {
        dir_ = std::make_unique<TempWorkDir>();
        // Models in turn, each relay at its own address.
        std::vector<Rele_Site> site;
        const std::vector<const Modelo_Rele *> modelos{&Modelo_RVA(), &Modelo_RVB(), &Modelo_RVC()};
        for (int i = 0; i < kReles; ++i)
            site.push_back(Rele_Site{modelos[static_cast<std::size_t>(i) % modelos.size()], i + 1,
                                     QStringLiteral("Trafo %1").arg(i + 1)});
        site[kLonge].modelo = &Modelo_RVB();   // a model with parameter files
        QVERIFY(Define_Site(site));
        QCOMPARE(Site_Reles().size(), std::size_t(kReles));
        longe_ = Site_Reles()[kLonge];
        QCOMPARE(longe_->bitEdicao(), 0);   // no mask has room for it
    }

    void init()
    {
        Mapa_RS485_Reset();
        com_ = std::make_unique<Comunicacao>();
        scan_ = std::make_unique<ScanControl>(com_->config, com_->transporte, com_->firebase);
        auto espera = [](ScanControl &s) {
            while (s.Scan_Ativo())
                calvetra::sleepFor(0.01);
        };
        scan_->setLoops({espera, espera, espera});
    }

    void cleanup()
    {
        scan_->shutdown();
        scan_.reset();
        com_.reset();
    }

    void cleanupTestCase() { dir_.reset(); }

    // Play asks about the far relay's edits before anything reads over them,
    // and the answer saves or drops that relay's, and no other relay's.
    void anEditMarkFarDownTheSiteIsAskedAboutAndAnswered_data()
    {
        QTest::addColumn<QString>("resposta");
        QTest::addColumn<bool>("salvo");
        QTest::newRow("Salvar") << "Salvar" << true;
        QTest::newRow("Não Salvar") << "Não Salvar" << false;
    }
    void anEditMarkFarDownTheSiteIsAskedAboutAndAnswered()
    {
        QFETCH(QString, resposta);
        QFETCH(bool, salvo);
        calvetra::FakeClock clock;
        calvetra::ScopedClock scoped(clock);
        QList<int> gravados;
        scan_->gravaMapaRegistrador = [this, &gravados](int id) {
            gravados << id;
            scan_->Set_AlteracaoParametros(id, false);   // as the parameter file's save does
        };
        scan_->Set_AlteracaoParametros(longe_->id, true);
        QVERIFY(scan_->Alguma_Alteracao());

        QSignalSpy pergunta(scan_.get(), &ScanControl::pedeSalvarParametros);
        scan_->Set_Scan_Play();
        QCOMPARE(pergunta.count(), 1);
        QVERIFY(!scan_->Set_Scan_Equipamento.load());   // nothing reads over the edits yet

        scan_->Responde_Alteracoes(resposta);
        QCOMPARE(gravados, salvo ? QList<int>{longe_->id} : QList<int>{});
        QVERIFY(!longe_->alteracao.load());
        QVERIFY(!scan_->Alguma_Alteracao());
        clock.advance(0.5);
        QTRY_VERIFY(scan_->Set_Scan_Equipamento.load());
    }

    // The far relay's history request is served from its own data logger and
    // answered to it.
    void aHistoryRequestFarDownTheSiteIsServed()
    {
        calvetra::FakeClock clock;
        calvetra::ScopedClock scoped(clock);
        const Config_Comunicacao &config = com_->config;
        Log_Comunicacao log(config, [&config](int device) { return config.Get_Address_Modelo(device); });
        CanalHistorico canal;
        Scan_Firebase scan(canal, log, scan_->FlagAtualizaDadosFirebase, [] { return true; });
        QList<int> servidos;
        scan.aoHistorico = [&](int id, const QString &motivo) {
            QVERIFY(motivo.isEmpty());
            servidos << id;
        };
        scan_->FlagAtualizaDadosFirebase.pede(Site_Reles().front()->id);
        scan_->FlagAtualizaDadosFirebase.pede(longe_->id);
        scan.Scan_Equipamentos_Firebase();
        QCOMPARE(canal.buscados, (QList<int>{1, longe_->endereco}));
        QCOMPARE(servidos, (QList<int>{Site_Reles().front()->id, longe_->id}));
        QVERIFY(!longe_->historico.load());
        // Served once: the next cycle reads registers.
        scan.Scan_Equipamentos_Firebase();
        QCOMPARE(canal.buscados.size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestMarcasSite)
#include "tst_Marcas_Site.moc"

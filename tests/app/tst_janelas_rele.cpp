// SPDX-License-Identifier: GPL-3.0-or-later
// A relay's window bundle on its own, without the application object: what
// its windows' commands reach goes through the environment it was handed,
// names its own relay, and touches no other relay.
#include "Comunicacao.h"
#include "Janelas_Rele.h"
#include "Mapa_RS485.h"
#include "Mapa_Variaveis.h"
#include "Modelos.h"
#include "Port_Com_RS485.h"
#include "Rele.h"
#include "Tela_Dispositivo.h"
#include "TestSupport.h"

#include <QAction>
#include <QMainWindow>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

class TestJanelasRele : public QObject {
    Q_OBJECT
private:
    // Reset last in cleanup, after every object built in init that could still be using the
    // working directory.
    std::unique_ptr<TempWorkDir> dir_;
    std::unique_ptr<Comunicacao> com_;
    std::unique_ptr<ScanControl> scan_;
    std::unique_ptr<Mapas_Registro> mapas_;
    std::unique_ptr<QTreeWidget> geral_;
    std::unique_ptr<QMainWindow> config_;
    // Handed by address to every bundle through ambiente(), so it must outlive each Janelas_Rele a
    // test builds.
    Pedidos_Historico pedido_;
    QStringList chamadas_;   // what the bundle asked of its environment

    // Builds an environment whose pointers lead to this fixture's objects. Each callback only
    // appends a text naming the call and its arguments to chamadas_, so abreMapa(5, 1) records
    // "abre 5 1". The tests then compare that list, in order, with the calls they expect.
    Ambiente_Rele ambiente()
    {
        Ambiente_Rele a;
        a.scan = scan_.get();
        a.config = &com_->config;
        a.mapas = mapas_.get();
        a.tabelaGeral = geral_.get();
        a.telaConfiguracao = config_.get();
        a.pedidoFirebase = &pedido_;
        a.abreConfiguracao = [this](int d) { chamadas_ << QStringLiteral("configuracao %1").arg(d); };
        a.abreSobre = [this](int d) { chamadas_ << QStringLiteral("sobre %1").arg(d); };
        a.abreErroComunicacao = [this](int d) { chamadas_ << QStringLiteral("erro %1").arg(d); };
        a.abreWebSite = [this] { chamadas_ << QStringLiteral("site"); };
        a.atualizaEstatisticaGeral = [this] { chamadas_ << QStringLiteral("estatistica geral"); };
        a.gravaMapa = [this](int d) { chamadas_ << QStringLiteral("grava %1").arg(d); };
        a.abreMapa = [this](int d, int o) { chamadas_ << QStringLiteral("abre %1 %2").arg(d).arg(o); };
        return a;
    }
    // Looks up the action by object name among the device window's children and triggers it. A
    // failed QVERIFY2 returns from this helper only, so the test is marked failed but the caller
    // goes on.
    void aciona(Janelas_Rele &j, const QString &nome)
    {
        auto *a = j.tela()->findChild<QAction *>(nome);
        QVERIFY2(a, qPrintable(nome));
        a->trigger();
    }

private slots:
    // Order matters: ScanControl is built from com_'s config, transporte and firebase, so com_
    // comes first. geral_ gets one top-level row per site relay so that each relay's linha indexes
    // an existing row.
    void init()
    {
        dir_ = std::make_unique<TempWorkDir>();
        Mapa_RS485_Reset();
        com_ = std::make_unique<Comunicacao>();
        com_->config.Set_SerialEnable(QString());   // runs end at once
        Inicializa_Modelos();
        scan_ = std::make_unique<ScanControl>(com_->config, com_->transporte, com_->firebase);
        mapas_ = std::make_unique<Mapas_Registro>([] { return true; });
        geral_ = std::make_unique<QTreeWidget>();
        for (std::size_t i = 0; i < Site_Reles().size(); ++i)
            new QTreeWidgetItem(geral_.get());
        config_ = std::make_unique<QMainWindow>();
        // Cleared for every test, so each comparison sees only the calls made by that test.
        chamadas_.clear();
    }

    // The scan is shut down before anything it was built from is released. com_ goes after scan_,
    // and dir_ goes last.
    void cleanup()
    {
        scan_->shutdown();
        mapas_.reset();
        scan_.reset();
        geral_.reset();
        config_.reset();
        com_.reset();
        dir_.reset();
    }

    // Each model's device window and its menu entries name that model to the
    // environment; Play switches its relay alone and starts the scan.
    void commandsNameTheirOwnRelay_data()
    {
        // One row per model, named by its code and carrying its device number.
        QTest::addColumn<int>("device");
        for (const Modelo_Rele *m : todosModelos())
            QTest::newRow(m->code) << m->device;
    }
    void commandsNameTheirOwnRelay()
    {
        QFETCH(int, device);
        const Modelo_Rele &m = modeloRele(device);
        // A bundle for the model's standard relay, built only from the environment above.
        Janelas_Rele j(Rele_Padrao(device), ambiente());
        QCOMPARE(&j.modelo(), &m);
        // The statistics tree is the one named Tabela_RX_TX inside the status window.
        QCOMPARE(j.status()->findChild<QTreeWidget *>(QStringLiteral("Tabela_RX_TX")), j.estatistica());
        QCOMPARE(j.mapa(), mapas_->janela(device));
        j.constroiGrafico();
        QVERIFY(j.grafico());

        j.mostra();
        QVERIFY(j.tela()->isVisible());
        QStringList esperadas;
        const auto &nomes = m.janela;
        // A model with no name for an action has no such entry, so null names are skipped. They
        // are triggered in the same order as the expected entries below, because QCOMPARE on the
        // lists checks order.
        for (const char *acao : {nomes.comunicacao, nomes.sobre, nomes.homePage, nomes.grafico}) {
            if (acao)
                aciona(j, QString::fromLatin1(acao));
        }
        if (nomes.comunicacao)
            esperadas << QStringLiteral("configuracao %1").arg(device);
        if (nomes.sobre)
            esperadas << QStringLiteral("sobre %1").arg(device);
        if (nomes.homePage)
            esperadas << QStringLiteral("site");
        if (nomes.grafico)   // no scan runs: the communication question instead
            esperadas << QStringLiteral("erro %1").arg(device);
        // Models with a parameter map also have save and write-parameters actions. These are
        // expected to record "grava d" and then "abre d 1".
        if (m.mapaParametros) {
            aciona(j, QStringLiteral("action_Salvar"));
            aciona(j, QStringLiteral("action_Gravar_Parametros"));
            esperadas << QStringLiteral("grava %1").arg(device) << QStringLiteral("abre %1 1").arg(device);
        }
        QCOMPARE(chamadas_, esperadas);

        // The first toggle scans this model only: every other relay reads true only when it shares
        // the model. Its row in the general table becomes checked and exactly one worker is
        // started.
        j.alterna();
        for (const Rele *outro : Site_Reles())
            QCOMPARE(scan_->Scan_Modelo(outro->id).load(), outro->modelo == &m);
        QCOMPARE(geral_->topLevelItem(Rele_Padrao(device).linha)->checkState(0), Qt::Checked);
        QCOMPARE(scan_->workersStarted(), 1);
        // The second toggle undoes the first: the model's flag and Set_Scan_Equipamento clear and
        // its row is unchecked.
        j.alterna();
        QVERIFY(!scan_->Scan_Modelo(device).load());
        QCOMPARE(geral_->topLevelItem(Rele_Padrao(device).linha)->checkState(0), Qt::Unchecked);
        QVERIFY(!scan_->Set_Scan_Equipamento.load());
    }

    // A reset zeroes its own relay's counters only; from the general window
    // (0) it has the general statistics shown again, from its own (1) not.
    void resetTouchesItsRelayOnly()
    {
        Janelas_Rele j(Rele_Padrao(EQ_RVB), ambiente());
        // Every relay is set to 9 first, so the one relay that gets zeroed stands out from the
        // others.
        for (Rele *r : Site_Reles())
            r->rx = 9;
        // Argument 1 (its own window) must call nothing. Argument 0 must call the general
        // statistics exactly once.
        j.zeraEstatistica(1);
        QVERIFY(chamadas_.isEmpty());
        j.zeraEstatistica(0);
        QCOMPARE(chamadas_, QStringList{QStringLiteral("estatistica geral")});
        for (const Rele *r : Site_Reles())
            QCOMPARE(r->rx.load(), r->id == EQ_RVB ? 0u : 9u);
    }
};

// Builds the application object the widgets need and runs each private slot as a test, with init
// and cleanup around each one.
QTEST_MAIN(TestJanelasRele)
#include "tst_janelas_rele.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
// The general register map window over a site of two RVB and an RVA (no RVC):
// one tab per relay, in site order, named by the relay's name, model and
// address, each filled from its own relay's slots under its own Enable box.
#include "Arquivo_Site.h"
#include "Mapa_RS485.h"
#include "Mapa_Variaveis.h"
#include "Modelos.h"
#include "Rele.h"
#include "TestSupport.h"

#include <QCheckBox>
#include <QMainWindow>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

class TestMapaGeralSite : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TempWorkDir> dir_;
    std::unique_ptr<Mapas_Registro> mapas_;
    Rele *trafo1_ = nullptr, *seco_ = nullptr, *trafo2_ = nullptr;

    QTabWidget *abas() const { return mapas_->janelaGeral()->findChild<QTabWidget *>(); }
    static QTreeWidgetItem *linha(Tabela_Mapa &t, const QString &descricao)
    {
        const auto achados = t.arvore()->findItems(descricao, Qt::MatchExactly, 1);
        return achados.isEmpty() ? nullptr : achados.first();
    }
    // The Enable box on the tab that holds `t`.
    static QCheckBox *caixaDe(Tabela_Mapa &t)
    {
        return t.arvore()->parentWidget()->findChild<QCheckBox *>(
            QStringLiteral("checkBox_%1_Enable").arg(QLatin1String(t.modelo().code)));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(Define_Site({Rele_Site{&Modelo_RVB(), 12, QStringLiteral("Trafo 1")},
                             Rele_Site{&Modelo_RVA(), 4, QStringLiteral("Seco")},
                             Rele_Site{&Modelo_RVB(), 9, QStringLiteral("Trafo 2")}}));
        trafo1_ = Site_Reles()[0];
        seco_ = Site_Reles()[1];
        trafo2_ = Site_Reles()[2];
    }
    void init()
    {
        dir_ = std::make_unique<TempWorkDir>();
        Mapa_RS485_Reset();
        Inicializa_Modelos();
        Configura_Valores_Iniciais();
        Configura_Endereco_Equipamento();
        for (Rele *r : Site_Reles())
            Configura_Endereco_Modelo(r->id, r->endereco);
        mapas_ = std::make_unique<Mapas_Registro>([] { return true; });
    }
    void cleanup()
    {
        for (const Modelo_Rele *m : todosModelos())
            delete mapas_->janela(m->device);
        delete mapas_->janela(trafo2_->id);
        delete mapas_->janelaGeral();
        mapas_.reset();
        dir_.reset();
    }

    // One tab per relay in site order, no tab for the RVC the site leaves
    // out; a tab built for a further relay has its model's rows and columns.
    void oneTabPerRelayOfTheSite()
    {
        QTabWidget *t = abas();
        QVERIFY(t);
        QStringList titulos;
        for (int i = 0; i < t->count(); ++i)
            titulos << t->tabText(i);
        QCOMPARE(titulos, (QStringList{QStringLiteral("Trafo 1 (RVB, endereço 12)"), QStringLiteral("Seco (RVA, endereço 4)"),
                                       QStringLiteral("Trafo 2 (RVB, endereço 9)")}));
        const struct {
            Rele *rele;
            int aba;
        } casos[] = {{trafo1_, 0}, {seco_, 1}, {trafo2_, 2}};
        for (const auto &c : casos) {
            QVERIFY2(mapas_->tabelaGeral(c.rele->id), qPrintable(c.rele->nome));
            Tabela_Mapa &tabela = *mapas_->tabelaGeral(c.rele->id);
            QCOMPARE(&tabela.modelo(), c.rele->modelo);
            QVERIFY2(t->widget(c.aba)->isAncestorOf(tabela.arvore()), qPrintable(c.rele->nome));
            QVERIFY(caixaDe(tabela));
        }
        QTreeWidget *primeiro = mapas_->tabelaGeral(trafo1_->id)->arvore();
        QTreeWidget *segundo = mapas_->tabelaGeral(trafo2_->id)->arvore();
        QVERIFY(primeiro != segundo);
        QCOMPARE(segundo->topLevelItemCount(), primeiro->topLevelItemCount());
        QCOMPARE(segundo->columnCount(), 3);
        for (int c = 0; c < 3; ++c)
            QCOMPARE(segundo->headerItem()->text(c), primeiro->headerItem()->text(c));
        for (int i = 0; i < primeiro->topLevelItemCount(); ++i)
            QCOMPARE(segundo->topLevelItem(i)->text(1), primeiro->topLevelItem(i)->text(1));
    }

    // Each tab shows its own relay's slots, under its own box; the register
    // column and the title follow that relay's slots.
    void eachTabReadsItsOwnRelay()
    {
        const QString sensor2 = QStringLiteral("Temperatura medida pelo sensor 2");
        Read_Registro_RS485.setValue(trafo1_->slot(Read_RVB_TEMP_S2), 333);
        Read_Registro_RS485.setValue(trafo2_->slot(Read_RVB_TEMP_S2), 444);
        Tabela_Mapa &t1 = *mapas_->tabelaGeral(trafo1_->id);
        Tabela_Mapa &t2 = *mapas_->tabelaGeral(trafo2_->id);

        caixaDe(t2)->setChecked(true);
        QVERIFY(trafo2_->setMapa.load());
        QVERIFY(!trafo1_->setMapa.load() && !seco_->setMapa.load());
        mapas_->Atualiza_Mapa_Variaveis();
        QCOMPARE(linha(t2, sensor2)->text(2), QStringLiteral("44.4"));
        QCOMPARE(linha(t1, sensor2)->text(2), QString());   // its box is off

        caixaDe(t1)->setChecked(true);
        mapas_->Atualiza_Mapa_Variaveis();
        QCOMPARE(linha(t1, sensor2)->text(2), QStringLiteral("33.3"));
        QCOMPARE(linha(t2, sensor2)->text(2), QStringLiteral("44.4"));
        caixaDe(t2)->setChecked(false);
        QVERIFY(!trafo2_->setMapa.load() && trafo1_->setMapa.load());

        // The general window's own switch for a relay reaches that relay's tab.
        mapas_->Habilita_Desabilita_Mapa_Variaveis(trafo2_->id);
        QVERIFY(!trafo2_->setMapa.load());

        Read_Registro_RS485.modify(trafo2_->slot(Read_RVB_TEMP_S2), [](ReadSlot &s) { s.Registry = 1234; });
        Configura_Endereco_Modelo(trafo2_->id, 15);
        mapas_->Atualiza_Mapa_Variaveis();
        QCOMPARE(linha(t2, sensor2)->text(0), QStringLiteral("1234"));
        QVERIFY(linha(t1, sensor2)->text(0) != QStringLiteral("1234"));
        QCOMPARE(abas()->tabText(2), QStringLiteral("Trafo 2 (RVB, endereço 15)"));
        QCOMPARE(abas()->tabText(0), QStringLiteral("Trafo 1 (RVB, endereço 12)"));
    }

    void openingSizesEveryTab()
    {
        mapas_->Show_Mapa_Device();
        QVERIFY(mapas_->janelaGeral()->isVisible());
        for (Rele *r : Site_Reles())
            QVERIFY2(mapas_->tabelaGeral(r->id)->arvore()->columnWidth(1) >= 380, qPrintable(r->nome));
        mapas_->janelaGeral()->close();
    }
};

QTEST_MAIN(TestMapaGeralSite)
#include "tst_mapa_geral_site.moc"

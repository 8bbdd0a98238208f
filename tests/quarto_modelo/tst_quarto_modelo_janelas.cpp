// SPDX-License-Identifier: GPL-3.0-or-later
// The windows of a relay of the model defined in this folder (Modelo_Quarto):
// its whole bundle (device window, own statistics window, register map
// window, graph, simulator dialog) opens offscreen and shows that relay's
// slots. The model registers its device window's and simulator dialog's
// forms only: its statistics and map windows are the plain ones built from
// its description, never another model's form.
// Its standard relay and a second relay of it are checked alike.
#include "Ambiente_Janelas_Teste.h"
#include "Atualiza_Tela.h"
#include "Draw_Run_Plot.h"
#include "Modelo_Quarto.h"
#include "Nome_Rele.h"
#include "Tela_Dispositivo.h"
#include "Warning_Exit.h"

#include <QAbstractSlider>
#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QTreeWidget>
#include <QtTest>

namespace {
constexpr int ENDERECO_SEGUNDO = 12;

// Objects of a window named after another model's (its form's names carry the model code).
QStringList nomesDeOutrosModelos(const QObject &janela)
{
    QStringList nomes;
    for (const QObject *o : janela.findChildren<QObject *>())
        for (const char *code : {"RVA", "RVB", "RVC"})
            if (o->objectName().contains(QLatin1String(code)))
                nomes << o->objectName();
    return nomes;
}

// The value column of the map row whose register column reads `slot`.
QString valorNaLinha(const QTreeWidget &arvore, int slot)
{
    for (int i = 0; i < arvore.topLevelItemCount(); ++i)
        if (arvore.topLevelItem(i)->text(0) == QString::number(slot))
            return arvore.topLevelItem(i)->text(2);
    return QStringLiteral("(sem linha)");
}
} // namespace

class TestQuartoModeloJanelas : public QObject {
    Q_OBJECT
private:
    Ambiente_Janelas_Teste t_;
    Rele *segundo_ = nullptr;

    static Rele &padrao() { return *releOuNada(EQ_RQ6); }

private slots:
    void initTestCase()
    {
        // Appended before anything sized from the site is built.
        segundo_ = &Acrescenta_Rele(Modelo_RQ6(), ENDERECO_SEGUNDO, QStringLiteral("Trafo 6B"));
    }

    void init() { t_.prepara(); }
    void cleanup() { t_.desfaz(); }

    void theWholeBundleShowsItsOwnRelay_data()
    {
        QTest::addColumn<bool>("segundo");
        QTest::newRow("its standard relay") << false;
        QTest::newRow("a second relay of it") << true;
    }
    void theWholeBundleShowsItsOwnRelay()
    {
        QFETCH(bool, segundo);
        Rele &r = segundo ? *segundo_ : padrao();
        Rele &outro = segundo ? padrao() : *segundo_;
        const Modelo_Rele &m = Modelo_RQ6();
        const int primeira = segundo ? 402 : 251;
        t_.le(r, primeira);
        t_.le(outro, 601);
        r.tx = 33;
        r.rx = 30;
        r.err = 3;
        outro.tx = 50;

        Janelas_Rele j(r, t_.ambiente());
        const QString nome = Nome_Rele_Janela(r, t_.com->config.Get_Address_Modelo(r.id));
        QVERIFY2(nome.contains(segundo ? QStringLiteral("Trafo 6B (RQ6, endereço 12)") : QStringLiteral("RQ6 (endereço 9)")),
                 qPrintable(nome));

        // The device window, from the form the model registered.
        j.mostra();
        QVERIFY(QTest::qWaitForWindowExposed(j.tela()));
        j.atualiza()->Atualiza_tela();
        const QVector<QLineEdit *> &campos = j.tela()->controles().temperatura;
        QCOMPARE(campos.size(), RQ6_SENSORES);
        for (int n = 0; n < RQ6_SENSORES; ++n)
            QCOMPARE(campos[n]->text(), Texto_Temperatura(primeira + n));
        QCOMPARE(j.tela()->windowTitle(), QStringLiteral("Relé de Proteção Térmica - ") + nome);

        // Its own statistics window: the relay's counters, and a reset that zeroes them.
        j.atualiza()->Atualiza_Estatistica();
        j.mostraEstatistica();
        QVERIFY(QTest::qWaitForWindowExposed(j.status()));
        QTreeWidget *tabela = j.estatistica();
        QVERIFY(tabela);
        QCOMPARE(tabela->topLevelItemCount(), 6);
        QCOMPARE(tabela->topLevelItem(0)->text(1), QStringLiteral("Endereço Relé RQ6"));
        const QString contadores[] = {QString::number(t_.com->config.Get_Address_Modelo(r.id)), QStringLiteral("33"),
                                      QStringLiteral("30"), QStringLiteral("3")};
        for (int k = 0; k < 4; ++k)
            QCOMPARE(tabela->topLevelItem(k)->text(2), contadores[k]);
        QVERIFY(j.status()->windowTitle().contains(QLatin1String("RQ6")));
        QCOMPARE(nomesDeOutrosModelos(*j.status()), QStringList());
        auto *reset = j.status()->findChild<QAction *>(QStringLiteral("actionReset_RQ6"));
        QVERIFY(reset);
        reset->trigger();
        QCOMPARE(r.tx.load(), 0u);
        QCOMPARE(tabela->topLevelItem(1)->text(2), QStringLiteral("0"));
        QCOMPARE(outro.tx.load(), 50u);

        // Its register map window: its own, not a standard model's, with its
        // slots and, once its switch is on, their values.
        QVERIFY(j.mapa());
        QCOMPARE(j.mapa(), t_.mapas->janela(r.id));
        QVERIFY(j.mapa() != t_.mapas->janela(outro.id));
        for (const int device : {EQ_RVA, EQ_RVB, EQ_RVC})
            QVERIFY(j.mapa() != t_.mapas->janela(device));
        QCOMPARE(nomesDeOutrosModelos(*j.mapa()), QStringList());
        t_.mapas->Show_Mapa(r.id);
        QVERIFY(QTest::qWaitForWindowExposed(j.mapa()));
        QCOMPARE(j.mapa()->windowTitle(), QStringLiteral("Mapa - ") + nome);
        const QTreeWidget *arvore = t_.mapas->tabela(r.id).arvore();
        QCOMPARE(arvore->objectName(), QStringLiteral("treeWidget_RQ6_Mapa"));
        QCOMPARE(arvore->window(), j.mapa());
        const int temp = m.campos.tempS1;
        QCOMPARE(valorNaLinha(*arvore, r.slot(temp)), QString());   // blank until the switch is on
        auto *caixa = j.mapa()->findChild<QCheckBox *>(QStringLiteral("checkBox_RQ6_Enable"));
        QVERIFY(caixa);
        caixa->setChecked(true);
        QVERIFY(r.setMapa.load());
        QVERIFY(!outro.setMapa.load());
        t_.mapas->Atualiza_Mapa_Variaveis();
        for (int n = 0; n < RQ6_SENSORES; ++n)
            QCOMPARE(valorNaLinha(*arvore, r.slot(temp + n)),
                     Texto_Valor_Mapa(Formato_Mapa::Temperatura, primeira + n, m.tempOffset));
        QCOMPARE(valorNaLinha(*arvore, outro.slot(temp)), QStringLiteral("(sem linha)"));
        caixa->setChecked(false);

        // Its graph: one live curve per sensor of it, sampling its slots.
        j.constroiGrafico();
        QVERIFY(j.grafico());
        QCOMPARE(j.grafico()->windowTitle(), QStringLiteral("Gráfico - ") + nome);
        Draw_Run_Plot *plot = j.grafico()->plot();
        QCOMPARE(plot->sensores(), RQ6_SENSORES);
        if (!plot->StartStopGraphic())
            plot->setStartStopGraphic(true);
        plot->plot_updater();
        for (int n = 1; n <= RQ6_SENSORES; ++n) {
            QVERIFY(plot->curvaOnline(n));
            QCOMPARE(plot->buffer(n).size(), 1);
            QCOMPARE(plot->buffer(n).last().value, (primeira + n - 1 - m.tempOffset) / 10.0);
        }
        j.grafico()->show();
        QVERIFY(QTest::qWaitForWindowExposed(j.grafico()));

        // Its simulator dialog, from the form it registered: a switch and a
        // slider per sensor, each moving that sensor of this relay.
        QVERIFY(j.simulador());
        QCOMPARE(nomesDeOutrosModelos(*j.simulador()), QStringList());
        const Contexto_Tela &ctx = j.atualiza()->contexto();
        QCOMPARE(ctx.simulaSensor.size(), RQ6_SENSORES);
        QCOMPARE(ctx.simulaSlider.size(), RQ6_SENSORES);
        for (int n = 0; n < RQ6_SENSORES; ++n) {
            QVERIFY(ctx.simulaSensor[n] && ctx.simulaSensor[n]->window() == j.simulador());
            auto *slider = qobject_cast<QAbstractSlider *>(ctx.simulaSlider[n]);
            QVERIFY(slider && slider->window() == j.simulador());
            slider->setValue(700 + n);
            QCOMPARE(Read_Registro_RS485.value(r.slot(temp + n)), 700 + n + m.tempOffset);
            QCOMPARE(Read_Registro_RS485.value(outro.slot(temp + n)), 601 + n);
        }
    }
};

QTEST_MAIN(TestQuartoModeloJanelas)
#include "tst_quarto_modelo_janelas.moc"

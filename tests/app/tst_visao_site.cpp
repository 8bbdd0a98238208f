// SPDX-License-Identifier: GPL-3.0-or-later
// The site overview: each relay's row computed from its own slots (a second
// RVB beside the standard one holds different values), and the table in the
// main window with its colours, sorting, double-click and model buttons.
#include "Clock.h"
#include "Comunicacao.h"
#include "Log_Comunicacao.h"
#include "Mapa_RS485.h"
#include "Modelos.h"
#include "Port_Com_RS485.h"
#include "Rele.h"
#include "Resumo_Rele.h"
#include "Tela_Dispositivo.h"
#include "TestSupport.h"
#include "Visao_Site.h"
#include "Warning_Close.h"
#include "application.h"
#include "ui_Tela_Inic_V1_0.h"

#include <QAction>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include <array>
#include <memory>

namespace {
// Bus address of the second RVB, given to it in initTestCase; the summary entries and the log's RX
// updates use the same number, so all three must agree.
constexpr int ENDERECO_RVB2 = 7;
// What every field of a row shows when it has no usable value: stale, off line, never read or not
// served.
const QString NADA = QStringLiteral("--");

// Writes the RVB description's slot `slotDoModelo` of relay `r`.
void poe(const Rele &r, int slotDoModelo, int v) { Read_Registro_RS485.setValue(r.slot(slotDoModelo), v); }

// The standard RVB holds values that the second one's row must never show:
// hotter sensors and every status bit set.
void enganaComOPadrao()
{
    const Rele &p = Rele_Padrao(EQ_RVB);
    const Campos_Modelo &c = Modelo_RVB().campos;
    // Four consecutive temperature slots from tempS1; 990 shows as 99.0 ºC on the standard row's
    // summary.
    for (int n = 0; n < 4; ++n)
        poe(p, c.tempS1 + n, 990);
    // 15 sets the low four bits of each status slot, so the standard row reports S1-4.
    for (int s : {c.stAta, c.stPreDes, c.stDta, c.stSen})
        poe(p, s, 15);
    // No failure bits, so none of the standard's sensors is left out of its hottest reading.
    poe(p, c.stFalha, 0);
}
} // namespace

class TestVisaoSite : public QObject {
    Q_OBJECT
private:
    // A fresh working directory for each test, so files written in one test never reach the next.
    std::unique_ptr<TempWorkDir> dir_;
    // Fake clock starting at a fixed time, which the first test also uses as the last-read time.
    std::unique_ptr<calvetra::FakeClock> clock_;
    // Installs the fake clock only while it exists; cleanup resets it before the clock so nothing
    // keeps pointing at a destroyed clock.
    std::unique_ptr<calvetra::ScopedClock> scoped_;
    // Appended once for the whole process, so it and its slots are still there in every later
    // test.
    Rele *rvb2_ = nullptr;

private slots:
    void initTestCase()
    {
        // Appended before anything sized from the site is built.
        rvb2_ = &Acrescenta_Rele(Modelo_RVB(), ENDERECO_RVB2, QStringLiteral("Trafo 2"));
    }
    void init()
    {
        dir_ = std::make_unique<TempWorkDir>();
        clock_ = std::make_unique<calvetra::FakeClock>(1765766400.0);
        // Must come after clock_ is set, since it takes the clock by reference.
        scoped_ = std::make_unique<calvetra::ScopedClock>(*clock_);
        Mapa_RS485_Reset();
        Inicializa_Modelos();
    }
    void cleanup()
    {
        scoped_.reset();
        clock_.reset();
        dir_.reset();
    }

    // Each case fills only the second RVB's slots, with the standard one seeded against it, and
    // checks every text and colour of the computed row.
    void rowOfASecondRelayReadsItsOwnSlots()
    {
        const Campos_Modelo &c = Modelo_RVB().campos;
        const QColor preto(0, 0, 0), vermelho(255, 0, 0), cinza(70, 70, 70);
        struct Caso {
            const char *nome;
            bool emScan, velho;
            // The lambda at 134 reports this age for the second RVB's slots only; every other slot
            // reads as current.
            Idade_Valor idade;   // of every slot of the second RVB
            int stSen, ata, preDes, dta, falha;
            Estado_Ligacao estado;
            QString sensor, temperatura, alarmes, contagens, desligamentos;
            QColor fundo;
        };
        // Temperatures are 40.0, 61.5, 50.0 and 30.0, so S2 is the hottest. stSen 0b1101 clears
        // S2's bit and falha 0b0010 marks S2 failed; in both cases the hottest is S3 at 50.0. ata
        // 0b0010 gives alarm S2 in red, preDes 0b0100 gives count-down S3, and dta 0b0011 gives
        // trip S1-2.
        const Caso casos[] = {
            {"on line, quiet", true, false, Idade_Valor::Atual, 15, 0, 0, 0, 0, Estado_Ligacao::Em_Linha,
             QStringLiteral("S2"), QStringLiteral("61.5 \u00BAC"), QStringLiteral("-"), QStringLiteral("-"),
             QStringLiteral("-"), preto},
            {"hottest sensor switched off", true, false, Idade_Valor::Atual, 0b1101, 0, 0, 0, 0,
             Estado_Ligacao::Em_Linha, QStringLiteral("S3"), QStringLiteral("50.0 \u00BAC"), QStringLiteral("-"),
             QStringLiteral("-"), QStringLiteral("-"), preto},
            {"hottest sensor failed", true, false, Idade_Valor::Atual, 15, 0, 0, 0, 0b0010, Estado_Ligacao::Em_Linha,
             QStringLiteral("S3"), QStringLiteral("50.0 \u00BAC"), QStringLiteral("-"), QStringLiteral("-"),
             QStringLiteral("-"), preto},
            {"alarm", true, false, Idade_Valor::Atual, 15, 0b0010, 0, 0, 0, Estado_Ligacao::Em_Linha,
             QStringLiteral("S2"), QStringLiteral("61.5 \u00BAC"), QStringLiteral("S2"), QStringLiteral("-"),
             QStringLiteral("-"), vermelho},
            {"count-down and trip", true, false, Idade_Valor::Atual, 15, 0, 0b0100, 0b0011, 0,
             Estado_Ligacao::Em_Linha, QStringLiteral("S2"), QStringLiteral("61.5 \u00BAC"), QStringLiteral("-"),
             QStringLiteral("S3"), QStringLiteral("S1-2"), vermelho},
            {"stale: read once, not polled now", false, false, Idade_Valor::Velho, 15, 0b0010, 0, 0, 0,
             Estado_Ligacao::Velho, NADA, NADA, NADA, NADA, NADA, cinza},
            {"off line: polled, values too old", true, true, Idade_Valor::Velho, 15, 0b0010, 0, 0b0001, 0,
             Estado_Ligacao::Fora_De_Linha, NADA, NADA, NADA, NADA, NADA, vermelho},
            {"never read", true, false, Idade_Valor::Nunca_Lido, 15, 0, 0, 0, 0, Estado_Ligacao::Nunca_Lido, NADA,
             NADA, NADA, NADA, NADA, cinza},
            {"not served by the road in use", true, false, Idade_Valor::Indisponivel, 15, 0b0010, 0, 0, 0,
             Estado_Ligacao::Indisponivel, NADA, NADA, NADA, NADA, NADA, QColor(210, 210, 210)},
        };
        for (const Caso &k : casos) {
            // Each case starts from a cleared map and a freshly seeded standard RVB, so no value
            // carries over from the case before.
            Mapa_RS485_Reset();
            enganaComOPadrao();
            // Values are tenths of a degree: 615 is shown as 61.5 ºC.
            const int temps[] = {400, 615, 500, 300};
            for (int n = 0; n < 4; ++n)
                poe(*rvb2_, c.tempS1 + n, temps[n]);
            poe(*rvb2_, c.stSen, k.stSen);
            poe(*rvb2_, c.stAta, k.ata);
            poe(*rvb2_, c.stPreDes, k.preDes);
            poe(*rvb2_, c.stDta, k.dta);
            poe(*rvb2_, c.stFalha, k.falha);
            Entrada_Resumo e;
            e.emScan = k.emScan;
            e.velho = k.velho;
            e.endereco = ENDERECO_RVB2;
            // Only Atual and Velho count as read; the other two ages get a zero last-read time and
            // a "--" last-read text, as 147 checks.
            const bool lido = k.idade != Idade_Valor::Nunca_Lido && k.idade != Idade_Valor::Indisponivel;
            e.ultimaLeitura = lido ? 1765766400.0 : 0.0;
            // Standard slots answer Atual, so a row that wrongly read them would show 99.0 ºC as a
            // current value and fail the case.
            e.idade = [this, &k](int slot) { return rvb2_->temSlot(slot) ? k.idade : Idade_Valor::Atual; };
            const Resumo_Rele r = Calcula_Resumo(*rvb2_, e);
            const QByteArray nome(k.nome);
            QVERIFY2(r.estado == k.estado, nome + ": " + Texto_Estado_Ligacao(r.estado).toUtf8());
            QCOMPARE(r.nome, QStringLiteral("Trafo 2"));
            QCOMPARE(r.modelo, QStringLiteral("RVB"));
            QCOMPARE(r.endereco, ENDERECO_RVB2);
            QVERIFY2(r.textoSensor == k.sensor, nome + ": " + r.textoSensor.toUtf8());
            QVERIFY2(r.textoTemperatura == k.temperatura, nome + ": " + r.textoTemperatura.toUtf8());
            QVERIFY2(r.alarmes == k.alarmes, nome + ": " + r.alarmes.toUtf8());
            QVERIFY2(r.contagens == k.contagens, nome + ": " + r.contagens.toUtf8());
            QVERIFY2(r.desligamentos == k.desligamentos, nome + ": " + r.desligamentos.toUtf8());
            // The row's background is the case's colour: black for a quiet row, red for an alarm,
            // trip or off line, grey for stale or never read, and light grey when the relay is not
            // served.
            QVERIFY2(Cores_Da_Linha(r).fundo == k.fundo, nome + ": " + Cores_Da_Linha(r).fundo.name().toUtf8());
            QVERIFY2((r.textoUltimaLeitura == NADA) == !lido, nome);
        }
        // The standard RVB's row reads its own (hotter) values.
        Entrada_Resumo e;
        // All other entry fields keep their defaults; the standard's slots still hold what
        // enganaComOPadrao wrote after the last case.
        e.emScan = true;
        const Resumo_Rele padrao = Calcula_Resumo(Rele_Padrao(EQ_RVB), e);
        QCOMPARE(padrao.textoTemperatura, QStringLiteral("99.0 \u00BAC"));
        QCOMPARE(padrao.alarmes, QStringLiteral("S1-4"));
    }

    // Builds the real main window over the whole site and checks its table, its refresh, numeric
    // sorting, the ageing of a silent relay, and double-click.
    void mainWindowShowsEveryRelayColouredSortedAndOpensItsWindow()
    {
        Comunicacao com;
        // Enables the RS485 port.
        com.config.Set_SerialEnable(COM_RS485);
        VisualizerApp app(com);
        app.show_tela_escolha();
        QTableWidget *t = app.visaoSite().tabela();
        QVERIFY(t->isVisibleTo(app.tela_escolha()));
        // One row per site relay, including the one appended in initTestCase.
        QCOMPARE(t->rowCount(), static_cast<int>(Site_Reles().size()));

        // The RVA and the second RVB are polled and answer; the RVA is hotter
        // than 100 ºC (a text sort would put it below 61.5) and in alarm.
        const double agora = calvetra::now();
        const Rele &rva = Rele_Padrao(EQ_RVA);
        const Campos_Modelo &a = Modelo_RVA().campos, &b = Modelo_RVB().campos;
        // 1004 is 100.4 ºC; stSen 7 enables S1 to S3 and stAta 1 puts S1 in alarm, which 201 and
        // 202 check.
        Read_Registro_RS485.setValue(rva.slot(a.tempS1), 1004);
        Read_Registro_RS485.setValue(rva.slot(a.stSen), 7);
        Read_Registro_RS485.setValue(rva.slot(a.stAta), 1);
        enganaComOPadrao();
        // Only S2 gets a temperature, and it is the one shown at 198.
        poe(*rvb2_, b.tempS1 + 1, 615);
        poe(*rvb2_, b.stSen, 15);
        app.scan.Set_Scan_Equipamento = true;
        for (const Rele *r : {&rva, static_cast<const Rele *>(rvb2_)}) {
            // Rele_Padrao gives a const reference, and the scan flag has to be set on the relay
            // itself.
            const_cast<Rele *>(r)->scan = true;
            app.scan.log.marcaInicio(r->id);
            // Every slot from base up to fim is marked as read now, so every slot of these two
            // relays counts as current.
            for (int n = r->base; n < r->fim(); ++n)
                app.scan.log.marcaLeituraSlot(n, agora);
        }
        app.scan.log.Atualiza_Msg_RX_Error(com.config.Get_Address_Modelo(EQ_RVA));
        app.scan.log.Atualiza_Msg_RX_Error(ENDERECO_RVB2);
        // Rebuilds the table from the current slot values and log.
        app.Manipula_Tela_Apresentacao();

        // Rows move when sorted, so a relay's row is found by the id kept under Qt::UserRole + 1
        // of column 0; it gives -1 when no row has that id.
        const auto linhaDe = [t](int id) {
            for (int i = 0; i < t->rowCount(); ++i)
                if (t->item(i, 0)->data(Qt::UserRole + 1).toInt() == id)
                    return i;
            return -1;
        };
        const auto celula = [&](int id, int coluna) { return t->item(linhaDe(id), coluna); };
        QCOMPARE(celula(rvb2_->id, Visao_Site::Nome)->text(), QStringLiteral("Trafo 2"));
        QCOMPARE(celula(rvb2_->id, Visao_Site::Endereco)->text(), QString::number(ENDERECO_RVB2));
        QCOMPARE(celula(rvb2_->id, Visao_Site::Temperatura)->text(), QStringLiteral("61.5 \u00BAC"));
        QCOMPARE(celula(rvb2_->id, Visao_Site::Ligacao)->text(), QStringLiteral("On Line"));
        // The second RVB has no alarm bits, so its alarm cell is black.
        QCOMPARE(celula(rvb2_->id, Visao_Site::Alarmes)->background().color(), QColor(0, 0, 0));
        QCOMPARE(celula(EQ_RVA, Visao_Site::Alarmes)->text(), QStringLiteral("S1"));
        QCOMPARE(celula(EQ_RVA, Visao_Site::Nome)->background().color(), QColor(255, 0, 0));
        // The standard RVB is not polled and was never read.
        QCOMPARE(celula(EQ_RVB, Visao_Site::Temperatura)->text(), NADA);
        QCOMPARE(celula(EQ_RVB, Visao_Site::Nome)->background().color(), QColor(70, 70, 70));

        // Sorted by temperature, hottest first: 100.4 before 61.5, unread last.
        t->sortItems(Visao_Site::Temperatura, Qt::DescendingOrder);
        QCOMPARE(t->item(0, Visao_Site::Nome)->text(), rva.nome);
        QCOMPARE(t->item(1, Visao_Site::Nome)->text(), QStringLiteral("Trafo 2"));

        // The second RVB stops answering: past the limit it is off line, in red, without a temperature.
        clock_->advance(Log_Comunicacao::limiteValoresVelhos(com.config.Periodo_Leitura()) + 1.0);
        app.scan.log.Atualiza_Msg_RX_Error(com.config.Get_Address_Modelo(EQ_RVA));
        for (int n = rva.base; n < rva.fim(); ++n)
            app.scan.log.marcaLeituraSlot(n, calvetra::now());
        app.Manipula_Tela_Apresentacao();
        QCOMPARE(celula(rvb2_->id, Visao_Site::Ligacao)->text(), QStringLiteral("Off Line"));
        QCOMPARE(celula(rvb2_->id, Visao_Site::Temperatura)->text(), NADA);
        QCOMPARE(celula(rvb2_->id, Visao_Site::Nome)->background().color(), QColor(255, 0, 0));
        QCOMPARE(celula(EQ_RVA, Visao_Site::Ligacao)->text(), QStringLiteral("On Line"));

        // A double-click opens that relay's device window, and no other.
        QVERIFY(!app.janelasDe(rvb2_->id).tela()->isVisible());
        // The signal is emitted directly with a cell from the second RVB's row.
        emit t->itemDoubleClicked(celula(rvb2_->id, Visao_Site::Temperatura));
        QVERIFY(app.janelasDe(rvb2_->id).tela()->isVisible());
        // The standard RVB's window stays hidden although it is the same model.
        QVERIFY(!app.telaDe(EQ_RVB)->isVisible());

        // The relays outlive this test, so their scan flags are cleared for the tests that follow.
        app.scan.Set_Scan_Equipamento = false;
        for (Rele *r : Site_Reles())
            r->scan = false;
    }

    void modelButtonsOpenTheFirstRelayOfEachModel()
    {
        Comunicacao com;
        VisualizerApp app(com);
        app.show_tela_escolha();
        const Ui::Maim_Mala_RV &ui = app.App_show();
        const struct {
            QPushButton *botao;
            QAction *acao;
            int device;
        } modelos[] = {{ui.Button_Start_RVA, ui.action_Rele_RVA, EQ_RVA},
                       {ui.Button_Start_RVB, ui.action_Rele_RVB, EQ_RVB},
                       {ui.Button_Start_RVC, ui.action_Rele_RVC, EQ_RVC}};
        for (const auto &m : modelos) {
            QVERIFY(m.botao->isEnabled());
            QVERIFY(m.acao->isEnabled());
            // Every window is hidden before each press, so a visible window can only come from
            // that press.
            for (const auto &j : app.janelas())
                j->tela()->hide();
            m.botao->click();
            QVERIFY(app.telaDe(m.device)->isVisible());
            // Hidden again so the menu action is checked on its own.
            app.telaDe(m.device)->hide();
            m.acao->trigger();
            QVERIFY(app.telaDe(m.device)->isVisible());
            // Neither the button nor the action opens the second RVB, only the first relay of the
            // model.
            QVERIFY(!app.janelasDe(rvb2_->id).tela()->isVisible());
        }
    }
};

QTEST_MAIN(TestVisaoSite)
#include "tst_visao_site.moc"

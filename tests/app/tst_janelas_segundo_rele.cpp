// SPDX-License-Identifier: GPL-3.0-or-later
// Two relays of one model on the site: the standard RVB and a second one,
// "Trafo 2", appended after the standard three. Each one's windows show its
// own slots, name it, and what is typed in them reaches its slots, its
// address and nothing of the other's.
#include "Arquivo_Parametros.h"
#include "Atualiza_Tela.h"
#include "Clock.h"
#include "Comunicacao.h"
#include "Edicao_Parametros.h"
#include "Janelas_Rele.h"
#include "Mapa_RS485.h"
#include "Mapa_Variaveis.h"
#include "Modelos.h"
#include "Port_Com_RS485.h"
#include "Rele.h"
#include "Simulador.h"
#include "Tela_Dispositivo.h"
#include "TestSupport.h"
#include "Warning_Exit.h"

#include <QAbstractSpinBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

namespace {
// The second relay's address. It is checked in the window titles and in the Address of the write
// slot it queues.
constexpr int ENDERECO_TRAFO2 = 9;

// Every write slot with a request pending.
QVector<int> pendentes()
{
    // Walks every slot index from 0 to Fim_Slots_Site() and collects those with a write flag
    // raised, in ascending order. The tests can then compare it with an exact list; an empty
    // vector means nothing is queued.
    QVector<int> p;
    for (int n = 0; n < Fim_Slots_Site(); ++n)
        if (Write_Registro_RS485.flag(n))
            p << n;
    return p;
}
} // namespace

class TestJanelasSegundoRele : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TempWorkDir> dir_;
    // The fake clock is installed through scoped_ for each test, so calvetra::now() returns its
    // fixed time. scoped_ is reset before clock_ in cleanup.
    std::unique_ptr<calvetra::FakeClock> clock_;
    std::unique_ptr<calvetra::ScopedClock> scoped_;
    std::unique_ptr<Comunicacao> com_;
    std::unique_ptr<ScanControl> scan_;
    std::unique_ptr<Mapas_Registro> mapas_;
    std::unique_ptr<QTreeWidget> geral_;
    std::unique_ptr<QMainWindow> config_;
    Pedidos_Historico pedido_;
    // Set once in initTestCase and kept for the whole run, while the rest of the fixture is
    // rebuilt around it for each test.
    Rele *trafo2_ = nullptr;

    static Rele &rvb() { return Rele_Padrao(EQ_RVB); }

    // Every callback does nothing. These tests look at slots, windows and write requests, not at
    // the calls made to the environment.
    Ambiente_Rele ambiente()
    {
        Ambiente_Rele a;
        a.scan = scan_.get();
        a.config = &com_->config;
        a.mapas = mapas_.get();
        a.tabelaGeral = geral_.get();
        a.telaConfiguracao = config_.get();
        a.pedidoFirebase = &pedido_;
        a.abreConfiguracao = [](int) {};
        a.abreSobre = [](int) {};
        a.abreErroComunicacao = [](int) {};
        a.abreWebSite = [] {};
        a.atualizaEstatisticaGeral = [] {};
        a.gravaMapa = [](int) {};
        a.abreMapa = [](int, int) {};
        return a;
    }

    // The relay's temperatures (raw, from 25.1 ºC on by `passo`) and sensors
    // all on, as a good read leaves them.
    void le(Rele &r, int primeira)
    {
        // For each sensor n, writes primeira + n to its temperature slot and marks that slot read
        // at now(); primeira 251 gives 251, 252 and so on. The status slot then gets one bit per
        // sensor: with 3 sensors, (1 << 3) - 1 = 7.
        const Modelo_Rele &m = *r.modelo;
        const double agora = calvetra::now();
        for (int n = 0; n < m.sensors; ++n) {
            Read_Registro_RS485.setValue(r.slot(m.campos.tempS1 + n), primeira + n);
            scan_->log.marcaLeituraSlot(r.slot(m.campos.tempS1 + n), agora);
        }
        Read_Registro_RS485.setValue(r.slot(m.campos.stSen), (1 << m.sensors) - 1);
        scan_->log.marcaLeituraSlot(r.slot(m.campos.stSen), agora);
    }

private slots:
    void initTestCase()
    {
        // Appended before anything sized from the site is built.
        trafo2_ = &Acrescenta_Rele(Modelo_RVB(), ENDERECO_TRAFO2, QStringLiteral("Trafo 2"));
    }

    void init()
    {
        dir_ = std::make_unique<TempWorkDir>();
        // The clock starts at a fixed time so that the read marks set by le() are the same in
        // every run.
        clock_ = std::make_unique<calvetra::FakeClock>(1765766400.0);
        scoped_ = std::make_unique<calvetra::ScopedClock>(*clock_);
        Mapa_RS485_Reset();
        com_ = std::make_unique<Comunicacao>();
        com_->config.Set_SerialEnable(QString());   // runs end at once
        Inicializa_Modelos();
        Configura_Valores_Iniciais();
        Configura_Endereco_Equipamento();
        scan_ = std::make_unique<ScanControl>(com_->config, com_->transporte, com_->firebase);
        mapas_ = std::make_unique<Mapas_Registro>([] { return false; });
        geral_ = std::make_unique<QTreeWidget>();
        geral_->setColumnCount(8);
        for (std::size_t i = 0; i < Site_Reles().size(); ++i)
            new QTreeWidgetItem(geral_.get());
        config_ = std::make_unique<QMainWindow>();
    }

    void cleanup()
    {
        scan_->shutdown();
        // The site relays outlive each test. An alteracao raised in one test would otherwise make
        // a later !alteracao check fail.
        for (Rele *r : Site_Reles())
            r->alteracao = false;
        mapas_.reset();
        scan_.reset();
        geral_.reset();
        config_.reset();
        com_.reset();
        scoped_.reset();
        clock_.reset();
        dir_.reset();
    }

    // Each RVB window shows its own relay's temperatures and names its relay.
    void eachWindowShowsItsOwnRelay()
    {
        // Different starting values for each relay, so each window's text shows which relay's
        // slots it read.
        le(rvb(), 251);
        le(*trafo2_, 402);
        Janelas_Rele primeiro(rvb(), ambiente());
        Janelas_Rele segundo(*trafo2_, ambiente());
        QVERIFY(primeiro.tela() != segundo.tela());
        for (Janelas_Rele *j : {&primeiro, &segundo}) {
            j->mostra();
            // Each window is shown and then refreshed once, after both have been built.
            j->atualiza()->Atualiza_tela();
        }
        const QVector<QLineEdit *> &t1 = primeiro.tela()->controles().temperatura;
        const QVector<QLineEdit *> &t2 = segundo.tela()->controles().temperatura;
        // One temperature field per RVB sensor. The first window's fields are indexed with the
        // same n, since both relays share the model.
        QCOMPARE(t2.size(), Modelo_RVB().sensors);
        for (int n = 0; n < t2.size(); ++n) {
            QCOMPARE(t1[n]->text(), Texto_Temperatura(251 + n));
            QCOMPARE(t2[n]->text(), Texto_Temperatura(402 + n));
        }

        // The second relay's title carries its name, then its model and address 9 in parentheses.
        // The standard relay's title has only its model and its configured address.
        QCOMPARE(segundo.tela()->windowTitle(),
                 QStringLiteral("Relé de Proteção Térmica - Trafo 2 (RVB, endereço %1)").arg(ENDERECO_TRAFO2));
        QCOMPARE(primeiro.tela()->windowTitle(),
                 QStringLiteral("Relé de Proteção Térmica - RVB (endereço %1)").arg(com_->config.Get_Address_Modelo(EQ_RVB)));
        segundo.constroiGrafico();
        QVERIFY(segundo.grafico()->windowTitle().contains(QStringLiteral("Trafo 2 (RVB, endereço 9)")));
        // Each relay has its own register map window, and the second one's title names it.
        QVERIFY(segundo.mapa() != primeiro.mapa());
        QVERIFY(segundo.mapa()->windowTitle().contains(QStringLiteral("Trafo 2")));
    }

    // A setpoint typed in the second RVB's window lands in its slots (and,
    // polled, in its write slots at its address); the first RVB's stay as they were.
    void aSetpointReachesItsOwnRelayOnly_data()
    {
        // Whether the second relay is being scanned when the value is typed.
        QTest::addColumn<bool>("emScan");
        QTest::newRow("off line") << false;
        QTest::newRow("polled") << true;
    }
    void aSetpointReachesItsOwnRelayOnly()
    {
        QFETCH(bool, emScan);
        const Modelo_Rele &m = Modelo_RVB();
        const int ata = m.campos.ataS1;
        // Both relays start at 850, so any change that reaches the first relay's slot shows.
        Read_Registro_RS485.setValue(rvb().slot(ata), 850);
        Read_Registro_RS485.setValue(trafo2_->slot(ata), 850);
        Janelas_Rele segundo(*trafo2_, ambiente());
        segundo.mostra();
        // The scan flag is set directly; no worker runs.
        scan_->Scan_Modelo(trafo2_->id) = emScan;

        const Controles_Tela &c = segundo.tela()->controles();
        const Controle_Parametro *p = nullptr;
        // Picks the parameter control bound to the ataS1 field that has a widget; if there are
        // several matches, the last one is kept.
        for (const Controle_Parametro &q : c.parametros)
            if (q.slot == ata && q.controle)
                p = &q;
        QVERIFY(p);
        // Turns to the control's page before it takes focus and key presses.
        if (c.paginas)
            c.paginas->setCurrentIndex(p->pagina);
        auto *sb = qobject_cast<QDoubleSpinBox *>(p->controle);
        QVERIFY(sb);
        sb->setFocus();
        sb->selectAll();
        // Types the value as a user would: select all, delete, then 92.5 in the widget's own
        // locale, so the decimal separator matches. Return commits the edit.
        QTest::keyClick(sb, Qt::Key_Delete);
        QTest::keyClicks(sb, sb->locale().toString(92.5, 'f', 1));
        QTest::keyClick(sb, Qt::Key_Return);

        // 92.5 typed becomes 925 raw, plus the control's offset. With an offset of 0 the slot must
        // read 925.
        const int raw = 925 + p->offset;
        QCOMPARE(Read_Registro_RS485.value(trafo2_->slot(ata)), raw);
        QCOMPARE(Read_Registro_RS485.value(rvb().slot(ata)), 850);
        const int escrita = trafo2_->slot(Indice_Escrita(ata));
        // When polled, exactly one write is queued, at the second relay's write slot for ataS1,
        // carrying the raw value and address 9. Off line, nothing is queued and the relay is
        // marked as changed instead.
        if (emScan) {
            QCOMPARE(pendentes(), QVector<int>{escrita});
            QVERIFY(trafo2_->temSlot(escrita));
            const WriteSlot w = Write_Registro_RS485.get(escrita);
            QCOMPARE(w.Value, raw);
            QCOMPARE(w.Address, ENDERECO_TRAFO2);
        } else {
            QCOMPARE(pendentes(), QVector<int>{});
            QVERIFY(trafo2_->alteracao.load());
        }
        // The first relay is never marked as changed by an edit in the second relay's window.
        QVERIFY(!rvb().alteracao.load());
    }

    // Its register map window shows its own slots and values.
    void itsMapWindowShowsItsOwnValues()
    {
        le(rvb(), 251);
        le(*trafo2_, 402);
        // Both relays are flagged before the refresh, so both of their map tables are filled.
        trafo2_->setMapa = true;
        rvb().setMapa = true;
        mapas_->Atualiza_Mapa_Variaveis();
        const int temp = Modelo_RVB().campos.tempS1;
        // Finds the row in the device's map tree whose column 0 is the slot number and returns its
        // column 2. If there is no such row it returns "(sem linha)", so the comparison fails with
        // a readable value.
        const auto valorNaLinha = [this](int device, int slot) {
            const QTreeWidget &arvore = *mapas_->tabela(device).arvore();
            for (int i = 0; i < arvore.topLevelItemCount(); ++i)
                if (arvore.topLevelItem(i)->text(0) == QString::number(slot))
                    return arvore.topLevelItem(i)->text(2);
            return QStringLiteral("(sem linha)");
        };
        QVERIFY(mapas_->janela(trafo2_->id) != mapas_->janela(EQ_RVB));
        const int offset = Modelo_RVB().tempOffset;
        // The expected text comes from the same formatter with the model's tempOffset, so only the
        // raw value differs between the two relays.
        QCOMPARE(valorNaLinha(trafo2_->id, trafo2_->slot(temp)), Texto_Valor_Mapa(Formato_Mapa::Temperatura, 402, offset));
        QCOMPARE(valorNaLinha(EQ_RVB, rvb().slot(temp)), Texto_Valor_Mapa(Formato_Mapa::Temperatura, 251, offset));
    }

    // A parameter file saved from the second RVB holds its values; opened
    // (shown, or sent) for it, it reaches its slots alone.
    void aParameterFileIsItsOwnRelays_data()
    {
        // 0 opens the file (values go to the read slots), 1 writes it (values are queued for
        // writing).
        QTest::addColumn<int>("opcao");
        QTest::newRow("abrir") << 0;
        QTest::newRow("gravar") << 1;
    }
    void aParameterFileIsItsOwnRelays()
    {
        QFETCH(int, opcao);
        const int ata = Modelo_RVB().campos.ataS1;
        Read_Registro_RS485.setValue(rvb().slot(ata), 850);
        // Different values, 850 and 777, so the saved text can be traced to the second relay.
        Read_Registro_RS485.setValue(trafo2_->slot(ata), 777);
        // The text saved for the second relay is split into lines and parsed back with a tab
        // separator. Every parsed value must lie in its slots, and ataS1 must read 777.
        const QStringList linhas = Linhas_Mapa(Texto_Mapa_Parametros(*trafo2_));
        const Leitura_Mapa lida = Interpreta_Mapa_Parametros(linhas, *trafo2_, QLatin1Char('\t'));
        QVERIFY(!lida.valores.isEmpty());
        bool temAta = false;
        for (const Valor_Mapa &v : lida.valores) {
            QVERIFY2(trafo2_->temSlot(v.slot), qPrintable(QString::number(v.slot)));
            if (v.slot == trafo2_->slot(ata)) {
                QCOMPARE(v.valor, 777);
                temAta = true;
            }
        }
        QVERIFY(temAta);

        // Put back to 850 before the file is applied, so that restoring 777 with option 0 is
        // visible.
        Read_Registro_RS485.setValue(trafo2_->slot(ata), 850);
        Arquivo_Parametros arquivos(*scan_);
        arquivos.Edit_Mapa_Registrador(linhas, trafo2_->id, QLatin1Char('\t'), opcao);
        QCOMPARE(Read_Registro_RS485.value(rvb().slot(ata)), 850);
        // Opening restores 777 into the read slot and queues nothing. Writing queues 777 at the
        // ataS1 write slot, and every pending write falls within the second relay's slots.
        if (opcao == 0) {
            QCOMPARE(Read_Registro_RS485.value(trafo2_->slot(ata)), 777);
            QCOMPARE(pendentes(), QVector<int>{});
        } else {
            const int escrita = trafo2_->slot(Indice_Escrita(ata));
            QVERIFY(pendentes().contains(escrita));
            QCOMPARE(Write_Registro_RS485.get(escrita).Value, 777);
            for (int n : pendentes())
                QVERIFY2(trafo2_->temSlot(n), qPrintable(QString::number(n)));
        }
    }

    // The simulator of the second RVB forces its own sensor and runs the
    // off-line relay logic over its own slots.
    void theSimulatorIsItsOwnRelays()
    {
        const Modelo_Rele &m = Modelo_RVB();
        // Sensor 2 of the second relay is set to 1200. Its slot must then hold 1200 + tempOffset,
        // with one write queued at its write index, while the first relay's same slot keeps
        // another value.
        Simula_Temperatura(trafo2_->id, SENSOR2, 1200, true);
        QCOMPARE(Read_Registro_RS485.value(trafo2_->slot(m.campos.tempS1 + SENSOR2)), 1200 + m.tempOffset);
        QCOMPARE(pendentes(), QVector<int>{trafo2_->slot(Indice_Escrita(m.campos.tempS1 + SENSOR2))});
        QVERIFY(Read_Registro_RS485.value(rvb().slot(m.campos.tempS1 + SENSOR2)) != 1200 + m.tempOffset);

        // Over its alarm setpoint on the second relay only: its alarm bit alone.
        Read_Registro_RS485.setValue(rvb().slot(m.campos.ataS1 + SENSOR2), 1000 + m.tempOffset);
        // Both relays get the same setpoint and a cleared alarm status. Only the second relay was
        // given a temperature of 1200, above the 1000 setpoint, so only its SENSOR2 bit must come
        // on.
        Read_Registro_RS485.setValue(trafo2_->slot(m.campos.ataS1 + SENSOR2), 1000 + m.tempOffset);
        Read_Registro_RS485.setValue(rvb().slot(m.campos.stAta), 0);
        Read_Registro_RS485.setValue(trafo2_->slot(m.campos.stAta), 0);
        Simula_Acionamento(*trafo2_);
        Simula_Acionamento(rvb());
        QCOMPARE(Read_Registro_RS485.value(trafo2_->slot(m.campos.stAta)) & (1 << SENSOR2), 1 << SENSOR2);
        QCOMPARE(Read_Registro_RS485.value(rvb().slot(m.campos.stAta)) & (1 << SENSOR2), 0);
    }
};

// Runs every private slot with an application object; initTestCase runs once, and init and cleanup
// run around each test.
QTEST_MAIN(TestJanelasSegundoRele)
#include "tst_janelas_segundo_rele.moc"

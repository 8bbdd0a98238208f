// SPDX-License-Identifier: GPL-3.0-or-later
// A model defined only in this folder (Modelo_Quarto) is supervised like the
// three built-in ones: it has a relay in the site after the RVC's, the serial
// cycle polls it, its temperatures, statistics and journal events come out,
// and its device window opens from its own form.
#include "Atualiza_Tela.h"
#include "BusRoteiro.h"
#include "Clock.h"
#include "Comunicacao.h"
#include "Estado_Scan.h"
#include "Evento_Diario.h"
#include "Log_Comunicacao.h"
#include "Modelo_Quarto.h"
#include "Registro_Temperatura.h"
#include "Scan_Serial.h"
#include "Tela_Dispositivo.h"
#include "TestSupport.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QTreeWidget>
#include <QtTest>

// Each test starts from fresh slot tables, models, values and addresses. Reading is enabled for
// the RQ6 relay alone, and a scripted bus answers its registers, so the relay's counters begin at
// zero in every test.
class TestQuartoModelo : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TempWorkDir> dir_;
    Comunicacao com_;
    std::unique_ptr<calvetra::FakeClock> clock_;
    // scoped_ is built from *clock_, which is why cleanup resets scoped_ before clock_.
    std::unique_ptr<calvetra::ScopedClock> scoped_;
    // Scripted bus: registros maps a register number to its answer, and eventos records each
    // request as text such as "endereco 9" or "le <register>". The polling test compares that
    // record in order.
    BusRoteiro bus_;
    // log_ keeps a raw pointer to *detector_ (set in init), so cleanup resets log_ before
    // detector_.
    std::unique_ptr<Log_Comunicacao> log_;
    std::unique_ptr<Detector_Eventos> detector_;
    std::vector<Evento> eventos_;

    // Dereferences without a check, so it relies on init's site holding an RQ6 relay, which the
    // first test confirms.
    static Rele &rq6() { return *releOuNada(EQ_RQ6); }

    // The relay's register numbers from its own table (offset 0) answer
    // temperatures 25.1 .. 25.6 ºC, its six sensors on, an alarm on sensor 2,
    // its own address and a firmware in range; every other register answers 0.
    void respostas()
    {
        // Zeroing every listed register first means each poll of the model's table gets an answer;
        // the specific values below then overwrite their entries.
        for (const RegistroModelo &r : Registros_Modelo(EQ_RQ6))
            bus_.registros[r.registro] = 0;
        // Temperatures are in tenths of a degree: sensor k+1 answers 251+k. Sensor 2 therefore
        // reads 252, i.e. 25.2 ºC, the value its journal event carries. Status bits count from 0,
        // so 1 << 1 is sensor 2.
        for (int k = 0; k < RQ6_SENSORES; ++k)
            bus_.registros[Address_RQ6_TEMP_S1 + k] = 251 + k;
        bus_.registros[Address_RQ6_ST_SEN] = 0x3F;
        bus_.registros[Address_RQ6_ST_ATA] = 1 << 1;
        bus_.registros[Address_RQ6_ADDRESS_ERS] = DEFAULT_ADDRESS_RQ6;
        bus_.registros[Address_RQ6_FIRMWARE] = 0x0600;
    }

    // Runs one full serial cycle with a fresh Scan_Serial over the shared bus_ and log_, whose
    // third argument always returns true. Relay counters and the detector's state persist between
    // calls within one test.
    void umCiclo()
    {
        Scan_Serial scan(bus_, *log_, [] { return true; });
        scan.Scan_Equipamentos_Serial();
    }

private slots:
    // Slot tables are reset and models set up before values and addresses are applied. Reading is
    // then enabled only for the RQ6 relay, so a cycle polls it alone.
    void init()
    {
        dir_ = std::make_unique<TempWorkDir>();
        clock_ = std::make_unique<calvetra::FakeClock>(1765766400.0);
        scoped_ = std::make_unique<calvetra::ScopedClock>(*clock_);
        Mapa_RS485_Reset();
        Inicializa_Modelos();
        Configura_Valores_Iniciais();
        Configura_Endereco_Equipamento();
        for (const Rele *r : Site_Reles())
            Habilita_Leitura_Modelo(r->id, r->id == EQ_RQ6);
        bus_ = BusRoteiro();
        respostas();
        log_ = std::make_unique<Log_Comunicacao>(com_.config, [this](int device) { return com_.config.Get_Address_Modelo(device); });
        eventos_.clear();
        detector_ = std::make_unique<Detector_Eventos>([this](Evento e) { eventos_.push_back(e); });
        log_->eventos = detector_.get();
        Eddress_Show = 1;   // no relay selected on the line yet
    }
    void cleanup()
    {
        log_.reset();
        detector_.reset();
        scoped_.reset();
        clock_.reset();
        dir_.reset();
    }

    // The RQ6 relay is fourth, after the RVC whose slots end at FIM_RVC_REGISTRO. Its slots start
    // at Read_RQ6 and end at FIM_RQ6, which is also the end of the site's slots. So FIM_RQ6 - 1 is
    // the last valid slot and FIM_RQ6 is the first invalid one.
    void theModelHasARelayAfterTheStandardOnes()
    {
        const std::vector<Rele *> &reles = Site_Reles();
        QCOMPARE(reles.size(), std::size_t(4));
        QCOMPARE(reles[0]->id, EQ_RVA);
        QCOMPARE(reles[2]->fim(), FIM_RVC_REGISTRO);
        QCOMPARE(reles[3]->modelo, &Modelo_RQ6());
        QCOMPARE(reles[3]->base, Read_RQ6);
        QCOMPARE(reles[3]->fim(), FIM_RQ6);
        QCOMPARE(reles[3]->nome, QStringLiteral("RQ6"));
        QCOMPARE(Fim_Slots_Site(), FIM_RQ6);
        QVERIFY(Read_Registro_RS485.valid(FIM_RQ6 - 1));
        QVERIFY(!Read_Registro_RS485.valid(FIM_RQ6));
        QCOMPARE(com_.config.Get_Address_Modelo(EQ_RQ6), DEFAULT_ADDRESS_RQ6);
    }

    // The address file has one line per register, 17 of them, from TEMP_S1 to ADDRESS_ERS.
    // Rewriting it as the single line "300" and reloading moves only the first slot to register
    // 300, while the next slot keeps its default number.
    void itsAddressFileIsWrittenInItsOwnOrder()
    {
        QFile f(QStringLiteral("Address_Reg/Address.RQ6"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> linhas = f.readAll().trimmed().split('\n');
        QCOMPARE(linhas.size(), 17);
        QCOMPARE(linhas.first().trimmed(), QByteArray::number(Address_RQ6_TEMP_S1));
        QCOMPARE(linhas.last().trimmed(), QByteArray::number(Address_RQ6_ADDRESS_ERS));
        // A number changed in the file moves the register of that line.
        f.close();
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("300\r\n");
        f.close();
        Configura_Comunicacao_Adrres(EQ_RQ6);
        // The second argument is an offset added to each register number (the site test shows 28
        // becoming 29 with 1), so 0 keeps the file's numbers.
        Aplica_Registros_Modelo(EQ_RQ6, 0);
        QCOMPARE(Read_Registro_RS485.get(Read_RQ6_TEMP_S1).Registry, 300);
        QCOMPARE(Read_Registro_RS485.get(Read_RQ6_TEMP_S1 + 1).Registry, Address_RQ6_TEMP_S1 + 1);
        Restaura_Registros(EQ_RQ6);
    }

    // One cycle selects address 9 once, then reads each register of the model's table in table
    // order, one request each. Its 33 requests show as 33 sent and 33 received on the RQ6 relay
    // alone; the RVC counter stays at zero.
    void theSerialCyclePollsItsSlots()
    {
        const double inicio = clock_->now();
        umCiclo();

        QStringList esperado{QStringLiteral("endereco %1").arg(DEFAULT_ADDRESS_RQ6)};
        for (const RegistroModelo &r : Registros_Modelo(EQ_RQ6))
            esperado << QStringLiteral("le %1").arg(r.registro);
        QCOMPARE(bus_.eventos, esperado);
        for (int k = 0; k < RQ6_SENSORES; ++k)
            QCOMPARE(Read_Registro_RS485.value(Read_RQ6_TEMP_S1 + k), 251 + k);
        QCOMPARE(Read_Registro_RS485.value(Read_RQ6_ST_ATA), 2);
        QCOMPARE(Read_Registro_RS485.value(Read_RQ6_ADDRESS_ERS), DEFAULT_ADDRESS_RQ6);

        // Its statistics, and nobody else's.
        QCOMPARE(rq6().tx.load(), 33u);
        QCOMPARE(rq6().rx.load(), 33u);
        QCOMPARE(rq6().err.load(), 0u);
        QCOMPARE(Msg_RVC_TX.load(), 0u);
        QVERIFY(log_->ultimaResposta(EQ_RQ6) > 0.0);
        QVERIFY(log_->ultimaLeituraSlot(FIM_RQ6 - 1) > inicio);
    }

    // With registros empty the bus answers nothing. Each of the 33 requests counts as sent and as
    // an error, none as received, and the RVA's error counter is untouched.
    void aSilentRelayCountsErrorsOnItsOwnRow()
    {
        bus_.registros.clear();
        umCiclo();
        QCOMPARE(rq6().tx.load(), 33u);
        QCOMPARE(rq6().rx.load(), 0u);
        QCOMPARE(rq6().err.load(), 33u);
        QCOMPARE(Msg_RVA_Error.load(), 0u);
    }

    void itsTemperaturesAreRecordedInItsOwnFile()
    {
        umCiclo();
        const QString nome = Log_Comunicacao::arquivoTemperatura(EQ_RQ6, DEFAULT_ADDRESS_RQ6);
        QVERIFY2(nome.endsWith(QStringLiteral("/LogAddress_9.RQ6")), qPrintable(nome));
        QFile f(nome);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lidas = f.readAll().split('\n');
        QCOMPARE(lidas.size() - 1, RQ6_SENSORES);   // one record a temperature slot, nothing else
        for (int k = 0; k < RQ6_SENSORES; ++k) {
            // Address, register and value as read; the time is the read's own.
            const QByteArray semHora =
                Registro_Temperatura(DEFAULT_ADDRESS_RQ6, Address_RQ6_TEMP_S1 + k, 251 + k, 0.0).split('T').first();
            // Only the record's text before its first 'T' is compared, so the read's actual time
            // cannot fail the check.
            QVERIFY2(lidas[k].startsWith(semHora), lidas[k].constData());
        }
    }

    void itsStatusWordsBecomeJournalEvents()
    {
        umCiclo();
        // Only the alarm bit on sensor 2 raises an event; the six sensor-on bits raise none.
        // Clearing that bit later yields a second, inactive event.
        QCOMPARE(eventos_.size(), std::size_t(1));
        const Evento &e = eventos_.front();
        QCOMPARE(e.device, EQ_RQ6);
        QCOMPARE(e.endereco, DEFAULT_ADDRESS_RQ6);
        QCOMPARE(e.sensor, 2);
        QCOMPARE(e.tipo, Tipo_Evento::Alarme);
        QVERIFY(e.ativo);
        QVERIFY(e.temperatura.has_value());
        QCOMPARE(*e.temperatura, 25.2);
        QVERIFY2(Linha_Evento(e).contains(QStringLiteral(";RQ6;9;2;ALARME;1;25.2;")), qPrintable(Linha_Evento(e)));

        // The alarm ends on the next cycle.
        bus_.registros[Address_RQ6_ST_ATA] = 0;
        umCiclo();
        QCOMPARE(eventos_.size(), std::size_t(2));
        QVERIFY(!eventos_.back().ativo);
        QCOMPARE(eventos_.back().sensor, 2);
    }

    void itsDeviceWindowShowsWhatWasRead()
    {
        umCiclo();
        Tela_Dispositivo tela(Modelo_RQ6());
        const Controles_Tela &c = tela.controles();
        QCOMPARE(c.temperatura.size(), RQ6_SENSORES);
        for (QLineEdit *e : c.temperatura)
            QVERIFY(e);
        QVERIFY(c.acaoPlay);
        QCOMPARE(c.acaoPlay->objectName(), QStringLiteral("action_Play_RQ6"));

        // The general statistics tree needs one item per site relay because each relay writes its
        // own row. It needs eight columns so that the address column (1) and the counter columns
        // (3, 4) exist.
        QTreeWidget geral;
        for (std::size_t i = 0; i < Site_Reles().size(); ++i)
            new QTreeWidgetItem(&geral);
        geral.setColumnCount(8);
        Contexto_Tela ctx;
        ctx.emScan = &rq6().scan;
        ctx.endereco = [] { return DEFAULT_ADDRESS_RQ6; };
        ctx.tabelaGeral = &geral;
        Atualiza_Tela atualiza(tela, rq6(), ctx);
        tela.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tela));
        atualiza.Atualiza_tela();
        atualiza.Atualiza_Estatistica();

        for (int k = 0; k < RQ6_SENSORES; ++k)
            QCOMPARE(c.temperatura[k]->text(), Texto_Temperatura(251 + k));
        // Its row of the statistics is the fourth, after the standard site's.
        QTreeWidgetItem *linha = geral.topLevelItem(3);
        QCOMPARE(linha->text(1), QString::number(DEFAULT_ADDRESS_RQ6));
        QCOMPARE(linha->text(3), Texto_Contador_Geral(33));
        QCOMPARE(linha->text(4), Texto_Contador_Geral(33));
        // The RVC's row has no counter text because this updater, built for the RQ6 relay, writes
        // that relay's row only.
        QVERIFY(geral.topLevelItem(2)->text(3).isEmpty());
    }
};

QTEST_MAIN(TestQuartoModelo)
#include "tst_quarto_modelo.moc"

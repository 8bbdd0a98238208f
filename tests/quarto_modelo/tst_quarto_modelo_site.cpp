// SPDX-License-Identifier: GPL-3.0-or-later
// Every per-relay container and lookup covers every relay of the site: the
// standard three, the fourth model (Modelo_Quarto) and a second RVA appended
// after them, whose slots are the RVA description's counted from its own base.
#include "BusRoteiro.h"
#include "Clock.h"
#include "Comunicacao.h"
#include "Estado_Scan.h"
#include "Evento_Diario.h"
#include "Log_Comunicacao.h"
#include "Modelo_Quarto.h"
#include "Eq_01_RVA.h"
#include "Port_Com_RS485.h"
#include "TestSupport.h"

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

namespace {
// The second RVA is appended after the RQ6 relay, so its slots start at FIM_RQ6 and span
// FIM_RVA_REGISTRO. With the ranges reported below (RQ6 123..155, second RVA 156..181), BASE_RVA2
// is 156 and FIM_RVA2 is 182, and rva2(Read_RVA) is 156.
constexpr int ENDERECO_RVA2 = 12;
constexpr int BASE_RVA2 = FIM_RQ6;
constexpr int FIM_RVA2 = FIM_RQ6 + FIM_RVA_REGISTRO;
// A slot of the second RVA: the RVA description's slot `n`.
constexpr int rva2(int n) { return BASE_RVA2 + n - Read_RVA; }
} // namespace

// A fifth relay, a second RVA at address 12, is appended once for the whole run. Each test then
// rebuilds slot tables, models and addresses with RS-485 selected and the first RVA at address 3.
class TestSiteReles : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TempWorkDir> dir_;
    Comunicacao com_;
    std::unique_ptr<calvetra::FakeClock> clock_;
    std::unique_ptr<calvetra::ScopedClock> scoped_;
    int rva2_ = 0;   // the second RVA's key

private slots:
    // Runs once per run, so the fifth relay and its key rva2_ are shared by every test.
    void initTestCase()
    {
        // Appended before anything sized from the site is built.
        rva2_ = Acrescenta_Rele(Modelo_RVA(), ENDERECO_RVA2, QStringLiteral("RVA 2")).id;
    }
    void init()
    {
        dir_ = std::make_unique<TempWorkDir>();
        clock_ = std::make_unique<calvetra::FakeClock>(1765766400.0);
        scoped_ = std::make_unique<calvetra::ScopedClock>(*clock_);
        Mapa_RS485_Reset();
        // The serial mode and the first RVA's address are set before the models are initialised.
        // The address 3 is what Get_Address_Modelo(EQ_RVA) returns later, while the second RVA
        // keeps 12.
        com_.config.Set_SerialEnable(COM_RS485);
        com_.config.Set_Address_RVA(3);
        Inicializa_Modelos();
        Configura_Valores_Iniciais();
        Configura_Endereco_Equipamento();
    }
    void cleanup()
    {
        // One test switches to TCP; restoring RS-485 and clearing every relay's alteracao flag
        // keeps that state out of the next test.
        com_.config.Set_SerialEnable(COM_RS485);
        for (Rele *r : Site_Reles())
            r->alteracao = false;
        scoped_.reset();
        clock_.reset();
        dir_.reset();
    }

    // The relays must tile the slot range. Position and row equal the index, each base is the
    // previous relay's end, and lookups by key, first slot and last slot all return that relay;
    // the walk ends at FIM_RVA2.
    void theSiteListsEveryRelayInSlotOrder()
    {
        const std::vector<Rele *> &reles = Site_Reles();
        QCOMPARE(reles.size(), std::size_t(5));
        int base = 0;
        for (std::size_t i = 0; i < reles.size(); ++i) {
            const Rele &r = *reles[i];
            QCOMPARE(r.posicao, static_cast<int>(i));
            QCOMPARE(r.linha, static_cast<int>(i));
            QCOMPARE(r.base, base);
            QCOMPARE(r.statusSensor.size(), static_cast<std::size_t>(r.modelo->sensors));
            QCOMPARE(releOuNada(r.id), &r);
            QCOMPARE(releDoSlot(r.base), &r);
            QCOMPARE(releDoSlot(r.fim() - 1), &r);
            base = r.fim();
        }
        QCOMPARE(base, FIM_RVA2);
        QCOMPARE(Fim_Slots_Site(), FIM_RVA2);
        QVERIFY(!releDoSlot(FIM_RVA2));
        // No relay answers to the key after the appended one.
        QVERIFY(!releOuNada(rva2_ + 1));
        // A new key, the name given, and the model's description.
        const Rele &r = *releOuNada(rva2_);
        // For the appended key, modeloOuNada may be null or the RVA description; both are
        // accepted.
        QVERIFY(!modeloOuNada(rva2_) || modeloOuNada(rva2_) == &Modelo_RVA());
        QVERIFY(rva2_ != EQ_RVA && rva2_ != EQ_RVB && rva2_ != EQ_RVC && rva2_ != EQ_RQ6);
        QCOMPARE(r.nome, QStringLiteral("RVA 2"));
        // The per-model names alias site entries: the RVA's default relay is the first, and
        // STATUS_SENSOR_RVC is the third relay's statusSensor.
        QCOMPARE(&Rele_Padrao(EQ_RVA), Site_Reles().front());
        QCOMPARE(&STATUS_SENSOR_RVC, &Site_Reles()[2]->statusSensor);
    }

    void theSlotTablesAndTheirOperationsCoverEveryRelay()
    {
        QVERIFY(Read_Registro_RS485.valid(FIM_RVA2 - 1));
        QVERIFY(!Read_Registro_RS485.valid(FIM_RVA2));
        // The last slot of the site accepts a write and reads it back.
        Read_Registro_RS485.setValue(FIM_RVA2 - 1, 77);
        QCOMPARE(Read_Registro_RS485.value(FIM_RVA2 - 1), 77);

        // The second RVA's slots, not the first's.
        QCOMPARE(Read_Registro_RS485.get(rva2(Read_RVA_TEMP_S1)).Address, ENDERECO_RVA2);
        // Slots shifted by the second relay's base carry address 12, while the same description
        // slot unshifted keeps the default RVA address.
        QCOMPARE(Write_Registro_RS485.get(rva2(Read_RVA_DSPT)).Address, ENDERECO_RVA2);
        QCOMPARE(Read_Registro_RS485.get(Read_RVA_TEMP_S1).Address, DEFAULT_ADDRESS_RVA);
        QCOMPARE(Read_Registro_RS485.value(rva2(Read_RVA_ST_SEN)), 7);   // its initial value
        // Offset 1 adds 1 to each of the second RVA's register numbers, so TEMP_S1 goes from 28 to
        // 29 while the first RVA's stays 28.
        Aplica_Registros_Modelo(rva2_, 1);
        QCOMPARE(Read_Registro_RS485.get(rva2(Read_RVA_TEMP_S1)).Registry, 28 + 1);
        QCOMPARE(Read_Registro_RS485.get(Read_RVA_TEMP_S1).Registry, 28);
        // Disabling reading applies per relay, not per model.
        Habilita_Leitura_Modelo(rva2_, false);
        QVERIFY(!Read_Registro_RS485.enabled(rva2(Read_RVA_TEMP_S1)));
        QVERIFY(Read_Registro_RS485.enabled(Read_RVA_TEMP_S1));
        // A shifted slot maps back to the RVA description's entry, so its name and message are the
        // model's.
        const RegistroModelo *q = Registro_Da_Leitura(rva2(Read_RVA_TEMP_S1));
        QVERIFY(q);
        QCOMPARE(q->nome, QStringLiteral("TEMP_S1"));
        QVERIFY(Read_Registro_RS485.get(rva2(Read_RVA_TEMP_S1)).Msg.contains(QStringLiteral("Read RVA - Temp. Sensor 1")));
    }

    void theSharedStateHasAnEntryPerRelay()
    {
        // Keys 1 to 5 each have an update flag. take returns it and clears it, so a second take of
        // 5 is false; keys 6 and 0 report false.
        for (int e = 1; e <= 5; ++e)
            QVERIFY2(Atualiza_Equipamento_take(e), qPrintable(QString::number(e)));
        QVERIFY(!Atualiza_Equipamento_take(5));
        QVERIFY(!Atualiza_Equipamento_take(6));
        QVERIFY(!Atualiza_Equipamento_get(0));

        ScanControl scan(com_.config, com_.transporte, com_.firebase);
        scan.Set_AlteracaoParametros(rva2_, true);
        scan.Set_AlteracaoParametros(EQ_RQ6, true);
        // The change mask has one bit per relay position: the second RVA (fifth) is bit 4 and RQ6
        // (fourth) is bit 3, so both set give 24. Key 0 with false clears the whole mask.
        QCOMPARE(scan.Get_AlteracaoParametros(), (1 << 4) | (1 << 3));
        scan.Set_AlteracaoParametros(0, false);
        QCOMPARE(scan.Get_AlteracaoParametros(), 0);

        // The settings name the first RVA's address; the second is at its own.
        QCOMPARE(com_.config.Get_Address_Modelo(EQ_RVA), 3);
        QCOMPARE(com_.config.Get_Address_Modelo(rva2_), ENDERECO_RVA2);
    }

    void theCommunicationLogCountsAndRecordsEachRelay()
    {
        Log_Comunicacao log(com_.config, [this](int device) { return com_.config.Get_Address_Modelo(device); });
        // Read times are kept per slot up to FIM_RVA2 - 1; a slot past the end reports 0.0.
        log.marcaLeituraSlot(FIM_RVA2 - 1, 123.0);
        QCOMPARE(log.ultimaLeituraSlot(FIM_RVA2 - 1), 123.0);
        QCOMPARE(log.ultimaLeituraSlot(FIM_RVA2), 0.0);

        Rele &r = *releOuNada(rva2_);
        r.atualiza = false;
        // Calls made by address 12 land on the second RVA's counters (2 sent, 1 received, 1 error)
        // and set its atualiza flag. The RVA global counter and the first RVA's last-reply time
        // stay at zero.
        log.Set_Atualiza_Tela(ENDERECO_RVA2);
        log.Set_Atualiza_Tela(ENDERECO_RVA2);
        log.Atualiza_Msg_RX_Error(ENDERECO_RVA2);
        log.Atualiza_Msg_RX_Error(ENDERECO_RVA2, 1);
        QCOMPARE(r.tx.load(), 2u);
        QCOMPARE(r.rx.load(), 1u);
        QCOMPARE(r.err.load(), 1u);
        QVERIFY(r.atualiza.load());
        QCOMPARE(Msg_RVA_TX.load(), 0u);
        QVERIFY(log.counterMsgTx(rva2_));
        QVERIFY(log.counterMsgTx(rva2_) != log.counterMsgTx(EQ_RVA));
        QCOMPARE(log.counterMsgTx(rva2_)->load(), 2u);
        QVERIFY(log.ultimaResposta(rva2_) > 0.0);
        QCOMPARE(log.ultimaResposta(EQ_RVA), 0.0);

        // Its temperatures go to its address's record, under the model's extension.
        QVERIFY(log.GravaLogDados(rva2(Read_RVA_TEMP_S2), ENDERECO_RVA2, 29, 250, 1.0));
        QVERIFY(log.GravaLogDados(rva2(Read_RVA_ATA_S1), ENDERECO_RVA2, 0, 1400, 1.0));
        // Of the two writes just made, the file holds exactly one line, so only one of them
        // produced a record.
        QFile f(Log_Comunicacao::arquivoTemperatura(rva2_, ENDERECO_RVA2));
        QVERIFY2(f.fileName().endsWith(QStringLiteral("LogAddress_12.RVA")), qPrintable(f.fileName()));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll().count('\n'), 1);
    }

    void journalEventsNameTheRelayThatRaisedThem()
    {
        std::vector<Evento> eventos;
        Detector_Eventos d([&eventos](Evento e) { eventos.push_back(e); });
        Read_Registro_RS485.setValue(rva2(Read_RVA_TEMP_S3), 612);
        // Bit 2 of the second RVA's trip word is sensor 3 (bits count from 0, sensors from 1). The
        // event takes sensor 3's temperature slot, 612 tenths, as 61.2.
        d.leitura(rva2(Read_RVA_ST_DTA), 1 << 2, 5.0);
        QCOMPARE(eventos.size(), std::size_t(1));
        QCOMPARE(eventos[0].device, rva2_);
        QCOMPARE(eventos[0].endereco, ENDERECO_RVA2);
        QCOMPARE(eventos[0].sensor, 3);
        QCOMPARE(eventos[0].tipo, Tipo_Evento::Desligamento);
        QCOMPARE(*eventos[0].temperatura, 61.2);
        // The first RVA's word at the same bit is the first RVA's.
        d.leitura(Read_RVA_ST_DTA, 1 << 2, 5.0);
        QCOMPARE(eventos.size(), std::size_t(2));
        QCOMPARE(eventos[1].device, EQ_RVA);
    }

    void theSerialCycleReadsASecondRelayOfAModelIntoItsOwnSlots()
    {
        // Only the second RVA is polled, so every request in this cycle goes to address 12.
        for (const Rele *r : Site_Reles())
            Habilita_Leitura_Modelo(r->id, r->id == rva2_);
        BusRoteiro bus;
        for (const RegistroModelo &q : Registros_Modelo(EQ_RVA))
            bus.registros[q.registro] = 0;
        bus.registros[Address_RVA_TEMP_S1] = 250;
        bus.registros[Address_RVA_ADDRESS_ERS] = ENDERECO_RVA2;   // it is the relay at 12
        bus.registros[Address_RVA_FIRMWARE] = 0x0600;
        Log_Comunicacao log(com_.config, [this](int device) { return com_.config.Get_Address_Modelo(device); });
        const double inicio = clock_->now();
        Scan_Serial(bus, log, [] { return true; }).Scan_Equipamentos_Serial();

        QCOMPARE(bus.eventos.first(), QStringLiteral("endereco %1").arg(ENDERECO_RVA2));
        // The cycle sends one address selection plus one read per RVA register.
        QCOMPARE(bus.eventos.size(), 1 + FIM_RVA_REGISTRO);
        QCOMPARE(Read_Registro_RS485.value(rva2(Read_RVA_TEMP_S1)), 250);
        QCOMPARE(Read_Registro_RS485.value(rva2(Read_RVA_ADDRESS_ERS)), ENDERECO_RVA2);
        QCOMPARE(Read_Registro_RS485.value(Read_RVA_TEMP_S1), 0);   // the first RVA's slot is not its
        // Its received count equals the model's register count, while the RVA global counter stays
        // at zero.
        QCOMPARE(releOuNada(rva2_)->rx.load(), static_cast<std::uint64_t>(FIM_RVA_REGISTRO));
        QCOMPARE(Msg_RVA_RX.load(), 0u);
        QVERIFY(log.ultimaLeituraSlot(rva2(Read_RVA_TEMP_S1)) > inicio);
        QCOMPARE(log.ultimaLeituraSlot(Read_RVA_TEMP_S1), 0.0);

        // Another device answering at its address is not taken for it.
        bus.registros[Address_RVA_ADDRESS_ERS] = 40;
        bus.registros[Address_RVA_TEMP_S1] = 999;
        Scan_Serial(bus, log, [] { return true; }).Scan_Equipamentos_Serial();
        // A reply whose address register reads 40 is rejected, so the slot keeps the first cycle's
        // 250 instead of taking 999.
        QCOMPARE(Read_Registro_RS485.value(rva2(Read_RVA_TEMP_S1)), 250);
    }

    // Block reads group the second relay's own registers, as they group the
    // first one's: a few requests, no register read on its own.
    void blockReadsGroupASecondRelaysOwnRegisters()
    {
        for (const Rele *r : Site_Reles())
            Habilita_Leitura_Modelo(r->id, r->id == rva2_);
        BusRoteiro bus;
        for (const RegistroModelo &q : Registros_Modelo(EQ_RVA))
            bus.registros[q.registro] = 0;
        bus.registros[Address_RVA_TEMP_S1] = 251;
        bus.registros[Address_RVA_ADDRESS_ERS] = ENDERECO_RVA2;
        bus.registros[Address_RVA_FIRMWARE] = 0x0600;
        Log_Comunicacao log(com_.config, [this](int device) { return com_.config.Get_Address_Modelo(device); });
        Scan_Serial scan(bus, log, [] { return true; });
        // Block mode sends "bloco" requests covering ranges of registers. The checks allow no
        // single "le" read and fewer than six blocks.
        scan.leituraEmBloco = true;
        scan.Scan_Equipamentos_Serial();

        const QStringList blocos = bus.eventos.filter(QStringLiteral("bloco "));
        QVERIFY2(bus.eventos.filter(QRegularExpression(QStringLiteral("^le "))).isEmpty(), qPrintable(bus.eventos.join(", ")));
        QVERIFY2(!blocos.isEmpty() && blocos.size() < 6, qPrintable(bus.eventos.join(", ")));
        QCOMPARE(Read_Registro_RS485.value(rva2(Read_RVA_TEMP_S1)), 251);
        QCOMPARE(Read_Registro_RS485.value(rva2(Read_RVA_ADDRESS_ERS)), ENDERECO_RVA2);
        QCOMPARE(Read_Registro_RS485.value(Read_RVA_TEMP_S1), 0);
    }

    void theScanControlSwitchesAndReportsEachRelay()
    {
        ScanControl scan(com_.config, com_.transporte, com_.firebase);
        // Each relay has its own scan switch, including two relays of the same model.
        QVERIFY(&scan.Scan_Modelo(rva2_) != &scan.Scan_Modelo(EQ_RVA));
        QVERIFY(&scan.Scan_Modelo(EQ_RQ6) != &scan.Scan_Modelo(EQ_RVC));
        // Switching on the second RVA leaves the first RVA's global switch off and enables reading
        // of its own slots, such as DSPT.
        scan.Liga_Modelo(rva2_, true);
        QVERIFY(scan.Scan_Modelo(rva2_).load());
        QVERIFY(!scan.Set_Scan_Equipamento_RVA.load());
        QVERIFY(Read_Registro_RS485.enabled(rva2(Read_RVA_DSPT)));

        // Over RS-485 every slot is read; a Modbus TCP gateway mirrors slots
        // 0..99 only, and says so of every relay past them.
        QVERIFY(scan.Parte_Indisponivel(EQ_RQ6).isEmpty());
        com_.config.Set_SerialEnable(COM_TCP);
        QCOMPARE(scan.Parte_Indisponivel(EQ_RVC),
                 QStringLiteral("RVC: 22 registros (100 a 122) não disponíveis por este gateway"));
        // Each message gives the relay's name, the count and the slot range: RQ6's 123..155 is 33
        // slots and the second RVA's 156..181 is 26. The first RVA lies inside 0..99 and reports
        // nothing.
        QCOMPARE(scan.Parte_Indisponivel(EQ_RQ6),
                 QStringLiteral("RQ6: 33 registros (123 a 155) não disponíveis por este gateway"));
        QCOMPARE(scan.Parte_Indisponivel(rva2_),
                 QStringLiteral("RVA 2: 26 registros (156 a 181) não disponíveis por este gateway"));
        QVERIFY(scan.Parte_Indisponivel(EQ_RVA).isEmpty());
        // A slot outside the gateway's range reports its age as unavailable.
        QCOMPARE(scan.Idade_Leitura(rva2(Read_RVA_TEMP_S1)), Idade_Valor::Indisponivel);

        // A polled relay the road cannot read is told once a run, never skipped in silence.
        QSignalSpy avisos(&scan.log, &Log_Comunicacao::aviso);
        scan.Set_Scan_Equipamento = true;
        scan.Verifica_Ligacoes();
        // The second check in the same run adds no warning: it is given once per run.
        scan.Verifica_Ligacoes();
        QCOMPARE(avisos.count(), 1);
        QVERIFY(avisos.at(0).at(0).toString().startsWith(QStringLiteral("RVA 2: 26 registros")));
        scan.Set_Scan_Equipamento = false;
    }
};

QTEST_MAIN(TestSiteReles)
#include "tst_quarto_modelo_site.moc"

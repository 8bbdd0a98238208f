// SPDX-License-Identifier: GPL-3.0-or-later
// The event journal: status bits and link states into events, the journal
// line and file, acknowledgements across a restart, the retained days, and a
// disk that refuses a line.
#include "Arquivo_Texto.h"
#include "Clock.h"
#include "Defaut_Setup.h"
#include "Diario_Eventos.h"
#include "Log_Comunicacao.h"
#include "Mapa_RS485.h"
#include "Modelos.h"
#include "TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QtTest>

#include <QScopeGuard>

#include <cerrno>
#include <ctime>

// Registers the event vector with Qt's meta-type system so it can be carried in a QVariant.
Q_DECLARE_METATYPE(std::vector<Evento>)

namespace {

// A step of a transition case: a status word read, or a link state.
struct Passo {
    // A negative slot makes the step a link change of `device`, passed to ligacao, instead of a
    // status word passed to leitura.
    int slot;      // read slot, or -1: link state of `device`
    // For a link step, any nonzero value means on line and zero means off line.
    int valor;     // word value, or 1 on line / 0 off line
    // transicoes passes this only for link steps; a read step's relay is taken from the slot by
    // the detector, since leitura gets no device.
    int device = EQ_RVB;
};

// What an expected event is about, in the order they must come.
struct Esperado {
    // Compared through Codigo_Evento, so the kind's text code is what must match.
    Tipo_Evento tipo;
    int sensor;
    bool ativo;
};

// Renders each expected event as "CODE/sensor/state" with the state as 1 or 0, space separated, so
// a failed QCOMPARE prints both sequences side by side.
QString texto(const std::vector<Esperado> &v)
{
    QStringList s;
    for (const Esperado &e : v)
        s << QStringLiteral("%1/%2/%3").arg(Codigo_Evento(e.tipo)).arg(e.sensor).arg(e.ativo);
    return s.join(QLatin1Char(' '));
}

// Same text form as the overload above, so emitted and expected events compare as plain strings.
QString texto(const std::vector<Evento> &v)
{
    QStringList s;
    for (const Evento &e : v)
        s << QStringLiteral("%1/%2/%3").arg(Codigo_Evento(e.tipo)).arg(e.sensor).arg(e.ativo);
    return s.join(QLatin1Char(' '));
}

// Write function for Log_Comunicacao::setEscreve that writes nothing and reports a full disk: -1
// with errno ENOSPC on every call.
long semEspaco(int, const void *, unsigned long)
{
    errno = ENOSPC;
    return -1;
}

} // namespace

// Needed so these vectors can be data columns of transicoes_data.
Q_DECLARE_METATYPE(std::vector<Passo>)
Q_DECLARE_METATYPE(std::vector<Esperado>)

class TestDiarioEventos : public QObject {
    Q_OBJECT
private:
    // Rebuilt for every test; event and record files land in Log/ under its parent, not in the
    // working directory itself.
    std::unique_ptr<TempWorkDir> dir_;
    // 22:00 local on 10 March 2026, two hours before midnight, so diasRetidos can cross into the
    // 11th by advancing three hours.
    const double inicio_ = QDateTime(QDate(2026, 3, 10), QTime(22, 0)).toMSecsSinceEpoch() / 1000.0;
    calvetra::FakeClock clock_{inicio_};
    // Held by pointer so init can install it afresh and cleanup can drop it before the directory
    // goes.
    std::unique_ptr<calvetra::ScopedClock> scoped_;

    // The folder where the journal's day files and the temperature records are expected.
    QString pastaLog() const { return dir_->parent() + QStringLiteral("/Log"); }

private slots:
    void init()
    {
        dir_ = std::make_unique<TempWorkDir>();
        // Tests move the clock, one of them backwards by an hour, so each starts again from
        // inicio_.
        clock_.set(inicio_);
        scoped_ = std::make_unique<calvetra::ScopedClock>(clock_);
        // Register values written by one test, such as the RVC temperature set in
        // eventoLevaEnderecoETemperatura, must not reach the next.
        Mapa_RS485_Reset();
        Inicializa_Modelos();
        Configura_Endereco_Equipamento();
    }
    void cleanup()
    {
        // A test body that fails a QVERIFY returns before putting the default writer back; this
        // keeps a failing writer from reaching later tests.
        Log_Comunicacao::setEscreve(nullptr);
        // The clock scope goes first, then the directory.
        scoped_.reset();
        dir_.reset();
    }

    // Each row pairs a sequence of reads and link changes with the events they must raise, in
    // order.
    void transicoes_data()
    {
        QTest::addColumn<std::vector<Passo>>("passos");
        QTest::addColumn<std::vector<Esperado>>("esperados");
        using T = Tipo_Evento;
        // The first read of 0 sets the baseline; bit 1 turning on then gives an alarm for sensor
        // 2, so bit n is sensor n+1.
        QTest::newRow("0 to 1") << std::vector<Passo>{{Read_RVB_ST_ATA, 0}, {Read_RVB_ST_ATA, 0b0010}}
                                << std::vector<Esperado>{{T::Alarme, 2, true}};
        // A bit already set at the first read counts as a start: sensor 3's trip is told at once,
        // and its end when the bit clears.
        QTest::newRow("1 to 0") << std::vector<Passo>{{Read_RVB_ST_DTA, 0b0100}, {Read_RVB_ST_DTA, 0}}
                                << std::vector<Esperado>{{T::Desligamento, 3, true}, {T::Desligamento, 3, false}};
        // Only changes make events: three equal reads give one start.
        QTest::newRow("unchanged word tells nothing")
            << std::vector<Passo>{{Read_RVB_ST_ATA, 1}, {Read_RVB_ST_ATA, 1}, {Read_RVB_ST_ATA, 1}}
            << std::vector<Esperado>{{T::Alarme, 1, true}};
        // The relay's summary bit (8) is no sensor's; bit 4 of ST_TAR is forced cooling.
        QTest::newRow("several bits in one word")
            << std::vector<Passo>{{Read_RVB_ST_TAR, 0b0101}, {Read_RVB_ST_TAR, 0x100 | 0b11010}}
            << std::vector<Esperado>{{T::Ventilacao_GR1, 1, true},  {T::Ventilacao_GR1, 3, true},
                                     {T::Ventilacao_GR1, 1, false}, {T::Ventilacao_GR1, 2, true},
                                     {T::Ventilacao_GR1, 3, false}, {T::Ventilacao_GR1, 4, true},
                                     {T::Ventilacao_Forcada, 0, true}};
        // Bit 8 is sensor 9 on RVC words; bit 15 of ST_TAR2 raises nothing here, and sensor 9
        // appears in both group 2 cooling and sensor failure.
        QTest::newRow("RVC sensor 9 and group 2")
            << std::vector<Passo>{{Read_RVC_ST_TAR2, 0x8000 | 0x100, EQ_RVC}, {Read_RVC_ST_FALHA, 0x100, EQ_RVC}}
            << std::vector<Esperado>{{T::Ventilacao_GR2, 9, true}, {T::Falha_Sensor, 9, true}};
        // Off line, the alarm has not ended: it is not known. Back on line
        // with the alarm gone, its end is told then.
        QTest::newRow("relay off line mid-alarm")
            << std::vector<Passo>{{-1, 1}, {Read_RVB_ST_ATA, 1}, {-1, 0}, {-1, 0}, {-1, 1}, {Read_RVB_ST_ATA, 0}}
            << std::vector<Esperado>{{T::Fora_De_Linha, 0, false}, {T::Alarme, 1, true},
                                     {T::Fora_De_Linha, 0, true},  {T::Fora_De_Linha, 0, false},
                                     {T::Alarme, 1, false}};
        // Enable bits, temperatures and alarm setpoints raise no event, not even on their first
        // read.
        QTest::newRow("settings and temperatures are not events")
            << std::vector<Passo>{{Read_RVB_ST_SEN, 15}, {Read_RVB_TEMP_S1, 900}, {Read_RVB_ATA_S1, 3}}
            << std::vector<Esperado>{};
    }

    // Events come one per changed bit in ascending bit order, as the expected lists show, e.g.
    // 0b0101 then 0x11A gives sensor 1 off, 2 on, 3 off, 4 on, then forced cooling.
    void transicoes()
    {
        QFETCH(std::vector<Passo>, passos);
        QFETCH(std::vector<Esperado>, esperados);
        std::vector<Evento> saida;
        // Events are compared right after the loop with no flush, so the detector must deliver
        // them through this callback during leitura and ligacao.
        Detector_Eventos d([&](Evento e) { saida.push_back(e); });
        // Each step gets its own time, one second after the last, starting at 1000.
        double t = 1000.0;
        for (const Passo &p : passos) {
            if (p.slot < 0)
                d.ligacao(p.device, p.valor != 0, t);
            else
                d.leitura(p.slot, p.valor, t);
            t += 1.0;
        }
        // Compared as text so the exact order of events, not only their count, must match.
        QCOMPARE(texto(saida), texto(esperados));
    }

    // A temperature record that cannot be stored is an event when it starts
    // failing and when it is stored again, not at every refused record.
    void registroNaoGravado()
    {
        std::vector<Evento> saida;
        Detector_Eventos d([&](Evento e) { saida.push_back(e); });
        const Config_Comunicacao config;
        // Each device's address is its relay model's default; the log needs it to name the record
        // file.
        Log_Comunicacao log(config, [](int device) { return modeloRele(device).defaultAddress; });
        // With this pointer set the log tells the detector when records start and stop being
        // stored.
        log.eventos = &d;
        // The record is written under the register number the slot holds.
        const int reg = Read_Registro_RS485.get(Read_RVB_TEMP_S1).Registry;
        // Every write now fails: two refused records must give a single start event, not two.
        Log_Comunicacao::setEscreve(semEspaco);
        QVERIFY(!log.GravaLogDados(Read_RVB_TEMP_S1, 1, reg, 250, 100.0));
        QVERIFY(!log.GravaLogDados(Read_RVB_TEMP_S1, 1, reg, 251, 101.0));
        Log_Comunicacao::setEscreve(nullptr);
        // The first record stored again ends the failure, dated with that record's time, 102.0.
        QVERIFY(log.GravaLogDados(Read_RVB_TEMP_S1, 1, reg, 252, 102.0));
        QCOMPARE(texto(saida), QStringLiteral("REGISTRO_NAO_GRAVADO/0/1 REGISTRO_NAO_GRAVADO/0/0"));
        QCOMPARE(saida[0].device, EQ_RVB);
        QCOMPARE(saida[0].endereco, 1);
        // The detail names the record file, built from address 1 and the RVB model.
        QVERIFY(saida[0].detalhe.contains(QStringLiteral("LogAddress_1.RVB")));
        QCOMPARE(saida[1].quando, 102.0);
    }

    // An event carries the relay's address and the sensor's temperature of
    // the moment (RVC temperatures carry an offset of 1000).
    void eventoLevaEnderecoETemperatura()
    {
        std::vector<Evento> saida;
        Detector_Eventos d([&](Evento e) { saida.push_back(e); });
        // RVC temperature of sensor 3 (slot S1 + 2): raw 2423, minus the 1000 offset, is 1423
        // tenths, so 142.3 degrees.
        Read_Registro_RS485.setValue(Read_RVC_TEMP_S1 + 2, 1000 + 1423);
        // Bit 2 of the alarm word is sensor 3; the event takes its temperature from the register
        // just set.
        d.leitura(Read_RVC_ST_ATA, 0b100, 1234.5);
        QCOMPARE(saida.size(), std::size_t(1));
        QCOMPARE(saida[0].device, EQ_RVC);
        // The address expected for RVC after init's setup.
        QCOMPARE(saida[0].endereco, 7);
        QCOMPARE(saida[0].sensor, 3);
        QVERIFY(saida[0].temperatura.has_value());
        QCOMPARE(*saida[0].temperatura, 142.3);
        QCOMPARE(saida[0].quando, 1234.5);
    }

    // Three events of different shapes must survive Linha_Evento then Le_Linha_Evento field by
    // field.
    void linhaIdaEVolta()
    {
        Evento a;
        a.id = 1773180000123;
        a.quando = 1773180000.123;
        a.device = EQ_RVB;
        a.endereco = 5;
        a.sensor = 4;
        a.tipo = Tipo_Evento::Desligamento;
        a.ativo = true;
        a.temperatura = -3.5;
        Evento b;
        b.id = 1773180000200;
        b.quando = 1773180000.2;
        b.tipo = Tipo_Evento::Porta_Perdida;
        b.ativo = false;
        // A detail holding a quote and a semicolon checks that the field separator and quoting
        // survive the trip.
        b.detalhe = QStringLiteral("Ligação restabelecida: porta \"A;B\" (após 3.0 s)");
        Evento c;
        c.id = 1773180000300;
        c.quando = 1773180000.3;
        c.device = EQ_RVA;
        c.endereco = 3;
        c.tipo = Tipo_Evento::Reconhecimento;
        // An acknowledgement carries the id of the event it acknowledges and no sensor state.
        c.reconhece = a.id;
        c.detalhe = QStringLiteral("operador");
        for (const Evento &e : {a, b, c}) {
            const QString linha = Linha_Evento(e);
            const std::optional<Evento> r = Le_Linha_Evento(linha);
            QVERIFY2(r.has_value(), qPrintable(linha));
            QCOMPARE(r->id, e.id);
            // The written time keeps milliseconds, so times are compared to the millisecond, not
            // exactly.
            QCOMPARE(qRound64(r->quando * 1000), qRound64(e.quando * 1000));
            QCOMPARE(r->device, e.device);
            QCOMPARE(r->endereco, e.endereco);
            QCOMPARE(r->sensor, e.sensor);
            QCOMPARE(Codigo_Evento(r->tipo), Codigo_Evento(e.tipo));
            QCOMPARE(r->ativo, e.ativo);
            QCOMPARE(r->temperatura.has_value(), e.temperatura.has_value());
            if (e.temperatura)
                QCOMPARE(*r->temperatura, *e.temperatura);
            QCOMPARE(r->reconhece, e.reconhece);
            QCOMPARE(r->detalhe, e.detalhe);
        }
        // Exact layout: id, time, model, address, sensor, kind, state 1/0, temperature,
        // acknowledged id, detail; absent values leave their fields empty.
        QCOMPARE(Linha_Evento(a), QStringLiteral("1773180000123;%1;RVB;5;4;DESLIGAMENTO;1;-3.5;;")
                                      .arg(Texto_Data_Hora(a.quando)));
    }

    // The hour repeated when the clocks go back (Central Europe, 25/10/2026:
    // 03:00 summer time becomes 02:00 winter time) is told apart by the
    // offset; a journal written before the offset was kept still loads, in
    // local time.
    void horaRepetidaNaMudancaDeHorario()
    {
        // The zone is changed for this test only, so the old value is kept for restoring.
        const QByteArray tzAntes = qgetenv("TZ");
        // Central European rule: UTC+1 in winter, +2 in summer, back to winter at 03:00 on the
        // last Sunday of October.
        qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");   // POSIX rule: no zone files needed
        tzset();
        // Runs at scope exit, so the zone is restored even when a QCOMPARE below fails and returns
        // early.
        const auto restaura = qScopeGuard([&] {
            // A null value means TZ was unset, which is told apart from one set to an empty
            // string.
            if (tzAntes.isNull())
                qunsetenv("TZ");
            else
                qputenv("TZ", tzAntes);
            tzset();
        });
        // 00:30 UTC is 02:30 summer time (+02:00); an hour later, 01:30 UTC, is 02:30 again in
        // winter time (+01:00).
        const double verao = QDateTime(QDate(2026, 10, 25), QTime(0, 30), Qt::UTC).toMSecsSinceEpoch() / 1000.0;
        const double inverno = verao + 3600.0;
        QCOMPARE(Texto_Data_Hora(verao), QStringLiteral("2026-10-25T02:30:00.000+02:00"));
        QCOMPARE(Texto_Data_Hora(inverno), QStringLiteral("2026-10-25T02:30:00.000+01:00"));
        for (double quando : {verao, inverno}) {
            Evento e;
            e.id = 17;
            e.quando = quando;
            e.device = EQ_RVB;
            e.endereco = 5;
            e.sensor = 1;
            e.tipo = Tipo_Evento::Alarme;
            const std::optional<Evento> r = Le_Linha_Evento(Linha_Evento(e));
            QVERIFY2(r.has_value(), qPrintable(Linha_Evento(e)));
            // Both times are whole seconds, so the read time must come back exactly.
            QCOMPARE(r->quando, quando);
        }
        // Text forms with the instant each must read as, or nullopt where it must be refused.
        const struct {
            const char *texto;
            std::optional<double> quando;
        } casos[] = {
            {"2026-10-25T02:30:00.000+02:00", verao},
            {"2026-10-25T02:30:00.000+01:00", inverno},
            {"2026-10-25T00:30:00.000Z", verao},
            {"2026-10-24T21:30:00.250-03:00", verao + 0.25},
            {"2026-10-25T12:00:00.000+05:45", QDateTime(QDate(2026, 10, 25), QTime(6, 15), Qt::UTC).toMSecsSinceEpoch() / 1000.0},
            // The older form, local time: 26/10 01:00 is winter time.
            {"2026-10-26 01:00:00.000", QDateTime(QDate(2026, 10, 26), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch() / 1000.0},
            {"2026-10-25T02:30:00.000+24:00", std::nullopt},
            {"2026-10-25T02:30:00.000+0100", std::nullopt},
            {"2026-10-25T02:30:00+01:00", std::nullopt},
            {"2026-10-25 02:30:00.000+01:00", std::nullopt},
            {"2026-13-25T02:30:00.000+01:00", std::nullopt},
            {"2026-10-25T02:30:00.000+01:00 ", std::nullopt},
        };
        // E.g. "21:30:00.250-03:00" is 00:30:00.25 UTC, the summer instant plus 0.25 s;
        // "12:00+05:45" is 06:15 UTC.
        for (const auto &c : casos) {
            const std::optional<double> lido = Le_Data_Hora(QString::fromLatin1(c.texto));
            // Acceptance must match the table before the values are compared; refused forms
            // include offset +24:00, an offset without colon, no milliseconds, a space with an
            // offset, month 13, and a trailing space.
            QVERIFY2(lido.has_value() == c.quando.has_value(), c.texto);
            if (c.quando)
                QVERIFY2(qRound64(*lido * 1000) == qRound64(*c.quando * 1000), c.texto);
        }
    }

    void linhasQueNaoSaoEventos_data()
    {
        QTest::addColumn<QString>("linha");
        // The older local form, which the test above shows is accepted, so each row fails only for
        // the flaw it names.
        const QString t = QStringLiteral("2026-03-10 22:00:00.000");
        QTest::newRow("header") << Cabecalho_Eventos();
        QTest::newRow("torn") << QStringLiteral("17;%1;RVB;5;1;ALAR").arg(t);
        QTest::newRow("unknown kind") << QStringLiteral("17;%1;RVB;5;1;FOGO;1;;;").arg(t);
        QTest::newRow("unknown model") << QStringLiteral("17;%1;RVZ;5;1;ALARME;1;;;").arg(t);
        QTest::newRow("bad state") << QStringLiteral("17;%1;RVB;5;1;ALARME;2;;;").arg(t);
        QTest::newRow("bad time") << QStringLiteral("17;ontem;RVB;5;1;ALARME;1;;;");
        QTest::newRow("bad temperature") << QStringLiteral("17;%1;RVB;5;1;ALARME;1;nan;;").arg(t);
        // An acknowledgement whose target field is empty is refused.
        QTest::newRow("ack without target") << QStringLiteral("17;%1;RVB;5;1;RECONHECIMENTO;;;;x").arg(t);
        QTest::newRow("open quote") << QStringLiteral("17;%1;;;;PORTA_PERDIDA;1;;;\"abc").arg(t);
        // An id of zero is refused even when every other field is valid.
        QTest::newRow("id 0") << QStringLiteral("0;%1;RVB;5;1;ALARME;1;;;").arg(t);
    }

    void linhasQueNaoSaoEventos()
    {
        QFETCH(QString, linha);
        QVERIFY(!Le_Linha_Evento(linha).has_value());
    }

    // Events land in the file of their day, after a header; acknowledging one
    // is a line of its own, and a journal opened again (a restart) knows it.
    void reconhecimentoSobreviveAoReinicio()
    {
        // Ids are read inside the first journal's scope and used after it is gone.
        qint64 idDesligamento = 0, idAlarme = 0;
        {
            // Kept in its own block so its destructor runs before the file is read and a second
            // journal opens it.
            Diario_Eventos d;
            d.abre();
            // Bit 0 of the alarm word: sensor 1's alarm at 22:00, then a trip 90 s later.
            d.detector().leitura(Read_RVB_ST_ATA, 1, clock_.now());
            clock_.advance(90.0);
            d.detector().leitura(Read_RVB_ST_DTA, 1, clock_.now());
            const std::vector<Evento> ev = d.eventos();
            QCOMPARE(ev.size(), std::size_t(2));
            idAlarme = ev[0].id;
            idDesligamento = ev[1].id;
            // Only the trip is pending; the alarm does not count.
            QCOMPARE(d.desligamentosPendentes().size(), std::size_t(1));
            clock_.advance(600.0);
            // The trip's id twice and an unknown id 999: the file below holds a single
            // acknowledgement line, so the duplicate and the unknown id add none.
            d.reconhece({idDesligamento, idDesligamento, 999}, QStringLiteral("joana"));
            QVERIFY(d.desligamentosPendentes().empty());
            // Pending lines go to disk here, before the file is read.
            d.esvazia();
        }
        const QStringList linhas =
            Read_Conf_Salva(pastaLog() + QLatin1Char('/') + Nome_Arquivo_Eventos(QDate(2026, 3, 10)));
        QCOMPARE(linhas.size(), 4);   // header, alarm, trip, acknowledgement
        QVERIFY(linhas[0].endsWith(Cabecalho_Eventos()));
        QVERIFY(linhas[3].contains(QStringLiteral(";RECONHECIMENTO;;;%1;joana").arg(idDesligamento)));

        Diario_Eventos d;
        d.abre();
        // The acknowledgement line is not counted among the reopened journal's events.
        QCOMPARE(d.eventos().size(), std::size_t(2));
        const std::optional<Evento> ack = d.reconhecimento(idDesligamento);
        QVERIFY(ack.has_value());
        QCOMPARE(ack->detalhe, QStringLiteral("joana"));
        // The clock has not moved since reconhece, so the stored time is the moment of
        // acknowledging.
        QCOMPARE(qRound64(ack->quando), qRound64(clock_.now()));
        QVERIFY(!d.reconhecimento(idAlarme).has_value());
        QVERIFY(d.desligamentosPendentes().empty());
        // New events come after every stored one, even on a clock set back.
        clock_.advance(-3600.0);
        d.detector().leitura(Read_RVB_ST_ATA, 2, clock_.now());
        QCOMPARE(d.eventos().size(), std::size_t(3));
        QVERIFY(d.eventos().back().id > ack->id);
    }

    // Files of days beyond the retained count go, at opening and when a new
    // day starts; other files in Log/ stay.
    void diasRetidos()
    {
        // Six empty day files, the 10th back to the 5th.
        QDir().mkpath(pastaLog());
        const QDate hoje(2026, 3, 10);
        for (int i = 0; i < 6; ++i) {
            QFile f(pastaLog() + QLatin1Char('/') + Nome_Arquivo_Eventos(hoje.addDays(-i)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // A communication record file that pruning must leave alone.
        QFile outro(pastaLog() + QStringLiteral("/LogAddress_5.RVB"));
        QVERIFY(outro.open(QIODevice::WriteOnly));
        outro.close();

        // The count comes from the settings folder; a file that says nothing
        // usable means the default.
        QCOMPARE(Diario_Eventos::Le_Dias_Retidos(), Diario_Eventos::kDiasPadrao);
        QDir().mkpath(QStringLiteral("Conf"));
        // Zero is not usable, so the default stays.
        QVERIFY(Grava_Linhas(QStringLiteral("Conf/Eventos.Conf"), {QStringLiteral("0\n")}));
        QCOMPARE(Diario_Eventos::Le_Dias_Retidos(), Diario_Eventos::kDiasPadrao);
        QVERIFY(Grava_Linhas(QStringLiteral("Conf/Eventos.Conf"), {QStringLiteral("3\n")}));
        Diario_Eventos d;
        // The count is set before abre, so pruning at opening keeps 3 days: the 8th, 9th and 10th.
        d.setDiasRetidos(Diario_Eventos::Le_Dias_Retidos());
        d.abre();
        auto dias = [&] {
            QStringList s;
            for (const QString &n : QDir(pastaLog()).entryList(QDir::Files, QDir::Name))
                s << n;
            return s.join(QLatin1Char(' '));
        };
        QCOMPARE(dias(), QStringLiteral("Eventos_2026-03-08.csv Eventos_2026-03-09.csv Eventos_2026-03-10.csv "
                                        "LogAddress_5.RVB"));
        // Past midnight: the first event of the 11th ends the 8th.
        clock_.advance(3.0 * 3600.0);
        d.detector().leitura(Read_RVB_ST_ATA, 1, clock_.now());
        d.esvazia();
        QCOMPARE(dias(), QStringLiteral("Eventos_2026-03-09.csv Eventos_2026-03-10.csv Eventos_2026-03-11.csv "
                                        "LogAddress_5.RVB"));
    }

    // A disk that refuses a line: the file stays as it was (no half line),
    // the failure is announced once, and the line is written, in order, with
    // the next event once the disk takes it again.
    void discoCheioNaoPerdeEventos()
    {
        // Never opened with abre; esvazia still writes the day's file.
        Diario_Eventos d;
        QStringList avisos;
        // Direct connection, so each warning is collected at once within the emitting call.
        connect(&d, &Diario_Eventos::aviso, this, [&](const QString &t) { avisos << t; }, Qt::DirectConnection);
        // Sensor 1 alarm, stored normally to give a known file content.
        d.detector().leitura(Read_RVB_ST_ATA, 1, clock_.now());
        d.esvazia();
        const QString arquivo = pastaLog() + QLatin1Char('/') + Nome_Arquivo_Eventos(QDate(2026, 3, 10));
        const QByteArray antes = [&] {
            QFile f(arquivo);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        QVERIFY(!antes.isEmpty());

        Log_Comunicacao::setEscreve(semEspaco);
        // Value 3 adds sensor 2 and value 7 adds sensor 3; both lines are refused.
        d.detector().leitura(Read_RVB_ST_ATA, 3, clock_.now() + 1);
        d.detector().leitura(Read_RVB_ST_ATA, 7, clock_.now() + 2);
        d.esvazia();
        QFile f(arquivo);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Byte for byte the earlier content: no part of a refused line was left.
        QCOMPARE(f.readAll(), antes);
        f.close();
        // Two refused lines, one warning.
        QCOMPARE(avisos.size(), 1);
        QVERIFY(avisos[0].contains(QStringLiteral("NÃO gravado")));

        Log_Comunicacao::setEscreve(nullptr);
        // Value 15 adds sensor 4; the two held-back lines are written first, so sensors appear as
        // 1,2,3,4.
        d.detector().leitura(Read_RVB_ST_ATA, 15, clock_.now() + 3);
        d.esvazia();
        QStringList sensores;
        for (const QString &l : Read_Conf_Salva(arquivo))
            if (const std::optional<Evento> e = Le_Linha_Evento(l))
                sensores << QString::number(e->sensor);
        QCOMPARE(sensores.join(QLatin1Char(',')), QStringLiteral("1,2,3,4"));
        // A second warning comes once writing resumes.
        QCOMPARE(avisos.size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestDiarioEventos)
#include "tst_Diario_Eventos.moc"

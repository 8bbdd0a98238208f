// SPDX-License-Identifier: GPL-3.0-or-later
// Communication log lines, temperature records and the per-relay counters.
#include "Clock.h"
#include "Defaut_Setup.h"
#include "Log_Comunicacao.h"
#include "Mapa_RS485.h"
#include "Modelo_Rele.h"
#include "TestSupport.h"

#include <QSignalSpy>
#include <QtTest>

#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <sys/mount.h>
#include <unistd.h>

Q_DECLARE_METATYPE(Idade_Valor)

namespace {

// A write facility with room for s_cabem more bytes, then a full disk.
int s_cabem = 0;
long escreveAteEncher(int fd, const void *data, unsigned long size)
{
    if (s_cabem <= 0) {
        errno = ENOSPC;
        return -1;
    }
    const long n = static_cast<long>(std::min<unsigned long>(size, static_cast<unsigned long>(s_cabem)));
    s_cabem -= static_cast<int>(n);
    return ::write(fd, data, static_cast<std::size_t>(n));
}

} // namespace

class TestLogComunicacao : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TempWorkDir> dir_;
    Config_Comunicacao config_;   // the road and poll periods the log is given
    // The configured addresses the log is given.
    std::map<int, int> enderecos_;
    Log_Comunicacao::Endereco_Modelo enderecoDe()
    {
        return [this](int device) { return enderecos_.count(device) ? enderecos_.at(device) : -1; };
    }

    static QByteArray lerArquivo(const QString &nome)
    {
        QFile f(nome);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

private slots:
    void init()
    {
        dir_ = std::make_unique<TempWorkDir>();
        Mapa_RS485_Reset();
        enderecos_ = {{EQ_RVA, 3}, {EQ_RVB, 5}, {EQ_RVC, 7}};
        for (int s = 0; s < 3; ++s)
            Read_Registro_RS485.modify(Read_RVA_TEMP_S1 + s, [s](ReadSlot &r) { r.Registry = 29 + s; });
        Read_Registro_RS485.modify(Read_RVA_ATA_S1, [](ReadSlot &r) { r.Registry = 1; });
    }
    void cleanup()
    {
        dir_.reset();
        config_.Set_SerialEnable(COM_RS485);
    }

    // Each value ages on its own: a relay that answers on its other registers
    // does not make a temperature read long ago current. A slot that the road
    // in use never reads (a mirror gateway serves slots 0..99; read slot 121
    // names no quantity) is unavailable, read or not.
    void eachValueAgesOnItsOwn_data()
    {
        QTest::addColumn<QString>("via");
        QTest::addColumn<int>("slot");
        QTest::addColumn<double>("lidoHa");   // seconds since the slot's own read; < 0: never read
        QTest::addColumn<Idade_Valor>("idade");
        QTest::newRow("RS-485 never read") << COM_RS485 << Read_RVA_TEMP_S1 << -1.0 << Idade_Valor::Nunca_Lido;
        QTest::newRow("RS-485 just inside") << COM_RS485 << Read_RVA_TEMP_S1 << 9.5 << Idade_Valor::Atual;
        QTest::newRow("RS-485 just past") << COM_RS485 << Read_RVA_TEMP_S1 << 10.5 << Idade_Valor::Velho;
        QTest::newRow("RS-485 RVC S9") << COM_RS485 << Read_RVC_TEMP_S9 << 1.0 << Idade_Valor::Atual;
        QTest::newRow("RS-485 slot 121") << COM_RS485 << Read_RVC_FIRMWARE - 1 << 1.0 << Idade_Valor::Indisponivel;
        QTest::newRow("TCP RVC S1") << COM_TCP << Read_RVC_TEMP_S1 << 1.0 << Idade_Valor::Indisponivel;
        QTest::newRow("TCP slot 99") << COM_TCP << Read_RVC_TAR2_S6 << 1.0 << Idade_Valor::Atual;
        QTest::newRow("TCP slot 100 never") << COM_TCP << Read_RVC_TAR2_S7 << -1.0 << Idade_Valor::Indisponivel;
        QTest::newRow("TCP past 3 periods") << COM_TCP << Read_RVB_TEMP_S4 << 15.5 << Idade_Valor::Velho;
        QTest::newRow("Firebase RVC S1") << COM_Firebase << Read_RVC_TEMP_S1 << -1.0 << Idade_Valor::Indisponivel;
        QTest::newRow("Firebase within 3 periods") << COM_Firebase << Read_RVB_TEMP_S4 << 170.0 << Idade_Valor::Atual;
    }
    void eachValueAgesOnItsOwn()
    {
        QFETCH(QString, via);
        QFETCH(int, slot);
        QFETCH(double, lidoHa);
        QFETCH(Idade_Valor, idade);
        calvetra::FakeClock relogio(1765766400.0);
        calvetra::ScopedClock escopo(relogio);
        config_.Set_SerialEnable(via);
        config_.Set_Pulling_RS485(600.0);
        config_.Set_Pulling_TCP(5);
        config_.Set_Pulling_Firebaise(60);
        Log_Comunicacao log(config_, enderecoDe());
        if (lidoHa >= 0) {
            log.marcaLeituraSlot(slot, relogio.now());
            relogio.advance(lidoHa);
        }
        // The relay answered just now, on its other registers.
        const Modelo_Rele &m = *modeloDoIndice(slot);
        log.Atualiza_Msg_RX_Error(enderecos_.at(m.device), 0);
        QVERIFY(!log.valoresVelhos(m.device));
        QCOMPARE(log.idadeValor(slot), idade);
    }

    // The stale limit follows the cycle: three times the last complete cycle
    // in which the relay answered, never under the poll period's limit (10 s
    // here). Each case runs its cycles on the fake clock, every relay it names
    // answering halfway through, then asks RVA's limit.
    void theStaleLimitFollowsTheCycle()
    {
        struct Ciclo {
            double duracao;
            QList<int> respondem;
            bool completo = true;
        };
        const QList<int> todos{EQ_RVA, EQ_RVB, EQ_RVC};
        const struct {
            const char *nome;
            QList<Ciclo> ciclos;
            double emCurso;   // a cycle begun this long ago and still going (0: none)
            bool novaVarredura;
            double limite;    // RVA's
            double limiteRVB;
        } casos[] = {
            {"no cycle yet", {}, 0.0, false, 10.0, 10.0},
            {"short cycles keep the period's limit", {{2.0, todos}, {2.5, todos}}, 0.0, false, 10.0, 10.0},
            {"long cycles stretch it", {{19.0, todos}}, 0.0, false, 57.0, 57.0},
            {"the last complete cycle counts", {{40.0, todos}, {19.0, todos}}, 0.0, false, 57.0, 57.0},
            {"a silent relay keeps the cycle of its last answer",
             {{19.0, todos}, {70.0, {EQ_RVB, EQ_RVC}}, {70.0, {EQ_RVB, EQ_RVC}}}, 0.0, false, 57.0, 210.0},
            {"a relay that never answered counts the run's cycle", {{19.0, {EQ_RVB}}}, 0.0, false, 57.0, 57.0},
            {"the run's first cycle counts while it runs", {}, 8.0, false, 24.0, 24.0},
            {"a later cycle in progress does not", {{19.0, todos}}, 30.0, false, 57.0, 57.0},
            {"a cycle cut short measures nothing", {{19.0, todos, false}}, 0.0, false, 10.0, 10.0},
            {"a new run forgets the last run's cycles", {{19.0, todos}}, 0.0, true, 10.0, 10.0},
        };
        for (const auto &c : casos) {
            calvetra::FakeClock relogio(1765766400.0);
            calvetra::ScopedClock escopo(relogio);
            Log_Comunicacao log(config_, enderecoDe());
            for (const Ciclo &ciclo : c.ciclos) {
                log.cicloComeca();
                relogio.advance(ciclo.duracao / 2);
                for (int device : ciclo.respondem)
                    log.Atualiza_Msg_RX_Error(enderecos_.at(device), 0);
                relogio.advance(ciclo.duracao / 2);
                log.cicloTermina(ciclo.completo);
            }
            if (c.novaVarredura)
                log.esqueceCiclos();
            if (c.emCurso > 0.0) {
                log.cicloComeca();
                relogio.advance(c.emCurso);
            }
            QVERIFY2(qFuzzyCompare(log.limiteVelho(EQ_RVA), c.limite), c.nome);
            QVERIFY2(qFuzzyCompare(log.limiteVelho(EQ_RVB), c.limiteRVB), c.nome);

            // Every judgement of age uses that limit: the relay, and each of its slots.
            log.marcaLeituraSlot(Read_RVA_TEMP_S1, relogio.now());
            log.Atualiza_Msg_RX_Error(enderecos_.at(EQ_RVA), 0);
            relogio.advance(c.limite - 0.5);
            QVERIFY2(!log.valoresVelhos(EQ_RVA) && !log.semRespostaRecente(EQ_RVA), c.nome);
            QVERIFY2(log.idadeValor(Read_RVA_TEMP_S1) == Idade_Valor::Atual, c.nome);
            relogio.advance(1.0);
            // A cycle still going is cut short: a first one then stretches nothing.
            log.cicloTermina(false);
            QVERIFY2(log.valoresVelhos(EQ_RVA) && log.semRespostaRecente(EQ_RVA), c.nome);
            QVERIFY2(log.idadeValor(Read_RVA_TEMP_S1) == Idade_Valor::Velho, c.nome);
        }
    }

    void temperatureRecordIsByteExact()
    {
        Log_Comunicacao log(config_, enderecoDe());
        QVERIFY(log.GravaLogDados(Read_RVA_TEMP_S1, 3, 29, 253, 1700000000.25));
        QVERIFY(log.GravaLogDados(Read_RVA_TEMP_S3, 3, 31, 65534, 1700000001.0));
        const QByteArray esperado = "A3  ,R29  ,V253  ,T1700000000.25     \n"
                                    "A3  ,R31  ,V65534,T1700000001.0      \n";
        QCOMPARE(lerArquivo(dir_->parent() + QStringLiteral("/Log/LogAddress_3.RVA")), esperado);
        // Nothing lands in the working directory itself.
        QVERIFY(!QFileInfo::exists(QStringLiteral("Log/LogAddress_3.RVA")));
    }

    void onlyTemperatureRegistersAreRecorded()
    {
        Log_Comunicacao log(config_, enderecoDe());
        QVERIFY(log.GravaLogDados(Read_RVA_ATA_S1, 3, 1, 800, 1.0));
        QVERIFY(!QFileInfo::exists(dir_->parent() + QStringLiteral("/Log/LogAddress_3.RVA")));
        // The slot decides, and the record carries the number given, whatever
        // number the slot was read with (a gateway knows it by its slot).
        Read_Registro_RS485.modify(Read_RVC_TEMP_S9, [](ReadSlot &r) { r.Registry = 7; });
        QVERIFY(log.GravaLogDados(Read_RVC_TEMP_S9, 7, 114, 1253, 2.0));
        QCOMPARE(lerArquivo(dir_->parent() + QStringLiteral("/Log/LogAddress_7.RVC")),
                 QByteArray("A7  ,R114 ,V1253 ,T2.0               \n"));
    }

    void anUnwritableLogIsReportedNotHidden()
    {
        QFile bloqueio(dir_->parent() + QStringLiteral("/Log"));
        QVERIFY(bloqueio.open(QIODevice::WriteOnly));   // a file where the folder should be
        bloqueio.close();
        Log_Comunicacao log(config_, enderecoDe());
        QSignalSpy avisos(&log, &Log_Comunicacao::aviso);
        QVERIFY(!log.GravaLogDados(Read_RVA_TEMP_S1, 3, 29, 253, 1.0));
        QVERIFY(!log.GravaLogDados(Read_RVA_TEMP_S2, 3, 30, 254, 1.0));
        QCOMPARE(avisos.size(), 1);   // once per change of state, not per record
    }

    // A write cut short after any number of bytes (a full disk) leaves the
    // file as it was; once space returns the next record is whole.
    void aShortWriteIsRolledBack_data()
    {
        QTest::addColumn<int>("cabem");
        for (int n : {0, 1, 5, 20, 37})
            QTest::newRow(qPrintable(QStringLiteral("%1 bytes").arg(n))) << n;
    }
    void aShortWriteIsRolledBack()
    {
        QFETCH(int, cabem);
        Log_Comunicacao log(config_, enderecoDe());
        QVERIFY(log.GravaLogDados(Read_RVA_TEMP_S1, 3, 29, 253, 1.0));
        s_cabem = cabem;
        Log_Comunicacao::setEscreve(escreveAteEncher);
        const bool gravou = log.GravaLogDados(Read_RVA_TEMP_S2, 3, 30, 469, 2.0);
        Log_Comunicacao::setEscreve(nullptr);
        QVERIFY(!gravou);
        const QString nome = dir_->parent() + QStringLiteral("/Log/LogAddress_3.RVA");
        QCOMPARE(lerArquivo(nome), QByteArray("A3  ,R29  ,V253  ,T1.0               \n"));
        QVERIFY(log.GravaLogDados(Read_RVA_TEMP_S3, 3, 31, 300, 3.0));
        QCOMPARE(lerArquivo(nome), QByteArray("A3  ,R29  ,V253  ,T1.0               \n"
                                              "A3  ,R31  ,V300  ,T3.0               \n"));
    }

    // A torn record left by a crash or an older program is cut, never glued to.
    void aTornTailIsCutBeforeTheNextRecord()
    {
        const QString nome = dir_->parent() + QStringLiteral("/Log/LogAddress_3.RVA");
        QVERIFY(QDir().mkpath(QFileInfo(nome).absolutePath()));
        QFile f(nome);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("A3  ,R29  ,V253  ,T1.0               \nA3  ,R30  ,V2");
        f.close();
        Log_Comunicacao log(config_, enderecoDe());
        QVERIFY(log.GravaLogDados(Read_RVA_TEMP_S3, 3, 31, 300, 3.0));
        QCOMPARE(lerArquivo(nome), QByteArray("A3  ,R29  ,V253  ,T1.0               \n"
                                              "A3  ,R31  ,V300  ,T3.0               \n"));
        // Nothing but a torn record: the file starts again empty.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(700, 'x'));
        f.close();
        QVERIFY(log.GravaLogDados(Read_RVA_TEMP_S3, 3, 31, 300, 3.0));
        QCOMPARE(lerArquivo(nome), QByteArray("A3  ,R31  ,V300  ,T3.0               \n"));
    }

    // A real full disk: a tiny tmpfs under Log/ (needs root to mount).
    void aFullDiskLeavesOnlyWholeRecords()
    {
        const QString pasta = dir_->parent() + QStringLiteral("/Log");
        QVERIFY(QDir().mkpath(pasta));
        const QByteArray alvo = QFile::encodeName(pasta);
        if (::geteuid() != 0 || ::mount("tmpfs", alvo.constData(), "tmpfs", 0, "size=8k") != 0)
            QSKIP("needs root and tmpfs (the write seam cases above cover the rollback)");
        struct Desmonta {
            QByteArray p;
            ~Desmonta() { ::umount2(p.constData(), MNT_DETACH); }
        } desmonta{alvo};

        Log_Comunicacao log(config_, enderecoDe());
        QSignalSpy avisos(&log, &Log_Comunicacao::aviso);
        // A filler takes most of the space; records fill the rest until a write fails.
        const QString enchimento = pasta + QStringLiteral("/enchimento");
        {
            QFile e(enchimento);
            QVERIFY(e.open(QIODevice::WriteOnly));
            e.write(QByteArray(4096, 'f'));
        }
        int gravados = 0, falhas = 0;
        for (int i = 0; i < 400 && falhas < 5; ++i) {
            if (log.GravaLogDados(Read_RVA_TEMP_S1 + i % 3, 3, 29 + i % 3, 100000 + i, 1797311672.0 + i))
                ++gravados;
            else
                ++falhas;
        }
        QVERIFY(gravados > 0);
        QCOMPARE(falhas, 5);
        QCOMPARE(avisos.size(), 1);
        QVERIFY(QFile::remove(enchimento));   // space returns
        for (int i = 0; i < 10; ++i)
            QVERIFY(log.GravaLogDados(Read_RVA_TEMP_S1, 3, 29, 469, 1797311700.0 + i));
        QCOMPARE(avisos.size(), 2);

        const QByteArray tudo = lerArquivo(pasta + QStringLiteral("/LogAddress_3.RVA"));
        QVERIFY(tudo.endsWith('\n'));
        const QList<QByteArray> linhas = tudo.split('\n');
        QCOMPARE(linhas.size() - 1, gravados + 10);
        const QRegularExpression registro(QStringLiteral("^A3  ,R(29|30|31) +,V\\d+ *,T\\d+\\.\\d+ *$"));
        for (int i = 0; i + 1 < linhas.size(); ++i)
            QVERIFY2(registro.match(QString::fromLatin1(linhas[i])).hasMatch(), linhas[i].constData());
    }

    void logLines()
    {
        Log_Comunicacao log(config_, enderecoDe());
        QSignalSpy linhas(&log, &Log_Comunicacao::linha);
        Read_Registro_RS485.modify(1, [](ReadSlot &r) {
            r.Address = 3;
            r.Registry = 2;
            r.Value = 250;
            r.MsgLog = QStringLiteral("Temperatura de alarme do sensor 2");
        });
        Read_Registro_RS485.modify(Read_RVB_HDA, [](ReadSlot &r) {
            r.Address = 5;
            r.Registry = 5;
            r.MsgLog = QStringLiteral("Histerese de alarme");
        });
        const double t = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)).toMSecsSinceEpoch() / 1000.0;

        log.Stamp_Log_Status(QStringLiteral("Read"), 1, t);
        log.Stamp_Log_Status(QStringLiteral("Error"), Read_RVB_HDA, t);
        log.Stamp_Log_Status(QStringLiteral("Read"), Read_RVC_TEMP_S1, t);   // RVC: no line
        log.Stamp_Log_Status(QStringLiteral("Other"), 1, t);
        QCOMPARE(linhas.count(), 2);

        QCOMPARE(linhas.at(0).at(0).toInt(), EQ_RVA);
        QCOMPARE(linhas.at(0).at(1).toString(), QStringLiteral("Read"));
        QCOMPARE(linhas.at(0).at(2).toString(),
                 QStringLiteral("04/03/2026 05:06:07  - Address: 003 - Registry: 002 - "
                                "Temperatura de alarme do sensor 2\t\t 250 "));
        QCOMPARE(linhas.at(1).at(0).toInt(), EQ_RVB);
        QCOMPARE(linhas.at(1).at(2).toString(),
                 QStringLiteral("04/03/2026 05:06:07  - Address: 005 - Registry: 005 - ") +
                     QStringLiteral("Histerese de alarme").leftJustified(50) + QStringLiteral("\t\t     "));
    }

    void countersFollowTheConfiguredAddresses()
    {
        Log_Comunicacao log(config_, enderecoDe());
        enderecos_[EQ_RVB] = 3;   // RVA and RVB share address 3
        Msg_RVA_TX = 10;
        Msg_RVB_TX = 4;
        log.Atualiza_Msg_RX_Error(3, 0);
        QCOMPARE(Msg_RVA_RX.load(), 1u);
        QCOMPARE(Msg_RVB_RX.load(), 1u);
        QCOMPARE(log.counterMsgTx_RVA.load(), 10u);
        QCOMPARE(log.counterMsgTx_RVB.load(), 4u);
        QCOMPARE(Msg_RVC_RX.load(), 0u);

        log.Atualiza_Msg_RX_Error(7, 1);
        QCOMPARE(Msg_RVC_Error.load(), 1u);
        QCOMPARE(Msg_RVA_Error.load(), 0u);

        for (int e : {1, 2, 3})
            Atualiza_Equipamento_set(e, false);
        log.Set_Atualiza_Tela(3);
        QCOMPARE(Msg_RVA_TX.load(), 11u);
        QCOMPARE(Msg_RVB_TX.load(), 5u);
        QVERIFY(Atualiza_Equipamento_get(1) && Atualiza_Equipamento_get(2) && !Atualiza_Equipamento_get(3));
        log.Set_Atualiza_Tela(99);   // no relay there
        QCOMPARE(Msg_RVC_TX.load(), 0u);
    }
};

QTEST_GUILESS_MAIN(TestLogComunicacao)
#include "tst_Log_Comunicacao.moc"

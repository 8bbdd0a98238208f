// SPDX-License-Identifier: GPL-3.0-or-later
// The serial poll cycle and write pass against a scripted bus, on a fake clock.
#include "Clock.h"
#include "Comunicacao.h"
#include "Diagnostico.h"
#include "Estado_Scan.h"
#include "Evento_Diario.h"
#include "Identidade_Rele.h"
#include "Log_Comunicacao.h"
#include "Mapa_RS485.h"
#include "Modelos.h"
#include "BusRoteiro.h"
#include "Scan_Serial.h"
#include "TestSupport.h"

#include <QSignalSpy>
#include <QtTest>

#include <algorithm>

#include <functional>
#include <map>
#include <set>

class TestScanSerial : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TempWorkDir> dir_;
    std::unique_ptr<calvetra::FakeClock> clock_;
    std::unique_ptr<calvetra::ScopedClock> scoped_;
    BusRoteiro bus_;
    std::unique_ptr<Comunicacao> com_;   // built-in settings, no file
    std::unique_ptr<Log_Comunicacao> log_;
    bool ativo_ = true;

    std::unique_ptr<Scan_Serial> novoScan()
    {
        return std::make_unique<Scan_Serial>(bus_, *log_, [this] { return ativo_; });
    }

    // Gives model `device` the address and register numbers base+1000+i, and
    // enables it. Register 1000+i holds i, but the relay's identity registers
    // hold what the relay at that address answers.
    void preparaModelo(int device, int address)
    {
        const Modelo_Rele &m = modeloRele(device);
        for (int i = m.base; i < m.end; ++i) {
            Read_Registro_RS485.modify(i, [&](ReadSlot &s) {
                s.Address = address;
                s.Registry = 1000 + i;
                s.Enable = true;
            });
            Write_Registro_RS485.modify(i, [&](WriteSlot &s) {
                s.Address = address;
                s.Registry = 1000 + i;
            });
            bus_.registros[1000 + i] = i;
        }
        for (int n : Registros_Identidade(m))
            bus_.registros[1000 + n] = n == m.campos.ers ? address : n == m.campos.firmware ? 1536 : 0;
    }

    // Model `device` at `address` with the relay's own register numbers (holes
    // included): register r holds 20000 + r, its identity registers what the
    // relay answers, one temperature 65535 (no reading).
    void preparaRele(int device, int address)
    {
        const Modelo_Rele &m = modeloRele(device);
        Habilita_Leitura_Modelo(device, true);
        Configura_Endereco_Modelo(device, address);
        // The current firmware's numbering: table + 1 where the model has its own.
        Aplica_Registros_Modelo(device, m.numeracaoPropria ? 1 : 0);
        for (int i = m.base; i < m.end; ++i) {
            const int r = Read_Registro_RS485.get(i).Registry;
            bus_.registros[r] = 20000 + r;
        }
        for (int n : Registros_Identidade(m))
            bus_.registros[Read_Registro_RS485.get(n).Registry] =
                n == m.campos.ers ? address : n == m.campos.firmware ? 1536 : 0;
        bus_.registros[Read_Registro_RS485.get(m.campos.tempS1 + 1).Registry] = 65535;
    }

    // What a cycle left: slot values, counters, failed reads and the
    // temperature records without their times.
    QStringList retrato(const Scan_Serial &scan) const
    {
        QStringList r;
        for (int n = 0; n < Fim_Slots_Site(); ++n)
            r << QStringLiteral("slot %1 = %2 (%3)").arg(n).arg(Read_Registro_RS485.value(n)).arg(log_->ultimaLeituraSlot(n) > 0);
        r << QStringLiteral("tx %1 %2 %3 rx %4 %5 %6 erros %7")
                 .arg(Msg_RVA_TX.load()).arg(Msg_RVB_TX.load()).arg(Msg_RVC_TX.load())
                 .arg(Msg_RVA_RX.load()).arg(Msg_RVB_RX.load()).arg(Msg_RVC_RX.load())
                 .arg(scan.Msg_Error.load());
        for (const auto &[device, address] : {std::pair{EQ_RVA, 3}, {EQ_RVC, 7}}) {
            QFile f(Log_Comunicacao::arquivoTemperatura(device, address));
            if (!f.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray &linha : f.readAll().trimmed().split('\n')) {
                QList<QByteArray> campos = linha.split(',');
                if (campos.size() > 3)
                    campos.removeAt(3);   // the time of the read
                r << QString::fromLatin1(campos.join(','));
            }
        }
        return r;
    }

    QStringList blocos(const QStringList &eventos) const
    {
        return eventos.filter(QRegularExpression(QStringLiteral("^bloco ")));
    }

    QStringList leituras(const QStringList &eventos) const
    {
        QStringList r;
        for (const QString &e : eventos)
            if (e.startsWith(QStringLiteral("le ")))
                r << e;
        return r;
    }

private slots:
    void init()
    {
        dir_ = std::make_unique<TempWorkDir>();
        clock_ = std::make_unique<calvetra::FakeClock>(1765766400.0);
        scoped_ = std::make_unique<calvetra::ScopedClock>(*clock_);
        Mapa_RS485_Reset();
        Habilita_Leitura_Modelo(EQ_RVA, false);
        Habilita_Leitura_Modelo(EQ_RVB, false);
        Habilita_Leitura_Modelo(EQ_RVC, false);
        com_ = std::make_unique<Comunicacao>();
        com_->config.Set_Address_RVA(3);
        com_->config.Set_Address_RVB(5);
        com_->config.Set_Address_RVC(7);
        bus_ = BusRoteiro();
        const Config_Comunicacao &config = com_->config;
        log_ = std::make_unique<Log_Comunicacao>(config, [&config](int device) { return config.Get_Address_Modelo(device); });
        ativo_ = true;
        Eddress_Show = 1;
    }
    void cleanup()
    {
        log_.reset();
        com_.reset();
        scoped_.reset();
        clock_.reset();
        dir_.reset();
    }

    void oneCycleReadsEveryEnabledSlotInOrder()
    {
        preparaModelo(EQ_RVA, 3);
        preparaModelo(EQ_RVC, 7);
        auto scan = novoScan();
        scan->Scan_Equipamentos_Serial();

        QStringList esperado;
        esperado << QStringLiteral("endereco 3");
        for (int i = Read_RVA; i < FIM_RVA_REGISTRO; ++i)
            esperado << QStringLiteral("le %1").arg(1000 + i);
        esperado << QStringLiteral("endereco 7");
        // Every RVC slot, the ones past the gateway's block of 100 included,
        // but read slot 121, which names no quantity (enabled or not).
        const int semQuantidade = Read_RVC_FIRMWARE - 1;
        QVERIFY(Read_Registro_RS485.enabled(semQuantidade));
        for (int i = Read_RVC; i < FIM_RVC_REGISTRO; ++i)
            if (i != semQuantidade)
                esperado << QStringLiteral("le %1").arg(1000 + i);
        QCOMPARE(bus_.eventos, esperado);

        QCOMPARE(Read_Registro_RS485.value(Read_RVC_TEMP_S9), Read_RVC_TEMP_S9);
        QCOMPARE(Read_Registro_RS485.value(Read_RVC_FIRMWARE), Read_RVC_FIRMWARE);
        QCOMPARE(Msg_RVA_TX.load(), 26u);
        QCOMPARE(Msg_RVA_RX.load(), 26u);
        QCOMPARE(Msg_RVC_TX.load(), 57u);
        QCOMPARE(Msg_RVC_RX.load(), 57u);
        QCOMPARE(Msg_RVB_TX.load(), 0u);
        QCOMPARE(scan->ciclos.load(), 1u);
        // Two inter-device waits (0.5 s) and one 2 ms pause per read.
        QVERIFY(qAbs(clock_->totalSlept() - (2 * 0.5 + 83 * 0.002)) < 1e-9);
    }

    void aWriteRequestedMidCycleGoesBeforeTheNextRead()
    {
        preparaModelo(EQ_RVA, 3);
        bus_.aoLer = [](int registry) {
            if (registry == 1010)
                Write_Registro_RS485.queue(Write_RVA_ATA_S2, 900);
        };
        auto scan = novoScan();
        scan->Scan_Equipamentos_Serial();

        const int i = bus_.eventos.indexOf(QStringLiteral("le 1010"));
        QVERIFY(i > 0);
        QCOMPARE(bus_.eventos.mid(i + 1, 4),
                 (QStringList{"endereco-escrita 3", "escreve 1001=900", "endereco 3", "le 1011"}));
        QVERIFY(!Write_Registro_RS485.flag(Write_RVA_ATA_S2));
        QCOMPARE(Write_Registro_RS485.get(Write_RVA_ATA_S2).Retry, 0);
        QCOMPARE(Eddress_Show.load(), 3);
        QCOMPARE(leituras(bus_.eventos).size(), 26);   // the cycle went on to the end
    }

    // The Write line shows the value sent, not the read slot's, which a poll
    // may have overwritten with the relay's old value before the write went out.
    void theWriteLogLineShowsTheValueSent()
    {
        preparaModelo(EQ_RVB, 5);
        Read_Registro_RS485.setValue(Read_RVB_ATA_S1, 1400);
        Write_Registro_RS485.queue(Write_RVB_ATA_S1, 400);
        QStringList linhas;
        connect(log_.get(), &Log_Comunicacao::linha, this, [&](int, const QString &kind, const QString &texto) {
            if (kind == QLatin1String("Write"))
                linhas << texto;
        });
        novoScan()->Scan_Equipamentos_Write_Serial();
        QCOMPARE(bus_.eventos.filter(QStringLiteral("escreve")), QStringList{QStringLiteral("escreve 1026=400")});
        QCOMPARE(linhas.size(), 1);
        QVERIFY2(linhas[0].endsWith(QStringLiteral("\t\t 400 ")), qPrintable(linhas[0]));
    }

    void aFailingWriteIsTriedFourTimesThenDropped()
    {
        preparaModelo(EQ_RVB, 5);
        bus_.escritaFalha = true;
        QSignalSpy linhas(log_.get(), &Log_Comunicacao::linha);
        Write_Registro_RS485.queue(Write_RVB_TRD, 10);
        auto scan = novoScan();
        for (int pass = 0; pass < 6; ++pass)
            scan->Scan_Equipamentos_Write_Serial();
        QCOMPARE(bus_.eventos.filter(QStringLiteral("escreve")).size(), 4);
        QCOMPARE(linhas.count(), 4);
        for (const auto &l : linhas)
            QCOMPARE(l.at(1).toString(), QStringLiteral("Error"));
        QVERIFY(!Write_Registro_RS485.flag(Write_RVB_TRD));
        QCOMPARE(Diag::Error.load(), 4);
    }

    void aWriteOnADisabledSlotIsDroppedSilently()
    {
        preparaModelo(EQ_RVA, 3);
        Read_Registro_RS485.modify(Read_RVA_TRD, [](ReadSlot &s) { s.Enable = false; });
        // Queued while the cycle reads the slot just before the disabled one.
        bus_.aoLer = [](int registry) {
            if (registry == 1000 + Read_RVA_TRD - 1)
                Write_Registro_RS485.queue(Write_RVA_TRD, 10);
        };
        QSignalSpy linhas(log_.get(), &Log_Comunicacao::linha);
        auto scan = novoScan();
        scan->Scan_Equipamentos_Serial();
        QVERIFY(!Write_Registro_RS485.flag(Write_RVA_TRD));
        QVERIFY(bus_.eventos.filter(QStringLiteral("escreve")).isEmpty());
        QVERIFY(!bus_.eventos.contains(QStringLiteral("le %1").arg(1000 + Read_RVA_TRD)));
        QCOMPARE(linhas.count(), 25);
        for (const auto &l : linhas)
            QCOMPARE(l.at(1).toString(), QStringLiteral("Read"));
    }

    // A write that has spent its retries but is still pending when the cycle
    // reaches its slot: cancelled once the cycle's budget is gone, otherwise
    // the cycle ends there so that the next one starts with a write pass.
    void aPendingWriteCancelsOrEndsTheCycle()
    {
        preparaModelo(EQ_RVA, 3);
        bus_.aoLer = [](int registry) {
            if (registry == 1000 + Read_RVA_HDA - 1)
                Write_Registro_RS485.modify(Write_RVA_HDA, [](WriteSlot &s) {
                    s.Flag = true;
                    s.Retry = 0;
                });
        };
        Retry_write = 0;
        QSignalSpy linhas(log_.get(), &Log_Comunicacao::linha);
        auto scan = novoScan();
        scan->Scan_Equipamentos_Serial();
        QVERIFY(!Write_Registro_RS485.flag(Write_RVA_HDA));
        QCOMPARE(leituras(bus_.eventos).size(), 25);
        QStringList erros;
        for (const auto &l : linhas)
            if (l.at(1).toString() == QLatin1String("Error"))
                erros << l.at(2).toString();
        QCOMPARE(erros.size(), 1);
        QVERIFY2(erros[0].contains(Read_Registro_RS485.get(Read_RVA_HDA).MsgLog), qPrintable(erros[0]));
        QCOMPARE(Msg_RVA_TX.load(), 26u);   // the cancelled slot still counts as handled

        bus_.eventos.clear();
        Retry_write = 2;
        scan->Scan_Equipamentos_Serial();
        QCOMPARE(leituras(bus_.eventos).size(), Read_RVA_HDA);
        QCOMPARE(Retry_write.load(), 1);
        QCOMPARE(scan->ciclos.load(), 1u);
        QVERIFY(Write_Registro_RS485.flag(Write_RVA_HDA));
    }

    void aFailedReadKeepsTheValueAndCleansTheLine()
    {
        preparaModelo(EQ_RVB, 5);
        Read_Registro_RS485.setValue(Read_RVB_TEMP_S2, 321);
        bus_.registros[1000 + Read_RVB_TEMP_S2] = 65535;
        auto scan = novoScan();
        scan->Scan_Equipamentos_Serial();
        QCOMPARE(Read_Registro_RS485.value(Read_RVB_TEMP_S2), 321);
        QCOMPARE(scan->Msg_Error.load(), 1u);
        const int i = bus_.eventos.indexOf(QStringLiteral("le %1").arg(1000 + Read_RVB_TEMP_S2));
        QCOMPARE(bus_.eventos.at(i + 1), QStringLiteral("limpa"));
        QCOMPARE(Msg_RVB_Error.load(), 1u);
        QCOMPARE(Msg_RVB_RX.load(), 38u);
        QCOMPARE(Msg_RVB_TX.load(), 39u);
    }

    // A slow cycle (a silent relay costs a time-out and a pause before the
    // temperatures are read): each record and each value's age carry the
    // time of their own read, not the time the cycle began.
    void eachRecordCarriesTheTimeOfItsOwnRead()
    {
        preparaModelo(EQ_RVA, 3);
        bus_.mudos = {1000 + Read_RVA_ATA_S1, 1000 + Read_RVA_HDA};
        std::map<int, double> lidoEm;   // register -> clock time of its read
        bus_.aoLer = [&lidoEm](int registry) { lidoEm[registry] = calvetra::now(); };
        const double inicio = calvetra::now();
        novoScan()->Scan_Equipamentos_Serial();

        QFile arquivo(dir_->parent() + QStringLiteral("/Log/LogAddress_3.RVA"));
        QVERIFY(arquivo.open(QIODevice::ReadOnly));
        const QList<QByteArray> linhas = arquivo.readAll().trimmed().split('\n');
        QCOMPARE(linhas.size(), 3);
        for (int s = 0; s < 3; ++s) {
            const int slot = Read_RVA_TEMP_S1 + s;
            const double quando = lidoEm.at(1000 + slot);
            QVERIFY(quando - inicio > 2.0);   // the two failures came first
            const QList<QByteArray> campos = linhas[s].split(',');
            QCOMPARE(campos[1].trimmed(), QByteArray("R") + QByteArray::number(1000 + slot));
            QVERIFY2(qAbs(campos[3].trimmed().mid(1).toDouble() - quando) < 0.01, linhas[s].constData());
            QCOMPARE(log_->ultimaLeituraSlot(slot), quando);
        }
        // A slot that failed has no read of its own.
        QCOMPARE(log_->ultimaLeituraSlot(Read_RVA_ATA_S1), 0.0);
    }

    // A temperature record that cannot be stored does not make the relay's
    // answer a failure: no error count, no failure pause, no clean-up read;
    // the operator is told once which file and why, and once when it is back.
    void anUnwritableLogNeitherFailsTheReadNorSlowsTheBus()
    {
        preparaModelo(EQ_RVA, 3);
        const QString pasta = dir_->parent() + QStringLiteral("/Log");
        QFile bloqueio(pasta);
        QVERIFY(bloqueio.open(QIODevice::WriteOnly));   // a file where the folder should be
        bloqueio.close();
        QSignalSpy avisos(log_.get(), &Log_Comunicacao::aviso);
        auto scan = novoScan();
        const double antes = clock_->totalSlept();
        scan->Scan_Equipamentos_Serial();
        scan->Scan_Equipamentos_Serial();
        QCOMPARE(Msg_RVA_Error.load(), 0u);
        QCOMPARE(Msg_RVA_RX.load(), 52u);
        QCOMPARE(Read_Registro_RS485.value(Read_RVA_TEMP_S2), Read_RVA_TEMP_S2);
        QCOMPARE(bus_.eventos.filter(QStringLiteral("limpa")).size(), 0);
        QVERIFY(clock_->totalSlept() - antes < 1.0);   // no 1 s failure pause
        // One message for the one file, naming the Log folder and why.
        QCOMPARE(avisos.size(), 1);
        const QString texto = avisos.at(0).at(0).toString();
        QVERIFY2(texto.contains(QStringLiteral("LogAddress_3.RVA")) && texto.contains(QStringLiteral("/Log")) &&
                     texto.contains(QStringLiteral("Not a directory")),
                 qPrintable(texto));

        QVERIFY(QFile::remove(pasta));
        scan->Scan_Equipamentos_Serial();
        QCOMPARE(avisos.size(), 2);
        QVERIFY(avisos.at(1).at(0).toString().contains(QStringLiteral("de novo")));
        QFile f(Log_Comunicacao::arquivoTemperatura(EQ_RVA, 3));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll().count('\n'), 3);
    }

    void clearingTheRunFlagStopsAfterTheCurrentSlot()
    {
        preparaModelo(EQ_RVB, 5);
        bus_.aoLer = [this](int registry) {
            if (registry == 1030)
                ativo_ = false;
        };
        auto scan = novoScan();
        scan->Scan_Equipamentos_Serial();
        QCOMPARE(leituras(bus_.eventos).last(), QStringLiteral("le 1030"));
        QCOMPARE(scan->ciclos.load(), 0u);

        // During a write pass: after the current write.
        bus_.eventos.clear();
        bus_.aoLer = nullptr;
        Write_Registro_RS485.queue(Write_RVB_ATA_S1, 1);
        Write_Registro_RS485.queue(Write_RVB_ATA_S2, 2);
        Scan_Serial escrita(bus_, *log_, [this] { return bus_.eventos.filter(QStringLiteral("escreve")).isEmpty(); });
        escrita.Scan_Equipamentos_Write_Serial();
        QCOMPARE(bus_.eventos.filter(QStringLiteral("escreve")), QStringList{QStringLiteral("escreve 1026=1")});
        QVERIFY(Write_Registro_RS485.flag(Write_RVB_ATA_S2));
    }

    void cyclesLongerThanThePeriodFollowAtOnce()
    {
        preparaModelo(EQ_RVA, 3);
        QList<double> inicios;
        auto scan = novoScan();
        bus_.aoLer = [&](int registry) {
            if (registry == 1000) {
                inicios << calvetra::now();
                calvetra::sleepFor(2.0);   // a slow cycle
            }
        };
        bus_.periodoSeg = 0.6;
        scan->aoFimDoCiclo = [&](double) {
            if (inicios.size() == 3)
                ativo_ = false;
        };
        QVERIFY(scan->Scan_Eddress_Serial());
        QCOMPARE(inicios.size(), 3);
        const double ciclo = 2.0 + 26 * 0.002;   // the bus stays at address 3
        for (int i = 1; i < inicios.size(); ++i) {
            const double intervalo = inicios[i] - inicios[i - 1];
            QVERIFY2(intervalo >= ciclo && intervalo < ciclo + 0.0025, qPrintable(QString::number(intervalo)));
        }
    }

    // A port that is not there when the run starts: attempts back off 1, 2,
    // 4 ... 30 s, one message says the run waits, and a device appearing under
    // the name is opened at once.
    void anAbsentPortIsWaitedForWithBackOff()
    {
        preparaModelo(EQ_RVA, 3);
        bus_.ausente = true;
        QStringList avisos;
        const double inicio = calvetra::now();
        Scan_Serial scan(bus_, *log_, [&] {
            if (calvetra::now() - inicio > 100.0)
                bus_.ausente = false;   // plugged in at 100 s
            return scan.ciclos.load() < 1;
        });
        scan.aoAviso = [&](const QString &t) { avisos << t; };
        int falhasNoPlay = 0;
        scan.aoFalhaAbertura = [&] { ++falhasNoPlay; };
        QVERIFY(scan.Scan_Eddress_Serial());
        QCOMPARE(falhasNoPlay, 1);   // the message of Play; the retries are link notices

        QList<double> intervalos;
        for (int i = 1; i < bus_.aberturas.size(); ++i)
            intervalos << bus_.aberturas[i] - bus_.aberturas[i - 1];
        // 1+2+4+8+16+30+30 = 91 s, then the port appears at 100 s and is
        // opened within a sleep step, not at the next 30 s step.
        const QList<double> esperado{1, 2, 4, 8, 16, 30, 30};
        QCOMPARE(intervalos.size(), esperado.size() + 1);
        for (int i = 0; i < esperado.size(); ++i)
            QVERIFY2(qAbs(intervalos[i] - esperado[i]) < 0.11, qPrintable(QString::number(intervalos[i])));
        QVERIFY(bus_.aberturas.last() - inicio < 100.2);
        QCOMPARE(avisos.size(), 2);
        QVERIFY(avisos[0].startsWith(QStringLiteral("Aguardando a porta /dev/ttyX")));
        QVERIFY(avisos[1].startsWith(QStringLiteral("Ligação aberta")));
        QCOMPARE(Msg_RVA_RX.load(), 26u);
    }

    // A line that hangs up mid-cycle: the cycle ends there (no time-out per
    // remaining slot, no failure pause), the line is closed and reopened, and
    // reading resumes; one message for the loss, one for the recovery.
    void aLostLineIsReopenedAndReadingResumes()
    {
        preparaModelo(EQ_RVA, 3);
        QStringList avisos;
        int ciclos = 0;
        Scan_Serial scan(bus_, *log_, [&] { return ciclos < 2; });
        scan.aoAviso = [&](const QString &t) { avisos << t; };
        scan.aoFimDoCiclo = [&](double) {
            ++ciclos;
        };
        // The hang-up is noticed at the first failed read; the next attempt
        // to open succeeds once the line is back.
        int tentativas = 0;
        bus_.aoLer = [&](int registry) {
            if (registry == 1005 && ciclos == 0 && tentativas == 0) {
                bus_.caiu = true;
                ++tentativas;
            } else {
                bus_.caiu = false;
            }
        };
        QVERIFY(scan.Scan_Eddress_Serial());
        QCOMPARE(bus_.fechamentos, 2);   // the lost line, and at the end of the run
        QCOMPARE(bus_.aberturas.size(), 2);
        // The five answers before the loss came before the relay had shown who
        // it is (its address register comes later in the cycle): not taken.
        QCOMPARE(Msg_RVA_Error.load(), 1u + 5u);
        QCOMPARE(bus_.eventos.filter(QStringLiteral("limpa")).size(), 0);
        QCOMPARE(Msg_RVA_RX.load(), 26u + 26u);
        QCOMPARE(avisos.size(), 2);
        QVERIFY(avisos[0].startsWith(QStringLiteral("Ligação perdida: porta /dev/ttyX: a linha caiu")));
        QVERIFY(avisos[1].startsWith(QStringLiteral("Ligação restabelecida: porta /dev/ttyX")));
        QCOMPARE(scan.recuperacoes().size(), 1u);
    }

    // After a loss the name opens but leads to a device that hangs up at
    // once (a dangling link whose pty number went to someone else): the
    // reopenings back off instead of spinning, the loss is said once, and the
    // recovery is said only when a relay answers.
    // A line lost with its name (relay-sim killed, an adapter pulled) backs
    // off while the name is gone; a device appearing under the name later (a
    // restarted simulator, the adapter plugged back) is opened within a sleep
    // step, not at the next back-off step, and reading resumes.
    void aDeviceBackUnderTheNameIsOpenedAtOnce()
    {
        preparaModelo(EQ_RVA, 3);
        QStringList avisos;
        int ciclos = 0, lidos = 0;
        double perdida = 0.0, volta = 0.0;
        Scan_Serial scan(bus_, *log_, [&] {
            // Back 10 s after the loss: the attempts were at once, then 1, 2
            // and 4 s apart (7 s), so the back-off's next one is at 15 s.
            if (perdida > 0.0 && volta == 0.0 && calvetra::now() - perdida > 10.0) {
                bus_.caiu = false;
                bus_.ausente = false;
                bus_.marcaAtual = QStringLiteral("pts/7");
                volta = calvetra::now();
            }
            return ciclos < 2;
        });
        scan.aoAviso = [&](const QString &t) { avisos << t; };
        scan.aoFimDoCiclo = [&](double) { ++ciclos; };
        bus_.aoLer = [&](int) {
            if (++lidos == 4) {
                perdida = calvetra::now();
                bus_.caiu = true;
                bus_.ausente = true;
            }
        };
        QVERIFY(scan.Scan_Eddress_Serial());
        QVERIFY(volta > 0.0);
        const auto aberta = std::find_if(bus_.aberturas.begin(), bus_.aberturas.end(), [&](double t) { return t >= volta; });
        QVERIFY(aberta != bus_.aberturas.end());
        QVERIFY2(*aberta - volta < 0.2, qPrintable(QString::number(*aberta - volta)));
        QCOMPARE(ciclos, 2);
        QCOMPARE(avisos.filter(QStringLiteral("Ligação perdida")).size(), 1);
        QCOMPARE(avisos.filter(QStringLiteral("Ligação restabelecida")).size(), 1);
    }

    void aNameLeadingToADeadDeviceBacksOffUntilARelayAnswers()
    {
        preparaModelo(EQ_RVA, 3);
        QStringList avisos;
        int ciclos = 0;
        double voltou = 0.0;
        Scan_Serial scan(bus_, *log_, [&] { return ciclos < 1; });
        scan.aoAviso = [&](const QString &t) { avisos << t; };
        scan.aoFimDoCiclo = [&](double) { ++ciclos; };
        int lidos = 0;
        double morreu = 0.0;
        bus_.aoLer = [&](int) {
            if (++lidos <= 3)
                return;                       // the first reads are answered
            if (morreu == 0.0)
                morreu = calvetra::now();
            bus_.caiu = calvetra::now() - morreu < 20.0;   // then the device is dead for 20 s
            if (!bus_.caiu && voltou == 0.0)
                voltou = calvetra::now() - morreu;
        };
        QVERIFY(scan.Scan_Eddress_Serial());
        QList<double> intervalos;
        for (int i = 2; i < bus_.aberturas.size(); ++i)
            intervalos << bus_.aberturas[i] - bus_.aberturas[i - 1];
        // Reopened at once, then spaced 1, 2, 4, 8 ... s: a handful of
        // attempts in 20 s, not thousands.
        QStringList texto;
        for (double d : intervalos)
            texto << QString::number(d, 'f', 2);
        // Each gap: the back-off, then the 0.5 s inter-device wait before the read that fails.
        const QList<double> esperado{1.5, 2.5, 4.5, 8.5, 16.5};
        QCOMPARE(intervalos.size(), esperado.size());
        for (int i = 0; i < intervalos.size(); ++i)
            QVERIFY2(qAbs(intervalos[i] - esperado[i]) < 0.11, qPrintable(texto.join(QLatin1Char(' '))));
        QCOMPARE(avisos.filter(QStringLiteral("Ligação perdida")).size(), 1);
        QCOMPARE(avisos.filter(QStringLiteral("Ligação restabelecida")).size(), 1);
        QVERIFY(avisos.last().startsWith(QStringLiteral("Ligação restabelecida")));
        QCOMPARE(scan.recuperacoes().size(), 1u);
        QVERIFY(scan.recuperacoes().front() >= 19.0);   // from the loss to the first answer
    }

    // Another device answers at the relay's address (a port name reopened on
    // another adapter): nothing it answers is stored, logged or journaled, and
    // that is said once; the relay is believed again when it is back, and a
    // second loss of it is said again.
    void aForeignDeviceIsNotBelieved_data()
    {
        QTest::addColumn<int>("slot");
        QTest::addColumn<int>("valor");
        QTest::newRow("its address register reads another address") << Read_RVA_ADDRESS_ERS << 9;
        QTest::newRow("firmware 0") << Read_RVA_FIRMWARE << 0;
        QTest::newRow("firmware 31337") << Read_RVA_FIRMWARE << 31337;
        QTest::newRow("baud rate item 8 of 0..7") << Read_RVA_BAUDRATE << 8;
        QTest::newRow("display item 3 of 0..2") << Read_RVA_DSPT << 3;
    }
    void aForeignDeviceIsNotBelieved()
    {
        QFETCH(int, slot);
        QFETCH(int, valor);
        preparaModelo(EQ_RVA, 3);
        std::vector<Evento> eventos;
        Detector_Eventos detector([&](Evento e) { eventos.push_back(e); });
        log_->eventos = &detector;
        QSignalSpy avisos(log_.get(), &Log_Comunicacao::aviso);
        QSignalSpy linhas(log_.get(), &Log_Comunicacao::linha);
        std::vector<int> antes;
        for (int n = Read_RVA; n < FIM_RVA_REGISTRO; ++n)
            antes.push_back(Read_Registro_RS485.value(n));

        // The foreign device: 500 degrees, alarm and trip bits on.
        const int bom = bus_.registros[1000 + slot];
        bus_.registros[1000 + slot] = valor;
        for (int s = 0; s < 3; ++s)
            bus_.registros[1000 + Read_RVA_TEMP_S1 + s] = 5000;
        bus_.registros[1000 + Read_RVA_ST_ATA] = 7;
        bus_.registros[1000 + Read_RVA_ST_DTA] = 7;
        auto scan = novoScan();
        scan->Scan_Equipamentos_Serial();
        scan->Scan_Equipamentos_Serial();

        for (int n = Read_RVA; n < FIM_RVA_REGISTRO; ++n)
            QCOMPARE(Read_Registro_RS485.value(n), antes[static_cast<std::size_t>(n)]);
        QVERIFY(!QFile::exists(Log_Comunicacao::arquivoTemperatura(EQ_RVA, 3)));
        QCOMPARE(Msg_RVA_RX.load(), 0u);
        QCOMPARE(Msg_RVA_Error.load(), 52u);
        QCOMPARE(linhas.size(), 52);
        for (const auto &l : linhas)
            QCOMPARE(l.at(1).toString(), QStringLiteral("Error"));
        QCOMPARE(avisos.size(), 1);
        QVERIFY2(avisos[0].at(0).toString().startsWith(QStringLiteral("RVA: dispositivo não reconhecido no endereço 3 (")),
                 qPrintable(avisos[0].at(0).toString()));
        QVERIFY2(avisos[0].at(0).toString().contains(QString::number(valor)), qPrintable(avisos[0].at(0).toString()));
        // No alarm, no trip: one journal event, the device not recognised.
        QCOMPARE(eventos.size(), 1u);
        QCOMPARE(eventos[0].tipo, Tipo_Evento::Dispositivo_Nao_Reconhecido);
        QVERIFY(eventos[0].ativo);
        QCOMPARE(eventos[0].device, EQ_RVA);
        QCOMPARE(eventos[0].endereco, 3);

        // The relay is back.
        bus_.registros[1000 + slot] = bom;
        for (int s = 0; s < 3; ++s)
            bus_.registros[1000 + Read_RVA_TEMP_S1 + s] = 250 + s;
        bus_.registros[1000 + Read_RVA_ST_ATA] = 0;
        bus_.registros[1000 + Read_RVA_ST_DTA] = 0;
        scan->Scan_Equipamentos_Serial();
        QCOMPARE(Read_Registro_RS485.value(Read_RVA_TEMP_S1), 250);
        QCOMPARE(Read_Registro_RS485.value(slot), bom);
        QCOMPARE(Msg_RVA_RX.load(), 26u);
        QFile f(Log_Comunicacao::arquivoTemperatura(EQ_RVA, 3));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll().count('\n'), 3);
        QCOMPARE(avisos.size(), 2);
        QCOMPARE(avisos[1].at(0).toString(), QStringLiteral("RVA: dispositivo reconhecido no endereço 3"));
        // (The relay's own status words are journaled now: its bits are on.)
        const auto identidade = [&] {
            std::vector<Evento> v;
            for (const Evento &e : eventos)
                if (e.tipo == Tipo_Evento::Dispositivo_Nao_Reconhecido)
                    v.push_back(e);
            return v;
        };
        QCOMPARE(identidade().size(), 2u);
        QVERIFY(!identidade()[1].ativo);

        // And gone again: said again, nothing else journaled, and the relay's
        // last values stay its own.
        const std::size_t jaContados = eventos.size();
        bus_.registros[1000 + slot] = valor;
        bus_.registros[1000 + Read_RVA_TEMP_S1] = 5000;
        bus_.registros[1000 + Read_RVA_ST_DTA] = 7;
        scan->Scan_Equipamentos_Serial();
        scan->Scan_Equipamentos_Serial();
        QCOMPARE(Read_Registro_RS485.value(Read_RVA_TEMP_S1), 250);
        QCOMPARE(avisos.size(), 3);
        QCOMPARE(eventos.size(), jaContados + 1);
        QCOMPARE(identidade().size(), 3u);
        QVERIFY(identidade()[2].ativo);
        log_->eventos = nullptr;
    }

    // At first contact, and again after the line was reopened, a relay shows
    // all its identity registers in one cycle before anything is believed; a
    // relay without any (the RVC) is believed as it answers.
    void aRelayProvesItselfAfterTheLineIsReopened()
    {
        preparaModelo(EQ_RVA, 3);
        preparaModelo(EQ_RVC, 7);
        bus_.mudos.insert(1000 + Read_RVA_FIRMWARE);   // never answers its firmware
        auto scan = novoScan();
        scan->Scan_Equipamentos_Serial();
        QCOMPARE(Msg_RVA_RX.load(), 0u);
        QCOMPARE(Msg_RVC_RX.load(), 57u);
        bus_.mudos.clear();
        scan->Scan_Equipamentos_Serial();
        QCOMPARE(Msg_RVA_RX.load(), 26u);
        // Proven, a missing answer does not undo it.
        bus_.mudos.insert(1000 + Read_RVA_FIRMWARE);
        scan->Scan_Equipamentos_Serial();
        QCOMPARE(Msg_RVA_RX.load(), 26u + 25u);

        // The line is opened again (the run's loop opens it first): proven anew.
        scan->aoFimDoCiclo = [this](double) { ativo_ = false; };
        QVERIFY(scan->Scan_Eddress_Serial());
        QCOMPARE(scan->ciclos.load(), 4u);
        QCOMPARE(Msg_RVA_RX.load(), 26u + 25u);
        QCOMPARE(Msg_RVC_RX.load(), 4u * 57u);
    }

    void identityRangesAtTheirLimits_data()
    {
        QTest::addColumn<int>("slot");
        QTest::addColumn<int>("valor");
        QTest::addColumn<int>("confere");   // -1: no identity register
        QTest::newRow("RVA address 3 at 3") << Read_RVA_ADDRESS_ERS << 3 << 1;
        QTest::newRow("RVA address 4 at 3") << Read_RVA_ADDRESS_ERS << 4 << 0;
        QTest::newRow("RVA address 2 at 3") << Read_RVA_ADDRESS_ERS << 2 << 0;
        QTest::newRow("firmware 0x0100") << Read_RVA_FIRMWARE << 0x0100 << 1;
        QTest::newRow("firmware 0x00FF") << Read_RVA_FIRMWARE << 0x00FF << 0;
        QTest::newRow("firmware 0x0FFF") << Read_RVA_FIRMWARE << 0x0FFF << 1;
        QTest::newRow("firmware 0x1000") << Read_RVA_FIRMWARE << 0x1000 << 0;
        QTest::newRow("RVB firmware 0x0FFF") << Read_RVB_FIRMWARE << 0x0FFF << 1;
        QTest::newRow("RVB firmware 0x1000") << Read_RVB_FIRMWARE << 0x1000 << 0;
        QTest::newRow("baud rate 0") << Read_RVA_BAUDRATE << 0 << 1;
        QTest::newRow("baud rate 7") << Read_RVA_BAUDRATE << 7 << 1;
        QTest::newRow("baud rate 8") << Read_RVA_BAUDRATE << 8 << 0;
        QTest::newRow("RVB IOTC 5") << Read_RVB_IOTC << 5 << 1;
        QTest::newRow("RVB IOTC 6") << Read_RVB_IOTC << 6 << 0;
        QTest::newRow("RVB RASA 65535") << Read_RVB_RASA << 65535 << 0;
        QTest::newRow("a temperature") << Read_RVA_TEMP_S1 << 31337 << -1;
        QTest::newRow("RVC firmware: no range known") << Read_RVC_FIRMWARE << 31337 << -1;
    }
    void identityRangesAtTheirLimits()
    {
        QFETCH(int, slot);
        QFETCH(int, valor);
        QFETCH(int, confere);
        const std::optional<bool> c = Identidade_Confere(slot, valor, 3);
        QCOMPARE(c.has_value(), confere >= 0);
        if (c)
            QCOMPARE(*c, confere == 1);
    }

    // The same scripted site (an RVA with the holes of its map, an RVC with
    // its wide blanks) read a register at a time and then in blocks: every
    // slot, counter, failed read (65535) and temperature record comes out
    // the same, in far fewer requests, none of more than 125 registers.
    void blockReadsGiveWhatSingleReadsGive()
    {
        const auto roda = [this](bool emBloco, QStringList &pedidos) {
            preparaRele(EQ_RVA, 3);
            preparaRele(EQ_RVC, 7);
            // The scripted bus has one register space for both relays, and
            // the RVC's numbers cover most of the RVA's: the RVA's no-reading
            // goes where the RVC reads nothing.
            bus_.registros[Read_Registro_RS485.get(Read_RVA_ST_SEN).Registry] = 65535;
            auto scan = novoScan();
            scan->leituraEmBloco = emBloco;
            scan->Scan_Equipamentos_Serial();
            scan->Scan_Equipamentos_Serial();   // a second cycle, with identities known
            pedidos = bus_.eventos;
            return retrato(*scan);
        };
        QStringList umAUm, emBlocos;
        const QStringList simples = roda(false, umAUm);
        cleanup();
        init();
        const QStringList porBloco = roda(true, emBlocos);

        QCOMPARE(porBloco, simples);
        QCOMPARE(simples.filter(QStringLiteral(" erros 4")).size(), 1);   // a 65535 of each relay, each cycle
        QVERIFY(leituras(emBlocos).isEmpty());
        const QStringList b = blocos(emBlocos);
        // Two cycles of RVA 0..17, 27..55, 142 (+1 each) and RVC 0..40, 70,
        // 100..108, 120..125, 142: the map's holes of up to 5 are read, the
        // wide blanks split.
        QCOMPARE(b.size(), 2 * (3 + 5));
        for (const QString &e : b)
            QVERIFY2(e.section('+', 1).toInt() <= 125, qPrintable(e));
        QVERIFY(b.contains(QStringLiteral("bloco 1+18")));
        QVERIFY(b.contains(QStringLiteral("bloco 0+41")));
        QCOMPARE(leituras(umAUm).size(), 2 * (26 + 57));
    }

    // A relay that refuses a block with exception 1, 2 or 3 is read a
    // register at a time from then on, and the operator is told once; its
    // values are those of single reads. Another failure (4) is a failed read
    // of the block's slots, and the next cycle reads blocks again.
    void aRefusedBlockFallsBackToSingleReads_data()
    {
        QTest::addColumn<int>("codigo");
        QTest::addColumn<bool>("recua");
        QTest::newRow("illegal function") << 1 << true;
        QTest::newRow("illegal data address") << 2 << true;
        QTest::newRow("illegal data value") << 3 << true;
        QTest::newRow("device failure") << 4 << false;
    }
    void aRefusedBlockFallsBackToSingleReads()
    {
        QFETCH(int, codigo);
        QFETCH(bool, recua);
        preparaRele(EQ_RVA, 3);
        bus_.excecaoBloco = codigo;
        QSignalSpy avisos(log_.get(), &Log_Comunicacao::aviso);
        auto scan = novoScan();
        scan->leituraEmBloco = true;
        scan->Scan_Equipamentos_Serial();
        scan->Scan_Equipamentos_Serial();

        const QStringList recusas = [&] {
            QStringList r;
            for (const QList<QVariant> &a : avisos)
                if (a.at(0).toString().contains(QStringLiteral("leitura em bloco")))
                    r << a.at(0).toString();
            return r;
        }();
        if (recua) {
            QCOMPARE(recusas.size(), 1);
            QVERIFY2(recusas[0].contains(QStringLiteral("RVA (endereço 3)")) && recusas[0].contains(QString::number(codigo)),
                     qPrintable(recusas[0]));
            QCOMPARE(blocos(bus_.eventos).size(), 1);   // the one refused
            QCOMPARE(leituras(bus_.eventos).size(), 2 * 26);
            QCOMPARE(Read_Registro_RS485.value(Read_RVA_TEMP_S1), 20000 + Read_Registro_RS485.get(Read_RVA_TEMP_S1).Registry);
            QCOMPARE(scan->Msg_Error.load(), 2u);   // the 65535s only
        } else {
            QCOMPARE(recusas.size(), 0);
            QVERIFY(leituras(bus_.eventos).isEmpty());
            QCOMPARE(blocos(bus_.eventos).size(), 2 * 3);   // tried again every cycle
            QCOMPARE(scan->Msg_Error.load(), 2u * 26u);
            QCOMPARE(log_->ultimaLeituraSlot(Read_RVA_TEMP_S1), 0.0);
        }
    }

    // A relay whose map has holes and that refuses to read them falls back
    // on its first block; the identity of the relay holds either way.
    void aRelayRefusingItsHolesIsStillRecognised()
    {
        preparaRele(EQ_RVA, 3);
        bus_.lacunaRecusada = true;
        auto scan = novoScan();
        scan->leituraEmBloco = true;
        QSignalSpy avisos(log_.get(), &Log_Comunicacao::aviso);
        scan->Scan_Equipamentos_Serial();
        QCOMPARE(blocos(bus_.eventos).size(), 1);
        QCOMPARE(Read_Registro_RS485.value(Read_RVA_ADDRESS_ERS), 3);
        QVERIFY(log_->ultimaLeituraSlot(Read_RVA_TEMP_S1) > 0);
        QCOMPARE(Msg_RVA_RX.load(), 25u);
    }

    void theLoopSleepsBetweenPassesAndNeverSpins()
    {
        bus_.periodoSeg = 10.0;
        const double fim = calvetra::now() + 0.2;
        const long antes = clock_->sleepCount();
        Scan_Serial scan(bus_, *log_, [&] { return calvetra::now() < fim; });
        QVERIFY(scan.Scan_Eddress_Serial());
        // 0.2 s of idle loop: about 200 passes, each with its 1 ms sleep (a
        // step may take two sleeps where the sum of 1 ms steps rounds short).
        const long sonos = clock_->sleepCount() - antes;
        QVERIFY2(sonos >= 199 && sonos <= 400, qPrintable(QString::number(sonos)));
    }
};

QTEST_GUILESS_MAIN(TestScanSerial)
#include "tst_Scan_Serial.moc"

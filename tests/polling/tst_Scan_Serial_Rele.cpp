// SPDX-License-Identifier: GPL-3.0-or-later
// The real serial scan (scan control, worker, supervisor, Modbus client)
// against relay-sim on a pty pair, on a clock that runs 20 times fast. The
// relays' own clock runs 60 times fast with a 2-minute time constant, so a
// change of load heats or cools them in seconds.
#include "Arquivo_Texto.h"
#include "Clock.h"
#include "Config_Serial.h"
#include "Comunicacao.h"
#include "Mapa_RS485.h"
#include "Modelos.h"
#include "Port_Com_RS485.h"
#include "RelaySimTeste.h"
#include "TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QtTest>

#include <atomic>
#include <cstdint>
#include <memory>

class TestScanSerialRele : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TempWorkDir> dir_;
    std::unique_ptr<calvetra::ScaledClock> clock_;
    std::unique_ptr<calvetra::ScopedClock> scoped_;
    std::unique_ptr<Comunicacao> com_;
    std::unique_ptr<ScanControl> scan_;
    std::atomic<int> ciclos_{0};
    QProcess sim_;
    QString controle_;

    void controle(const QByteArray &texto)
    {
        QFile f(controle_);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(texto);
    }

    // The journal's events of one RVB sensor, of the given kinds, as text.
    QStringList eventosDoSensor(int sensor, const QList<Tipo_Evento> &tipos) const
    {
        QStringList s;
        for (const Evento &e : scan_->diario.eventos())
            if (e.device == EQ_RVB && e.sensor == sensor && tipos.contains(e.tipo))
                s << Descricao_Evento(e);
        return s;
    }

private slots:
    void init()
    {
        dir_ = std::make_unique<TempWorkDir>();
        const QString link = dir_->parent() + QStringLiteral("/ttyRELAYS");
        controle_ = dir_->parent() + QStringLiteral("/relays.ctl");
        QVERIFY(Inicia_RelaySim_RTU(sim_, QStringLiteral(RELAY_SIM), link,
                                    {QStringLiteral("--rva"), QStringLiteral("3"), QStringLiteral("--rvb"),
                                     QStringLiteral("1"), QStringLiteral("--rvc"), QStringLiteral("7"),
                                     QStringLiteral("--time-scale"), QStringLiteral("60"), QStringLiteral("--tau"),
                                     QStringLiteral("2"), QStringLiteral("--control"), controle_,
                                     QStringLiteral("--quiet")}));
        QVERIFY(Escreve_Config_Serial(QDir::currentPath(), link, 3, 1, 7));

        Mapa_RS485_Reset();
        Inicializa_Modelos();
        com_ = std::make_unique<Comunicacao>(QDir::currentPath());
        for (MsgCounter *c : {&Msg_RVA_TX, &Msg_RVA_RX, &Msg_RVA_Error, &Msg_RVB_TX, &Msg_RVB_RX, &Msg_RVB_Error})
            c->store(0);
        clock_ = std::make_unique<calvetra::ScaledClock>(20.0);
        scoped_ = std::make_unique<calvetra::ScopedClock>(*clock_);
        scan_ = std::make_unique<ScanControl>(com_->config, com_->transporte, com_->firebase);
        ciclos_ = 0;
        connect(scan_.get(), &ScanControl::cicloConcluido, this, [this] { ++ciclos_; }, Qt::DirectConnection);
    }

    void cleanup()
    {
        scan_->shutdown();
        scan_.reset();
        com_.reset();
        scoped_.reset();
        clock_.reset();
        Para_Processo(sim_);
        dir_.reset();
    }

    // The RVB at address 1 polled alone: whatever the current device address
    // becomes while the scan runs (another relay started, settings saved),
    // every read goes to the RVB's own address.
    void readsGoToTheSlotsRelayWhateverTheCurrentAddress()
    {
        scan_->Liga_Modelo(EQ_RVB, true);
        scan_->Set_Scan_Play();
        QVERIFY(Espera_Ciclos(ciclos_, 1, 20000));
        QCOMPARE(Read_Registro_RS485.value(Read_RVB_ADDRESS_ERS), 1);
        QCOMPARE(Read_Registro_RS485.value(Read_RVB_ST_SEN), 15);   // four sensors
        const std::uint64_t erros = Msg_RVB_Error.load();
        const std::uint64_t rx = Msg_RVB_RX.load();

        // What starting the RVA (at 3) does to the current device address, in
        // the middle of a cycle.
        QTRY_VERIFY_WITH_TIMEOUT(Msg_RVB_RX.load() > rx + 5, 10000);
        com_->config.Set_Address_RVA(3);
        QCOMPARE(com_->config.Get_Address(), 3);
        QVERIFY(Espera_Ciclos(ciclos_, 3, 20000));

        QCOMPARE(Read_Registro_RS485.value(Read_RVB_ADDRESS_ERS), 1);
        QCOMPARE(Read_Registro_RS485.value(Read_RVB_ST_SEN), 15);
        QCOMPARE(Msg_RVB_Error.load(), erros);
        QVERIFY(Msg_RVB_RX.load() > rx + 2 * 38);
        QCOMPARE(Msg_RVA_RX.load() + Msg_RVA_Error.load(), std::uint64_t(0));
    }

    // The RVB's load raised past its cooling, alarm and trip setpoints and
    // then taken away: every change of its status words is journalled, in
    // the order the relay went through them, with the temperatures of the
    // moment, and the file holds the same events.
    void cargaPelosLimitesGeraEventosEmOrdem()
    {
        scan_->diario.abre();
        scan_->Liga_Modelo(EQ_RVB, true);
        scan_->Set_Scan_Play();
        QVERIFY(Espera_Ciclos(ciclos_, 1, 20000));
        const QList<Tipo_Evento> tipos{Tipo_Evento::Ventilacao_GR1, Tipo_Evento::Alarme,
                                       Tipo_Evento::Contagem_Desligamento, Tipo_Evento::Desligamento};
        QVERIFY(eventosDoSensor(1, tipos).isEmpty());   // 60 % load: below every setpoint
        QTRY_VERIFY_WITH_TIMEOUT(!scan_->diario.eventos().empty(), 5000);
        QCOMPARE(Descricao_Evento(scan_->diario.eventos().front()), QStringLiteral("Relé em linha"));

        controle("load rvb:250\n");
        QTRY_VERIFY_WITH_TIMEOUT(eventosDoSensor(1, tipos).contains(QStringLiteral("Desligamento")), 30000);
        controle("load rvb:0\n");
        QTRY_VERIFY_WITH_TIMEOUT(eventosDoSensor(1, tipos).contains(QStringLiteral("Ventilação GR1 desligada")), 30000);

        // The count-down's end and the trip come at the same moment; the relay
        // may switch between the reads of the two words, so either is told first.
        QStringList sequencia = eventosDoSensor(1, tipos);
        const int fimContagem = sequencia.indexOf(QStringLiteral("Fim da contagem para desligamento"));
        QVERIFY(fimContagem > sequencia.indexOf(QStringLiteral("Contagem para desligamento")));
        QVERIFY(fimContagem < sequencia.indexOf(QStringLiteral("Fim do desligamento")));
        sequencia.removeAt(fimContagem);
        QCOMPARE(sequencia,
                 (QStringList{QStringLiteral("Ventilação GR1 ligada"), QStringLiteral("Alarme"),
                              QStringLiteral("Contagem para desligamento"), QStringLiteral("Desligamento"),
                              QStringLiteral("Fim do desligamento"), QStringLiteral("Fim do alarme"),
                              QStringLiteral("Ventilação GR1 desligada")}));
        for (const Evento &e : scan_->diario.eventos()) {
            if (e.device != EQ_RVB || e.sensor != 1)
                continue;
            QCOMPARE(e.endereco, 1);
            QVERIFY(e.temperatura.has_value());
            // Each status change is seen with the temperature read in its
            // cycle, a few registers before the status word: on a relay heating
            // this fast it may lag the setpoint (140.0, back at 130.0) by a little.
            if (e.tipo == Tipo_Evento::Alarme && e.ativo)
                QVERIFY2(*e.temperatura >= 139.0, qPrintable(QString::number(*e.temperatura)));
            if (e.tipo == Tipo_Evento::Alarme && !e.ativo)
                QVERIFY2(*e.temperatura <= 131.0, qPrintable(QString::number(*e.temperatura)));
        }

        scan_->diario.esvazia();
        QStringList doArquivo;
        for (const QString &nome : QDir(dir_->parent() + QStringLiteral("/Log")).entryList({QStringLiteral("Eventos_*.csv")}))
            for (const QString &l : Read_Conf_Salva(dir_->parent() + QStringLiteral("/Log/") + nome))
                if (const std::optional<Evento> e = Le_Linha_Evento(l))
                    doArquivo << QString::number(e->id);
        QStringList naMemoria;
        for (const Evento &e : scan_->diario.eventos())
            naMemoria << QString::number(e.id);
        QCOMPARE(doArquivo, naMemoria);
    }
};

QTEST_GUILESS_MAIN(TestScanSerialRele)
#include "tst_Scan_Serial_Rele.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
// The whole program in headless mode on a virtual RS-485 bus, against an
// independent Modbus peer (pymodbus) that records every request it serves.
// The program's clock runs fast (CALVETRA_TIME_SCALE) so the bus waits keep
// their proportions but the test stays short.
#include "Eq_01_RVA.h"
#include "Eq_02_RVB.h"
#include "Mapa_RS485.h"
#include "Modelos.h"
#include "Config_Serial.h"
#include "Config_Gateway.h"
#include "Defaut_Setup.h"
#include "RelaySimTeste.h"
#include "TestSupport.h"

#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <csignal>
#include <unistd.h>

namespace {

const char *kTimeScale = "20";

struct Pedido {
    int unit, reg;
    bool operator==(const Pedido &o) const { return unit == o.unit && reg == o.reg; }
};

} // namespace

class TestHeadless : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> root_;
    QProcess socat_, peer_;

    QString raiz() const { return root_->path(); }
    QString work() const { return raiz() + QStringLiteral("/programa"); }

    // The settings: the bus at ttyB, fast time-out, the given addresses.
    void escreveConfig(int rva, int rvb, int rvc, int regInic, double timeout = 0.05)
    {
        QDir().mkpath(work());
        QVERIFY(Escreve_Config_Serial(work(), raiz() + "/ttyB", rva, rvb, rvc, regInic, timeout));
    }

    QString rodaHeadless(const QStringList &args, int *rc, QString *erros = nullptr)
    {
        QProcess p;
        p.setWorkingDirectory(work());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CALVETRA_TIME_SCALE"), QString::fromLatin1(kTimeScale));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(CALVETRA_EXE), QStringList{QStringLiteral("--headless")} + args);
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
        }
        *rc = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        if (erros)
            *erros = QString::fromUtf8(p.readAllStandardError());
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    // The headless program over relay-sim's Modbus TCP gateway (relays at 3,
    // 5, 7) for `modelos`, until `fim` (--cycles N or --seconds S); its output,
    // *rc -1 when the gateway did not come up.
    QString rodaContraGatewayTCP(const QString &modelos, const QStringList &fim, int *rc)
    {
        QProcess sim;
        const int porta = Inicia_RelaySim(sim, QStringLiteral(RELAY_SIM), QStringLiteral("tcp"));
        QDir().mkpath(work());
        if (porta <= 0 || !Escreve_Config_TCP(work(), porta, 3, 5, 7)) {
            *rc = -1;
            return QString();
        }
        const QString out = rodaHeadless(QStringList{QStringLiteral("--models"), modelos} + fim, rc);
        sim.terminate();
        sim.waitForFinished();
        return out;
    }

    QList<Pedido> pedidos() const
    {
        QList<Pedido> r;
        QFile f(raiz() + QStringLiteral("/peer.log"));
        if (!f.open(QIODevice::ReadOnly))
            return r;
        for (const QByteArray &l : f.readAll().split('\n')) {
            const QList<QByteArray> p = l.split(' ');
            if (p.size() >= 3 && p[0] == "R")
                r << Pedido{p[1].toInt(), p[2].toInt()};
        }
        return r;
    }

    // The registers one cycle reads for a model, in slot order, at the given offset.
    static QList<Pedido> cicloEsperado(int device, int unit, int offset)
    {
        QTemporaryDir d;
        const QString antes = QDir::currentPath();
        QDir::setCurrent(d.path());
        Mapa_RS485_Reset();
        Inicializa_Modelos();
        if (device == EQ_RVA)
            Device_Address_Registry_RVA(offset);
        else
            Device_Address_Registry_RVB(offset);
        QDir::setCurrent(antes);
        QList<Pedido> r;
        const Modelo_Rele &m = modeloRele(device);
        for (int i = m.base; i < m.end; ++i)
            r << Pedido{unit, Read_Registro_RS485.get(i).Registry};
        return r;
    }

private slots:
    void init()
    {
        root_ = std::make_unique<QTemporaryDir>();
        QDir(raiz()).mkpath(QStringLiteral("programa"));
        socat_.start(QStringLiteral(CALVETRA_SOCAT),
                     {QStringLiteral("pty,raw,echo=0,link=%1/ttyA").arg(raiz()),
                      QStringLiteral("pty,raw,echo=0,link=%1/ttyB").arg(raiz())});
        QVERIFY(QTest::qWaitFor([this] {
            return QFileInfo::exists(raiz() + "/ttyA") && QFileInfo::exists(raiz() + "/ttyB");
        }, 5000));
        iniciaPeer(1);
    }

    // The peer's relays show who they are at their table numbers + offset.
    void iniciaPeer(int offset)
    {
        if (peer_.state() != QProcess::NotRunning) {
            peer_.kill();
            peer_.waitForFinished();
        }
        peer_.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(CALVETRA_PEER), QStringLiteral("rtu"),
                                                         raiz() + "/ttyA", raiz() + "/peer.log", QString::number(offset)});
        QVERIFY(peer_.waitForReadyRead(15000));
        QVERIFY(peer_.readAllStandardOutput().contains("READY"));
    }

    void cleanup()
    {
        peer_.kill();
        peer_.waitForFinished();
        socat_.kill();
        socat_.waitForFinished();
        root_.reset();
    }

    // The scripts' settings come from the program: what --configure-serial
    // writes is what the program reads back; a usage slip writes nothing.
    void configureSerialWritesWhatTheProgramReads()
    {
        const auto roda = [this](const QStringList &args) {
            QProcess p;
            p.setWorkingDirectory(work());
            p.start(QStringLiteral(CALVETRA_EXE), QStringList{QStringLiteral("--configure-serial")} + args);
            if (!p.waitForFinished(30000)) {
                p.kill();
                p.waitForFinished();
            }
            return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        };
        const QString conf = work() + QStringLiteral("/Conf/Config.Conf");
        const QStringList erradas[] = {
            {},
            {QStringLiteral("--addresses"), QStringLiteral("4,6")},
            {raiz() + "/ttyB", QStringLiteral("--addresses"), QStringLiteral("4,6,300")},
            {raiz() + "/ttyB", QStringLiteral("--timeout"), QStringLiteral("0")},
            {raiz() + "/ttyB", QStringLiteral("--road"), QStringLiteral("udp")},
        };
        for (const QStringList &args : erradas) {
            QCOMPARE(roda(args), 2);
            QVERIFY2(!QFileInfo::exists(conf), qPrintable(args.join(' ')));
        }

        QCOMPARE(roda({raiz() + "/ttyB", QStringLiteral("--addresses"), QStringLiteral("4,6,8"),
                       QStringLiteral("--timeout"), QStringLiteral("0.25")}),
                 0);
        Config_Comunicacao lido(work());
        QCOMPARE(lido.Get_SerialEnable(), QStringLiteral("COM_RS485"));
        QCOMPARE(lido.Get_SerialPort(), raiz() + "/ttyB");
        QCOMPARE(lido.Get_Address_RVA(), 4);
        QCOMPARE(lido.Get_Address_RVB(), 6);
        QCOMPARE(lido.Get_Address_RVC(), 8);
        QCOMPARE(lido.Get_TimeOut(), 0.25);
        QCOMPARE(lido.Read_Conf_Salva().size(), Config_Comunicacao(raiz()).Read_Conf_Salva().size());

        // The simulator's network roads.
        QCOMPARE(roda({QStringLiteral("1502"), QStringLiteral("--road"), QStringLiteral("tcp")}), 0);
        Config_Comunicacao tcp(work());
        QCOMPARE(tcp.Get_SerialEnable(), QStringLiteral("COM_TCP"));
        QCOMPARE(tcp.Get_TCP_IP(), QStringLiteral("127.0.0.1"));
        QCOMPARE(tcp.Get_PORT_TCP_IP(), 1502);
        QVERIFY(!Config_Gateway::Le(work()).transparente);
        // The transparent gateway: Config.Conf as for tcp, the kind in Gateway.Conf;
        // tcp again makes it the mirror, and the block-read setting stays.
        QCOMPARE(roda({QStringLiteral("1503"), QStringLiteral("--road"), QStringLiteral("gateway")}), 0);
        Config_Comunicacao gw(work());
        QCOMPARE(gw.Get_SerialEnable(), QStringLiteral("COM_TCP"));
        QCOMPARE(gw.Get_PORT_TCP_IP(), 1503);
        Config_Gateway g = Config_Gateway::Le(work());
        QVERIFY(g.transparente);
        g.leituraEmBloco = true;
        QVERIFY(g.Grava(work()));
        QCOMPARE(roda({QStringLiteral("1502"), QStringLiteral("--road"), QStringLiteral("tcp")}), 0);
        QVERIFY(!Config_Gateway::Le(work()).transparente);
        QVERIFY(Config_Gateway::Le(work()).leituraEmBloco);
        QCOMPARE(roda({QStringLiteral("9000"), QStringLiteral("--addresses"), QStringLiteral("3,5,7"),
                       QStringLiteral("--road"), QStringLiteral("firebase")}),
                 0);
        Config_Comunicacao fb(work());
        QCOMPARE(fb.Get_SerialEnable(), QStringLiteral("COM_Firebase"));
        QCOMPARE(fb.FirebaseMac_ID(), QStringLiteral("AA:BB:CC:DD:EE:FF"));
        QCOMPARE(fb.FirebaseAddress(), 5);   // the RVB's
    }

    void oneCycleInSlotOrder_data()
    {
        QTest::addColumn<int>("regInic");
        QTest::addColumn<int>("offset");
        QTest::newRow("current firmware") << 0 << 1;
        QTest::newRow("previous version 6.0") << 2 << 0;
    }
    void oneCycleInSlotOrder()
    {
        QFETCH(int, regInic);
        QFETCH(int, offset);
        iniciaPeer(offset);
        escreveConfig(3, 5, 7, regInic);
        int rc = 0;
        // One whole cycle, however long a loaded machine makes it.
        const QString out = rodaHeadless({QStringLiteral("--models"), QStringLiteral("RVA,RVB"),
                                          QStringLiteral("--cycles"), QStringLiteral("1")}, &rc);
        QCOMPARE(rc, 0);
        QVERIFY2(out.contains(QStringLiteral("ciclo 1 (")), qPrintable(out.right(500)));
        QVERIFY2(!out.contains(QStringLiteral("ciclo 2 (")), qPrintable(out.right(500)));

        const QList<Pedido> esperado = cicloEsperado(EQ_RVA, 3, offset) + cicloEsperado(EQ_RVB, 5, offset);
        QCOMPARE(esperado.size(), 26 + 39);
        // A peer slowed by a loaded machine may miss the short time-out; the
        // failed read is still in its place, followed by the clean-up read,
        // which is not part of the order checked here.
        QList<Pedido> vistos = pedidos();
        vistos.removeAll(Pedido{47, 255});
        QVERIFY(vistos.size() >= esperado.size());
        QCOMPARE(vistos.mid(0, esperado.size()), esperado);

        // Temperature records: the bus register numbers, the peer's values.
        QFile log(raiz() + QStringLiteral("/Log/LogAddress_3.RVA"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QList<QByteArray> linhas = log.readAll().split('\n');
        const int r1 = Address_RVA_TEMP_S1 + offset;
        QVERIFY(QRegularExpression(QStringLiteral("^A3  ,R%1  ,V%2 ,T\\d+\\.\\d+ *$").arg(r1).arg(3000 + r1))
                    .match(QString::fromLatin1(linhas.value(0)))
                    .hasMatch());
        QCOMPARE(linhas.value(0).size(), 1 + 3 + 2 + 4 + 2 + 5 + 2 + 18);
        QVERIFY(!QFileInfo::exists(raiz() + QStringLiteral("/Log/LogAddress_7.RVC")));   // RVC not started
    }

    // A relay that never answers: its reads fail and are counted, each followed
    // by the clean-up read to unit 47 register 255; the others go on.
    void aSilentRelayDoesNotStopTheOthers()
    {
        // Nobody answers at 9. Every RVA read must be answered: a time-out
        // (on the wall clock, as the line's) that a peer on a loaded machine
        // still meets; the silent relay's reads then take about 25 s.
        escreveConfig(3, 5, 9, 0, 0.2);
        int rc = 0;
        const QString out = rodaHeadless({QStringLiteral("--models"), QStringLiteral("RVA,RVC"),
                                          QStringLiteral("--cycles"), QStringLiteral("1")}, &rc);
        QCOMPARE(rc, 0);
        const QRegularExpression linha(QStringLiteral("RVA tx=(\\d+) rx=(\\d+) err=(\\d+).*RVC tx=(\\d+) rx=(\\d+) err=(\\d+)"));
        const QRegularExpressionMatch m = linha.match(out);
        QVERIFY2(m.hasMatch(), qPrintable(out.right(800)));
        // The line is printed while the worker goes on, so counts may be one slot ahead.
        QVERIFY(m.captured(2).toInt() >= 26);   // RVA: every read answered
        QCOMPARE(m.captured(3).toInt(), 0);
        QCOMPARE(m.captured(5).toInt(), 0);
        // Every RVC slot that names a quantity (57 of 58) failed in the first cycle.
        QVERIFY(m.captured(6).toInt() >= 57);
        // It shows no temperatures, not the table's -100.0; the RVA shows its own.
        QVERIFY2(out.contains(QStringLiteral("RVC tx=")) &&
                     QRegularExpression(QStringLiteral("RVC tx=\\d+ rx=0 err=\\d+ T=-- -- -- -- -- -- -- -- -- \\(sem leitura\\)"))
                         .match(out)
                         .hasMatch(),
                 qPrintable(out.right(800)));
        QVERIFY(!out.contains(QStringLiteral("-100.0")));
        // A cycle of RVC time-outs lasts longer than the stale limit: the
        // RVA's values, read once a cycle, may be marked old.
        QVERIFY(QRegularExpression(QStringLiteral("RVA tx=\\d+ rx=\\d+ err=0 T=(\\d+\\.\\d(\\(velho\\))? ?){3}"))
                    .match(out)
                    .hasMatch());
        int limpezas = 0;
        for (const Pedido &p : pedidos())
            limpezas += p == Pedido{47, 255};
        QVERIFY(limpezas >= 57);
    }

    // The serial device disappears mid-scan (an adapter unplugged): the loss
    // is noticed and said, the program neither crashes nor spins while it
    // waits for the line, and still stops cleanly.
    void aVanishingDeviceIsSurvived()
    {
        escreveConfig(3, 5, 7, 0);
        QProcess p;
        p.setWorkingDirectory(work());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CALVETRA_TIME_SCALE"), QString::fromLatin1(kTimeScale));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(CALVETRA_EXE), {QStringLiteral("--headless"), QStringLiteral("--models"), QStringLiteral("RVA")});
        QVERIFY(QTest::qWaitFor([this] { return QFileInfo(raiz() + "/Log/LogAddress_3.RVA").size() > 0; }, 20000));
        socat_.kill();   // both ends of the bus go away
        socat_.waitForFinished();
        const auto cpu = [&p] {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(p.processId()));
            if (!stat.open(QIODevice::ReadOnly))
                return -1.0;
            const QList<QByteArray> f = stat.readAll().split(' ');
            return (f.value(13).toDouble() + f.value(14).toDouble()) / sysconf(_SC_CLK_TCK);
        };
        const double antes = cpu();
        QTest::qWait(3000);
        QCOMPARE(p.state(), QProcess::Running);
        const double usado = cpu() - antes;
        QVERIFY2(usado >= 0 && usado < 0.6, qPrintable(QString::number(usado)));   // far from a spinning core
        ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 0);
        // The loss is said once; the run then waits for the line to return.
        const QByteArray err = p.readAllStandardError();
        QCOMPARE(err.count("Ligação perdida"), 1);
    }

    // A serial port that cannot be opened does not end the run: it waits for
    // the port (saying so once) until the time is up, and that is no failure.
    void aMissingPortIsWaitedFor()
    {
        escreveConfig(3, 5, 7, 0);
        QFile f(work() + QStringLiteral("/Conf/Config.Conf"));
        QVERIFY(f.open(QIODevice::ReadWrite));
        QByteArray conf = f.readAll();
        conf.replace(QString(raiz() + "/ttyB").toUtf8(), QString(raiz() + "/nao-existe").toUtf8());
        f.resize(0);
        f.write(conf);
        f.close();
        QProcess p;
        p.setWorkingDirectory(work());
        p.start(QStringLiteral(CALVETRA_EXE), {QStringLiteral("--headless"), QStringLiteral("--seconds"), QStringLiteral("3")});
        QVERIFY(!p.waitForFinished(2000));   // still waiting for the port
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 0);
        const QByteArray err = p.readAllStandardError();
        QCOMPARE(err.count("Aguardando a porta"), 1);
        QVERIFY(err.contains("nao-existe"));
    }

    // SIGTERM: the current slot finishes, the process exits 0, no record is cut.
    void sigtermEndsCleanly()
    {
        escreveConfig(3, 5, 7, 0);
        QProcess p;
        p.setWorkingDirectory(work());
        p.start(QStringLiteral(CALVETRA_EXE), {QStringLiteral("--headless"), QStringLiteral("--models"), QStringLiteral("RVA")});
        QVERIFY(QTest::qWaitFor([this] { return QFileInfo(raiz() + "/Log/LogAddress_3.RVA").size() > 0; }, 20000));
        ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        QFile log(raiz() + QStringLiteral("/Log/LogAddress_3.RVA"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray tudo = log.readAll();
        QVERIFY(tudo.endsWith('\n'));
        for (const QByteArray &l : tudo.split('\n'))
            QVERIFY(l.isEmpty() || l.size() >= 37);
    }

    // The Modbus TCP road: cycles reported, temperatures logged like the serial road's.
    void theTcpRoadPollsAndLogs()
    {
        int rc = 0;
        const QString out = rodaContraGatewayTCP(QStringLiteral("RVA,RVB"), {QStringLiteral("--cycles"), QStringLiteral("2")}, &rc);
        QCOMPARE(rc, 0);
        QVERIFY2(out.contains(QStringLiteral("ciclo 2 (")), qPrintable(out.right(800)));
        QVERIFY(out.contains(QStringLiteral("RVA tx=52 rx=52 err=0")));
        QVERIFY(out.contains(QStringLiteral("RVB tx=78 rx=78 err=0")));
        QFile rva(raiz() + QStringLiteral("/Log/LogAddress_3.RVA"));
        QVERIFY(rva.open(QIODevice::ReadOnly));
        QVERIFY(rva.readAll().count('\n') >= 6);   // 3 sensors, 2 cycles at least
        QVERIFY(QFileInfo::exists(raiz() + QStringLiteral("/Log/LogAddress_5.RVB")));
    }

    // Over the Modbus TCP mirror (registers 0..99) the RVC's slots 100..122
    // are never read: its temperatures print as unavailable, never as the
    // table's initial -100.0, and its link event says what is missing.
    void theTcpMirrorSaysWhatOfTheRvcItCannotRead()
    {
        int rc = 0;
        // The link event comes from the journal's check, which runs on the
        // program's clock, not per cycle: two seconds of it.
        const QString out = rodaContraGatewayTCP(QStringLiteral("RVC"), {QStringLiteral("--seconds"), QStringLiteral("2")}, &rc);
        QCOMPARE(rc, 0);
        QVERIFY2(QRegularExpression(QStringLiteral("RVC tx=\\d+ rx=[1-9]\\d* err=0 T=n/d n/d n/d n/d n/d n/d n/d n/d n/d"))
                     .match(out)
                     .hasMatch(),
                 qPrintable(out.right(800)));
        QVERIFY(!out.contains(QStringLiteral("-100.0")));
        QVERIFY2(out.contains(QStringLiteral("RVC 7 Relé em linha (RVC: 22 registros (100 a 122) não disponíveis por este gateway)")),
                 qPrintable(out.right(800)));
    }

    // The Firebase road against relay-sim's local database and gateway.
    void theFirebaseRoadPollsAndNeverPrintsTheKey()
    {
        QProcess sim;
        const int porta = Inicia_RelaySim(sim, QStringLiteral(RELAY_SIM), QStringLiteral("firebase"));
        QVERIFY(porta > 0);
        const QString chave = QStringLiteral("AIzaSy-chave-que-nunca-aparece-42");
        QDir().mkpath(work());
        // 40 s period on a clock 20 times fast: a cycle every 2 s, each after a new device time stamp.
        QVERIFY(Escreve_Config_Firebase(work(), chave, QStringLiteral("calvetra-teste"),
                                        QStringLiteral("AA:BB:CC:DD:EE:FF"), 1, 40));
        qputenv("FIREBASE_DATABASE_EMULATOR_HOST", QByteArray("127.0.0.1:") + QByteArray::number(porta));
        int rc = 0;
        const QString out = rodaHeadless({QStringLiteral("--models"), QStringLiteral("RVB"),
                                          QStringLiteral("--cycles"), QStringLiteral("2")}, &rc);
        qunsetenv("FIREBASE_DATABASE_EMULATOR_HOST");
        sim.terminate();
        sim.waitForFinished();
        QVERIFY2(rc == 0, qPrintable(QStringLiteral("rc %1: ").arg(rc) + out.right(1500)));
        QVERIFY2(out.contains(QStringLiteral("RVB tx=78 rx=78 err=0")), qPrintable(out.right(800)));
        QVERIFY(!out.contains(chave));
        QVERIFY(QFileInfo::exists(raiz() + QStringLiteral("/Log/LogAddress_1.RVB")));
    }

    // Signed in against relay-sim's sign-in emulation, whose rule refuses
    // requests without a token and whose tokens live 2 s: the account given
    // on the command line, every cycle read, and neither the password nor a
    // token in any output or file; then a wrong password, said once.
    void theFirebaseRoadRunsSignedInAndShowsNoSecret()
    {
        const QString email = QStringLiteral("operador@usina.test");
        const QString senha = QStringLiteral("Senha-Secreta-77");
        QProcess sim;
        const int porta = Inicia_RelaySim(sim, QStringLiteral(RELAY_SIM), QStringLiteral("firebase"),
                                          {QStringLiteral("--account"), email + QLatin1Char(':') + senha,
                                           QStringLiteral("--token-lifetime"), QStringLiteral("2"),
                                           QStringLiteral("--require-auth")});
        QVERIFY(porta > 0);
        QDir().mkpath(work());
        QVERIFY(Escreve_Config_Firebase(work(), QStringLiteral("AIzaSy-chave-login"), QStringLiteral("calvetra-teste"),
                                        QStringLiteral("AA:BB:CC:DD:EE:FF"), 1, 40));
        auto configura = [this, &email](const QString &s, QByteArray *saida) {
            QProcess p;
            p.setWorkingDirectory(work());
            p.setProcessChannelMode(QProcess::MergedChannels);
            p.start(QStringLiteral(CALVETRA_EXE), {QStringLiteral("--configure-firebase-login"), email});
            p.write(s.toUtf8() + '\n');
            p.closeWriteChannel();
            p.waitForFinished(30000);
            *saida = p.readAll();
            return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        };
        QByteArray saida;
        QCOMPARE(configura(senha, &saida), 0);
        QVERIFY(!saida.contains(senha.toUtf8()));
        const QString arquivoConta = work() + QStringLiteral("/Conf/Firebase_Login.Conf");
        QCOMPARE(QFileInfo(arquivoConta).permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                                                           QFile::WriteUser),
                 QFileDevice::Permissions());

        const QByteArray host = QByteArray("127.0.0.1:") + QByteArray::number(porta);
        qputenv("FIREBASE_DATABASE_EMULATOR_HOST", host);
        qputenv("FIREBASE_AUTH_EMULATOR_HOST", host);
        int rc = 0;
        QString erros;
        const QString out = rodaHeadless({QStringLiteral("--models"), QStringLiteral("RVB"),
                                          QStringLiteral("--seconds"), QStringLiteral("5")}, &rc, &erros);
        QVERIFY2(rc == 0, qPrintable(QStringLiteral("rc %1: ").arg(rc) + out.right(1500) + erros.right(800)));
        // Every cycle read: no request refused for an expired token.
        QVERIFY2(out.contains(QStringLiteral("RVB tx=78 rx=78 err=0")), qPrintable(out.right(800) + erros.right(800)));
        const QList<QByteArray> segredos{senha.toUtf8(), QByteArray("sim-id-"), QByteArray("sim-refresh-")};
        for (const QByteArray &s : segredos)
            QVERIFY2(!out.toUtf8().contains(s) && !erros.toUtf8().contains(s), s.constData());
        // Regular files only: the run directory may hold links to pseudo-terminals.
        QDirIterator it(raiz(), QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            if (QFileInfo(f) == QFileInfo(arquivoConta))
                continue;
            QFile arq(f);
            if (!arq.open(QIODevice::ReadOnly))
                continue;
            const QByteArray texto = arq.readAll();
            for (const QByteArray &s : segredos)
                QVERIFY2(!texto.contains(s), qPrintable(f));
        }

        // A wrong password: said once, in Portuguese, and the run goes on to its end.
        QCOMPARE(configura(QStringLiteral("errada"), &saida), 0);
        const QString out2 = rodaHeadless({QStringLiteral("--models"), QStringLiteral("RVB"),
                                           QStringLiteral("--seconds"), QStringLiteral("3")}, &rc, &erros);
        qunsetenv("FIREBASE_DATABASE_EMULATOR_HOST");
        qunsetenv("FIREBASE_AUTH_EMULATOR_HOST");
        sim.terminate();
        sim.waitForFinished();
        QCOMPARE(rc, 0);
        QCOMPARE(erros.count(QStringLiteral("senha incorreta")), 1);
        QVERIFY(!erros.contains(QStringLiteral("errada")) && !out2.contains(QStringLiteral("errada")));
    }
};

QTEST_GUILESS_MAIN(TestHeadless)
#include "tst_headless.moc"

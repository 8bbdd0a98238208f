// SPDX-License-Identifier: GPL-3.0-or-later
// The command lines of the programs as built, run with no display at all (no
// DISPLAY, no WAYLAND_DISPLAY, no QT_QPA_PLATFORM): --help lists every option
// and exits 0, a usage slip names the option and exits 2, and neither needs a
// window system nor leaves a file behind. Then what --play and --seconds do
// for a windowed program, offscreen against relay-sim.
#include "Config_Serial.h"
#include "RelaySimTeste.h"
#include "TestSupport.h"

#include <QProcess>
#include <QtTest>

namespace {

struct Saida {
    // Stays -1 when the process times out or does not exit normally, so tests expecting 0 or 2
    // fail.
    int rc = -1;
    QString out, err;
};

// Copies this process's environment without the three display variables. A program started with it
// finds no display unless it is told a platform.
QProcessEnvironment semTela()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(v));
    return env;
}

// Runs the program in the given folder and waits up to 30 s. On timeout it kills the process and
// returns rc -1 with empty output. Standard output and error are read as UTF-8 only after the
// process has ended.
Saida roda(const QString &programa, const QStringList &args, const QString &pasta)
{
    QProcess p;
    p.setProcessEnvironment(semTela());
    p.setWorkingDirectory(pasta);
    p.start(programa, args);
    Saida s;
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return s;
    }
    s.rc = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    s.out = QString::fromUtf8(p.readAllStandardOutput());
    s.err = QString::fromUtf8(p.readAllStandardError());
    return s;
}

// Maps a program name to its path as set at build time; any name other than the first two gives
// relay-sim.
QString programa(const QString &nome)
{
    if (nome == QLatin1String("Calvetra"))
        return QStringLiteral(CALVETRA_EXE);
    if (nome == QLatin1String("Rele_RVA"))
        return QStringLiteral(RELE_RVA);
    return QStringLiteral(RELAY_SIM);
}

} // namespace

class TestLinhaComando : public QObject {
    Q_OBJECT
private slots:
    // Every option of each program is in its help, with no display.
    void helpListsEveryOption_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("opcoes");
        QTest::addColumn<QStringList>("ausentes");
        // Every option expected in Calvetra's help, including Qt's -platform.
        const QStringList calvetra{"--play", "--seconds", "--pasta-usuario", "--headless", "--models", "--cycles",
                                   "--journal-only", "--configure-serial", "--addresses", "--timeout", "--road",
                                   "--help", "-platform"};
        QTest::newRow("Calvetra --help") << "Calvetra" << QStringList{"--help"} << calvetra << QStringList();
        // -h given after an unknown option must still print the help and exit 0.
        QTest::newRow("Calvetra -h among other options")
            << "Calvetra" << QStringList{"--headless", "--bogus", "-h"} << calvetra << QStringList();
        // Rele_RVA's help lists its own options and none of the supervisor-only ones.
        QTest::newRow("Rele_RVA --help") << "Rele_RVA" << QStringList{"--help"}
                                         << QStringList{"--play", "--seconds", "--pasta-usuario", "--help"}
                                         << QStringList{"--headless", "--configure-serial", "--models"};
        QTest::newRow("relay-sim --help")
            << "relay-sim" << QStringList{"--help"}
            << QStringList{"--link", "--device", "--rva", "--rvb", "--rvc", "--firmware-6", "--baud", "--parity",
                           "--port", "--bind", "--mac", "--load", "--ambient", "--tau", "--noise", "--time-scale",
                           "--seed", "--fault", "--control", "--quiet"}
            << QStringList();
    }
    void helpListsEveryOption()
    {
        QFETCH(QString, nome);
        QFETCH(QStringList, args);
        QFETCH(QStringList, opcoes);
        QFETCH(QStringList, ausentes);
        TempWorkDir dir;
        const Saida s = roda(programa(nome), args, dir.path());
        QVERIFY2(s.rc == 0, qPrintable(QStringLiteral("rc %1: %2").arg(s.rc).arg(s.err)));
        // No complaint about a platform plugin, so the help was produced without asking for a
        // window system.
        QVERIFY2(!s.err.contains(QStringLiteral("platform plugin")), qPrintable(s.err));
        for (const QString &o : opcoes)
            QVERIFY2(s.out.contains(o), qPrintable(o));
        for (const QString &o : ausentes)
            QVERIFY2(!s.out.contains(o), qPrintable(o));
        // Nothing of the working directory is created for a help text.
        QVERIFY(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    }

    // A slip on the line: exit code 2, the option (and the value) named on
    // standard error, no window system asked for and no file written.
    void usageErrorsNameTheOption_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("mensagem");
        // Each row gives the program, its arguments and a piece of text that must appear on
        // standard error.
        QTest::newRow("unknown") << "Calvetra" << QStringList{"--bogus"} << "unknown option: --bogus";
        QTest::newRow("unknown, headless") << "Calvetra" << QStringList{"--headless", "--bogus=1"}
                                           << "unknown option: --bogus";
        QTest::newRow("stray word") << "Calvetra" << QStringList{"play"} << "unexpected argument: play";
        QTest::newRow("bad seconds") << "Calvetra" << QStringList{"--seconds", "abc"}
                                     << "bad value for --seconds: 'abc'";
        QTest::newRow("seconds 0, headless") << "Calvetra" << QStringList{"--headless", "--seconds=0"}
                                             << "bad value for --seconds: '0'";
        QTest::newRow("seconds missing") << "Calvetra" << QStringList{"--seconds"} << "--seconds needs a value";
        // An option standing where a value should be is not taken as that value.
        QTest::newRow("value taken from next option")
            << "Calvetra" << QStringList{"--seconds", "--play"} << "--seconds needs a value";
        QTest::newRow("cycles 0") << "Calvetra" << QStringList{"--headless", "--cycles", "0"}
                                  << "bad value for --cycles: '0'";
        QTest::newRow("cycles not whole") << "Calvetra" << QStringList{"--headless", "--cycles", "1.5"}
                                          << "bad value for --cycles: '1.5'";
        QTest::newRow("unknown model") << "Calvetra" << QStringList{"--headless", "--models", "RVA,RVX"}
                                       << "bad value for --models: 'RVA,RVX'";
        QTest::newRow("no model") << "Calvetra" << QStringList{"--headless", "--models", ","}
                                  << "bad value for --models: ','";
        QTest::newRow("models without headless") << "Calvetra" << QStringList{"--models", "RVA"}
                                                 << "--models goes only with --headless";
        QTest::newRow("play with headless") << "Calvetra" << QStringList{"--headless", "--play"}
                                            << "--play does not go with --headless";
        QTest::newRow("flag with a value") << "Calvetra" << QStringList{"--play=yes"} << "--play takes no value";
        QTest::newRow("addresses without configure") << "Calvetra" << QStringList{"--addresses", "1,2,3"}
                                                     << "--addresses goes only with --configure-serial";
        // Only part of the message is matched here.
        QTest::newRow("configure and headless")
            << "Calvetra" << QStringList{"--configure-serial", "x", "--headless"} << "exclude each other";
        QTest::newRow("configure without port") << "Calvetra" << QStringList{"--configure-serial"}
                                                << "--configure-serial needs a value";
        QTest::newRow("road") << "Calvetra" << QStringList{"--configure-serial", "x", "--road", "udp"}
                              << "bad value for --road: 'udp'";
        QTest::newRow("mqtt, mistyped option")
            << "Calvetra" << QStringList{"--configure-mqtt", "127.0.0.1", "1883", "--prefx", "planta"}
            << "unknown option or missing value: --prefx";
        QTest::newRow("mqtt, prefix without its value")
            << "Calvetra" << QStringList{"--configure-mqtt", "127.0.0.1", "1883", "--prefix"}
            << "unknown option or missing value: --prefix";
        QTest::newRow("firebase login, stray option")
            << "Calvetra" << QStringList{"--configure-firebase-login", "operador@usina.test", "--senha", "x"}
            << "unexpected argument with --configure-firebase-login: --senha";
        // -platform is accepted without --headless but must have a value. Under --headless, a Qt
        // option such as -style is unknown.
        QTest::newRow("Qt option without its value") << "Calvetra" << QStringList{"-platform"}
                                                     << "-platform needs a value";
        QTest::newRow("Qt option under headless") << "Calvetra" << QStringList{"--headless", "-style", "fusion"}
                                                  << "unknown option: -style";
        QTest::newRow("Rele: supervisor's option") << "Rele_RVA" << QStringList{"--headless"}
                                                   << "unknown option: --headless";
        QTest::newRow("Rele: bad seconds") << "Rele_RVA" << QStringList{"--seconds", "-1"}
                                           << "bad value for --seconds: '-1'";
        QTest::newRow("relay-sim: unknown") << "relay-sim" << QStringList{"rtu", "--bogus"}
                                            << "unknown option '--bogus'";
        QTest::newRow("relay-sim: bad port") << "relay-sim" << QStringList{"tcp", "--port", "70000"}
                                             << "--port: a TCP port from 0 to 65535 expected, not '70000'";
        QTest::newRow("relay-sim: no mode") << "relay-sim" << QStringList{"--quiet"} << "the mode is rtu, tcp or firebase";
    }
    void usageErrorsNameTheOption()
    {
        QFETCH(QString, nome);
        QFETCH(QStringList, args);
        QFETCH(QString, mensagem);
        TempWorkDir dir;
        const Saida s = roda(programa(nome), args, dir.path());
        // The exit code must be 2, standard error must name the slip, standard output must stay
        // empty and the working directory must stay empty.
        QVERIFY2(s.rc == 2, qPrintable(QStringLiteral("rc %1: %2").arg(s.rc).arg(s.err)));
        QVERIFY2(s.err.contains(mensagem), qPrintable(s.err));
        QVERIFY2(!s.err.contains(QStringLiteral("platform plugin")), qPrintable(s.err));
        QVERIFY(s.out.isEmpty());
        QVERIFY(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    }

    // Qt's own options are left to Qt: the windowed program takes them and
    // runs (offscreen here), ending by itself after --seconds with code 0.
    void secondsEndsTheWindowedProgram()
    {
        TempWorkDir dir;
        QProcess p;
        p.setWorkingDirectory(dir.path());
        p.setProcessEnvironment(semTela());
        // The platform is given as arguments rather than in the environment, so the Qt option has
        // to pass through the program's own parser.
        p.start(QStringLiteral(CALVETRA_EXE), {QStringLiteral("-platform"), QStringLiteral("offscreen"),
                                               QStringLiteral("--seconds"), QStringLiteral("0.5")});
        // A longer wait than roda() uses, to cover a full start of the windowed program.
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        QVERIFY(QFileInfo::exists(QStringLiteral("Conf/Config.Conf")));   // it did start
    }

    // --play starts every relay as its window's Play does: relay-sim on a
    // virtual bus gets polled and each relay's temperature log gains records.
    void playPollsEveryRelay()
    {
        TempWorkDir dir;
        const QString link = dir.parent() + QStringLiteral("/ttyRELAYS");
        QProcess sim;
        // Starts relay-sim in RTU mode on a virtual link, with one relay each at addresses 3, 5
        // and 7, and waits up to 10 s for it.
        QVERIFY(Inicia_RelaySim_RTU(sim, QStringLiteral(RELAY_SIM), link,
                                    {QStringLiteral("--rva"), QStringLiteral("3"), QStringLiteral("--rvb"),
                                     QStringLiteral("5"), QStringLiteral("--rvc"), QStringLiteral("7"),
                                     QStringLiteral("--quiet")},
                                    QProcess::SeparateChannels, 10000));
        // The program's serial configuration is written with the same link and the same three
        // addresses.
        QVERIFY(Escreve_Config_Serial(dir.path(), link, 3, 5, 7, 0, 0.05));

        QProcess p;
        p.setWorkingDirectory(dir.path());
        QProcessEnvironment env = semTela();
        // The offscreen platform is set through the environment here.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        // A --seconds of 600 keeps the program running well past the wait below; it is killed once
        // the check is done.
        p.start(QStringLiteral(CALVETRA_EXE), {QStringLiteral("--play"), QStringLiteral("--seconds"), QStringLiteral("600")});
        QVERIFY(p.waitForStarted());
        const QStringList logs{QStringLiteral("LogAddress_3.RVA"), QStringLiteral("LogAddress_5.RVB"),
                               QStringLiteral("LogAddress_7.RVC")};
        // True once all three log files have a nonzero size. A log that does not exist yet reads
        // as size 0, so it counts as not written.
        const auto todos = [&] {
            for (const QString &l : logs)
                if (QFileInfo(dir.parent() + QStringLiteral("/Log/") + l).size() == 0)
                    return false;
            return true;
        };
        // Polls for up to 60 s while processing events.
        const bool gravou = QTest::qWaitFor(todos, 60000);
        // Read before the kill, so a program that stopped early is told apart from one that only
        // failed to write.
        const bool rodando = p.state() == QProcess::Running;
        p.kill();
        p.waitForFinished();
        // Both processes are stopped before any check, since a failing QVERIFY2 returns at once
        // and would leave them running.
        sim.terminate();
        sim.waitForFinished();
        QVERIFY2(rodando, p.readAllStandardError().constData());
        QVERIFY2(gravou, p.readAllStandardError().constData());
    }
};

// The test process itself needs no window system, so it runs with a core application object only.
QTEST_GUILESS_MAIN(TestLinhaComando)
#include "tst_linha_comando.moc"

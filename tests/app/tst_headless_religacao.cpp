// SPDX-License-Identifier: GPL-3.0-or-later
// The whole program in headless mode when things go wrong around it: the
// relay simulator killed and started again on the same link, a port that is
// absent when polling starts, an output nobody reads any more, bad command
// lines and settings files it cannot use. Real time, real pty.
#include "Config_Serial.h"
#include "RelaySimTeste.h"
#include "TestSupport.h"

#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <csignal>
#include <unistd.h>

class TestHeadlessReligacao : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> root_;
    QProcess sim_;

    QString raiz() const { return root_->path(); }
    QString work() const { return raiz() + QStringLiteral("/programa"); }
    QString link() const { return raiz() + QStringLiteral("/ttyRELAYS"); }
    QString registros() const { return raiz() + QStringLiteral("/Log/LogAddress_3.RVA"); }

    void iniciaSimulador()
    {
        QVERIFY(Inicia_RelaySim_RTU(sim_, QStringLiteral(RELAY_SIM), link(),
                                    {QStringLiteral("--rva"), QStringLiteral("3"), QStringLiteral("--quiet")}));
    }

    void inicia(QProcess &p, const QStringList &args)
    {
        p.setWorkingDirectory(work());
        p.start(QStringLiteral(CALVETRA_EXE), QStringList{QStringLiteral("--headless")} + args);
        QVERIFY(p.waitForStarted());
    }

    static void termina(QProcess &p)
    {
        ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
        if (!p.waitForFinished(10000)) {
            p.kill();
            p.waitForFinished();
        }
    }

    qint64 tamanho() const { return QFileInfo(registros()).size(); }

    // Every line of the RVA log is one whole record.
    void registrosInteiros()
    {
        QFile f(registros());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray tudo = f.readAll();
        QVERIFY(tudo.endsWith('\n'));
        const QRegularExpression registro(QStringLiteral("^A3  ,R(29|30|31) +,V\\d+ *,T\\d+\\.\\d+ *$"));
        const QList<QByteArray> linhas = tudo.split('\n');
        for (int i = 0; i + 1 < linhas.size(); ++i)
            QVERIFY2(registro.match(QString::fromLatin1(linhas[i])).hasMatch(), linhas[i].constData());
    }

private slots:
    void init()
    {
        root_ = std::make_unique<QTemporaryDir>();
        QDir(raiz()).mkpath(QStringLiteral("programa"));
        QVERIFY(Escreve_Config_Serial(work(), link(), 3, 5, 7, 0, 0.05));
    }

    void cleanup()
    {
        if (sim_.state() != QProcess::NotRunning) {
            sim_.kill();
            sim_.waitForFinished();
        }
        root_.reset();
    }

    // With --journal-only the output is the journal's events and nothing
    // else: the relay on line, the port lost, the relay off line once its
    // values are too old, and both back when relay-sim returns, in that order
    // and as the journal file holds them. The program's clock runs ten times
    // fast so the 10 s age limit passes in one second.
    void journalOnlyTellsTheLinkEventsInOrder()
    {
        iniciaSimulador();
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CALVETRA_TIME_SCALE"), QStringLiteral("10"));
        p.setProcessEnvironment(env);
        inicia(p, {QStringLiteral("--models"), QStringLiteral("RVA"), QStringLiteral("--journal-only")});
        QByteArray out;
        auto le = [&] {
            out += p.readAllStandardOutput();
            return QString::fromUtf8(out);
        };
        QTRY_VERIFY_WITH_TIMEOUT(le().contains(QStringLiteral("Relé em linha")), 15000);
        sim_.kill();
        sim_.waitForFinished();
        QFile::remove(link());
        QTRY_VERIFY_WITH_TIMEOUT(le().contains(QStringLiteral("Relé fora de linha")), 15000);
        iniciaSimulador();
        QTRY_VERIFY_WITH_TIMEOUT(le().count(QStringLiteral("Relé em linha")) == 2, 15000);
        termina(p);
        le();

        QStringList oque;
        const QStringList linhas = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString &l : linhas) {
            QVERIFY2(l.startsWith(QStringLiteral("EVENTO ")), qPrintable(l));
            for (const char *t : {"RVA 3 Relé em linha", "RVA 3 Relé fora de linha", "Ligação perdida",
                                  "Ligação restabelecida"})
                if (l.contains(QString::fromUtf8(t)))
                    oque << QString::fromUtf8(t);
        }
        QCOMPARE(oque, (QStringList{QStringLiteral("RVA 3 Relé em linha"), QStringLiteral("Ligação perdida"),
                                    QStringLiteral("RVA 3 Relé fora de linha"), QStringLiteral("Ligação restabelecida"),
                                    QStringLiteral("RVA 3 Relé em linha")}));
        int noArquivo = 0;
        for (const QString &nome : QDir(raiz() + QStringLiteral("/Log")).entryList({QStringLiteral("Eventos_*.csv")})) {
            QFile f(raiz() + QStringLiteral("/Log/") + nome);
            QVERIFY(f.open(QIODevice::ReadOnly));
            noArquivo += f.readAll().count('\n') - 1;   // without the header
        }
        QCOMPARE(noArquivo, linhas.size());
    }

    // relay-sim dies and comes back on the same link path: the program reopens
    // the new device by itself and the records resume, with one line for the
    // loss and one for the recovery.
    void recordsResumeWhenTheSimulatorIsRestarted()
    {
        iniciaSimulador();
        QProcess p;
        inicia(p, {QStringLiteral("--models"), QStringLiteral("RVA")});
        QTRY_VERIFY_WITH_TIMEOUT(tamanho() > 0, 15000);

        sim_.kill();   // kill -9: relay-sim cannot remove its link
        sim_.waitForFinished();
        // The dangling link would name whatever pty gets the same number next
        // (another test's bus, running in parallel): take it away as a
        // restarting simulator would replace it.
        QFile::remove(link());
        QTest::qWait(2500);
        const qint64 durante = tamanho();
        QTest::qWait(1000);
        QCOMPARE(tamanho(), durante);   // nothing is recorded while it is away

        // How soon it is back is checked on the fake clock (tst_Scan_Serial:
        // a device back under the name is opened within a sleep step); here,
        // that it comes back by itself at all.
        iniciaSimulador();
        QTRY_VERIFY_WITH_TIMEOUT(tamanho() > durante, 15000);
        QCOMPARE(p.state(), QProcess::Running);

        termina(p);
        QCOMPARE(p.exitCode(), 0);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QCOMPARE(err.count(QStringLiteral("Ligação perdida")), 1);
        QCOMPARE(err.count(QStringLiteral("Ligação restabelecida")), 1);
        QVERIFY2(err.count(QStringLiteral("Aguardando")) <= 1, qPrintable(err));
        registrosInteiros();
    }

    // No port when polling starts: the run waits for it, says so once, and
    // starts reading when the port appears.
    void aPortThatAppearsLaterIsRead()
    {
        QProcess p;
        inicia(p, {QStringLiteral("--models"), QStringLiteral("RVA")});
        QTest::qWait(3000);
        QCOMPARE(p.state(), QProcess::Running);
        QVERIFY(!QFileInfo::exists(registros()));

        // Opened within a sleep step of its appearing: on the fake clock in tst_Scan_Serial.
        iniciaSimulador();
        QTRY_VERIFY_WITH_TIMEOUT(tamanho() > 0, 15000);
        termina(p);
        QCOMPARE(p.exitCode(), 0);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QCOMPARE(err.count(QStringLiteral("Aguardando a porta ") + link()), 1);
        QCOMPARE(err.count(QStringLiteral("Ligação aberta")), 1);
    }

    // Whoever read the output went away (`| head`): logging goes on.
    void aClosedOutputDoesNotEndTheLogging()
    {
        iniciaSimulador();
        QProcess p;
        inicia(p, {QStringLiteral("--models"), QStringLiteral("RVA")});
        QTRY_VERIFY_WITH_TIMEOUT(tamanho() > 0, 15000);
        p.closeReadChannel(QProcess::StandardOutput);
        const qint64 antes = tamanho();
        QTest::qWait(3000);   // several cycles, each printing a line into the closed pipe
        QCOMPARE(p.state(), QProcess::Running);
        QVERIFY(tamanho() > antes);
        termina(p);
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
    }

    void badSecondsAreRefused_data()
    {
        QTest::addColumn<QString>("segundos");
        for (const char *s : {"nan", "inf", "0", "-5", "2147484", "1e12", "abc", ""})
            QTest::newRow(s) << QString::fromLatin1(s);
    }
    void badSecondsAreRefused()
    {
        QFETCH(QString, segundos);
        if (segundos == QStringLiteral("2147484")) {
            // Above a timer's range but well within years: accepted, and it
            // neither ends at once nor runs for ever unasked.
            QProcess p;
            inicia(p, {QStringLiteral("--models"), QStringLiteral("RVA"), QStringLiteral("--seconds"), segundos});
            QVERIFY(!p.waitForFinished(1500));
            termina(p);
            QCOMPARE(p.exitCode(), 0);
            return;
        }
        QProcess p;
        inicia(p, {QStringLiteral("--seconds"), segundos});
        QVERIFY(p.waitForFinished(5000));
        QCOMPARE(p.exitCode(), 2);
        QVERIFY(p.readAllStandardError().contains("--seconds"));
    }

    // A settings file that exists but cannot be used is named with why, the
    // built-in settings are said, and the file stays as it was.
    void anUnusableSettingsFileIsNamedAndKept_data()
    {
        QTest::addColumn<QByteArray>("conteudo");
        QTest::addColumn<QString>("porque");
        QTest::newRow("binary") << QByteArray("COM_RS485\n\x00\x01\x02\xff garbage", 22) << QStringLiteral("não é texto");
        QTest::newRow("over 4 MiB") << QByteArray(4 * 1024 * 1024 + 10, 'x') << QStringLiteral("limite");
        QTest::newRow("unreadable") << QByteArray("nada") << QStringLiteral("não pode ser lido");
    }
    void anUnusableSettingsFileIsNamedAndKept()
    {
        QFETCH(QByteArray, conteudo);
        QFETCH(QString, porque);
        const QString conf = work() + QStringLiteral("/Conf/Config.Conf");
        {
            QFile f(conf);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(conteudo);
        }
        const bool ilegivel = porque.contains(QStringLiteral("lido"));
        if (ilegivel) {
            if (::geteuid() == 0) {
                // root reads any file: a directory in its place is as unusable.
                QVERIFY(QFile::remove(conf));
                QVERIFY(QDir().mkpath(conf));
                porque = QStringLiteral("não é um arquivo comum");
            } else {
                QVERIFY(QFile::setPermissions(conf, QFileDevice::WriteOwner));
            }
        }
        QProcess p;
        inicia(p, {QStringLiteral("--models"), QStringLiteral("RVA"), QStringLiteral("--seconds"), QStringLiteral("0.5")});
        QVERIFY(p.waitForFinished(15000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QCOMPARE(err.count(QStringLiteral("Config.Conf não pode ser usado")), 1);
        QVERIFY2(err.contains(porque) && err.contains(QStringLiteral("configurações internas")), qPrintable(err));
        if (QFileInfo(conf).isFile()) {
            QFile::setPermissions(conf, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            QFile f(conf);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), conteudo);   // untouched
        } else {
            QVERIFY(QFileInfo(conf).isDir());
        }
    }
};

QTEST_GUILESS_MAIN(TestHeadlessReligacao)
#include "tst_headless_religacao.moc"

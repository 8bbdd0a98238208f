// SPDX-License-Identifier: GPL-3.0-or-later
// The single-relay programs: each opens its own relay's window (and no main
// window), and a program that cannot look for updates still opens it.
#include "Comunicacao.h"
#include "Mapa_RS485.h"
#include "Programa_Rele.h"
#include "Tela_Dispositivo.h"
#include "TestSupport.h"
#include "Warning_Close.h"
#include "application.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStatusBar>
#include <QtTest>

class TestProgramaRele : public QObject {
    Q_OBJECT
private slots:
    void abreSoAJanelaDoModelo_data()
    {
        QTest::addColumn<int>("device");
        for (const Modelo_Rele *m : todosModelos())
            QTest::newRow(m->code) << m->device;
    }
    void abreSoAJanelaDoModelo()
    {
        QFETCH(int, device);
        TempWorkDir dir;
        Mapa_RS485_Reset();
        Comunicacao com;
        VisualizerApp app(com);
        const Modelo_Rele &m = modeloRele(device);
        Abre_Janela_Programa(app, m, QStringLiteral("aviso de teste"));
        for (const Modelo_Rele *outro : todosModelos())
            QCOMPARE(app.telaDe(outro->device)->isVisible(), outro->device == device);
        QVERIFY(!app.tela_escolha() || !app.tela_escolha()->isVisible());
        QCOMPARE(app.telaDe(device)->statusBar()->currentMessage(), QStringLiteral("aviso de teste"));
    }

    // The programs as built, offscreen, in a fresh working directory: with no
    // update server, and with one that does not answer, each says so in one
    // line on standard error and keeps its window open.
    void programasSemServidorAbrem_data()
    {
        QTest::addColumn<QString>("programa");
        QTest::addColumn<QString>("ajustes");
        QTest::addColumn<QString>("linha");
        for (const char *p : {RELE_RVA, RELE_RVB, RELE_RVC})
            QTest::newRow(qPrintable(QFileInfo(QString::fromLatin1(p)).fileName())) << QString::fromLatin1(p) << QString()
                             << QStringLiteral("Atualização não verificada: nenhum servidor de atualização configurado");
        QTest::newRow("servidor ausente")
            << QStringLiteral(RELE_RVC)
            << QStringLiteral("servidor=https://127.0.0.1:1\nchave=AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\n")
            << QStringLiteral("Atualização não verificada: servidor de atualização inalcançável");
    }
    void programasSemServidorAbrem()
    {
        QFETCH(QString, programa);
        QFETCH(QString, ajustes);
        QFETCH(QString, linha);
        TempWorkDir dir;
        if (!ajustes.isEmpty()) {
            QDir().mkpath(QStringLiteral("Conf"));
            QFile f(QStringLiteral("Conf/Atualizacao.Conf"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(ajustes.toUtf8());
        }
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(programa, QStringList());
        QVERIFY(p.waitForStarted(5000));
        // Stopped however the checks end.
        auto para = qScopeGuard([&p] {
            p.kill();
            p.waitForFinished(5000);
        });
        QByteArray erro;
        QElapsedTimer t;
        t.start();
        while (!erro.contains(linha.toUtf8()) && t.elapsed() < 20000 && p.state() == QProcess::Running) {
            p.waitForReadyRead(200);
            erro += p.readAllStandardError();
        }
        QVERIFY2(erro.contains(linha.toUtf8()), erro.constData());
        // Still running with its window: it ends only when the window is closed.
        QVERIFY(!p.waitForFinished(1500));
        QCOMPARE(p.state(), QProcess::Running);
        // It worked in its working directory as the supervisor does.
        QVERIFY(QFileInfo::exists(QStringLiteral("Conf/Config.Conf")));
    }
};

QTEST_MAIN(TestProgramaRele)
#include "tst_programa_rele.moc"

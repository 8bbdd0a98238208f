// SPDX-License-Identifier: GPL-3.0-or-later
// relay-sim (its Modbus TCP gateway, its serial relays on a pty, or another
// mode) for tests that need a real peer.
#pragma once

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QtTest>

#include <atomic>

// Starts relay-sim `modo` on a free port with the extra arguments and returns
// the port it printed; 0 when it did not come up within 10 s.
inline int Inicia_RelaySim(QProcess &sim, const QString &executavel, const QString &modo,
                           const QStringList &extra = {})
{
    sim.start(executavel, QStringList{modo, QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--quiet")} + extra);
    if (!sim.waitForStarted())
        return 0;
    const QRegularExpression porta(QStringLiteral("on 127\\.0\\.0\\.1:(\\d+)"));
    QString saida;
    QRegularExpressionMatch m;
    (void)QTest::qWaitFor([&] {
        saida += QString::fromUtf8(sim.readAllStandardOutput());
        m = porta.match(saida);
        return m.hasMatch() || sim.state() == QProcess::NotRunning;
    }, 10000);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// Starts the misbehaving Realtime Database stub (tests/supervisor/stub_firebase.py)
// in `modo` and returns its port; 0 when it did not come up within 10 s.
inline int Inicia_Stub_Firebase(QProcess &stub, const QString &script, const QString &modo)
{
    stub.start(QStringLiteral("/usr/bin/python3"), {script, modo});
    if (!stub.waitForReadyRead(10000))
        return 0;
    return QString::fromLatin1(stub.readLine()).section(QLatin1Char(' '), 1).trimmed().toInt();
}

// Starts relay-sim's serial relays on a pty linked at `link`, with `args`
// after "rtu --link LINK". True once it runs and the link is there within `ms`.
inline bool Inicia_RelaySim_RTU(QProcess &sim, const QString &executavel, const QString &link, const QStringList &args,
                                QProcess::ProcessChannelMode canais = QProcess::ForwardedErrorChannel, int ms = 5000)
{
    sim.setProcessChannelMode(canais);
    sim.start(executavel, QStringList{QStringLiteral("rtu"), QStringLiteral("--link"), link} + args);
    if (!sim.waitForStarted())
        return false;
    return QTest::qWaitFor([&] { return QFileInfo::exists(link); }, ms);
}

// Ends a peer a test started: asked to stop, killed when it has not within 5 s.
inline void Para_Processo(QProcess &p)
{
    if (p.state() == QProcess::NotRunning)
        return;
    p.terminate();
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished(3000);
    }
}

// Waits, events running, until `ciclos` (a scan's finished cycles) has grown by
// `n`; false when it has not within `ms`.
inline bool Espera_Ciclos(const std::atomic<int> &ciclos, int n, int ms = 30000)
{
    const int alvo = ciclos.load() + n;
    return QTest::qWaitFor([&] { return ciclos.load() >= alvo; }, ms);
}

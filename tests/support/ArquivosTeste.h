// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and writing whole files in tests.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <gtest/gtest.h>

// The bytes of a file, or "<missing>" when it cannot be read.
inline QByteArray leArquivo(const QString &arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Replaces a file with the bytes (its directory is created when missing).
inline void gravaArquivo(const QString &arquivo, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(arquivo).path());
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(arquivo);
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// `n` pseudo-random bytes (the same for the same seed) without any line feed,
// so that they hold no complete line.
inline QByteArray bytesSemLinha(int n, quint32 semente)
{
    QByteArray b;
    for (int i = 0; i < n; ++i) {
        semente = semente * 1664525u + 1013904223u;
        const char c = static_cast<char>(semente >> 24);
        b += c == '\n' ? '.' : c;
    }
    return b;
}

// Readable QString values in failure messages.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

// SPDX-License-Identifier: GPL-3.0-or-later
// Small helpers shared by the tests.
#pragma once

#include <QDir>
#include <QString>
#include <QTemporaryDir>

// Runs a test in a fresh working directory (with a parent of its own, since the
// program also writes beside its working directory) and restores the previous
// one afterwards.
class TempWorkDir {
public:
    TempWorkDir() : previous_(QDir::currentPath())
    {
        QDir(root_.path()).mkpath(QStringLiteral("programa"));
        QDir::setCurrent(root_.path() + QStringLiteral("/programa"));
    }
    ~TempWorkDir() { QDir::setCurrent(previous_); }
    TempWorkDir(const TempWorkDir &) = delete;
    TempWorkDir &operator=(const TempWorkDir &) = delete;

    QString path() const { return root_.path() + QStringLiteral("/programa"); }
    QString parent() const { return root_.path(); }

private:
    QString previous_;
    QTemporaryDir root_;
};

// SPDX-License-Identifier: GPL-3.0-or-later
// Captures what the process writes to its stdout and stderr (file descriptors
// 1 and 2, so C and C++ streams alike) while it lives.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdio>
#include <unistd.h>

// Everything written to stdout and stderr while it lives; into `arquivo`
// when one is named (a test may read it while the capture goes on).
class CapturaSaida {
public:
    explicit CapturaSaida(const QString &arquivo = QString())
        : arquivo_(arquivo.isEmpty() ? std::tmpfile() : std::fopen(QFile::encodeName(arquivo).constData(), "w+"))
    {
        std::fflush(stdout);
        std::fflush(stderr);
        out_ = ::dup(1);
        err_ = ::dup(2);
        ::dup2(fileno(arquivo_), 1);
        ::dup2(fileno(arquivo_), 2);
    }
    ~CapturaSaida()
    {
        restaura();
        std::fclose(arquivo_);
    }
    QByteArray texto()
    {
        restaura();
        std::rewind(arquivo_);
        QByteArray t;
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, arquivo_)) > 0)
            t.append(buf, static_cast<int>(n));
        return t;
    }

private:
    void restaura()
    {
        if (out_ < 0)
            return;
        std::fflush(stdout);
        std::fflush(stderr);
        ::dup2(out_, 1);
        ::dup2(err_, 2);
        ::close(out_);
        ::close(err_);
        out_ = err_ = -1;
    }
    std::FILE *arquivo_;
    int out_ = -1, err_ = -1;
};


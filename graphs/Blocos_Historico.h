// SPDX-License-Identifier: GPL-3.0-or-later
// Blocos_Historico: a byte range of a temperature log read in large blocks
// (never line by line) through the record reader, for the whole load of the
// series and for the summaries alike. A line longer than a block is no record
// and is skipped; a malformed sample stops the range.
#pragma once

#include "Leitor_Historico.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace blocos_historico {

constexpr qint64 BLOCO = 1 << 20;   // bytes per read (stays in the cache while parsed)

class Descritor {
public:
    explicit Descritor(const QString &caminho) : fd_(::open(QFile::encodeName(caminho).constData(), O_RDONLY | O_CLOEXEC)) {}
    ~Descritor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descritor(const Descritor &) = delete;
    Descritor &operator=(const Descritor &) = delete;
    int fd() const { return fd_; }

    // Up to n bytes at `pos`; fewer only at the end of the file. -1: error.
    qint64 le(char *buf, qint64 n, qint64 pos) const
    {
        qint64 lidos = 0;
        while (lidos < n) {
            const ssize_t r = ::pread(fd_, buf + lidos, static_cast<size_t>(n - lidos), pos + lidos);
            if (r < 0 && errno == EINTR)
                continue;
            if (r < 0)
                return -1;
            if (r == 0)
                break;
            lidos += r;
        }
        return lidos;
    }

private:
    int fd_;
};

// What reading a range found.
struct Percurso {
    bool erro = false;          // the file could not be read
    bool malformado = false;
    long linhas = 0;            // whole lines read
    long linhaMalformada = 0;   // 1-based, within the range
    qint64 fim = 0;             // file offset of what is not yet a whole line
    qint64 bytesLidos = 0;
};

// Reads the lines of [de, ate) (with `ultimo`: on to the end of the file, a
// last line possibly incomplete). amostra(sensor, t, y) for each sample;
// bloco(inicio, fim, usados) after each slice of about `fatia` bytes of a
// block (the whole block by default), with the file offsets of the whole
// lines it held (nothing is called for a skipped overlong line).
template <class Amostra, class Bloco>
Percurso percorre(const Descritor &arquivo, const Formato_Historico &formato, qint64 de, qint64 ate, bool ultimo,
                  std::atomic<qint64> *progresso, Amostra &&amostra, Bloco &&bloco, qint64 fatia = BLOCO)
{
    Percurso t;
    // A short range needs no more than itself (and a byte, so a range that
    // is one unfinished line never looks like an overlong one).
    const qint64 tamanhoBuffer = ultimo ? BLOCO : std::max<qint64>(1, std::min(BLOCO, ate - de + 1));
    QByteArray buffer(static_cast<int>(tamanhoBuffer), Qt::Uninitialized);
    qint64 pos = de;         // file offset of buffer[0]
    qint64 cheios = 0;       // bytes in the buffer
    bool pulando = false;    // inside a line too long to be a record
    for (;;) {
        qint64 quer = buffer.size() - cheios;
        if (!ultimo)
            quer = std::min(quer, ate - (pos + cheios));
        const qint64 lidos = quer > 0 ? arquivo.le(buffer.data() + cheios, quer, pos + cheios) : 0;
        if (lidos < 0) {
            t.erro = true;
            return t;
        }
        cheios += lidos;
        t.bytesLidos += lidos;
        if (progresso)
            progresso->fetch_add(lidos, std::memory_order_relaxed);
        if (pulando) {
            const char *nl = static_cast<const char *>(std::memchr(buffer.constData(), '\n', static_cast<std::size_t>(cheios)));
            if (!nl) {
                pos += cheios;
                cheios = 0;
                if (lidos == 0)
                    break;
                continue;
            }
            const qint64 resto = nl + 1 - buffer.constData();
            std::memmove(buffer.data(), nl + 1, static_cast<std::size_t>(cheios - resto));
            pos += resto;
            cheios -= resto;
            ++t.linhas;
            pulando = false;
        }

        qint64 usados = 0;
        while (usados < cheios) {
            const qint64 resta = cheios - usados;
            Resultado_Leitura r = Le_Historico(buffer.constData() + usados, static_cast<std::size_t>(std::min(resta, fatia)),
                                               formato, amostra);
            if (r.consumidos == 0 && !r.malformado && fatia < resta)   // a line longer than a slice
                r = Le_Historico(buffer.constData() + usados, static_cast<std::size_t>(resta), formato, amostra);
            if (r.malformado) {
                t.malformado = true;
                t.linhaMalformada = t.linhas + r.linhaMalformada;
                return t;
            }
            t.linhas += r.linhas;
            const qint64 n = static_cast<qint64>(r.consumidos);
            if (n == 0)
                break;   // the rest is not yet a whole line
            bloco(pos + usados, pos + usados + n, n);
            usados += n;
        }

        const bool acabou = lidos == 0 || pos + cheios >= ate;
        if (usados == 0 && cheios == buffer.size()) {
            // A line longer than the buffer is no record: drop what there is of
            // it and the rest up to its line end, found in the next blocks.
            pos += cheios;
            cheios = 0;
            pulando = true;
            continue;
        }
        std::memmove(buffer.data(), buffer.constData() + usados, static_cast<std::size_t>(cheios - usados));
        pos += usados;
        cheios -= usados;
        if (acabou)
            break;
    }
    t.fim = pos;
    return t;
}

// Where the ranges of a whole read begin: `pedidas` (0: one per core, up to
// `maximo`, each of some megabytes) near equal parts of [inicio, tamanho),
// each moved on to the start of a line.
std::vector<qint64> iniciosDasPartes(const Descritor &arquivo, qint64 inicio, qint64 tamanho, int pedidas, unsigned maximo = 4);

} // namespace blocos_historico

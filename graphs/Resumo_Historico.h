// SPDX-License-Identifier: GPL-3.0-or-later
// Resumo_Historico: the summaries of a temperature log kept in the user's
// cache folder (never beside the log, which is only read), brought up to
// date by reading only what was appended, and rebuilt, on every core, when
// the cached file is missing, damaged or no longer the log's (it shrank, was
// replaced or rewritten). Also reads the raw records of a time range through
// the summary's index.
#pragma once

#include "Formato_Resumo.h"
#include "Historico_Temperatura.h"

#include <QString>

#include <atomic>
#include <functional>
#include <limits>

namespace resumo_historico {

using Estado = Historico_Temperatura::Estado;

struct Opcoes {
    std::atomic<qint64> *progresso = nullptr;   // bytes of the log read so far
    int partes = 0;                             // a rebuild in this many parts (0: one per core)
    std::function<void()> aposBloco;            // called after each slice a rebuild reads
    // A rebuild hands out the summary as each level but the finest is
    // complete, coarsest first (prontoDesde says which), before it merges the
    // finer ones; the index and the counts are whole from the first. Called
    // on the reading thread; the whole summary is the result.
    std::function<void(const Resumo &)> nivelPronto;
};

struct Resultado {
    Estado estado = Estado::Sem_Arquivo;
    Resumo resumo;                 // on failure of an extension: the summary given, as it was
    bool construido = false;       // read whole (else: the summary given, extended)
    qint64 bytesLidos = 0;         // of the log
    long linhaMalformada = 0;      // counted from where this read began
};

// The folder of the summaries: "historico" in the user's cache folder.
QString Pasta_Cache();
// The summary file of a log read with a record format, in `pasta`.
QString Arquivo_Cache(const QString &pasta, const QString &log, const Formato_Historico &f);

// Brings `atual` (a summary of the log, or empty) up to date: extended by the
// appended bytes where it still is the log's, else rebuilt whole.
Resultado Atualiza(const QString &log, const Formato_Historico &f, Resumo atual, const Opcoes &opcoes = {});
// Whether `r` still is the summary of the first bytes of `log` (the same
// file, not shorter, the same bytes at its start and where it ends): a few
// small reads, cheap enough to ask before choosing where to extend it.
bool Ainda_Do_Log(const QString &log, const Resumo &r);
// The summary of a log: the cached one brought up to date, saved again
// (whole, then renamed) where it was rebuilt or much was appended.
Resultado Abre(const QString &log, const Formato_Historico &f, const QString &pasta, const Opcoes &opcoes = {});
// Writes the summary of `log` to its file (a temporary file, then renamed).
bool Grava(const QString &arquivo, Resumo &r, const QString &log);

// The byte ranges of the log whose index entries hold samples of [t0, t1],
// in file order, adjacent ones joined up to `juntaAte` bytes.
std::vector<std::pair<qint64, qint64>> Trechos(const Resumo &r, double t0, double t1,
                                               qint64 juntaAte = std::numeric_limits<qint64>::max());
// Bytes of the log those ranges span.
qint64 Bytes_Dos_Trechos(const std::vector<std::pair<qint64, qint64>> &trechos);
// The samples in those ranges with time in [t0, t1], in file order, to
// amostra(sensor, t, y). False where the log could not be read or a sample
// there is malformed (it changed since it was summarized).
bool Le_Intervalo(const QString &log, const Resumo &r, double t0, double t1,
                  const std::function<void(int, double, double)> &amostra);
// The same over the byte ranges given (some of Trechos()).
bool Le_Trechos(const QString &log, const Resumo &r, const std::vector<std::pair<qint64, qint64>> &trechos, double t0,
                double t1, const std::function<void(int, double, double)> &amostra);

} // namespace resumo_historico

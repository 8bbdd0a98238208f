// SPDX-License-Identifier: GPL-3.0-or-later
// Formato_Resumo: the summaries of a temperature log, bytes in and out, no
// I/O and no Qt. Per sensor and per time bucket (1 min, 15 min, 4 h) the
// samples' count, minimum, maximum and first and last values (in the order
// they were written, which is time order unless the clock was set back);
// and a sparse index from time to the log's offsets, one entry per block of
// about a megabyte, with the times of the samples it holds.
//
// The file: a header with the log's identity (device, inode, bytes summarized,
// its first and last bytes, a checksum of bytes from along it) and the record format it was read with, the
// buckets, the index, then a checksum of all that. A file that is short,
// of another version or layout, fails its checksum or holds buckets out of
// order is rejected whole; the caller then rebuilds it.
#pragma once

#include "Leitor_Historico.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

constexpr int NIVEIS_RESUMO = 3;
// Seconds per bucket of each level, finest first; each a multiple of the one before.
constexpr std::array<std::int64_t, NIVEIS_RESUMO> LARGURA_RESUMO{60, 900, 14400};
// Samples further than this from the epoch (seconds) are left out of the
// summaries: no calendar draws them. The raw records still hold them.
constexpr double TEMPO_LIMITE_RESUMO = 1e12;

struct Balde {
    std::int64_t indice = 0;    // the bucket [indice * largura, (indice + 1) * largura)
    std::uint32_t contagem = 0;
    float minimo = 0, maximo = 0, primeiro = 0, ultimo = 0;
};

struct Entrada_Indice {
    std::int64_t inicio = 0;    // file offset of a line start; the block runs to the next entry's
    double tMin = 0, tMax = 0;  // times of the block's samples
};

// The bucket of time t at a level's width: the exact bucket [i w, (i + 1) w) that holds t.
inline std::int64_t Balde_De(double t, std::int64_t largura)
{
    const double w = static_cast<double>(largura);
    auto i = static_cast<std::int64_t>(std::floor(t / w));
    while (static_cast<double>(i) * w > t)
        --i;
    while (static_cast<double>(i + 1) * w <= t)
        ++i;
    return i;
}

inline bool Tempo_No_Resumo(double t) { return std::fabs(t) < TEMPO_LIMITE_RESUMO; }

// Folds `b` (samples written after those of `a`) into `a`, of the same bucket.
inline void Junta_Balde(Balde &a, const Balde &b)
{
    a.contagem += b.contagem;
    a.minimo = std::min(a.minimo, b.minimo);
    a.maximo = std::max(a.maximo, b.maximo);
    a.ultimo = b.ultimo;
}

struct Resumo {
    int sensores = 0;
    std::array<int, 9> registros{};
    int tempOffset = 0;
    // The log it summarizes: its first `fim` bytes (whole lines).
    std::uint64_t dispositivo = 0, inode = 0;
    std::int64_t fim = 0;
    std::int64_t amostras = 0;
    std::string cabeca, cauda;   // up to 64 bytes from its start, and before `fim`
    std::uint64_t meio = 0;      // a checksum of bytes taken at even steps through the first `fim`
    // [level][sensor]: the non-empty buckets in time order.
    std::array<std::array<std::vector<Balde>, 9>, NIVEIS_RESUMO> niveis;
    std::vector<Entrada_Indice> indice;   // in file order
    // The levels from this one on are complete, the finer ones still empty:
    // a first build hands out its coarsest level while it merges the others.
    // A summary read back or saved always is whole (0).
    std::size_t prontoDesde = 0;

    bool mesmoFormato(const Formato_Historico &f) const
    {
        return sensores == f.sensores && registros == f.registros && tempOffset == f.tempOffset;
    }
};

enum class Falha_Resumo { Nenhuma, Curto, Assinatura, Soma, Tamanho, Conteudo };

std::string Grava_Resumo(const Resumo &r);
// The summary of `bytes`, or why they are not one (r is then unspecified).
Falha_Resumo Le_Resumo(const char *bytes, std::size_t size, Resumo &r);
// The checksum the file ends with, over the bytes before it.
std::uint64_t Soma_Resumo(const char *bytes, std::size_t size);

// Builds the buckets from samples given in file order. A range of the log
// read apart (a thread each) has its own; Junta puts a later range's after.
class Acumulador_Resumo {
public:
    explicit Acumulador_Resumo(int sensores = 0) : corridas_(static_cast<std::size_t>(sensores)) {}

    void amostra(int sensor, double t, double y)
    {
        Corrida &c = corridas_[static_cast<std::size_t>(sensor)];
        const auto v = static_cast<float>(y);
        if (t >= c.de && t < c.ate) {   // the usual case: the same minute as the sample before
            ++c.balde.contagem;
            c.balde.minimo = std::min(c.balde.minimo, v);
            c.balde.maximo = std::max(c.balde.maximo, v);
            c.balde.ultimo = v;
            return;
        }
        if (!Tempo_No_Resumo(t))
            return;
        fechaCorrida(sensor);
        const std::int64_t i = Balde_De(t, LARGURA_RESUMO[0]);
        c.de = static_cast<double>(i) * static_cast<double>(LARGURA_RESUMO[0]);
        c.ate = c.de + static_cast<double>(LARGURA_RESUMO[0]);
        c.balde = Balde{i, 1, v, v, v, v};
    }
    // The buckets of the samples so far, into r's levels (which must hold the
    // summary of what was written before them).
    void entrega(Resumo &r)
    {
        fecha();
        for (std::size_t n = 0; n < NIVEIS_RESUMO; ++n)
            entrega(r, n);
    }
    // Appends another accumulator's samples (written after these).
    void junta(Acumulador_Resumo &&depois)
    {
        fecha();
        depois.fecha();
        for (std::size_t n = 0; n < NIVEIS_RESUMO; ++n)
            junta(depois, n);
    }
    // The same a level at a time, once both are closed (fecha()), so the
    // coarsest level can be handed out before the finer ones are merged.
    void fecha();
    void entrega(Resumo &r, std::size_t nivel);
    void junta(Acumulador_Resumo &depois, std::size_t nivel);

private:
    struct Corrida {   // consecutive samples of one sensor in one finest bucket
        double de = 0, ate = 0;   // empty until the first sample
        Balde balde;
    };
    struct Nivel {
        std::vector<Balde> baldes;           // in time order
        std::map<std::int64_t, Balde> fora;  // buckets begun behind the last (the clock set back)
    };
    void fechaCorrida(int sensor);
    static void junta(Nivel &n, const Balde &b);

    std::vector<Corrida> corridas_;
    std::array<std::vector<Nivel>, NIVEIS_RESUMO> niveis_;
};

// Puts the buckets `depois` (of samples written later) after those of `antes`.
void Junta_Baldes(std::vector<Balde> &antes, const std::vector<Balde> &depois);

// SPDX-License-Identifier: GPL-3.0-or-later
// Leitor_Historico: the temperature log records, bytes in, samples out. A
// record line is split into tokens at commas, blanks and line ends (empty
// tokens dropped); a line whose second token is one of the model's register
// tokens ("R29") is a sample of that sensor: value = third token without its
// "V"s as an integer, time = fourth token without its "T"s as seconds since
// the epoch. No I/O and no allocation per line, so months of records load in
// one pass over the bytes.
#pragma once

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>

// The register tokens of a model's temperature records: sensor n (0-based)
// is the record whose register number is registros[n].
struct Formato_Historico {
    int sensores = 0;
    std::array<int, 9> registros{};
    int tempOffset = 0;   // subtracted before the division by 10 (RVC: 1000)

    // Sensor of a register number, or -1.
    int sensorDe(long registro) const
    {
        for (int n = 0; n < sensores; ++n)
            if (registros[static_cast<std::size_t>(n)] == registro)
                return n;
        return -1;
    }
    double temperatura(long v) const { return static_cast<double>(v - tempOffset) / 10.0; }
};

struct Resultado_Leitura {
    bool malformado = false;   // a sample line lacked its value or time: the load is abandoned
    std::size_t consumidos = 0;   // bytes of whole lines read (an unterminated last line is not yet there)
    long linhas = 0;           // whole lines read
    long linhaMalformada = 0;   // 1-based line of the malformed sample (within these bytes)
};

namespace leitor_historico {

inline bool separador(char c) { return c == ',' || c == ' ' || c == '\r'; }

// The token without every `letra` (into buf, at most 63 bytes), or as it is.
inline bool semLetra(const char *&b, const char *&e, char letra, char (&buf)[64])
{
    if (b != e && *b == letra)
        ++b;   // the usual case: one leading letter
    const char *q = b;
    while (q != e && *q != letra)
        ++q;
    if (q == e)
        return true;
    std::size_t n = 0;
    for (const char *p = b; p != e; ++p)
        if (*p != letra) {
            if (n == sizeof buf)
                return false;
            buf[n++] = *p;
        }
    b = buf;
    e = buf + n;
    return true;
}

// "R29" exactly: R, then digits without a leading zero (or "0").
inline long registroDoToken(const char *b, const char *e)
{
    if (e - b < 2 || e - b > 8 || *b != 'R')
        return -1;
    ++b;
    if (*b == '0' && e - b > 1)
        return -1;
    long r = 0;
    for (const char *p = b; p != e; ++p) {
        if (*p < '0' || *p > '9')
            return -1;
        r = r * 10 + (*p - '0');
    }
    return r;
}

} // namespace leitor_historico

// Reads the whole lines of [data, data + size). For each sample calls
// amostra(sensor, time, temperature). Stops at the first malformed sample.
template <class Amostra>
Resultado_Leitura Le_Historico(const char *data, std::size_t size, const Formato_Historico &f, Amostra &&amostra)
{
    using namespace leitor_historico;
    Resultado_Leitura r;
    const char *p = data;
    const char *const fim = data + size;
    long linha = 0;
    while (p < fim) {
        // One pass: the first four tokens, then on to the line end.
        const char *tb[4];
        const char *te[4];
        int n = 0;
        const char *q = p;
        char c = 0;
        while (q < fim) {
            c = *q;
            if (c == '\n')
                break;
            if (separador(c)) {
                ++q;
                continue;
            }
            const char *b = q;
            while (q < fim && (c = *q) != '\n' && !separador(c))
                ++q;
            if (n < 4) {
                tb[n] = b;
                te[n++] = q;
            }
        }
        if (q >= fim)
            break;   // being written: not yet a record
        ++linha;
        p = q + 1;
        if (n < 2)
            continue;
        const int sensor = f.sensorDe(registroDoToken(tb[1], te[1]));
        if (sensor < 0)
            continue;
        long v = 0;
        double t = 0;
        bool ok = n >= 4;
        char bufV[64], bufT[64];
        if (ok) {
            const char *vb = tb[2], *ve = te[2];
            ok = semLetra(vb, ve, 'V', bufV) && vb != ve;
            if (ok) {
                const auto [fimV, ec] = std::from_chars(vb, ve, v);
                ok = ec == std::errc() && fimV == ve;
            }
        }
        if (ok) {
            const char *xb = tb[3], *xe = te[3];
            ok = semLetra(xb, xe, 'T', bufT) && xb != xe;
            if (ok) {
                const auto [fimT, ec] = std::from_chars(xb, xe, t);
                ok = ec == std::errc() && fimT == xe && std::isfinite(t);
            }
        }
        if (!ok) {
            r.malformado = true;
            r.linhaMalformada = linha;
            r.linhas = linha;
            return r;
        }
        amostra(sensor, t, f.temperatura(v));
    }
    r.linhas = linha;
    r.consumidos = static_cast<std::size_t>(p - data);
    return r;
}

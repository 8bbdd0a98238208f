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
#include <cstdint>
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

// The helpers of the quick paths are folded into the line reader: a call
// each costs more than what they do, some hundred million times over a
// year's log (the compiler, left to itself, keeps some apart).
#if defined(__GNUC__)
#define LEITOR_EM_LINHA inline __attribute__((always_inline))
#else
#define LEITOR_EM_LINHA inline
#endif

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

// Quick paths for the writer's own records,
// "A3  ,R29  ,V235  ,T1700000000.125    \n": address, register, value and time,
// each padded with blanks, and a time written as digits, a point and digits.
// A line in any other shape, or one they cannot convert exactly, is left to
// the token reader, which gives the same sample for every line they take.

LEITOR_EM_LINHA bool digito(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// 10^k, exact as a double for k <= 22.
LEITOR_EM_LINHA double potencia10(int k)
{
    static constexpr double p[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    return p[k];
}

// The time "I.F" (F of k digits) as the nearest double, or false where this
// cheap form is not provably the nearest. I and F are exact doubles below
// 2^53; F / 10^k is then within 2^-54 of the exact fraction, and the sum
// rounds to the nearest double unless a rounding midpoint lies that close to
// the exact value. Midpoints of numbers of I's size are multiples of
// 2^-(52 - e) (2^e <= I); a k-digit decimal is either on one or at least
// 1 / (10^k 2^(53 - e)) from it, more than 2^-54 when 10^k <= I.
LEITOR_EM_LINHA bool tempoExato(std::uint64_t inteiro, std::uint64_t fracao, int k, double &t)
{
    if (k > 15 || inteiro >= (std::uint64_t{1} << 53) || inteiro < static_cast<std::uint64_t>(potencia10(k)))
        return false;
    t = static_cast<double>(inteiro) + static_cast<double>(fracao) / potencia10(k);
    return true;
}

// Eight bytes at a time where the byte order allows: the first byte of the
// text is the lowest of the word.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr bool PALAVRAS = true;
#else
constexpr bool PALAVRAS = false;
#endif

LEITOR_EM_LINHA std::uint64_t palavra(const char *q)
{
    std::uint64_t w;
    std::memcpy(&w, q, sizeof w);
    return w;
}

// How many of the word's bytes, from the first, are digits. (A carry out of a
// byte that is no digit only reaches the bytes after it.)
LEITOR_EM_LINHA int digitosNaPalavra(std::uint64_t w)
{
    const std::uint64_t ruins = ((w & 0xF0F0F0F0F0F0F0F0u) ^ 0x3030303030303030u) |
                                (((w + 0x0606060606060606u) & 0xF0F0F0F0F0F0F0F0u) ^ 0x3030303030303030u);
    return ruins ? __builtin_ctzll(ruins) / 8 : 8;
}

// The number the word's first n (1..8) bytes, all digits, write.
LEITOR_EM_LINHA std::uint64_t valorDigitos(std::uint64_t w, int n)
{
    w <<= 8 * (8 - n);   // the bytes after them out, zeros (leading digits 0) in
    w = (w & 0x0F0F0F0F0F0F0F0Fu) * 2561 >> 8;
    w = (w & 0x00FF00FF00FF00FFu) * 6553601 >> 16;
    return (w & 0x0000FFFF0000FFFFu) * 42949672960001u >> 32;
}

// The run of digits at q: its length (16 where it may go on) and value.
LEITOR_EM_LINHA int numero(const char *q, const char *fim, std::uint64_t &valor)
{
    if (PALAVRAS && fim - q >= 16) {
        const std::uint64_t w1 = palavra(q);
        const int n1 = digitosNaPalavra(w1);
        if (n1 < 8) {
            valor = n1 ? valorDigitos(w1, n1) : 0;
            return n1;
        }
        const std::uint64_t w2 = palavra(q + 8);
        const int n2 = digitosNaPalavra(w2);
        valor = valorDigitos(w1, 8);
        if (n2)
            valor = valor * static_cast<std::uint64_t>(potencia10(n2)) + valorDigitos(w2, n2);
        return 8 + n2;
    }
    int n = 0;
    valor = 0;
    while (n < 16 && q + n < fim && digito(q[n])) {
        valor = valor * 10 + static_cast<std::uint64_t>(q[n] - '0');
        ++n;
    }
    return n;
}

LEITOR_EM_LINHA const char *brancos(const char *q, const char *fim)
{
    if (PALAVRAS && fim - q >= 8) {
        const std::uint64_t outros = palavra(q) ^ 0x2020202020202020u;
        if (outros)
            return q + __builtin_ctzll(outros) / 8;
        q += 8;
    }
    while (q < fim && *q == ' ')
        ++q;
    return q;
}

// Bytes of a record as the writer pads it, its line end included.
constexpr std::ptrdiff_t LINHA_DO_GRAVADOR = 38;

// The first n (0..8) bytes of w are digits and the rest of its first
// `largura` bytes blanks: n, or -1.
LEITOR_EM_LINHA int digitosEBrancos(std::uint64_t w, int largura)
{
    const int n = digitosNaPalavra(w);
    const int resto = largura - n;
    if (resto < 0)
        return -1;
    const std::uint64_t brancos = (w ^ 0x2020202020202020u) >> (8 * n);
    const std::uint64_t mascara = resto >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * resto)) - 1;
    return (brancos & mascara) == 0 ? n : -1;
}

// The line [p, p + 37] exactly as the writer pads it:
// "A<3>,R<4>,V<5>,T<10 digits>.<digits, then blanks to 7>\n", each field its
// digits and then blanks. Every field is found where it must be, so nothing
// waits for the field before it. Any other line: false.
LEITOR_EM_LINHA bool linhaFixa(const char *p, const char *fim, const Formato_Historico &f, int &sensor, double &t, double &y)
{
    if (!PALAVRAS || fim - p < LINHA_DO_GRAVADOR || p[LINHA_DO_GRAVADOR - 1] != '\n' || p[0] != 'A' ||
        p[4] != ',' || p[5] != 'R' || p[10] != ',' || p[11] != 'V' || p[17] != ',' || p[18] != 'T' || p[29] != '.')
        return false;
    const std::uint64_t wA = palavra(p + 1), wR = palavra(p + 6), wV = palavra(p + 12);
    const std::uint64_t wI = palavra(p + 19), wI2 = palavra(p + 27), wF = palavra(p + 30);
    const int nA = digitosEBrancos(wA, 3), nR = digitosEBrancos(wR, 4), nV = digitosEBrancos(wV, 5);
    const int nF = digitosEBrancos(wF, 7);
    if (nA < 0 || nR < 1 || nV < 1 || nF < 1 || (nR > 1 && p[6] == '0') || digitosNaPalavra(wI) != 8 ||
        digitosNaPalavra(wI2) < 2)
        return false;
    sensor = f.sensorDe(static_cast<long>(valorDigitos(wR, nR)));
    if (sensor < 0)
        return false;
    const std::uint64_t inteiro = valorDigitos(wI, 8) * 100 + valorDigitos(wI2, 2);
    if (!tempoExato(inteiro, valorDigitos(wF, nF), nF, t))
        return false;
    y = f.temperatura(static_cast<long>(valorDigitos(wV, nV)));
    return true;
}

// The line [p, e) (*e is its line end; the bytes up to fim may be looked at)
// as a record in the writer's layout, its fields padded or not.
inline bool linhaRapida(const char *p, const char *e, const char *fim, const Formato_Historico &f, int &sensor,
                          double &t, double &y)
{
    const char *q = p;
    // The blanks after a field and its comma.
    auto virgula = [&q, fim] {
        q = brancos(q, fim);
        if (q == fim || *q != ',')
            return false;
        ++q;
        return true;
    };
    std::uint64_t valor = 0;

    if (q == fim || *q != 'A')
        return false;
    ++q;
    const int nA = numero(q, fim, valor);
    q += nA;
    if (nA == 16 || !virgula())
        return false;

    if (q == fim || *q != 'R')
        return false;
    ++q;
    const int nR = numero(q, fim, valor);
    if (nR == 0 || nR > 7 || (nR > 1 && *q == '0'))
        return false;
    q += nR;
    if (!virgula())
        return false;
    sensor = f.sensorDe(static_cast<long>(valor));
    if (sensor < 0)
        return false;

    if (q == fim || *q != 'V')
        return false;
    ++q;
    const bool negativo = q != fim && *q == '-';
    q += negativo;
    const int nV = numero(q, fim, valor);
    if (nV == 0 || nV > 9)
        return false;
    q += nV;
    if (!virgula())
        return false;
    const long v = negativo ? -static_cast<long>(valor) : static_cast<long>(valor);

    if (q == fim || *q != 'T')
        return false;
    ++q;
    std::uint64_t inteiro = 0, fracao = 0;
    const int nI = numero(q, fim, inteiro);
    q += nI;
    if (nI == 0 || nI == 16 || q == fim || *q != '.')
        return false;
    ++q;
    const int k = numero(q, fim, fracao);
    q += k;
    if (k == 0 || !tempoExato(inteiro, fracao, k, t))
        return false;
    q = brancos(q, fim);
    while (q != e && (*q == ' ' || *q == '\r'))
        ++q;
    if (q != e)
        return false;
    y = f.temperatura(v);
    return true;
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
        // The writer's records by the quick paths (exactly as it pads them,
        // then in its layout with any padding), any other line by tokens.
        {
            int sensor = 0;
            double t = 0, y = 0;
            if (linhaFixa(p, fim, f, sensor, t, y)) {
                ++linha;
                p += LINHA_DO_GRAVADOR;
                amostra(sensor, t, y);
                continue;
            }
            const char *e = static_cast<const char *>(std::memchr(p, '\n', static_cast<std::size_t>(fim - p)));
            if (!e)
                break;   // being written: not yet a record
            if (linhaRapida(p, e, fim, f, sensor, t, y)) {
                ++linha;
                p = e + 1;
                amostra(sensor, t, y);
                continue;
            }
        }
        // Any other line: the first four tokens, then on to the line end.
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

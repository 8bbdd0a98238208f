// SPDX-License-Identifier: GPL-3.0-or-later
// Benchmark helper (not a test): writes a temperature log as the poll worker
// writes it, as bench/make_history_log.sh does, fast enough for a year's log
// (120 million records, some 4.5 GB, in a minute or so):
//   make_history_log OUTFILE [RECORDS] [DAYS] [MODEL]
// Each poll cycle writes one record per sensor with the cycle's time stamp
// (milliseconds, with the jitter of a real poll loop); the temperatures walk
// at random within the relay's range.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_history_log OUTFILE [RECORDS] [DAYS] [RVA|RVB|RVC]\n");
        return 2;
    }
    const long long registros = argc > 2 ? std::atoll(argv[2]) : 10000000;
    const double dias = argc > 3 ? std::atof(argv[3]) : 30;
    const std::string modelo = argc > 4 ? argv[4] : "RVA";
    int primeiro = 29, sensores = 3, endereco = 3, offset = 0;
    if (modelo == "RVB") {
        sensores = 4;
        endereco = 5;
    } else if (modelo == "RVC") {
        primeiro = 100;
        sensores = 9;
        endereco = 7;
        offset = 1000;
    }
    std::FILE *f = std::fopen(argv[1], "wb");
    if (!f)
        return 1;
    const long long ciclos = (registros + sensores - 1) / sensores;
    const double periodo = dias * 86400.0 / static_cast<double>(ciclos);
    const double t0 = 1764547200.0;   // 2025-12-01 00:00 UTC
    std::mt19937_64 g(14);
    std::vector<int> temp;
    for (int i = 0; i < sensores; ++i)
        temp.push_back(offset + 400 + 30 * i);
    // Each sensor's line as a template ("A3  ,R29  ,V" and the rest), its
    // value and time written into it: no formatting call per record.
    std::vector<std::string> prefixos;
    for (int i = 0; i < sensores; ++i) {
        char p[32];
        std::snprintf(p, sizeof p, "A%-3d,R%-4d,V", endereco, primeiro + i);
        prefixos.emplace_back(p);
    }
    std::vector<char> buf(1 << 23);
    std::size_t cheio = 0;
    long long escritos = 0;
    for (long long c = 0; c < ciclos && escritos < registros; ++c) {
        const long long ms = static_cast<long long>((t0 + static_cast<double>(c) * periodo) * 1000.0) + static_cast<long long>(g() % 10);
        for (int i = 0; i < sensores && escritos < registros; ++i, ++escritos) {
            int &v = temp[static_cast<std::size_t>(i)];
            v = std::min(offset + 1500, std::max(offset + 150, v + static_cast<int>(g() % 7) - 3));
            char *p = buf.data() + cheio;
            const std::string &pre = prefixos[static_cast<std::size_t>(i)];
            std::memcpy(p, pre.data(), pre.size());
            p += pre.size();
            char d[8];
            int n = 0;
            for (int x = v; n == 0 || x > 0; x /= 10)
                d[n++] = static_cast<char>('0' + x % 10);
            for (int k = 0; k < 5; ++k)
                *p++ = k < n ? d[n - 1 - k] : ' ';
            *p++ = ',';
            *p++ = 'T';
            long long s = ms / 1000;
            for (int k = 9; k >= 0; --k, s /= 10)
                p[k] = static_cast<char>('0' + s % 10);
            p += 10;
            *p++ = '.';
            const int frac = static_cast<int>(ms % 1000);
            *p++ = static_cast<char>('0' + frac / 100);
            *p++ = static_cast<char>('0' + frac / 10 % 10);
            *p++ = static_cast<char>('0' + frac % 10);
            std::memset(p, ' ', 4);
            p += 4;
            *p++ = '\n';
            cheio = static_cast<std::size_t>(p - buf.data());
        }
        if (cheio > buf.size() - 4096) {
            std::fwrite(buf.data(), 1, cheio, f);
            cheio = 0;
        }
    }
    std::fwrite(buf.data(), 1, cheio, f);
    return std::fclose(f) == 0 ? 0 : 1;
}

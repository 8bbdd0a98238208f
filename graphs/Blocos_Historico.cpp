// SPDX-License-Identifier: GPL-3.0-or-later
#include "Blocos_Historico.h"

#include <thread>

// Returns at least the first start `inicio`; every later start is the offset just past a line
// feed, strictly increasing and below `tamanho`, so fewer than the parts asked for can come back.
std::vector<qint64> blocos_historico::iniciosDasPartes(const Descritor &arquivo, qint64 inicio, qint64 tamanho, int pedidas,
                                                       unsigned maximo)
{
    // Automatic parts are at least 8 MiB each: 20 MiB from `inicio` with four cores gives min(4,
    // 2) = 2 parts.
    constexpr qint64 MINIMO = 8 << 20;
    const unsigned nucleos = std::max(1u, std::min(maximo, std::thread::hardware_concurrency()));
    const qint64 n = pedidas > 0 ? pedidas : std::max<qint64>(1, std::min<qint64>(nucleos, (tamanho - inicio) / MINIMO));
    std::vector<qint64> inicios{inicio};
    char buf[4096];
    for (qint64 i = 1; i < n; ++i) {
        // Aims one byte before the i/n point, so a line that begins exactly there is found through
        // the line feed just before it. The search never starts before the previous start.
        qint64 pos = std::max(inicios.back(), inicio + (tamanho - inicio) * i / n - 1);
        qint64 linha = -1;
        while (linha < 0 && pos < tamanho) {
            const qint64 lidos = arquivo.le(buf, std::min<qint64>(sizeof buf, tamanho - pos), pos);
            if (lidos <= 0)
                break;
            if (const void *nl = std::memchr(buf, '\n', static_cast<std::size_t>(lidos)))
                linha = pos + (static_cast<const char *>(nl) - buf) + 1;
            pos += lidos;
        }
        // No line feed before the end, or the next line would begin at `tamanho`: no further part
        // can start.
        if (linha < 0 || linha >= tamanho)
            break;
        // Two targets inside one long line give the same start; it is kept only once.
        if (linha > inicios.back())
            inicios.push_back(linha);
    }
    return inicios;
}

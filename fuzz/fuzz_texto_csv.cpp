// SPDX-License-Identifier: GPL-3.0-or-later
// The semicolon-separated line reader (exports, the event journal) on any
// text. Whatever the bytes, it returns fields or nothing, and fields it
// returns, joined again, read back as the same fields.
#include "Texto_CSV.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString linha = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<int>(size));
    const std::optional<QStringList> campos = Separa_CSV(linha);
    if (campos) {
        const std::optional<QStringList> de_novo = Separa_CSV(Junta_CSV(*campos));
        if (!de_novo || *de_novo != *campos)
            std::abort();
    }
    // And any text cut at line feeds is one field each after joining.
    const QStringList pedacos = linha.split(QLatin1Char('\n'));
    const std::optional<QStringList> volta = Separa_CSV(Junta_CSV(pedacos));
    if (!volta || *volta != pedacos)
        std::abort();
    return 0;
}

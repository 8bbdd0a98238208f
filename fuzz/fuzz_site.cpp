// SPDX-License-Identifier: GPL-3.0-or-later
// The site file reader on any bytes. Whatever they are, it returns relays
// that the same checks accept, one per address, and those relays written
// again read back as themselves with no bad line.
#include "Arquivo_Site.h"

#include <QSet>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<int>(size));
    const Site_Lido lido = Le_Site(bytes);
    if (!Confere_Site(lido.reles).isEmpty() || lido.reles.size() > MAXIMO_RELES_SITE)
        std::abort();
    for (const Linha_Ruim &r : lido.ruins)
        if (r.linha < 0 || Texto_Linha_Ruim(r).isEmpty())
            std::abort();
    if (!lido.reles.isEmpty()) {
        const Site_Lido de_novo = Le_Site(Texto_Site(lido.reles));
        if (!de_novo.ruins.isEmpty() || de_novo.reles != lido.reles)
            std::abort();
    }
    return 0;
}

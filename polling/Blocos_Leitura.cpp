// SPDX-License-Identifier: GPL-3.0-or-later
#include "Blocos_Leitura.h"

#include <algorithm>

std::vector<Bloco_Leitura> Agrupa_Blocos(std::vector<int> registros, int lacuna, int maximo)
{
    // Numbers out of range are removed, then the rest are sorted and deduplicated, so each block
    // grows only forward.
    registros.erase(std::remove_if(registros.begin(), registros.end(), [](int r) { return r < 0 || r > 65535; }),
                    registros.end());
    std::sort(registros.begin(), registros.end());
    registros.erase(std::unique(registros.begin(), registros.end()), registros.end());
    // A maximum below 1 becomes 1 and a negative gap becomes 0, so every register still gets a
    // block.
    maximo = std::max(maximo, 1);
    lacuna = std::max(lacuna, 0);

    std::vector<Bloco_Leitura> blocos;
    for (const int r : registros) {
        if (!blocos.empty()) {
            Bloco_Leitura &b = blocos.back();
            const int novaQuantidade = r - b.primeiro + 1;
            // For registers 10, 11 and 15: the block {10,2} ends at 11, and 15 leaves a gap of 3
            // (up to 6 allowed) with a size of 6 (up to 125 allowed), so it grows to {10,6}.
            // Register 30 leaves a gap of 14 and starts {30,1}.
            if (r - b.ultimo() - 1 <= lacuna && novaQuantidade <= maximo) {
                b.quantidade = novaQuantidade;
                continue;
            }
        }
        blocos.push_back({r, 1});
    }
    return blocos;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// Blocos_Leitura: a relay's read registers as few requests of consecutive
// registers as their numbers allow. Pure: register numbers in, requests out.
#pragma once

#include <vector>

// One request: `quantidade` registers from `primeiro`.
struct Bloco_Leitura {
    int primeiro = 0;
    int quantidade = 0;
    int ultimo() const { return primeiro + quantidade - 1; }
    bool contem(int registro) const { return registro >= primeiro && registro <= ultimo(); }
    bool operator==(const Bloco_Leitura &o) const { return primeiro == o.primeiro && quantidade == o.quantidade; }
};

// The most registers one read request may carry.
constexpr int kMaximoBloco = 125;
// The most unused registers a request reads and drops to join two runs.
// A request of its own costs about 20 characters on the line (8 out, 5 of
// reply header and CRC, 3.5 + 3.5 of silence) besides the relay's answer
// latency and the cycle's pause before each read; an unused register costs
// 2 characters of reply. Joining is cheaper up to about ten registers; six
// takes every small hole of the relays' maps (the RVA's and RVB's holes of
// 1 to 5 registers) while the wide blanks (9 and more) still split, so a
// relay that refuses unused registers wastes little when it is read a
// register at a time instead.
constexpr int kLacunaMaxima = 6;

// The requests that read every register of `registros` (any order,
// duplicates allowed; negative numbers and numbers above 65535 are ignored),
// in increasing order: consecutive registers merged, gaps of at most `lacuna`
// unused registers read and dropped, at most `maximo` registers a request.
std::vector<Bloco_Leitura> Agrupa_Blocos(std::vector<int> registros, int lacuna = kLacunaMaxima,
                                         int maximo = kMaximoBloco);

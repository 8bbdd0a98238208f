// SPDX-License-Identifier: GPL-3.0-or-later
#include "Estado_Scan.h"

#include "Diagnostico.h"
#include "Mapa_RS485.h"

namespace {
// Entries are 1-based: entry e picks reles[e - 1]. An entry of 0, a negative entry, or one past
// the site's size gives nullptr, so get and take return false and set does nothing.
Rele *releDaEntrada(int e)
{
    const std::vector<Rele *> &reles = Site_Reles();
    return e >= 1 && e <= static_cast<int>(reles.size()) ? reles[static_cast<std::size_t>(e - 1)] : nullptr;
}
} // namespace

bool Atualiza_Equipamento_get(int entry)
{
    const Rele *r = releDaEntrada(entry);
    return r && r->atualiza.load();
}

void Atualiza_Equipamento_set(int entry, bool v)
{
    if (Rele *r = releDaEntrada(entry))
        r->atualiza.store(v);
}

bool Atualiza_Equipamento_take(int entry)
{
    Rele *r = releDaEntrada(entry);
    // exchange(false) reads and clears in one atomic step, so a request set by the poll worker
    // between a separate load and store can never be lost.
    return r && r->atualiza.exchange(false);
}

std::atomic<int> Eddress_Show{9};
std::atomic<int> Retry_write{3};

// Resets the tables first, then restores the shared values to the same start values their
// definitions use (9 and 3).
void Mapa_RS485_Reset()
{
    Read_Registro_RS485.reset();
    Write_Registro_RS485.reset();
    Eddress_Show = 9;
    Retry_write = 3;
    Diag::Error = 0;
    Diag::Scan = 0;
    Reles_Estado_Inicial();
}

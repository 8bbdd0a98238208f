// SPDX-License-Identifier: GPL-3.0-or-later
#include "Mapa_RS485.h"

#include "Rele.h"

// Both templates are value-initialised, so they hold the default member initialisers declared in
// the slot structs.
const ReadSlot Read_Registro_Dic{};
const WriteSlot Write_Registro_Dic{};

// One lock for both tables, created on first use.
std::mutex &tablesMutex()
{
    static std::mutex m;
    return m;
}

int Tamanho_Tabelas() { return Fim_Slots_Site(); }

ReadTable Read_Registro_RS485;
WriteTable Write_Registro_RS485;

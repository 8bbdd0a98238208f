// SPDX-License-Identifier: GPL-3.0-or-later
#include "Modelos.h"

void Habilita_Leitura_Modelo(int device, bool enable)
{
    const ModelInfo &m = modelInfo(device);
    Read_Registro_RS485.modifyRange(m.base, m.end, [enable](int, ReadSlot &s) { s.Enable = enable; });
}

void Configura_Endereco_Equipamento()
{
    for (const ModelInfo *m : allModels()) {
        const int a = m->defaultAddress;
        Read_Registro_RS485.modifyRange(m->base, m->end, [a](int, ReadSlot &s) { s.Address = a; });
        Write_Registro_RS485.modifyRange(m->base, m->end, [a](int, WriteSlot &s) { s.Address = a; });
    }
}

void Configura_Valores_Iniciais()
{
    // The per-model initial value tables are applied here by the register map modules.
}

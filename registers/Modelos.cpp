// SPDX-License-Identifier: GPL-3.0-or-later
#include "Modelos.h"

void Habilita_Leitura_Modelo(int device, bool enable)
{
    const ModelInfo &m = modelInfo(device);
    Read_Registro_RS485.modifyRange(m.base, m.end, [enable](int, ReadSlot &s) { s.Enable = enable; });
}

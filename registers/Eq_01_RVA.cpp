// SPDX-License-Identifier: GPL-3.0-or-later
#include "Eq_01_RVA.h"

#include "Modelos.h"

void Desabilita_leitura_RVA(bool enable) { Habilita_Leitura_Modelo(EQ_RVA, enable); }

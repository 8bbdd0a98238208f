// SPDX-License-Identifier: GPL-3.0-or-later
#include "Eq_02_RVB.h"

#include "Modelos.h"

void Desabilita_leitura_RVB(bool enable) { Habilita_Leitura_Modelo(EQ_RVB, enable); }

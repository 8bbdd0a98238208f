// SPDX-License-Identifier: GPL-3.0-or-later
#include "Eq_03_RVC.h"

#include "Modelos.h"

void Desabilita_leitura_RVC(bool enable) { Habilita_Leitura_Modelo(EQ_RVC, enable); }

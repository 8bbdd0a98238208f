// SPDX-License-Identifier: GPL-3.0-or-later
// Operations shared by the three relay models, driven by their ModelInfo.
// The per-model entry points (Eq_01_RVA, Eq_02_RVB, Eq_03_RVC) are thin
// wrappers around these.
#pragma once

#include "Mapa_RS485.h"

// Sets Enable on every read slot of the model.
void Habilita_Leitura_Modelo(int device, bool enable);

// Gives every model's read and write slots the model's built-in slave address.
void Configura_Endereco_Equipamento();
// Gives every model's slots their initial values (start-up).
void Configura_Valores_Iniciais();

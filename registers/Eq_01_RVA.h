// SPDX-License-Identifier: GPL-3.0-or-later
// Eq_01_RVA: the RVA relay's register map and its per-model operations.
#pragma once

// Enables (true) or disables (false) reading of every RVA slot.
void Desabilita_leitura_RVA(bool enable);

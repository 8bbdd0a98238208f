// SPDX-License-Identifier: GPL-3.0-or-later
// Eq_02_RVB: the RVB relay's register map and its per-model operations.
#pragma once

// Enables (true) or disables (false) reading of every RVB slot.
void Desabilita_leitura_RVB(bool enable);

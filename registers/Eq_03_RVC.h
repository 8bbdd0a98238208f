// SPDX-License-Identifier: GPL-3.0-or-later
// Eq_03_RVC: the RVC relay's register map and its per-model operations.
#pragma once

// Enables (true) or disables (false) reading of every RVC slot.
void Desabilita_leitura_RVC(bool enable);

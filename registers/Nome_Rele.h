// SPDX-License-Identifier: GPL-3.0-or-later
// How the windows name a relay of the site.
#pragma once

#include <QString>

struct Rele;

// "Trafo 2 (RVB, endereço 2)"; a relay named as its model, "RVB (endereço 2)".
QString Nome_Rele_Janela(const Rele &rele, int endereco);

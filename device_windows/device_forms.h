// SPDX-License-Identifier: GPL-3.0-or-later
// The generated forms of the three device windows, built from file_UI:
// Ui_Tela_Show_RVA (Display_RVA_V1_1), Ui_Tela_Show_RVB (Display_RVB_V1_1)
// and Ui_Show_RVC (Display_RVC_V1_0), and the simulator dialogs Ui_Simulador_RVA
// and Ui_Simulador_RVB. Their West-side page lists are
// TabWidgets; their status bars are filled by Label_divers_RV.h.
#pragma once

#include "ui_Display_RVA_V1_1.h"
#include "ui_Display_RVB_V1_1.h"
#include "ui_Display_RVC_V1_0.h"
#include "ui_Simulador_RVA.h"
#include "ui_Simulador_RVB.h"

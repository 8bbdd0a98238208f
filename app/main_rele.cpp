// SPDX-License-Identifier: GPL-3.0-or-later
// Rele_RVA, Rele_RVB, Rele_RVC: one relay's program, built once per model
// (CALVETRA_MODELO names the model id).
#include "Programa_Rele.h"

int main(int argc, char *argv[])
{
    return Executa_Programa_Rele(argc, argv, CALVETRA_MODELO);
}

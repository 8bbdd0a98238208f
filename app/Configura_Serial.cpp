// SPDX-License-Identifier: GPL-3.0-or-later
#include "Configura_Serial.h"

#include "Config_Serial.h"

#include <QDir>

#include <cstdio>

// Writes the options into the current working directory; the exit code is 1 when the file cannot
// be written and 0 otherwise.
int Executa_Config_Serial(const Opcoes_Config_Serial &o)
{
    if (!Escreve_Config_Simulador(QDir::currentPath(), o.road, o.porta, o.rva, o.rvb, o.rvc, o.timeout)) {
        std::fprintf(stderr, "Calvetra: Conf/Config.Conf cannot be written\n");
        return 1;
    }
    return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// `Calvetra --configure-serial PORT [--addresses RVA,RVB,RVC] [--timeout S]`:
// writes the communication settings of the working directory for relays on a
// serial line and exits, so scripts get a settings file the program itself wrote.
#pragma once

#include <QStringList>

struct Opcoes_Config_Serial {
    bool pedido = false;   // --configure-serial was given
    QString porta;
    int rva = 3, rvb = 1, rvc = 7;
    double timeout = 1.0;
    QString erro;          // a usage error, when not empty
};

Opcoes_Config_Serial Le_Opcoes_Config_Serial(const QStringList &args);

// Writes Conf/Config.Conf in the working directory. Returns the process exit
// code: 0 written, 1 not writable, 2 a usage error.
int Executa_Config_Serial(const Opcoes_Config_Serial &opcoes);

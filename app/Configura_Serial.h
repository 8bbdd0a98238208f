// SPDX-License-Identifier: GPL-3.0-or-later
// `Calvetra --configure-serial PORT [--addresses RVA,RVB,RVC] [--timeout S] [--road rtu|tcp|firebase]`:
// writes the communication settings of the working directory for relays on a
// serial line (or, with --road, for the simulated TCP gateway at port PORT or
// the local Firebase database) and exits, so scripts get a settings file the
// program itself wrote.
#pragma once

#include <QString>

// (read by Linha_Comando)
struct Opcoes_Config_Serial {
    QString porta;
    int rva = 3, rvb = 1, rvc = 7;
    double timeout = 1.0;
    QString road = QStringLiteral("rtu");   // rtu, tcp or firebase
};

// Writes Conf/Config.Conf in the working directory. Returns the process exit
// code: 0 written, 1 not writable.
int Executa_Config_Serial(const Opcoes_Config_Serial &opcoes);

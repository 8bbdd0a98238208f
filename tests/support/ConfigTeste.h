// SPDX-License-Identifier: GPL-3.0-or-later
// Settings files for tests that start the program on the network roads:
// written by the supervisor itself, so they always have the layout the program
// reads (the serial one is Escreve_Config_Serial). Link calvetra_supervisor.
#pragma once

#include "Defaut_Setup.h"

#include <QString>

// Conf/Config.Conf in `dir`: Modbus TCP to 127.0.0.1:`port`, the given relay
// addresses and TCP poll period in seconds.
inline bool Escreve_Config_TCP(const QString &dir, int port, int rva, int rvb, int rvc, int periodo = 10)
{
    Supervisorio_Modbus s(dir);
    s.Set_SerialEnable(COM_TCP);
    s.Set_TCP_IP(QStringLiteral("127.0.0.1"));
    s.Set_PORT_TCP_IP(port);
    s.Set_Address_RVA(rva);
    s.Set_Address_RVB(rvb);
    s.Set_Address_RVC(rvc);
    s.Set_Pulling_TCP(periodo);
    return s.Write_Config_Comunicacao();
}

// Conf/Config.Conf in `dir`: the Firebase gateway `mac` of project `projeto`
// with `chave`, device address 1 (the RVB's too), poll period in seconds.
inline bool Escreve_Config_Firebase(const QString &dir, const QString &chave, const QString &projeto,
                                    const QString &mac, int periodo)
{
    Supervisorio_Modbus s(dir);
    s.Set_SerialEnable(COM_Firebase);
    s.FirebaseApiKey(chave);
    s.FirebaseProjectId(projeto);
    s.FirebaseMac_ID(mac);
    s.FirebaseAddress(1);
    s.Set_Address_RVB(1);
    s.Set_Pulling_Firebaise(periodo);
    return s.Write_Config_Comunicacao();
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "Config_Serial.h"

#include "Defaut_Setup.h"

#include <QDir>

bool Escreve_Config_Serial(const QString &dir, const QString &port, int rva, int rvb, int rvc, int regInic,
                           double timeout)
{
    Supervisorio_Modbus s(dir);
    s.Set_SerialEnable(COM_RS485);
    s.Set_SerialPort(port);
    s.Set_BaudRate(57600);
    s.Set_Parity(2);
    s.Set_StopBits(0);
    s.Set_TimeOut(timeout);
    s.Set_Address_RVA(rva);
    s.Set_Address_RVB(rvb);
    s.Set_Address_RVC(rvc);
    s.Set_Inicio_Registro(regInic);
    QDir(dir).mkpath(DIR_CONF);
    return s.Write_Config_Comunicacao();
}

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

bool Escreve_Config_Simulador(const QString &dir, const QString &road, const QString &port, int rva, int rvb,
                              int rvc, double timeout)
{
    if (road != QLatin1String("tcp") && road != QLatin1String("firebase"))
        return Escreve_Config_Serial(dir, port, rva, rvb, rvc, 0, timeout);
    Supervisorio_Modbus s(dir);
    s.Set_TimeOut(timeout);
    s.Set_Address_RVA(rva);
    s.Set_Address_RVB(rvb);
    s.Set_Address_RVC(rvc);
    s.Set_Inicio_Registro(0);
    s.Set_Pulling_RS485(600.0);
    s.Set_Pulling_Firebaise(5);
    s.Set_Pulling_TCP(2);
    if (road == QLatin1String("tcp")) {
        s.Set_SerialEnable(COM_TCP);
        s.Set_TCP_IP(QStringLiteral("127.0.0.1"));
        s.Set_PORT_TCP_IP(port);
    } else {
        s.Set_SerialEnable(COM_Firebase);
        s.FirebaseMac_ID(QStringLiteral("AA:BB:CC:DD:EE:FF"));
        s.FirebaseProjectId(QStringLiteral("calvetra-local"));
        s.FirebaseAddress(rvb);
    }
    QDir(dir).mkpath(DIR_CONF);
    return s.Write_Config_Comunicacao();
}

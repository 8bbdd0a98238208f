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

bool Escreve_Config_TCP(const QString &dir, int port, int rva, int rvb, int rvc, int periodo)
{
    Supervisorio_Modbus s(dir);
    s.Set_SerialEnable(COM_TCP);
    s.Set_TCP_IP(QStringLiteral("127.0.0.1"));
    s.Set_PORT_TCP_IP(port);
    s.Set_Address_RVA(rva);
    s.Set_Address_RVB(rvb);
    s.Set_Address_RVC(rvc);
    s.Set_Pulling_TCP(periodo);
    QDir(dir).mkpath(DIR_CONF);
    return s.Write_Config_Comunicacao();
}

bool Escreve_Config_Firebase(const QString &dir, const QString &chave, const QString &projeto, const QString &mac,
                             int endereco, int periodo)
{
    Supervisorio_Modbus s(dir);
    s.Set_SerialEnable(COM_Firebase);
    s.FirebaseApiKey(chave);
    s.FirebaseProjectId(projeto);
    s.FirebaseMac_ID(mac);
    s.FirebaseAddress(endereco);
    s.Set_Address_RVB(endereco);
    s.Set_Pulling_Firebaise(periodo);
    QDir(dir).mkpath(DIR_CONF);
    return s.Write_Config_Comunicacao();
}

bool Escreve_Config_Simulador(const QString &dir, const QString &road, const QString &port, int rva, int rvb,
                              int rvc, double timeout)
{
    if (road == QLatin1String("tcp"))
        return Escreve_Config_TCP(dir, port.toInt(), rva, rvb, rvc, 2);
    if (road == QLatin1String("firebase")) {
        // The local database asks for no key: the built-in placeholder stays.
        return Escreve_Config_Firebase(dir, Supervisorio_Modbus().FirebaseApiKey(), QStringLiteral("calvetra-local"),
                                       QStringLiteral("AA:BB:CC:DD:EE:FF"), rvb, 5);
    }
    return Escreve_Config_Serial(dir, port, rva, rvb, rvc, 0, timeout);
}

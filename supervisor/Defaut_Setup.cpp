// SPDX-License-Identifier: GPL-3.0-or-later
#include "Defaut_Setup.h"

#include "Mapa_RS485.h"

#include <cstdio>

const QString COM_RS485 = QStringLiteral("COM_RS485");
const QString COM_TCP = QStringLiteral("COM_TCP");
const QString COM_Firebase = QStringLiteral("COM_Firebase");

Supervisorio_Modbus supervisorio_Modbus;

Supervisorio_Modbus::Supervisorio_Modbus()
    : serialEnable_(QStringLiteral("COM_RS485")), tcpIp_(QStringLiteral("192.168.1.160")), tcpPort_(502)
{
}

QString Supervisorio_Modbus::Get_SerialEnable() const
{
    std::lock_guard<std::mutex> g(m_);
    return serialEnable_;
}

QString Supervisorio_Modbus::Set_SerialEnable(const QString &selector)
{
    std::lock_guard<std::mutex> g(m_);
    serialEnable_ = selector;
    return serialEnable_;
}

QString Supervisorio_Modbus::Get_TCP_IP() const
{
    std::lock_guard<std::mutex> g(m_);
    return tcpIp_;
}

void Supervisorio_Modbus::Set_TCP_IP(const QString &ip)
{
    std::lock_guard<std::mutex> g(m_);
    tcpIp_ = ip;
}

int Supervisorio_Modbus::Get_PORT_TCP_IP() const
{
    std::lock_guard<std::mutex> g(m_);
    return tcpPort_;
}

void Supervisorio_Modbus::Set_PORT_TCP_IP(const QString &port)
{
    bool ok = false;
    const int p = port.trimmed().toInt(&ok);
    std::lock_guard<std::mutex> g(m_);
    tcpPort_ = ok ? p : 502;
}

int Supervisorio_Modbus::Get_AlteracaoParametros() const
{
    std::lock_guard<std::mutex> g(m_);
    return (alteracao_[0] ? 1 : 0) | (alteracao_[1] ? 2 : 0) | (alteracao_[2] ? 4 : 0);
}

void Supervisorio_Modbus::Set_AlteracaoParametros(int device, bool flag)
{
    std::lock_guard<std::mutex> g(m_);
    switch (device) {
    case EQ_RVA: alteracao_[0] = flag; break;
    case EQ_RVB: alteracao_[1] = flag; break;
    case EQ_RVC: alteracao_[2] = flag; break;
    default: alteracao_[0] = alteracao_[1] = alteracao_[2] = false; break;
    }
}

bool Supervisorio_Modbus::Open_Port_Serial() { return false; }

bool Supervisorio_Modbus::Open_Port_TCP(bool) { return false; }

void Supervisorio_Modbus::Print_Error(const QString &what)
{
    const int e = ++Diag::Error;
    std::printf("\033[1;31mErro: %d  Escritas: %d  %s\033[0m\n", e, Diag::Scan.load(), qPrintable(what));
    std::fflush(stdout);
}

QString Supervisorio_Modbus::describe() const
{
    std::lock_guard<std::mutex> g(m_);
    return QStringLiteral("Supervisorio_Modbus(%1, %2:%3)").arg(serialEnable_, tcpIp_).arg(tcpPort_);
}

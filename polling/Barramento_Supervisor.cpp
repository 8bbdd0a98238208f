// SPDX-License-Identifier: GPL-3.0-or-later
#include "Barramento_Supervisor.h"

#include "Defaut_Setup.h"

#include <exception>

bool Barramento_Supervisor::conect_Serial() { return supervisorio_Modbus.conect_Serial(); }

void Barramento_Supervisor::config_Address_Read(int address, double delay)
{
    supervisorio_Modbus.config_Address_Read(address, delay);
}

void Barramento_Supervisor::config_Address_Write(int address) { supervisorio_Modbus.config_Address_Write(address); }

bool Barramento_Supervisor::readHoldingRegistersSingle(int registry, int &value)
{
    try {
        const Leitura_Registro r = supervisorio_Modbus.readHoldingRegistersSingle(registry);
        if (!r.ok())
            return false;
        value = *r.valor;
        return true;
    } catch (const std::exception &) {
        return false;   // time-out, CRC, exception reply, closed port: a failed read
    }
}

bool Barramento_Supervisor::WriteSingleRegister(int registry, int value)
{
    return supervisorio_Modbus.WriteSingleRegister(registry, value);
}

void Barramento_Supervisor::Limpa_Buffer() { supervisorio_Modbus.Limpa_Buffer(); }

double Barramento_Supervisor::periodo() { return supervisorio_Modbus.Get_Pulling_RS485() / 1000.0; }

bool Barramento_Supervisor_TCP::conectado() { return supervisorio_Modbus.Cliente_Conectado(); }

bool Barramento_Supervisor_TCP::reabre() { return supervisorio_Modbus.Open_Port_TCP(true); }

std::optional<std::vector<int>> Barramento_Supervisor_TCP::readHoldingRegistersMultiple(int first, int count)
{
    return supervisorio_Modbus.readHoldingRegistersMultiple(first, count);
}

bool Barramento_Supervisor_TCP::WriteSingleRegister(int registry, int value)
{
    return supervisorio_Modbus.WriteSingleRegister(registry, value);
}

double Barramento_Supervisor_TCP::periodo() { return supervisorio_Modbus.Get_Pulling_TCP(); }

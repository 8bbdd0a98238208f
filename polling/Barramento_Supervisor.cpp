// SPDX-License-Identifier: GPL-3.0-or-later
#include "Barramento_Supervisor.h"

#include "Defaut_Setup.h"
#include "Firebase_Rest.h"
#include "modbusException.h"

#include <cstring>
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

std::optional<std::vector<int>> Barramento_Supervisor::readHoldingRegistersBlock(int first, int count, int &excecao)
{
    excecao = 0;
    try {
        const std::vector<std::uint16_t> v = supervisorio_Modbus.readHoldingRegistersBlock(first, count);
        return std::vector<int>(v.begin(), v.end());
    } catch (const std::exception &e) {
        excecao = calvetra::exceptionCodeOf(e);
        return std::nullopt;
    }
}

bool Barramento_Supervisor::WriteSingleRegister(int registry, int value)
{
    return supervisorio_Modbus.WriteSingleRegister(registry, value);
}

void Barramento_Supervisor::Limpa_Buffer() { supervisorio_Modbus.Limpa_Buffer(); }

double Barramento_Supervisor::periodo() { return supervisorio_Modbus.Get_Pulling_RS485() / 1000.0; }

void Barramento_Supervisor::prepara() { supervisorio_Modbus.Open_Port_Serial(); }

QString Barramento_Supervisor::descricao() { return supervisorio_Modbus.describe(); }

QString Barramento_Supervisor::erroConexao() { return supervisorio_Modbus.Erro_Conexao_Serial(); }
bool Barramento_Supervisor::ligacaoPerdida(int falhasSeguidas, QString *why)
{
    if (const int e = supervisorio_Modbus.Erro_Linha_Serial()) {
        *why = QStringLiteral("a linha caiu (%1)").arg(QString::fromLocal8Bit(std::strerror(e)));
        return true;
    }
    // Silence alone is a relay's matter; after a run of it, look whether the
    // name now points at another device (a re-plugged adapter, a new pty).
    if (falhasSeguidas >= Scan_Serial::kFalhasAteVerificar && supervisorio_Modbus.Dispositivo_Substituido()) {
        *why = supervisorio_Modbus.Marca_Porta_Serial().isEmpty() ? QStringLiteral("o dispositivo sumiu")
                                                                  : QStringLiteral("outro dispositivo tomou o nome");
        return true;
    }
    return false;
}

void Barramento_Supervisor::fecha() { supervisorio_Modbus.Fecha_Cliente(); }

QString Barramento_Supervisor::motivoConexao() { return supervisorio_Modbus.Motivo_Conexao(); }

QString Barramento_Supervisor::marca() { return supervisorio_Modbus.Marca_Porta_Serial(); }

QString Barramento_Supervisor::nome() { return QStringLiteral("porta %1").arg(supervisorio_Modbus.Get_SerialPort()); }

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

std::vector<Registro_Firebase> Canal_Supervisor_Firebase::Read_Holding_Firebase()
{
    return supervisorio_Modbus.Read_Holding_Firebase();
}

bool Canal_Supervisor_Firebase::Error_Gateway() { return supervisorio_Modbus.Error_Gateway.load(); }

bool Canal_Supervisor_Firebase::WriteSingleRegister_Firebase(int address, int registro, int value)
{
    return supervisorio_Modbus.WriteSingleRegister_Firebase(address, registro, value);
}

bool Canal_Supervisor_Firebase::Atualiza_Log_Firebase(QString &motivo)
{
    // A failed fetch leaves the file of the last good one.
    const QStringList linhas = supervisorio_Modbus.Read_Dados_Log_Firebase(&motivo);
    if (!motivo.isEmpty())
        return false;
    supervisorio_Modbus.Lista_Log_Firebase = linhas;
    if (supervisorio_Modbus.Write_Log_Firebase())
        return true;
    motivo = QStringLiteral("não foi possível gravar %1").arg(supervisorio_Modbus.Arquivo_Log_Firebase());
    return false;
}

QString Canal_Supervisor_Firebase::Aviso_Firebase()
{
    // The gateway's own condition first, else a sign-in that fails or is missing.
    return supervisorio_Modbus.Aviso_Firebase.isEmpty() ? calvetra::Aviso_Login_Firebase()
                                                         : supervisorio_Modbus.Aviso_Firebase;
}

double Canal_Supervisor_Firebase::periodo() { return supervisorio_Modbus.Get_Pulling_Firebaise(); }

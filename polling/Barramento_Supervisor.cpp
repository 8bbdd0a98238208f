// SPDX-License-Identifier: GPL-3.0-or-later
#include "Barramento_Supervisor.h"

#include "Firebase_Rest.h"
#include "modbusException.h"

#include <cstring>
#include <exception>

// Each call of the serial interface goes straight to the shared transport. Only the reads turn the
// transport's exceptions into a failed result.
bool Barramento_Supervisor::conect_Serial() { return transporte_.conect_Serial(); }

void Barramento_Supervisor::config_Address_Read(int address, double delay)
{
    transporte_.config_Address_Read(address, delay);
}

void Barramento_Supervisor::config_Address_Write(int address) { transporte_.config_Address_Write(address); }

bool Barramento_Supervisor::readHoldingRegistersSingle(int registry, int &value)
{
    try {
        // A reading that is not ok() returns false and leaves `value` untouched.
        const Leitura_Registro r = transporte_.readHoldingRegistersSingle(registry);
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
        const std::vector<std::uint16_t> v = transporte_.readHoldingRegistersBlock(first, count);
        // Unlike the gateway bus, the reply's size is not checked here: whatever the transport
        // returns is passed on.
        return std::vector<int>(v.begin(), v.end());
    } catch (const std::exception &e) {
        // The relay's exception code goes back to the caller through excecao; any other failure
        // leaves it 0.
        excecao = calvetra::exceptionCodeOf(e);
        return std::nullopt;
    }
}

bool Barramento_Supervisor::WriteSingleRegister(int registry, int value)
{
    // Writes are not wrapped in a try, so whatever the transport's WriteSingleRegister throws
    // reaches the caller.
    return transporte_.WriteSingleRegister(registry, value);
}

void Barramento_Supervisor::Limpa_Buffer() { transporte_.Limpa_Buffer(); }

// The configured serial poll is divided by 1000 to give the period in seconds: 500 gives 0.5.
double Barramento_Supervisor::periodo() { return config_.Get_Pulling_RS485() / 1000.0; }

// The serial port is opened here, before the scan loop calls conect_Serial.
void Barramento_Supervisor::prepara() { transporte_.Open_Port_Serial(); }

QString Barramento_Supervisor::descricao() { return config_.describe(); }

QString Barramento_Supervisor::erroConexao() { return transporte_.Erro_Conexao_Serial(); }
bool Barramento_Supervisor::ligacaoPerdida(int falhasSeguidas, QString *why)
{
    // A system error on the line is checked first and reported with its errno text; this needs no
    // run of failures.
    if (const int e = transporte_.Erro_Linha_Serial()) {
        *why = QStringLiteral("a linha caiu (%1)").arg(QString::fromLocal8Bit(std::strerror(e)));
        return true;
    }
    // Silence alone is a relay's matter; after a run of it, look whether the
    // name now points at another device (a re-plugged adapter, a new pty).
    if (falhasSeguidas >= Scan_Serial::kFalhasAteVerificar && transporte_.Dispositivo_Substituido()) {
        *why = transporte_.Marca_Porta_Serial().isEmpty() ? QStringLiteral("o dispositivo sumiu")
                                                                  : QStringLiteral("outro dispositivo tomou o nome");
        return true;
    }
    return false;
}

void Barramento_Supervisor::fecha() { transporte_.Fecha_Cliente(); }

QString Barramento_Supervisor::motivoConexao() { return transporte_.Motivo_Conexao(); }

QString Barramento_Supervisor::marca() { return transporte_.Marca_Porta_Serial(); }

QString Barramento_Supervisor::nome() { return QStringLiteral("porta %1").arg(config_.Get_SerialPort()); }

// The TCP link's state, its reopening and its requests all go to the same transport as the serial
// bus.
bool Barramento_Supervisor_TCP::conectado() { return transporte_.Cliente_Conectado(); }

// The transport's TCP open is called with true.
bool Barramento_Supervisor_TCP::reabre() { return transporte_.Open_Port_TCP(true); }

std::optional<std::vector<int>> Barramento_Supervisor_TCP::readHoldingRegistersMultiple(int first, int count)
{
    return transporte_.readHoldingRegistersMultiple(first, count);
}

bool Barramento_Supervisor_TCP::WriteSingleRegister(int registry, int value)
{
    return transporte_.WriteSingleRegister(registry, value);
}

// The TCP period is used as configured, with no division by 1000 as in the serial period.
double Barramento_Supervisor_TCP::periodo() { return config_.Get_Pulling_TCP(); }

std::vector<Registro_Firebase> Canal_Supervisor_Firebase::Read_Holding_Firebase()
{
    // The relays' Firebase addresses are computed from the configuration on each read, so a change
    // to it takes effect at the next cycle.
    return gateway_.Read_Holding_Firebase(Enderecos_Firebase(config_));
}

// Error_Gateway is an atomic flag, read with load since the gateway may set it from elsewhere.
bool Canal_Supervisor_Firebase::Error_Gateway() { return gateway_.Error_Gateway.load(); }

bool Canal_Supervisor_Firebase::WriteSingleRegister_Firebase(int address, int registro, int value)
{
    return gateway_.WriteSingleRegister_Firebase(address, registro, value);
}

bool Canal_Supervisor_Firebase::Atualiza_Log_Firebase(int endereco, QString &motivo)
{
    // A failed fetch leaves the file of the last good one.
    const QStringList linhas = gateway_.Read_Dados_Log_Firebase(endereco, &motivo);
    // The fetch reports failure through `motivo`. A non-empty reason returns at once, before the
    // gateway's list or the file is touched.
    if (!motivo.isEmpty())
        return false;
    // The fetched lines become the gateway's list, and the address's log file is written from it.
    gateway_.Lista_Log_Firebase = linhas;
    if (gateway_.Write_Log_Firebase_Endereco(endereco))
        return true;
    // When the fetch worked but the file could not be written, the reason names the file.
    motivo = QStringLiteral("não foi possível gravar %1").arg(Arquivo_Log_Firebase(endereco));
    return false;
}

// The history address is the one the relay has under the Firebase addressing of this
// configuration.
int Canal_Supervisor_Firebase::Endereco_Historico(const Rele &r) { return Endereco_Firebase(r, config_); }

QString Canal_Supervisor_Firebase::Aviso_Firebase()
{
    // The gateway's own condition first, else a sign-in that fails or is missing.
    return gateway_.Aviso_Firebase.isEmpty() ? calvetra::Aviso_Login_Firebase() : gateway_.Aviso_Firebase;
}

// The Firebase period is taken from the configuration as it stands, with no unit conversion.
double Canal_Supervisor_Firebase::periodo() { return config_.Get_Pulling_Firebaise(); }

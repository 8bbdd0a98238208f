// SPDX-License-Identifier: GPL-3.0-or-later
#include "Transporte_Modbus.h"

#include "Clock.h"
#include "Diagnostico.h"
#include "modbusCliente.h"

#include <QFile>
#include <QSerialPort>

#include <cstdio>
#include <exception>
#include <sys/stat.h>

using calvetra::ModbusClient;

// A serial client for the configured port; it opens nothing until connected.
Transporte_Modbus::Transporte_Modbus(Config_Comunicacao &config)
    : config_(config), cliente_(std::make_shared<ModbusClient>(config.Get_SerialPort()))
{
}

Transporte_Modbus::~Transporte_Modbus() = default;

// Hands out a copy of the pointer under the lock, so a caller keeps a working client even if
// `substitui` replaces it meanwhile.
std::shared_ptr<ModbusClient> Transporte_Modbus::cliente() const
{
    std::lock_guard<std::mutex> g(m_);
    return cliente_;
}

// Between the two locked sections `cliente_` is empty, so `cliente()` can return null during a
// replacement.
void Transporte_Modbus::substitui(std::shared_ptr<ModbusClient> novo)
{
    std::shared_ptr<ModbusClient> antigo;
    {
        std::lock_guard<std::mutex> g(m_);
        antigo = std::move(cliente_);
    }
    // Closed outside the lock, so callers of `cliente()` do not wait on the port closing.
    if (antigo)
        antigo->close();
    // The bus stays switched to the relay it was on: a client reopened in the
    // middle of a scan must not send the next read to the current device
    // address, which a window may have changed meanwhile.
    std::lock_guard<std::mutex> g(m_);
    cliente_ = std::move(novo);
}

// Non-RS485 links always use unit 1. On RS485 the address last set by `config_Address_Read` or
// `config_Address_Write` wins while `enderecoBus_` is not negative; otherwise the configured
// address is used.
int Transporte_Modbus::unidade() const
{
    if (config_.Get_SerialEnable() != COM_RS485)
        return 1;
    {
        std::lock_guard<std::mutex> g(m_);
        if (enderecoBus_ >= 0)
            return enderecoBus_;
    }
    return config_.Get_Address();
}

// Sets only the baud rate and does not connect; false when building the client throws.
bool Transporte_Modbus::Open_Port_Serial()
{
    try {
        auto novo = std::make_shared<ModbusClient>(config_.Get_SerialPort());
        novo->baudrate(config_.Valor_BaudRate());
        substitui(std::move(novo));
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// Settings are applied before the client is installed. If `connect` throws, the new unconnected
// client stays installed, and `e.what()` becomes the reason `Motivo_Conexao` reports.
bool Transporte_Modbus::conect_Serial()
{
    try {
        auto novo = std::make_shared<ModbusClient>(config_.Get_SerialPort());
        novo->timeout(config_.Get_TimeOut());
        novo->parity(config_.Get_Parity());
        novo->baudrate(config_.Valor_BaudRate());
        novo->stopbits(config_.Get_StopBits());
        substitui(novo);
        novo->connect();
        std::lock_guard<std::mutex> g(m_);
        motivoConexao_.clear();
        return true;
    } catch (const std::exception &e) {
        std::lock_guard<std::mutex> g(m_);
        motivoConexao_ = QString::fromLocal8Bit(e.what());
        return false;
    }
}

// Example: `"/dev/ttyUSB0: <reason>"`, or `"(nenhuma porta): <reason>"` with no port configured;
// empty after a successful `conect_Serial`.
QString Transporte_Modbus::Erro_Conexao_Serial() const
{
    const QString motivo = Motivo_Conexao();
    if (motivo.isEmpty())
        return QString();
    const QString porta = config_.Get_SerialPort();
    return QStringLiteral("%1: %2").arg(porta.isEmpty() ? QStringLiteral("(nenhuma porta)") : porta, motivo);
}

QString Transporte_Modbus::Motivo_Conexao() const
{
    std::lock_guard<std::mutex> g(m_);
    return motivoConexao_;
}

// Returns 0 when there is no client, as during a replacement.
int Transporte_Modbus::Erro_Linha_Serial() const
{
    const std::shared_ptr<ModbusClient> c = cliente();
    return c ? c->line_error() : 0;
}

bool Transporte_Modbus::Dispositivo_Substituido() const
{
    const std::shared_ptr<ModbusClient> c = cliente();
    return c && c->device_replaced();
}

void Transporte_Modbus::Fecha_Cliente()
{
    if (const std::shared_ptr<ModbusClient> c = cliente())
        c->close();
}

// Device, inode and device number joined by ':'; the text changes when the path now names a
// different file or device, and is empty when `stat` fails.
QString Transporte_Modbus::Marca_Porta_Serial() const
{
    struct stat st {};
    if (::stat(QFile::encodeName(config_.Get_SerialPort()).constData(), &st) != 0)
        return QString();
    return QStringLiteral("%1:%2:%3")
        .arg(static_cast<qulonglong>(st.st_dev))
        .arg(static_cast<qulonglong>(st.st_ino))
        .arg(static_cast<qulonglong>(st.st_rdev));
}

// With false, closes the current client without replacing it; with true, installs a new TCP
// client, then connects it.
bool Transporte_Modbus::Open_Port_TCP(bool open)
{
    try {
        if (!open) {
            if (const std::shared_ptr<ModbusClient> c = cliente())
                c->close();
            return true;
        }
        auto novo = std::make_shared<ModbusClient>(config_.Get_TCP_IP(), config_.Get_PORT_TCP_IP());
        substitui(novo);
        novo->connect();
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

bool Transporte_Modbus::Cliente_Conectado() const
{
    const std::shared_ptr<ModbusClient> c = cliente();
    return c && c->is_connected();
}

// Probes the port with `QSerialPort`, apart from the Modbus client; true only when it opens for
// read and write.
bool Transporte_Modbus::Test_Port_Serial(const QString &port)
{
    QSerialPort serial;
    serial.setPortName(port);
    if (!serial.open(QIODevice::ReadWrite))
        return false;
    serial.close();
    return true;
}

// Changes no client; each later request picks the address up through `unidade()`. Then waits
// `delay` seconds.
void Transporte_Modbus::config_Address_Read(int address, double delay)
{
    config_.Set_Address(address);
    {
        std::lock_guard<std::mutex> g(m_);
        enderecoBus_ = address;
    }
    calvetra::sleepFor(delay);
}

void Transporte_Modbus::config_Address_Write(int address)
{
    config_.Set_Address(address);
    std::shared_ptr<ModbusClient> c;
    {
        std::lock_guard<std::mutex> g(m_);
        enderecoBus_ = address;
        c = cliente_;
    }
    c->unitidentifier(address);
    calvetra::sleepFor(0.5);
}

// Exceptions from the client are not caught here. An empty reply gives a default
// `Leitura_Registro`; otherwise the value goes through `readHoldingRegistersMax` with its default
// limit.
Leitura_Registro Transporte_Modbus::readHoldingRegistersSingle(int registro)
{
    const std::shared_ptr<ModbusClient> c = cliente();
    c->unitidentifier(unidade());
    const std::vector<std::uint16_t> v = c->read_holdingregisters(registro, 1);
    if (v.empty())
        return Leitura_Registro{};
    return readHoldingRegistersMax(v.front());
}

// `nullopt` on any exception or a short reply: asking for 4 registers and getting 3 fails.
std::optional<std::vector<int>> Transporte_Modbus::readHoldingRegistersMultiple(int first, int count)
{
    try {
        const std::shared_ptr<ModbusClient> c = cliente();
        c->unitidentifier(unidade());
        const std::vector<std::uint16_t> v = c->read_holdingregisters(first, count);
        if (v.size() != static_cast<std::size_t>(count))
            return std::nullopt;
        return std::vector<int>(v.begin(), v.end());
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

// Returns whatever the client read, of any length; exceptions pass to the caller.
std::vector<std::uint16_t> Transporte_Modbus::readHoldingRegistersBlock(int first, int count)
{
    const std::shared_ptr<ModbusClient> c = cliente();
    c->unitidentifier(unidade());
    return c->read_holdingregisters(first, count);
}

// Example with a limit of 1000: 999 gives 999, while 1000 gives an empty reading.
Leitura_Registro Transporte_Modbus::readHoldingRegistersMax(long long value, long long limit)
{
    if (value >= limit)
        return Leitura_Registro{};
    return Leitura_Registro{static_cast<int>(value)};
}

// Always waits 1 s before the write, and 0.5 s after it on RS485; false when the client throws.
bool Transporte_Modbus::WriteSingleRegister(int registro, long long value)
{
    calvetra::sleepFor(1.0);
    const bool rs485 = config_.Get_SerialEnable() == COM_RS485;
    bool ok = false;
    try {
        const std::shared_ptr<ModbusClient> c = cliente();
        c->unitidentifier(unidade());
        c->write_single_register(registro, value);
        ok = true;
    } catch (const std::exception &) {
        ok = false;
    }
    if (rs485)
        calvetra::sleepFor(0.5);
    return ok;
}

// RS485 only. Reading register 255 of unit 47 leaves the client set to unit 47, but every request
// method sets `unidade()` again before it sends.
void Transporte_Modbus::Limpa_Buffer()
{
    if (config_.Get_SerialEnable() != COM_RS485)
        return;
    try {
        const std::shared_ptr<ModbusClient> c = cliente();
        c->unitidentifier(47);
        c->read_holdingregisters(255, 1);
    } catch (const std::exception &) {
        // The clean-up read only drains the line; its outcome does not matter.
    }
}

// Counts the error in `Diag::Error` and prints it with `Diag::Scan` in bold red ANSI; the flush
// makes the line appear at once.
void Transporte_Modbus::Print_Error(const QString &what)
{
    const int e = ++Diag::Error;
    std::printf("\033[1;31mErro: %d  Escritas: %d  %s\033[0m\n", e, Diag::Scan.load(), qPrintable(what));
    std::fflush(stdout);
}

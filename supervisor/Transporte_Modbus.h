// SPDX-License-Identifier: GPL-3.0-or-later
// Transporte_Modbus: the device transport, the one Modbus client (serial or
// TCP) that the poll worker drives, opened and reopened from the
// communication settings it is given.
//
// Threads. Every bus operation runs on the poll worker. The client is handed
// out as a shared pointer under a short lock and used outside it, so a window
// asking whether the line is open never waits on bus I/O.
#pragma once

#include "Defaut_Setup.h"

#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace calvetra {
class ModbusClient;
}

class Transporte_Modbus {
public:
    // A serial client for the configured port, not opened. `config` outlives
    // the transport.
    explicit Transporte_Modbus(Config_Comunicacao &config);
    ~Transporte_Modbus();
    Transporte_Modbus(const Transporte_Modbus &) = delete;
    Transporte_Modbus &operator=(const Transporte_Modbus &) = delete;

    // A new serial client for the configured port with its bit rate, not opened.
    bool Open_Port_Serial();
    // A new serial client with time-out, parity, bit rate and stop bits, opened.
    bool conect_Serial();
    // Why the latest conect_Serial failed: what the system said, and the same
    // after the port's name; both empty after one that succeeded.
    QString Motivo_Conexao() const;
    QString Erro_Conexao_Serial() const;
    // The open serial line: its errno when it has hung up or failed (0 while
    // sound), and whether its path now names another device (or none).
    int Erro_Linha_Serial() const;
    bool Dispositivo_Substituido() const;
    // Closes the current client's line (reopened by conect_Serial).
    void Fecha_Cliente();
    // What the configured serial port's path names now: empty when nothing,
    // otherwise a text that changes when another device takes the name.
    QString Marca_Porta_Serial() const;
    // true: a new TCP client for the configured address and port, connected
    // (5 s limit); false: closes the current client.
    bool Open_Port_TCP(bool open);
    // Whether the current client is connected (TCP) or open (serial).
    bool Cliente_Conectado() const;
    // Whether a serial port of that name can be opened (and is closed at once).
    // GUI thread, only while no scan holds the port.
    static bool Test_Port_Serial(const QString &port = QStringLiteral("COM1"));

    // Switches the bus to a device for reading (it also becomes the current
    // device address of the settings), then waits the delay (seconds).
    void config_Address_Read(int address = 1, double delay = 0.5);
    // Switches the bus to a device for writing (unit id set), then waits 0.5 s.
    void config_Address_Write(int address = 1);
    // Reads one holding register at the unit of the unit id rule. 65535 gives
    // the failure marker; a transport failure is thrown (std::exception).
    Leitura_Registro readHoldingRegistersSingle(int registro = 0);
    // Reads `count` registers from `first`; nothing ("error reading") on any failure.
    std::optional<std::vector<int>> readHoldingRegistersMultiple(int first = 0, int count = 1);
    // Reads `count` registers from `first` at the unit of the unit id rule; a
    // transport failure or an exception reply is thrown (std::exception).
    std::vector<std::uint16_t> readHoldingRegistersBlock(int first, int count);
    // The failure marker when value >= limit, else the value.
    static Leitura_Registro readHoldingRegistersMax(long long value = 0, long long limit = 65535);
    // Waits 1 s, writes the register (function 6); on RS-485 then waits 0.5 s.
    // True on success, false on any failure.
    bool WriteSingleRegister(int registro = 0, long long value = 0);
    // RS-485 only: a read of unit 47, register 255, whose outcome is ignored.
    void Limpa_Buffer();

    // Communication-error flag (0 or 1): the TCP connection of a run could not be opened.
    std::atomic<int> viewError{0};

    // Counts a failure in the diagnostic error counter and prints a trace line.
    static void Print_Error(const QString &what = QString());

private:
    // The unit id of the next request, by the unit id rule.
    int unidade() const;
    std::shared_ptr<calvetra::ModbusClient> cliente() const;
    // Closes the current client and puts the new one in its place.
    void substitui(std::shared_ptr<calvetra::ModbusClient> novo);

    Config_Comunicacao &config_;
    mutable std::mutex m_;
    QString motivoConexao_;
    // The Modbus client (never null) and the address the worker last switched
    // the bus to (-1: none yet, the current device address is used). Reads and
    // writes go to the bus address, so a device address re-applied from a
    // window during a scan does not redirect them.
    std::shared_ptr<calvetra::ModbusClient> cliente_;
    int enderecoBus_ = -1;
};

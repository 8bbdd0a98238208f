// SPDX-License-Identifier: GPL-3.0-or-later
// ModbusClient: the polling side of every Modbus exchange, Modbus RTU over a
// serial port or Modbus TCP to a gateway (fixed by the constructor), one
// request at a time. Framing lives in modbusFrame; this class only moves bytes
// and turns the framing's faults into the failure kinds of modbusException.
//
// Threads. A client is used by one thread at a time, and needs no event loop.
// A serial client opens its port in connect(), which must run on a thread
// started by QThread (the poll worker, say) or on the application's thread;
// after that the exchanges read and write the port's descriptor and any
// thread may make them or close the port. A TCP client has one listener
// thread per connection that receives into a shared buffer; the requester
// takes what arrives until its reply is complete, bounded by the 5 s limit.
#pragma once

#include "modbusException.h"
#include "modbusFrame.h"

#include <QString>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QSerialPort;

namespace calvetra {

// Parity codes (also what the settings store).
struct Parity {
    enum : int { even = 0, odd = 1, none = 2 };
};

// Stop-bit codes (also what the settings store).
struct Stopbits {
    enum : int { one = 0, two = 1, onePointFive = 2 };
};

class ModbusClient {
public:
    // A serial client for a port name or path ("COM1", "/dev/ttyUSB0", a pty link); not open.
    explicit ModbusClient(const QString &serialPort);
    // A TCP client for a server address and port; not connected.
    ModbusClient(const QString &ipAddress, int port);
    ~ModbusClient();

    ModbusClient(const ModbusClient &) = delete;
    ModbusClient &operator=(const ModbusClient &) = delete;

    // Serial: opens the port with the current settings (8 data bits, no flow
    // control). TCP: connects within 5 s and starts the listener. A failure of
    // the port or socket facility is thrown as TransportException.
    void connect();
    // Serial: closes the port. TCP: stops the listener, shuts the socket down, closes it.
    void close();
    bool is_connected() const;
    // Serial: the open line has hung up or failed (I/O error, device gone)
    // since connect(); its errno, or 0 while it looks sound. Any thread.
    int line_error() const { return lineError_.load(); }
    // Serial: the port's path no longer names the device connect() opened
    // (removed, or a new device under the same name, such as a re-plugged USB
    // adapter or a restarted pty link). False before connect() and for TCP.
    bool device_replaced() const;
    // TCP: the connection still takes requests. After the peer closed it, or
    // after a receive time-out, every request fails at once until connect().
    // False before connect() and for serial.
    bool tcp_receiving();

    // Setters. Serial settings and the time limit apply at the next connect();
    // the unit identifier at the next request.
    void port(int port);
    void ipaddress(const QString &ipAddress);
    void unitidentifier(int unitIdentifier);
    void baudrate(int baudRate);
    void parity(int parityCode);
    void stopbits(int stopBitsCode);
    void timeout(double seconds);

    // Function 1: `quantity` coils from `starting_address`.
    std::vector<bool> read_coils(int starting_address, int quantity);
    // Function 2.
    std::vector<bool> read_discreteinputs(int starting_address, int quantity);
    // Function 3: `quantity` registers, register `starting_address` first.
    std::vector<std::uint16_t> read_holdingregisters(int starting_address, int quantity);
    // Function 4.
    std::vector<std::uint16_t> read_inputregisters(int starting_address, int quantity);
    // Function 5.
    void write_single_coil(int starting_address, bool value);
    // Function 6: `value` is sent as its low 16 bits.
    void write_single_register(int starting_address, long long value);
    // Function 15.
    void write_multiple_coils(int starting_address, const std::vector<bool> &values);
    // Function 16.
    void write_multiple_registers(int starting_address, const std::vector<std::uint16_t> &values);

private:
    // Counts the request and checks that a serial port is open.
    void beginRequest();
    // Sends the request and returns its reply after every check, or throws its failure kind.
    frame::Reply transfer(const frame::Request &request);
    frame::Reply serialExchange(const frame::Request &request);
    void noteLineError(int error);
    frame::Reply tcpExchange(const frame::Request &request);
    frame::Reply read(std::uint8_t function, int startingAddress, int quantity);
    void connectTcp();
    void closeTcp();
    void listen();

    const bool serial_;

    // Serial.
    QString serialPort_;
    std::unique_ptr<QSerialPort> port_;
    int baudRate_ = 9600;
    int parity_ = Parity::even;
    int stopBits_ = Stopbits::one;
    double timeout_ = 5.0;
    std::chrono::milliseconds openTimeout_{5000};  // the time limit in force on the open port
    std::atomic<int> lineError_{0};
    bool opened_ = false;                  // the identity below is that of the open device
    unsigned long long openedDev_ = 0, openedIno_ = 0, openedRdev_ = 0;

    // TCP.
    QString ipAddress_;
    int tcpPort_ = 0;
    int socket_ = -1;
    std::atomic<bool> connected_{false};
    std::thread listener_;
    std::mutex mutex_;                     // guards the fields below
    std::condition_variable changed_;      // bytes received, a request waiting, listener ended, stop
    frame::Bytes buffer_;                  // bytes received and not yet taken by the request
    bool waiting_ = false;                 // a request waits for its reply
    std::chrono::steady_clock::time_point deadline_;  // the waiting request's time limit
    bool listening_ = false;               // listener running and not failed
    bool stop_ = false;

    std::uint8_t unit_ = 1;
    std::uint32_t transaction_ = 0;
};

// Two registers, the low 16 bits first.
std::array<std::uint16_t, 2> convert_double_to_two_registers(std::uint32_t value);
// IEEE 754 single precision, bytes b0..b3 least significant first: {b0 + 256 b1, b2 + 256 b3}.
std::array<std::uint16_t, 2> convert_float_to_two_registers(float value);
std::uint32_t convert_registers_to_double(const std::array<std::uint16_t, 2> &registers);
float convert_registers_to_float(const std::array<std::uint16_t, 2> &registers);

} // namespace calvetra

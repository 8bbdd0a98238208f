// SPDX-License-Identifier: GPL-3.0-or-later
// The failure kinds of the Modbus client. Every kind derives from
// ModbusException and carries its message; each message is produced in one
// place (modbusException.cpp), and callers never parse messages.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace calvetra {

class ModbusException : public std::runtime_error {
public:
    explicit ModbusException(const std::string &message);
    // Exception reply code 4 (slave device failure) is reported as the base kind.
    static ModbusException errorReading();
};

// A request on a serial client whose port is not open.
class SerialPortNotOpenedException : public ModbusException {
public:
    SerialPortNotOpenedException();
};

// A read with a starting address or quantity outside the function's limits;
// nothing is sent. maxQuantity is 125 for registers, 2000 for bits.
class InvalidArgumentException : public ModbusException {
public:
    explicit InvalidArgumentException(int maxQuantity);
};

// A serial reply shorter than expected when the time limit expired.
class TimeoutError : public ModbusException {
public:
    TimeoutError();
};

// Exception reply code 1.
class FunctionCodeNotSupportedException : public ModbusException {
public:
    FunctionCodeNotSupportedException();
};

// Exception reply code 2; the message depends on the function code.
class StartingAddressInvalidException : public ModbusException {
public:
    explicit StartingAddressInvalidException(std::uint8_t functionCode);
};

// Exception reply code 3; the message depends on the function code.
class QuantityInvalidException : public ModbusException {
public:
    explicit QuantityInvalidException(std::uint8_t functionCode);
};

// An exception reply with a code other than 1..4 (5 acknowledge, 6 busy,
// 10 and 11 from a gateway that cannot reach its target, ...); the message
// carries the code.
class ExceptionReplyException : public ModbusException {
public:
    explicit ExceptionReplyException(std::uint8_t exceptionCode);
    std::uint8_t code() const { return code_; }

private:
    std::uint8_t code_;
};

// The CRC of a serial reply does not match its bytes.
class CRCCheckFailedException : public ModbusException {
public:
    CRCCheckFailedException();
};

// A read reply whose byte count is not the data length asked for
// (twice the quantity of registers): its values cannot be trusted.
class ByteCountMismatchException : public ModbusException {
public:
    ByteCountMismatchException();
};

// A TCP reply whose transaction id, protocol id or unit is not the request's:
// the answer to another request, or from another device.
class HeaderMismatchException : public ModbusException {
public:
    HeaderMismatchException();
};

// A TCP reply that answers another function than the one asked.
class FunctionMismatchException : public ModbusException {
public:
    FunctionMismatchException();
};

// A TCP reply whose length field is not the length of the answer asked for.
class LengthMismatchException : public ModbusException {
public:
    LengthMismatchException();
};

// No TCP reply within the time limit, or the connection's listener has ended.
class TCPTimeoutException : public ModbusException {
public:
    TCPTimeoutException();
};

// A TCP reply shorter than its header's length field says, when the time
// limit expired.
class ReplyTooShortException : public ModbusException {
public:
    ReplyTooShortException();
};

// Defined for connection failures; no operation of the client reports it.
class ConnectionException : public ModbusException {
public:
    explicit ConnectionException(const std::string &message);
};

// A failure of the serial port or socket facility itself (opening the port,
// connecting, sending), carrying the facility's own text.
class TransportException : public ModbusException {
public:
    explicit TransportException(const std::string &facilityMessage);
};

// What went wrong with a request, as the framing functions report it.
enum class Fault : std::uint8_t {
    None,
    Timeout,          // serial reply incomplete at the time limit
    ExceptionReply,   // the slave answered with an exception code
    CrcMismatch,      // serial reply CRC differs
    ReplyTooShort,    // TCP reply shorter than its length field says
    TcpTimeout,       // no TCP reply, or the listener has ended
    ByteCountMismatch,// read reply whose byte count is not the length asked
    HeaderMismatch,   // TCP reply of another transaction, protocol or unit
    FunctionMismatch, // TCP reply to another function
    LengthMismatch,   // TCP reply whose length field is not the answer's
};

// Throws the kind of a fault. exceptionCode is used for Fault::ExceptionReply
// only; functionCode chooses the messages of exception codes 2 and 3.
// Fault::None is a programming error and throws std::logic_error.
[[noreturn]] void throwFault(Fault fault, std::uint8_t functionCode, std::uint8_t exceptionCode = 0);

// Throws the kind of an exception reply code for the function code (codes
// outside 1..4: ExceptionReplyException).
[[noreturn]] void throwExceptionReply(std::uint8_t functionCode, std::uint8_t exceptionCode);

// The exception reply code a failure carries: 1, 2 or 3 for their kinds, the
// code of an ExceptionReplyException; 0 for any other failure (code 4 has no
// kind of its own and gives 0 too).
int exceptionCodeOf(const std::exception &failure);

} // namespace calvetra

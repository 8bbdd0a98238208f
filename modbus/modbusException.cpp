// SPDX-License-Identifier: GPL-3.0-or-later
#include "modbusException.h"

namespace calvetra {

namespace {

// Exception codes 2 and 3 read differently for the single writes.
const char *addressMessage(std::uint8_t functionCode)
{
    // Exception code 2 names a single address for function 5 (write single coil) and function 6
    // (write single register); every other function code, reads and multiple writes included, gets
    // the range message.
    switch (functionCode) {
    case 5: return "Address invalid";
    case 6: return "Register address invalid";
    default: return "Starting address invalid or starting address + quantity invalid";
    }
}

// Exception code 3 on a single write means the value itself was refused, since those requests
// carry no quantity.
const char *quantityMessage(std::uint8_t functionCode)
{
    switch (functionCode) {
    case 5: return "Value invalid";
    case 6: return "Invalid Register Value";
    default: return "quantity invalid";
    }
}

// Names only the codes without a kind of their own; for example, code 7 or 12 reads "unknown
// exception code".
const char *exceptionName(std::uint8_t code)
{
    switch (code) {
    case 5: return "acknowledge";
    case 6: return "slave device busy";
    case 8: return "memory parity error";
    case 10: return "gateway path unavailable";
    case 11: return "gateway target device failed to respond";
    default: return "unknown exception code";
    }
}

} // namespace

ModbusException::ModbusException(const std::string &message) : std::runtime_error(message) {}

// Exception reply code 4 becomes the base kind, so exceptionCodeOf cannot tell it from other
// failures and gives 0.
ModbusException ModbusException::errorReading() { return ModbusException("error reading"); }

SerialPortNotOpenedException::SerialPortNotOpenedException()
    : ModbusException("serial port not opened") {}

// With maxQuantity 125 the message ends "quantity must be 0 - 125".
InvalidArgumentException::InvalidArgumentException(int maxQuantity)
    : ModbusException("Starting address must be 0 - 65535; quantity must be 0 - "
                      + std::to_string(maxQuantity)) {}

TimeoutError::TimeoutError() : ModbusException("Read timeout Exception") {}

FunctionCodeNotSupportedException::FunctionCodeNotSupportedException()
    : ModbusException("Function code not supported by master") {}

StartingAddressInvalidException::StartingAddressInvalidException(std::uint8_t functionCode)
    : ModbusException(addressMessage(functionCode)) {}

QuantityInvalidException::QuantityInvalidException(std::uint8_t functionCode)
    : ModbusException(quantityMessage(functionCode)) {}

// For code 6 the message reads "Exception reply, code 6 (slave device busy)". code_ is kept so
// exceptionCodeOf can return it without parsing text.
ExceptionReplyException::ExceptionReplyException(std::uint8_t exceptionCode)
    : ModbusException("Exception reply, code " + std::to_string(exceptionCode) + " ("
                      + exceptionName(exceptionCode) + ")"),
      code_(exceptionCode) {}

CRCCheckFailedException::CRCCheckFailedException() : ModbusException("CRC check failed") {}

ByteCountMismatchException::ByteCountMismatchException() : ModbusException("Byte count mismatch") {}

HeaderMismatchException::HeaderMismatchException()
    : ModbusException("Reply header does not match the request") {}

FunctionMismatchException::FunctionMismatchException()
    : ModbusException("Reply to another function") {}

LengthMismatchException::LengthMismatchException()
    : ModbusException("Reply length field mismatch") {}

TCPTimeoutException::TCPTimeoutException() : ModbusException("Read Timeout") {}

ReplyTooShortException::ReplyTooShortException() : ModbusException("Reply too short") {}

ConnectionException::ConnectionException(const std::string &message) : ModbusException(message) {}

TransportException::TransportException(const std::string &facilityMessage)
    : ModbusException(facilityMessage) {}

void throwExceptionReply(std::uint8_t functionCode, std::uint8_t exceptionCode)
{
    // Codes 1 to 4 get distinct kinds, with code 4 as the base kind; anything else, 0 included,
    // keeps its number in an ExceptionReplyException.
    switch (exceptionCode) {
    case 1: throw FunctionCodeNotSupportedException();
    case 2: throw StartingAddressInvalidException(functionCode);
    case 3: throw QuantityInvalidException(functionCode);
    case 4: throw ModbusException::errorReading();
    default: throw ExceptionReplyException(exceptionCode);
    }
}

void throwFault(Fault fault, std::uint8_t functionCode, std::uint8_t exceptionCode)
{
    switch (fault) {
    case Fault::Timeout: throw TimeoutError();
    // throwExceptionReply is noreturn, so this case never falls through into CrcMismatch.
    case Fault::ExceptionReply: throwExceptionReply(functionCode, exceptionCode);
    case Fault::CrcMismatch: throw CRCCheckFailedException();
    case Fault::ReplyTooShort: throw ReplyTooShortException();
    case Fault::TcpTimeout: throw TCPTimeoutException();
    case Fault::ByteCountMismatch: throw ByteCountMismatchException();
    case Fault::HeaderMismatch: throw HeaderMismatchException();
    case Fault::FunctionMismatch: throw FunctionMismatchException();
    case Fault::LengthMismatch: throw LengthMismatchException();
    // Fault::None leaves the switch. A value outside the enumerators does too, and both end at the
    // logic_error below.
    case Fault::None: break;
    }
    throw std::logic_error("throwFault without a fault");
}

int exceptionCodeOf(const std::exception &failure)
{
    // The four kinds tested are siblings under ModbusException, so the order of the casts does not
    // change the result. A failure that is not a Modbus kind, or the base kind from code 4, falls
    // through to 0.
    if (dynamic_cast<const FunctionCodeNotSupportedException *>(&failure))
        return 1;
    if (dynamic_cast<const StartingAddressInvalidException *>(&failure))
        return 2;
    if (dynamic_cast<const QuantityInvalidException *>(&failure))
        return 3;
    if (const auto *e = dynamic_cast<const ExceptionReplyException *>(&failure))
        return e->code();
    return 0;
}

} // namespace calvetra

// SPDX-License-Identifier: GPL-3.0-or-later
#include "modbusFrame.h"

namespace calvetra::frame {

namespace {

// Offset of the first data byte in an RTU read reply; e.g. a read of 3 registers puts the values
// at bytes 3..8 and the CRC at bytes 9..10.
constexpr std::size_t kRtuDataOffset = 3;  // unit, function, byte count
// Offset of the first data byte in a TCP read reply: 7 header bytes (transaction, protocol,
// length, unit), then function and byte count.
constexpr std::size_t kTcpDataOffset = 9;  // 7-byte header, function, byte count
// The RTU reply to a write: unit, function, 2 address bytes, 2 value or quantity bytes, 2 CRC
// bytes.
constexpr std::size_t kWriteReplyLength = 8;

// Big-endian, like every 16-bit Modbus field: 0x1234 is written as 0x12 then 0x34.
void putU16(Bytes &out, std::uint16_t v)
{
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
}

Reply exceptionReply(std::uint8_t code)
{
    Reply r;
    r.fault = Fault::ExceptionReply;
    r.exceptionCode = code;
    return r;
}

Reply faultReply(Fault fault)
{
    Reply r;
    r.fault = fault;
    return r;
}

// The values of a read reply whose data starts at `data` and is long enough.
Reply extract(const Request &request, const std::uint8_t *data)
{
    // Callers check the byte count and length first, so the loops read exactly replyDataLength()
    // bytes from data.
    Reply r;
    if (request.readsRegisters()) {
        // Registers come high byte first: the bytes 0x01 0x2C give 300.
        r.registers.resize(request.quantity);
        for (std::size_t i = 0; i < request.quantity; ++i)
            r.registers[i] = static_cast<std::uint16_t>((data[2 * i] << 8) | data[2 * i + 1]);
    } else if (request.readsBits()) {
        // Bits are packed least significant bit first: value 0 is bit 0 of the first byte, and
        // value 8 is bit 0 of the second.
        r.bits.resize(request.quantity);
        for (std::size_t i = 0; i < request.quantity; ++i)
            r.bits[i] = (data[i / 8] >> (i % 8)) & 1;
    }
    // For any other function both vectors stay empty and the fault stays None.
    return r;
}

} // namespace

// Register reads carry two bytes per value. Bit reads carry one bit per value, rounded up to whole
// bytes: 10 coils need (10 + 7) / 8 = 2 bytes. Writes carry no read data.
std::size_t Request::replyDataLength() const
{
    if (readsRegisters())
        return 2u * quantity;
    if (readsBits())
        return (quantity + 7u) / 8u;
    return 0;
}

// A read of 3 registers waits for 3 + 6 + 2 = 11 bytes; every other function waits for the 8-byte
// write echo.
std::size_t Request::rtuReplyLength() const
{
    if (readsRegisters() || readsBits())
        return kRtuDataOffset + replyDataLength() + 2;
    return kWriteReplyLength;
}

// TCP has no CRC, so 3 registers give 9 + 6 = 15 bytes; a write echo is 7 + 1 + 4 = 12 bytes.
std::size_t Request::tcpReplyLength() const
{
    if (readsRegisters() || readsBits())
        return kTcpDataOffset + replyDataLength();
    return kTcpDataOffset - 1 + 4;  // header, function, the echoed address and value or quantity
}

// Any function other than the two bit reads gets the register limit.
int readQuantityLimit(std::uint8_t function)
{
    return (function == ReadCoils || function == ReadDiscreteInputs) ? 2000 : 125;
}

// The arguments are long so that values outside uint16 are refused before readRequest narrows
// them; e.g. 126 holding registers fail, while 126 coils pass.
bool readArgumentsValid(std::uint8_t function, long startingAddress, long quantity)
{
    return startingAddress >= 0 && startingAddress <= 65535 && quantity >= 0
        && quantity <= readQuantityLimit(function);
}

// quantity is kept on the request as well as encoded, because the reply length and extract both
// use it.
Request readRequest(std::uint8_t function, std::uint16_t startingAddress, std::uint16_t quantity)
{
    Request r;
    r.function = function;
    r.quantity = quantity;
    putU16(r.data, startingAddress);
    putU16(r.data, quantity);
    return r;
}

// On is encoded as 0xFF00 and off as 0x0000. quantity stays 0, so the reply is taken as a write
// echo.
Request writeSingleCoilRequest(std::uint16_t address, bool value)
{
    Request r;
    r.function = WriteSingleCoil;
    putU16(r.data, address);
    putU16(r.data, value ? 0xFF00 : 0x0000);
    return r;
}

Request writeSingleRegisterRequest(std::uint16_t address, std::uint16_t value)
{
    Request r;
    r.function = WriteSingleRegister;
    putU16(r.data, address);
    putU16(r.data, value);
    return r;
}

Request writeMultipleCoilsRequest(std::uint16_t startingAddress, const std::vector<bool> &values)
{
    Request r;
    r.function = WriteMultipleCoils;
    putU16(r.data, startingAddress);
    putU16(r.data, static_cast<std::uint16_t>(values.size()));
    // 10 values need 2 bytes, and value 9 sets bit 1 of the second byte, the same packing extract
    // reads back.
    const std::size_t byteCount = (values.size() + 7) / 8;
    r.data.push_back(static_cast<std::uint8_t>(byteCount));
    const std::size_t first = r.data.size();
    // Zero-filled, so only true values need setting and the unused high bits of the last byte stay
    // 0.
    r.data.resize(first + byteCount, 0);
    for (std::size_t i = 0; i < values.size(); ++i)
        if (values[i])
            r.data[first + i / 8] |= static_cast<std::uint8_t>(1u << (i % 8));
    return r;
}

Request writeMultipleRegistersRequest(std::uint16_t startingAddress,
                                      const std::vector<std::uint16_t> &values)
{
    Request r;
    r.function = WriteMultipleRegisters;
    putU16(r.data, startingAddress);
    putU16(r.data, static_cast<std::uint16_t>(values.size()));
    // The byte count is two per register, cut to 8 bits by the cast.
    r.data.push_back(static_cast<std::uint8_t>(2 * values.size()));
    for (std::uint16_t v : values)
        putU16(r.data, v);
    return r;
}

std::uint16_t crc16(const std::uint8_t *data, std::size_t length)
{
    // Each byte is XORed into the low end and then shifted out one bit at a time, XORing in 0xA001
    // whenever a 1 falls off.
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001)
                            : static_cast<std::uint16_t>(crc >> 1);
    }
    return crc;
}

Bytes rtuFrame(std::uint8_t unit, const Request &request)
{
    Bytes out;
    out.reserve(2 + request.data.size() + 2);
    out.push_back(unit);
    out.push_back(request.function);
    out.insert(out.end(), request.data.begin(), request.data.end());
    // The CRC covers unit, function and data. It is appended low byte first, unlike the big-endian
    // fields inside.
    const std::uint16_t crc = crc16(out.data(), out.size());
    out.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    out.push_back(static_cast<std::uint8_t>(crc >> 8));
    return out;
}

Bytes tcpFrame(std::uint32_t transaction, std::uint8_t unit, const Request &request)
{
    Bytes out;
    // 6 header bytes plus unit and function, then the data.
    out.reserve(8 + request.data.size());
    // Only the low 16 bits fit the transaction field, and decodeTcpReply compares against the same
    // bits.
    putU16(out, static_cast<std::uint16_t>(transaction & 0xFFFF));
    putU16(out, 0);  // protocol identifier
    // Length: the bytes after this field (unit, function, data).
    putU16(out, static_cast<std::uint16_t>(2 + request.data.size()));
    out.push_back(unit);
    out.push_back(request.function);
    out.insert(out.end(), request.data.begin(), request.data.end());
    return out;
}

bool rtuExceptionComplete(std::uint8_t function, const std::uint8_t *bytes, std::size_t length)
{
    if (length < kRtuExceptionLength)
        return false;
    // The unit byte is not compared here; rtuReplyFromOther looks at it.
    if (bytes[1] != exceptionFunction(function))
        return false;
    // The CRC covers unit, function and exception code, and is stored low byte first in bytes 3
    // and 4.
    const std::uint16_t crc = crc16(bytes, 3);
    return bytes[3] == (crc & 0xFF) && bytes[4] == (crc >> 8);
}

bool rtuReplyDone(const Request &request, const std::uint8_t *bytes, std::size_t length)
{
    // Reaching the expected length ends the read whatever the bytes hold; decodeRtuReply judges
    // them afterwards.
    return length >= request.rtuReplyLength() || rtuExceptionComplete(request.function, bytes, length);
}

bool rtuReplyFromOther(std::uint8_t unit, const Request &request, const std::uint8_t *bytes, std::size_t length)
{
    // Decides from the first one or two bytes, so a foreign reply can be dropped early. With
    // nothing received it returns false.
    if (length >= 1 && bytes[0] != unit)
        return true;
    return length >= 2 && bytes[1] != request.function && bytes[1] != exceptionFunction(request.function);
}

Reply decodeRtuReply(const Request &request, const std::uint8_t *bytes, std::size_t length)
{
    // Checked first, so a 5-byte exception, which is shorter than a normal reply, is not taken for
    // a timeout.
    if (rtuExceptionComplete(request.function, bytes, length))
        return exceptionReply(bytes[2]);
    const std::size_t expected = request.rtuReplyLength();
    if (length < expected)
        return faultReply(Fault::Timeout);
    // Bytes past the expected length take no part in any later check.
    length = expected;
    // A full-length reply that carries an exception is reported without its CRC.
    if (bytes[1] == exceptionFunction(request.function))
        return exceptionReply(bytes[2]);
    // e.g. an 11-byte register reply has its CRC computed over bytes 0..8 and stored in byte 9
    // (low) and byte 10 (high).
    const std::uint16_t crc = crc16(bytes, length - 2);
    if (bytes[length - 2] != (crc & 0xFF) || bytes[length - 1] != (crc >> 8))
        return faultReply(Fault::CrcMismatch);
    // A reply that says it carries another number of bytes than asked for is
    // not ours to read, however good its CRC (a register read of one value
    // with byte count 4 would otherwise give a made-up temperature).
    if ((request.readsRegisters() || request.readsBits()) && bytes[2] != request.replyDataLength())
        return faultReply(Fault::ByteCountMismatch);
    return extract(request, bytes + kRtuDataOffset);
}

namespace {

// Big-endian read of two bytes.
std::uint16_t u16At(const std::uint8_t *bytes) { return static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]); }

} // namespace

bool tcpReplyDone(const std::uint8_t *bytes, std::size_t length)
{
    // Nothing can be decided until the 6-byte prefix that ends with the length field has arrived.
    if (length < kTcpLengthOffset)
        return false;
    const std::size_t field = u16At(bytes + 4);
    // e.g. a field of 7 (unit, function, byte count and 4 data bytes) completes at 13 bytes; a
    // field above 254 ends the receive at once.
    return field > kTcpMaxLengthField || length >= kTcpLengthOffset + field;
}

Reply decodeTcpReply(const Request &request, std::uint32_t transaction, std::uint8_t unit,
                     const std::uint8_t *bytes, std::size_t length)
{
    if (length < kTcpLengthOffset)
        return faultReply(Fault::ReplyTooShort);
    const std::size_t field = u16At(bytes + 4);
    // A field below 2 leaves no room for unit and function.
    if (field > kTcpMaxLengthField || field < 2)
        return faultReply(Fault::LengthMismatch);
    if (length < kTcpLengthOffset + field)
        return faultReply(Fault::ReplyTooShort);
    // Bytes after the announced frame take no part in the checks below.
    length = kTcpLengthOffset + field;
    // The header: an answer to another request, another protocol or another
    // unit is not this request's answer, whatever it carries.
    if (u16At(bytes) != (transaction & 0xFFFF) || u16At(bytes + 2) != 0 || bytes[6] != unit)
        return faultReply(Fault::HeaderMismatch);
    if (bytes[7] == exceptionFunction(request.function)) {
        // Whatever its code (a gateway's "target not responding" included),
        // an exception is a refusal, never a success.
        if (length != kTcpExceptionLength)
            return faultReply(Fault::LengthMismatch);
        return exceptionReply(bytes[8]);
    }
    // This is reached only after the exception form is ruled out, so only a normal reply to
    // another function fails here.
    if (bytes[7] != request.function)
        return faultReply(Fault::FunctionMismatch);
    const bool read = request.readsRegisters() || request.readsBits();
    // (A frame of unit and function alone carries no byte count.)
    if (read && length > kTcpDataOffset - 1 && bytes[kTcpDataOffset - 1] != request.replyDataLength())
        return faultReply(Fault::ByteCountMismatch);
    // e.g. a read of 3 registers must be exactly 15 bytes, and a write echo 12.
    if (length != request.tcpReplyLength())
        return faultReply(Fault::LengthMismatch);
    // A write whose echo has the right length succeeds with empty vectors; the echoed address and
    // value are not compared.
    if (!read)
        return Reply{};
    return extract(request, bytes + kTcpDataOffset);
}

} // namespace calvetra::frame

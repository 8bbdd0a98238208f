// SPDX-License-Identifier: GPL-3.0-or-later
// Modbus framing as pure functions over bytes: build a request, check a reply,
// extract its registers or bits. No I/O here; ModbusClient moves the bytes.
//
// The two transports share the request (function code and data) and differ
// only in the wrapping: RTU puts the unit id in front and a CRC-16/MODBUS
// behind, TCP puts a 7-byte header (transaction id, protocol 0, length, unit)
// in front.
#pragma once

#include "modbusException.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace calvetra::frame {

using Bytes = std::vector<std::uint8_t>;

enum FunctionCode : std::uint8_t {
    ReadCoils = 1,
    ReadDiscreteInputs = 2,
    ReadHoldingRegisters = 3,
    ReadInputRegisters = 4,
    WriteSingleCoil = 5,
    WriteSingleRegister = 6,
    WriteMultipleCoils = 15,
    WriteMultipleRegisters = 16,
};

// The function code of an exception reply to a request of functionCode.
constexpr std::uint8_t exceptionFunction(std::uint8_t functionCode) { return functionCode | 0x80; }

// Reply length of a complete RTU exception reply: unit, function, code, CRC.
constexpr std::size_t kRtuExceptionLength = 5;
// A whole TCP exception reply: header, function, code.
constexpr std::size_t kTcpExceptionLength = 9;
// Most bytes one TCP receive takes (a reply may come in several).
constexpr std::size_t kTcpReceiveSize = 256;
// Bytes of the TCP header before its length field counts (transaction,
// protocol, length), and the largest length field a reply can carry (unit,
// function and at most 252 more bytes: a Modbus frame is at most 260 bytes).
constexpr std::size_t kTcpLengthOffset = 6;
constexpr std::size_t kTcpMaxLengthField = 254;

struct Request {
    std::uint8_t function = 0;
    Bytes data;                  // request bytes after the function code
    std::uint16_t quantity = 0;  // registers or bits a read returns; 0 for writes

    bool readsBits() const { return function == ReadCoils || function == ReadDiscreteInputs; }
    bool readsRegisters() const
    {
        return function == ReadHoldingRegisters || function == ReadInputRegisters;
    }
    // Data bytes of a read reply after its byte count.
    std::size_t replyDataLength() const;
    // The serial reply length the exchange waits for.
    std::size_t rtuReplyLength() const;
    // The length of a whole normal TCP reply, header included.
    std::size_t tcpReplyLength() const;
};

// Largest quantity a read of this function accepts: 2000 bits or 125 registers.
int readQuantityLimit(std::uint8_t function);
// Starting address 0..65535 and quantity 0..readQuantityLimit(function).
bool readArgumentsValid(std::uint8_t function, long startingAddress, long quantity);

// Requests. Reads are built from arguments that passed readArgumentsValid.
Request readRequest(std::uint8_t function, std::uint16_t startingAddress, std::uint16_t quantity);
Request writeSingleCoilRequest(std::uint16_t address, bool value);
Request writeSingleRegisterRequest(std::uint16_t address, std::uint16_t value);
// Quantity = number of values (low 16 bits), byte count = data bytes (low 8 bits).
Request writeMultipleCoilsRequest(std::uint16_t startingAddress, const std::vector<bool> &values);
Request writeMultipleRegistersRequest(std::uint16_t startingAddress,
                                      const std::vector<std::uint16_t> &values);

// CRC-16/MODBUS: initial 0xFFFF, reflected polynomial 0xA001, no final XOR.
std::uint16_t crc16(const std::uint8_t *data, std::size_t length);

// unit, function, data, CRC low byte, CRC high byte.
Bytes rtuFrame(std::uint8_t unit, const Request &request);
// The low 16 bits of the transaction id go into the header.
Bytes tcpFrame(std::uint32_t transaction, std::uint8_t unit, const Request &request);

struct Reply {
    Fault fault = Fault::None;
    std::uint8_t exceptionCode = 0;        // with Fault::ExceptionReply
    std::vector<std::uint16_t> registers;  // reads of registers
    std::vector<bool> bits;                // reads of bits
};

// True when the first bytes received on the serial line are already a
// complete exception reply to this function: 5 bytes, function + 0x80, any
// exception code and a valid CRC. The exchange stops reading there
// instead of waiting out the time limit for the longer normal reply.
bool rtuExceptionComplete(std::uint8_t function, const std::uint8_t *bytes, std::size_t length);

// True when the serial read can stop: the expected length is in, or the
// bytes in are already a complete exception reply.
bool rtuReplyDone(const Request &request, const std::uint8_t *bytes, std::size_t length);

// True once the first bytes of a serial reply show it comes from another unit
// or answers another function (neither the function nor its exception form).
bool rtuReplyFromOther(std::uint8_t unit, const Request &request, const std::uint8_t *bytes, std::size_t length);

// The bytes read for a serial request (at most rtuReplyLength; any further
// bytes are not part of the reply and are ignored).
Reply decodeRtuReply(const Request &request, const std::uint8_t *bytes, std::size_t length);
// True when the TCP receive can stop: the frame that the header's length
// field announces is complete, or that field is beyond any reply's (the
// bytes can then never become one).
bool tcpReplyDone(const std::uint8_t *bytes, std::size_t length);

// The bytes received for a TCP request sent with this transaction id and unit.
// Only the frame the length field announces is looked at (bytes after it are
// not part of the reply). A reply is taken only when it answers the request:
// its transaction id (low 16 bits), protocol 0, unit, function, length field
// and byte count all match; otherwise it is a failure.
Reply decodeTcpReply(const Request &request, std::uint32_t transaction, std::uint8_t unit,
                     const std::uint8_t *bytes, std::size_t length);

} // namespace calvetra::frame

// SPDX-License-Identifier: GPL-3.0-or-later
// The server side of Modbus as pure functions over bytes: answer a request
// PDU from a register space, frame RTU requests out of a byte stream, wrap
// replies for RTU (unit + CRC) and TCP (MBAP header). No I/O here.
#pragma once

#include "modbusFrame.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace relaysim {

using calvetra::frame::Bytes;

enum Exception : std::uint8_t {
    kIllegalFunction = 1,
    kIllegalAddress = 2,
    kIllegalValue = 3,
    kDeviceFailure = 4,
    kGatewayTargetFailed = 11,
};

// Holding registers as a server sees them. Each call returns 0 or an exception code.
class RegisterSpace {
public:
    virtual ~RegisterSpace() = default;
    virtual std::uint8_t readRegister(std::uint16_t address, std::uint16_t &value) = 0;
    virtual std::uint8_t writeRegister(std::uint16_t address, std::uint16_t value) = 0;
    // In a read of several registers whose first and last are known, the
    // unknown ones between read 0 instead of failing the read (exception 2).
    virtual bool gapsReadZero() const { return false; }
};

// Answers function 3 (1..125 registers, all of them known), 6 and 16
// (1..123 registers); any other function gets exception 1.
Bytes handlePdu(RegisterSpace &space, const Bytes &pdu);
Bytes exceptionPdu(std::uint8_t function, std::uint8_t code);
// True for the functions that change registers (executed on a broadcast).
bool isWrite(const Bytes &pdu);

// unit, PDU, CRC low, CRC high (the CRC is the client's calvetra::frame::crc16).
Bytes rtuFrame(std::uint8_t unit, const Bytes &pdu);

// Cuts RTU request frames out of a serial byte stream. A frame whose length
// follows from its function code ends when that many bytes have come; any
// other frame ends at a silence of `gap` seconds. A frame with a bad CRC is
// dropped, and so is everything after it until the line has been silent for
// `gap`, as a slave that lost the frame boundaries would do.
class RtuFramer {
public:
    explicit RtuFramer(double gap) : gap_(gap) {}

    // Bytes received at time now; returns the frames they complete (unit + PDU, CRC removed).
    std::vector<Bytes> feed(const std::uint8_t *data, std::size_t n, double now);
    // Call when the line has been quiet: ends a frame of unknown length, drops
    // an incomplete one. Returns the frame it ends, if its CRC is good.
    std::optional<Bytes> expire(double now);
    // When expire() has something to do; +infinity when nothing is pending.
    double deadline() const;
    std::uint64_t badFrames() const { return bad_; }

private:
    std::optional<Bytes> take(std::size_t length);

    double gap_;
    Bytes buf_;
    double lastByte_ = 0.0;
    bool discarding_ = false;
    std::uint64_t bad_ = 0;
};

// Modbus TCP: header fields of a complete request frame.
struct TcpRequest {
    std::uint16_t transaction = 0;
    std::uint8_t unit = 0;
    Bytes pdu;
};

// Takes one complete request off the front of buf. nullopt while incomplete;
// sets `broken` when the header cannot be a Modbus TCP request (close the connection).
std::optional<TcpRequest> takeTcpRequest(Bytes &buf, bool &broken);
Bytes tcpFrame(std::uint16_t transaction, std::uint8_t unit, const Bytes &pdu);

} // namespace relaysim

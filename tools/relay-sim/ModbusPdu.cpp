// SPDX-License-Identifier: GPL-3.0-or-later
#include "ModbusPdu.h"

namespace relaysim {

namespace {

using namespace calvetra::frame;

// Reads the big-endian word at byte offset `at`, so bytes 0x01 0x2C give 300. Nothing here checks
// bounds: the caller must know that `at + 1` is inside b.
std::uint16_t word(const Bytes &b, std::size_t at)
{
    return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]);
}

// Appends the word high byte first, the order Modbus uses for every field except the RTU CRC.
void putWord(Bytes &b, std::uint16_t v)
{
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
}

Bytes readHolding(RegisterSpace &space, const Bytes &pdu)
{
    // Function 3 carries the function code, then the start address and the count of two bytes
    // each: exactly five bytes.
    if (pdu.size() != 5)
        return exceptionPdu(pdu[0], kIllegalValue);
    const std::uint16_t start = word(pdu, 1), count = word(pdu, 3);
    // The reply's byte count is one byte, and 125 registers make 250 bytes.
    if (count < 1 || count > 125)
        return exceptionPdu(pdu[0], kIllegalValue);
    // The operands are promoted to int, so the sum cannot wrap. Start 0xFFFF with count 2 gives
    // 0x10001 and gets exception 2.
    if (start + count > 0x10000)
        return exceptionPdu(pdu[0], kIllegalAddress);
    Bytes reply{pdu[0], static_cast<std::uint8_t>(2 * count)};
    // The counter and the bound are 32-bit, so a read that ends at 0xFFFF still stops instead of
    // wrapping around.
    const std::uint32_t last = start + count - 1u;
    for (std::uint32_t a = start; a <= last; ++a) {
        std::uint16_t v = 0;
        if (const std::uint8_t e = space.readRegister(static_cast<std::uint16_t>(a), v)) {
            // Only an unknown register strictly between the first and the last may read as 0, and
            // only if the space allows gaps. Any other error fails the whole read with that code,
            // and no partial reply goes out.
            const bool gap = e == kIllegalAddress && a != start && a != last && space.gapsReadZero();
            if (!gap)
                return exceptionPdu(pdu[0], e);
            v = 0;
        }
        putWord(reply, v);
    }
    return reply;
}

Bytes writeSingle(RegisterSpace &space, const Bytes &pdu)
{
    // Function, address and value: five bytes.
    if (pdu.size() != 5)
        return exceptionPdu(pdu[0], kIllegalValue);
    if (const std::uint8_t e = space.writeRegister(word(pdu, 1), word(pdu, 3)))
        return exceptionPdu(pdu[0], e);
    return pdu;   // the echo of the request
}

Bytes writeMultiple(RegisterSpace &space, const Bytes &pdu)
{
    // The byte count at offset 5 must be present before it can be checked.
    if (pdu.size() < 6)
        return exceptionPdu(pdu[0], kIllegalValue);
    const std::uint16_t start = word(pdu, 1), count = word(pdu, 3);
    // The byte count must be twice the register count, and the PDU must end right after the data.
    // A count of 2 needs pdu[5] == 4 and a size of 10.
    if (count < 1 || count > 123 || pdu[5] != 2 * count || pdu.size() != 6u + pdu[5])
        return exceptionPdu(pdu[0], kIllegalValue);
    if (start + count > 0x10000)
        return exceptionPdu(pdu[0], kIllegalAddress);
    // Registers are written in order, and the first refusal stops the loop. Those written before
    // it keep their new values, although the reply is an exception.
    for (std::uint16_t k = 0; k < count; ++k)
        if (const std::uint8_t e = space.writeRegister(static_cast<std::uint16_t>(start + k),
                                                       word(pdu, 6 + 2u * k)))
            return exceptionPdu(pdu[0], e);
    // The reply to function 16 is the function code, the start and the count.
    Bytes reply{pdu[0]};
    putWord(reply, start);
    putWord(reply, count);
    return reply;
}

// Bytes of an RTU request with this function code: 0 when the bytes so far
// do not tell yet, SIZE_MAX for a function whose length we do not know.
std::size_t rtuRequestLength(const Bytes &b)
{
    // The function code sits at index 1, after the unit id.
    if (b.size() < 2)
        return 0;
    switch (b[1]) {
    case ReadCoils: case ReadDiscreteInputs: case ReadHoldingRegisters: case ReadInputRegisters:
    case WriteSingleCoil: case WriteSingleRegister:
        return 8;   // unit, function, address, quantity or value, CRC
    case WriteMultipleCoils: case WriteMultipleRegisters:
        // The byte count is at index 6, after unit, function, address and quantity. The length is
        // 7 header bytes, the data and 2 CRC bytes, so a byte count of 4 gives 13.
        return b.size() < 7 ? 0 : 9u + b[6];
    default:
        return std::numeric_limits<std::size_t>::max();
    }
}

bool crcGood(const Bytes &frame)
{
    // The smallest frame checked is a unit, a function and the two CRC bytes.
    if (frame.size() < 4)
        return false;
    const std::size_t n = frame.size() - 2;
    const std::uint16_t crc = crc16(frame.data(), n);
    // The CRC goes on the line low byte first.
    return frame[n] == (crc & 0xFF) && frame[n + 1] == (crc >> 8);
}

} // namespace

Bytes exceptionPdu(std::uint8_t function, std::uint8_t code)
{
    return {calvetra::frame::exceptionFunction(function), code};
}

bool isWrite(const Bytes &pdu)
{
    // Only the two register writes count; coil writes are not served here at all.
    return !pdu.empty() && (pdu[0] == WriteSingleRegister || pdu[0] == WriteMultipleRegisters);
}

Bytes handlePdu(RegisterSpace &space, const Bytes &pdu)
{
    // An empty PDU gets an empty result, meaning no answer, not an exception.
    if (pdu.empty())
        return {};
    switch (pdu[0]) {
    case ReadHoldingRegisters: return readHolding(space, pdu);
    case WriteSingleRegister: return writeSingle(space, pdu);
    case WriteMultipleRegisters: return writeMultiple(space, pdu);
    default: return exceptionPdu(pdu[0], kIllegalFunction);
    }
}

Bytes rtuFrame(std::uint8_t unit, const Bytes &pdu)
{
    Bytes f{unit};
    f.insert(f.end(), pdu.begin(), pdu.end());
    // The CRC covers the unit and the PDU and is appended low byte first, the order crcGood
    // expects.
    const std::uint16_t crc = calvetra::frame::crc16(f.data(), f.size());
    f.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    f.push_back(static_cast<std::uint8_t>(crc >> 8));
    return f;
}

// ---------------------------------------------------------------- RtuFramer
constexpr std::size_t kMaxRtuFrame = 256;

std::optional<Bytes> RtuFramer::take(std::size_t length)
{
    // The caller guarantees that buf_ holds at least `length` bytes.
    Bytes frame(buf_.begin(), buf_.begin() + static_cast<long>(length));
    // A bad CRC throws away the whole buffer, bytes after this frame included. Further input is
    // ignored until expire() sees a silence.
    if (!crcGood(frame)) {
        ++bad_;
        buf_.clear();
        discarding_ = true;
        return std::nullopt;
    }
    buf_.erase(buf_.begin(), buf_.begin() + static_cast<long>(length));
    // Strips the CRC, so the frame returned is unit + PDU.
    frame.resize(frame.size() - 2);
    return frame;
}

std::vector<Bytes> RtuFramer::feed(const std::uint8_t *data, std::size_t n, double now)
{
    std::vector<Bytes> frames;
    if (n == 0)
        return frames;
    // A silence before these bytes ends whatever came earlier.
    if (std::optional<Bytes> f = expire(now))
        frames.push_back(std::move(*f));
    lastByte_ = now;
    // Bytes that arrive while discarding still refresh lastByte_, so the silence has to follow the
    // last of them.
    if (discarding_)
        return frames;

    buf_.insert(buf_.end(), data, data + n);
    for (;;) {
        const std::size_t length = rtuRequestLength(buf_);
        // The loop stops when the bytes cannot tell the length yet, or when the function is
        // unknown. Such a frame waits for expire() to end it at a silence.
        if (length == 0 || length == std::numeric_limits<std::size_t>::max())
            break;
        // With function 15 or 16 the length is 9 + byte count, which can reach 264, more than any
        // RTU frame.
        if (length > kMaxRtuFrame) {   // cannot be a request
            ++bad_;
            buf_.clear();
            discarding_ = true;
            break;
        }
        if (buf_.size() < length)
            break;
        std::optional<Bytes> f = take(length);
        if (!f)
            break;
        frames.push_back(std::move(*f));
    }
    // This bounds the buffer when a frame of unknown length keeps growing without a silence.
    if (buf_.size() > kMaxRtuFrame) {
        ++bad_;
        buf_.clear();
        discarding_ = true;
    }
    return frames;
}

std::optional<Bytes> RtuFramer::expire(double now)
{
    // Nothing happens until gap_ seconds have passed since the last byte.
    if (now - lastByte_ < gap_)
        return std::nullopt;
    // A silence ends a discard period, even when the buffer is empty.
    discarding_ = false;
    if (buf_.empty())
        return std::nullopt;
    // Only a frame of a function with unknown length can be whole here. A frame of a known
    // function that is still short, or a lone unit byte, counts as bad.
    const bool unknownLength = rtuRequestLength(buf_) == std::numeric_limits<std::size_t>::max();
    if (unknownLength)
        return take(buf_.size());   // a whole frame of a function we do not serve
    ++bad_;                         // an incomplete frame
    buf_.clear();
    return std::nullopt;
}

double RtuFramer::deadline() const
{
    // Idle: expire() has nothing to do.
    if (buf_.empty() && !discarding_)
        return std::numeric_limits<double>::infinity();
    // An empty buffer still gets a deadline while discarding, so that expire() can clear the flag.
    return lastByte_ + gap_;
}

// ---------------------------------------------------------------- TCP
std::optional<TcpRequest> takeTcpRequest(Bytes &buf, bool &broken)
{
    // Reset on every call, so a stale value from an earlier call never survives.
    broken = false;
    // The MBAP header plus the unit id: transaction, protocol and length of two bytes each, then
    // the unit.
    if (buf.size() < 7)
        return std::nullopt;
    const std::uint16_t protocol = word(buf, 2), length = word(buf, 4);
    // The protocol id must be 0. The length counts the unit and the PDU, so it is at least 2 (unit
    // and function).
    if (protocol != 0 || length < 2 || length > 254) {
        broken = true;
        return std::nullopt;
    }
    // The whole frame is 6 header bytes followed by `length` bytes.
    if (buf.size() < 6u + length)
        return std::nullopt;
    TcpRequest r;
    r.transaction = word(buf, 0);
    r.unit = buf[6];
    // The PDU is the length - 1 bytes after the unit.
    r.pdu.assign(buf.begin() + 7, buf.begin() + 6 + length);
    // Only this frame is removed; the bytes of a pipelined next request stay in buf.
    buf.erase(buf.begin(), buf.begin() + 6 + length);
    return r;
}

Bytes tcpFrame(std::uint16_t transaction, std::uint8_t unit, const Bytes &pdu)
{
    Bytes f;
    putWord(f, transaction);
    // Protocol id 0, then a length that counts the unit byte as well as the PDU.
    putWord(f, 0);
    putWord(f, static_cast<std::uint16_t>(pdu.size() + 1));
    f.push_back(unit);
    f.insert(f.end(), pdu.begin(), pdu.end());
    return f;
}

} // namespace relaysim

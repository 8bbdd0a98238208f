// SPDX-License-Identifier: GPL-3.0-or-later
// Every reply parser, serial and TCP, for every function code, on any bytes.
//
// Input: byte 0 picks the function code (low 3 bits) and how the reply
// arrives (high 5 bits: chunk size); bytes 1-2 the quantity of a read
// or the number of values of a multiple write; the rest is the reply.
// Whatever the bytes, a parser must return values of the requested size or
// a fault whose failure kind is a ModbusException; never read outside the
// reply, never throw anything else.
#include "modbusException.h"
#include "modbusFrame.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace calvetra;
using namespace calvetra::frame;

namespace {

const std::uint8_t kFunctions[] = {1, 2, 3, 4, 5, 6, 15, 16};

Request requestFor(std::uint8_t function, std::uint16_t n)
{
    switch (function) {
    case 5: return writeSingleCoilRequest(n, n & 1);
    case 6: return writeSingleRegisterRequest(0, n);
    case 15: return writeMultipleCoilsRequest(0, std::vector<bool>(n % 2001, true));
    case 16: return writeMultipleRegistersRequest(0, std::vector<std::uint16_t>(n % 124, 0xABCD));
    default: return readRequest(function, 0, static_cast<std::uint16_t>(n % (readQuantityLimit(function) + 1)));
    }
}

void require(bool ok)
{
    if (!ok)
        std::abort();
}

void check(const Request &request, const Reply &reply)
{
    if (reply.fault == Fault::None) {
        require(reply.registers.size() == (request.readsRegisters() ? request.quantity : 0u));
        require(reply.bits.size() == (request.readsBits() ? request.quantity : 0u));
        return;
    }
    try {
        throwFault(reply.fault, request.function, reply.exceptionCode);
    } catch (const ModbusException &) {
        return;
    }
}

// Exactly `length` bytes on the heap, so that a read past them is caught.
std::vector<std::uint8_t> exact(const std::uint8_t *bytes, std::size_t length)
{
    return std::vector<std::uint8_t>(bytes, bytes + length);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 3)
        return 0;
    const std::uint8_t function = kFunctions[data[0] & 7];
    const std::size_t chunk = 1 + (data[0] >> 3);
    const Request request = requestFor(function, static_cast<std::uint16_t>((data[1] << 8) | data[2]));
    const std::uint8_t *reply = data + 3;
    const std::size_t length = size - 3;

    // TCP: the bytes arrive in segments until the announced frame is in; the
    // request went out as transaction 1 to unit 1.
    {
        std::size_t got = 0;
        for (;;) {
            got = std::min(got + chunk, length);
            const auto bytes = exact(reply, got);
            if (tcpReplyDone(bytes.data(), bytes.size()) || got == length)
                break;
        }
        const auto bytes = exact(reply, got);
        const Reply r = decodeTcpReply(request, 1, 1, bytes.data(), bytes.size());
        // Taken only as the answer to this request, whole.
        require(r.fault != Fault::None
                || (got >= 9 && bytes[0] == 0 && bytes[1] == 1 && bytes[2] == 0 && bytes[3] == 0 && bytes[6] == 1
                    && bytes[7] == function && 6u + ((bytes[4] << 8) | bytes[5]) == request.tcpReplyLength()));
        check(request, r);
        const auto all = exact(reply, length);
        check(request, decodeTcpReply(request, 1, 1, all.data(), all.size()));
    }

    // Serial: the bytes arrive in chunks, each read asks for no more than the
    // expected length, and the read stops where the client stops.
    const std::size_t expected = request.rtuReplyLength();
    std::size_t got = 0;
    for (;;) {
        got = std::min({got + chunk, length, expected});
        const auto bytes = exact(reply, got);
        if (rtuReplyDone(request, bytes.data(), bytes.size()) || got == length)
            break;
    }
    const auto bytes = exact(reply, got);
    const Reply r = decodeRtuReply(request, bytes.data(), bytes.size());
    require(r.fault != Fault::None || got == expected);
    // A read is only taken when its byte count is the length asked for.
    require(r.fault != Fault::None || !(request.readsRegisters() || request.readsBits()) ||
            bytes[2] == request.replyDataLength());
    check(request, r);

    // The whole input at once, also longer than expected.
    const auto all = exact(reply, length);
    check(request, decodeRtuReply(request, all.data(), all.size()));
    (void)rtuExceptionComplete(function, all.data(), all.size());
    return 0;
}

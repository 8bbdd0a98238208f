// SPDX-License-Identifier: GPL-3.0-or-later
// Checks shared by the RTU and TCP client tests: what a call failed with and
// how long it took, and every function code called the same way.
#pragma once

#include "libmodbus_peer.h"
#include "modbusCliente.h"
#include "peer_support.h"

#include <gtest/gtest.h>

#include <string>
#include <typeindex>
#include <typeinfo>

namespace calvetra::test {

struct Outcome {
    std::type_index kind = typeid(void);  // typeid(void): nothing was thrown
    std::string message;
    double seconds = 0;
};

template <class F>
Outcome outcomeOf(F &&call)
{
    const auto start = std::chrono::steady_clock::now();
    Outcome o;
    try {
        call();
    } catch (const ModbusException &e) {
        o.kind = typeid(e);
        o.message = e.what();
    }
    o.seconds = secondsSince(start);
    return o;
}

constexpr std::uint8_t kAllFunctions[] = {1, 2, 3, 4, 5, 6, 15, 16};

// One request of the function code at an address.
inline void callFunction(ModbusClient &c, std::uint8_t function, int address)
{
    switch (function) {
    case 1: c.read_coils(address, 3); break;
    case 2: c.read_discreteinputs(address, 3); break;
    case 3: c.read_holdingregisters(address, 1); break;
    case 4: c.read_inputregisters(address, 2); break;
    case 5: c.write_single_coil(address, true); break;
    case 6: c.write_single_register(address, 7); break;
    case 15: c.write_multiple_coils(address, {true, false, true}); break;
    default: c.write_multiple_registers(address, {1, 2}); break;
    }
}

// The kind and message an exception reply code must give for a function.
inline Outcome expectedForException(std::uint8_t function, int code)
{
    Outcome o;
    switch (code) {
    case 1:
        o.kind = typeid(FunctionCodeNotSupportedException);
        o.message = "Function code not supported by master";
        break;
    case 2:
        o.kind = typeid(StartingAddressInvalidException);
        o.message = function == 5   ? "Address invalid"
                    : function == 6 ? "Register address invalid"
                                    : "Starting address invalid or starting address + quantity invalid";
        break;
    case 3:
        o.kind = typeid(QuantityInvalidException);
        o.message = function == 5   ? "Value invalid"
                    : function == 6 ? "Invalid Register Value"
                                    : "quantity invalid";
        break;
    case 4:
        o.kind = typeid(ModbusException);
        o.message = "error reading";
        break;
    default:
        o.kind = typeid(ExceptionReplyException);
        o.message = "Exception reply, code " + std::to_string(code)
                    + (code == 5    ? " (acknowledge)"
                       : code == 6  ? " (slave device busy)"
                       : code == 10 ? " (gateway path unavailable)"
                                    : " (gateway target device failed to respond)");
        break;
    }
    return o;
}

// Every function code against the peer's exception addresses: the kind and
// message of each code, each within `limit` seconds. Codes beyond 4 (busy, a
// gateway that cannot reach its target) are failures too, never a success.
inline void expectEveryExceptionReply(ModbusClient &c, double limit)
{
    for (std::uint8_t f : kAllFunctions) {
        for (int code : {1, 2, 3, 4, 5, 6, 10, 11}) {
            const int address = code <= 4 ? PEER_EXCEPTION_BASE + code : PEER_EXCEPTION_HIGH + code;
            const Outcome got = outcomeOf([&] { callFunction(c, f, address); });
            const Outcome want = expectedForException(f, code);
            EXPECT_EQ(got.kind, want.kind) << "function " << int(f) << ", code " << code << ": " << got.message;
            EXPECT_EQ(got.message, want.message) << "function " << int(f) << ", code " << code;
            EXPECT_LT(got.seconds, limit) << "function " << int(f) << ", code " << code;
        }
    }
}

// The peer's initial values read back through every read function, and
// every write function changing them (written addresses are never read for
// their initial values, so the check can run again on the same peer).
inline void expectReadsAndWrites(ModbusClient &c, int maxRegisters, int maxBits)
{
    EXPECT_EQ(c.read_holdingregisters(28, 1), std::vector<std::uint16_t>{peer_holding_value(28)});
    std::vector<std::uint16_t> regs = c.read_holdingregisters(0, maxRegisters);
    ASSERT_EQ(regs.size(), std::size_t(maxRegisters));
    for (int i = 0; i < maxRegisters; ++i)
        EXPECT_EQ(regs[i], peer_holding_value(i)) << i;
    regs = c.read_inputregisters(1000, 10);
    ASSERT_EQ(regs.size(), 10u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(regs[i], peer_input_value(1000 + i)) << i;

    std::vector<bool> bits = c.read_coils(0, 10);
    ASSERT_EQ(bits.size(), 10u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(bits[i], bool(peer_coil_value(i))) << i;
    bits = c.read_coils(1, maxBits);
    ASSERT_EQ(bits.size(), std::size_t(maxBits));
    for (int i = 0; i < maxBits; ++i)
        EXPECT_EQ(bits[i], bool(peer_coil_value(1 + i))) << i;
    bits = c.read_discreteinputs(3, 21);
    ASSERT_EQ(bits.size(), 21u);
    for (int i = 0; i < 21; ++i)
        EXPECT_EQ(bits[i], bool(peer_discrete_value(3 + i))) << i;

    c.write_single_register(5100, 65536 + 1400);  // sent as its low 16 bits
    c.write_single_register(5101, -1);
    EXPECT_EQ(c.read_holdingregisters(5099, 4),
              (std::vector<std::uint16_t>{peer_holding_value(5099), 1400, 0xFFFF, peer_holding_value(5102)}));

    c.write_single_coil(5201, true);
    c.write_single_coil(5202, false);
    c.write_single_coil(5203, true);
    EXPECT_EQ(c.read_coils(5200, 5),
              (std::vector<bool>{bool(peer_coil_value(5200)), true, false, true, bool(peer_coil_value(5204))}));

    const std::vector<bool> pattern{true, false, true, true, false, false, true, true, true, false, true};
    c.write_multiple_coils(5300, pattern);
    EXPECT_EQ(c.read_coils(5300, int(pattern.size())), pattern);

    const std::vector<std::uint16_t> values{0, 0x8001, 0xFFFF, 0x1234, 0xABCD};
    c.write_multiple_registers(5400, values);
    EXPECT_EQ(c.read_holdingregisters(5400, int(values.size())), values);
}

} // namespace calvetra::test

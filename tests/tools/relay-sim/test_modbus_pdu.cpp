// SPDX-License-Identifier: GPL-3.0-or-later
// The simulator's Modbus server side over bytes: answers to requests, RTU
// frames cut out of a byte stream, and Modbus TCP frames.
#include "ModbusPdu.h"
#include "Servers.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

using namespace relaysim;

namespace {

Bytes hex(const std::string &text)
{
    std::istringstream in(text);
    Bytes out;
    unsigned v;
    while (in >> std::hex >> v)
        out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

// Registers 10..12 and 40; register 12 refuses values above 100.
class FakeSpace final : public RegisterSpace {
public:
    std::map<std::uint16_t, std::uint16_t> regs{{10, 0x0102}, {11, 0x0304}, {12, 7}, {40, 0xFFFF}};
    std::uint8_t readRegister(std::uint16_t a, std::uint16_t &v) override
    {
        const auto it = regs.find(a);
        if (it == regs.end())
            return kIllegalAddress;
        v = it->second;
        return 0;
    }
    std::uint8_t writeRegister(std::uint16_t a, std::uint16_t v) override
    {
        const auto it = regs.find(a);
        if (it == regs.end())
            return kIllegalAddress;
        if (a == 12 && v > 100)
            return kIllegalValue;
        it->second = v;
        return 0;
    }
};

// The same registers, on a relay that reads the holes of its map in a block.
class GapSpace final : public RegisterSpace {
public:
    FakeSpace inner;
    std::uint8_t readRegister(std::uint16_t a, std::uint16_t &v) override { return inner.readRegister(a, v); }
    std::uint8_t writeRegister(std::uint16_t a, std::uint16_t v) override { return inner.writeRegister(a, v); }
    bool gapsReadZero() const override { return true; }
};

} // namespace

// Holes between known registers read 0 in a block; a block that starts or
// ends on a hole, and a hole read alone, are still refused.
TEST(ModbusPdu, HolesReadZeroOnlyBetweenKnownRegisters)
{
    const struct {
        const char *request, *strict, *gaps;
    } cases[] = {
        {"03 00 0C 00 1D", "83 02", nullptr},   // 12..40: holes 13..39 read 0
        {"03 00 0B 00 03", "83 02", "83 02"},   // 11..13 ends on a hole
        {"03 00 09 00 03", "83 02", "83 02"},   // 9..11 starts on one
        {"03 00 0D 00 01", "83 02", "83 02"},   // a hole alone
        {"03 00 0A 00 03", "03 06 01 02 03 04 00 07", "03 06 01 02 03 04 00 07"},
    };
    for (const auto &c : cases) {
        FakeSpace strict;
        GapSpace gaps;
        EXPECT_EQ(handlePdu(strict, hex(c.request)), hex(c.strict)) << c.request;
        if (c.gaps) {
            EXPECT_EQ(handlePdu(gaps, hex(c.request)), hex(c.gaps)) << c.request;
        }
    }
    GapSpace gaps;
    const Bytes reply = handlePdu(gaps, hex("03 00 0C 00 1D"));
    ASSERT_EQ(reply.size(), 2u + 2 * 29);
    EXPECT_EQ(reply[1], 58);
    EXPECT_EQ((reply[2] << 8) | reply[3], 7);                  // register 12
    for (std::size_t i = 4; i < reply.size() - 2; ++i)
        EXPECT_EQ(reply[i], 0) << "hole byte " << i;
    EXPECT_EQ((reply[reply.size() - 2] << 8) | reply.back(), 0xFFFF);   // register 40
}

TEST(ModbusPdu, AnswersReadsWritesAndRefusals)
{
    const struct {
        const char *request, *reply;
    } cases[] = {
        {"03 00 0A 00 03", "03 06 01 02 03 04 00 07"},   // three registers
        {"03 00 28 00 01", "03 02 FF FF"},
        {"03 00 0A 00 04", "83 02"},                     // 13 is not a register
        {"03 00 0A 00 00", "83 03"},                     // count 0
        {"03 00 0A 00 7E", "83 03"},                     // count 126
        {"03 FF FF 00 02", "83 02"},                     // beyond 65535
        {"03 00 0A 00", "83 03"},                        // truncated request
        {"06 00 0C 00 64", "06 00 0C 00 64"},            // echo
        {"06 00 0C 00 65", "86 03"},                     // value out of range
        {"06 00 0D 00 01", "86 02"},
        {"10 00 0A 00 02 04 00 01 00 02", "10 00 0A 00 02"},
        {"10 00 0A 00 02 03 00 01 00", "90 03"},         // byte count does not match
        {"04 00 0A 00 01", "84 01"},                     // input registers: not served
        {"2B 0E 01 00", "AB 01"},
    };
    for (const auto &c : cases) {
        FakeSpace space;
        EXPECT_EQ(handlePdu(space, hex(c.request)), hex(c.reply)) << c.request;
    }
    FakeSpace space;
    handlePdu(space, hex("10 00 0A 00 02 04 00 01 00 02"));
    EXPECT_EQ(space.regs[10], 1);
    EXPECT_EQ(space.regs[11], 2);
    handlePdu(space, hex("06 00 0C 00 65"));
    EXPECT_EQ(space.regs[12], 7) << "a refused value is not stored";
}

TEST(ModbusRtu, FramesCarryTheModbusCrc)
{
    EXPECT_EQ(rtuFrame(1, hex("03 00 00 00 0A")), hex("01 03 00 00 00 0A C5 CD"));
    EXPECT_EQ(rtuFrame(3, hex("83 02")), hex("03 83 02 61 31"));
}

TEST(ModbusRtu, FramerCutsRequestsOutOfTheStream)
{
    const Bytes a = rtuFrame(3, hex("03 00 1C 00 03"));
    const Bytes b = rtuFrame(7, hex("10 00 64 00 01 02 04 4C"));
    const double gap = 0.002;

    {   // two requests in one read, the second of variable length
        RtuFramer f(gap);
        Bytes both = a;
        both.insert(both.end(), b.begin(), b.end());
        const auto frames = f.feed(both.data(), both.size(), 1.0);
        ASSERT_EQ(frames.size(), 2u);
        EXPECT_EQ(frames[0], hex("03 03 00 1C 00 03"));
        EXPECT_EQ(frames[1], hex("07 10 00 64 00 01 02 04 4C"));
    }
    {   // a request in pieces within the gap
        RtuFramer f(gap);
        EXPECT_TRUE(f.feed(b.data(), 5, 1.0).empty());
        EXPECT_TRUE(f.feed(b.data() + 5, 3, 1.001).empty());
        EXPECT_EQ(f.feed(b.data() + 8, b.size() - 8, 1.002).size(), 1u);
    }
    {   // a bad CRC loses the frame and what follows it until the line is quiet
        RtuFramer f(gap);
        Bytes bad = a;
        bad.back() ^= 1;
        EXPECT_TRUE(f.feed(bad.data(), bad.size(), 1.0).empty());
        EXPECT_TRUE(f.feed(a.data(), a.size(), 1.001).empty());
        EXPECT_EQ(f.feed(a.data(), a.size(), 1.01).size(), 1u);
        EXPECT_EQ(f.badFrames(), 1u);
    }
    {   // an incomplete request is dropped after the gap; the next one is whole
        RtuFramer f(gap);
        EXPECT_TRUE(f.feed(a.data(), 4, 1.0).empty());
        EXPECT_DOUBLE_EQ(f.deadline(), 1.0 + gap);
        EXPECT_FALSE(f.expire(1.01));
        EXPECT_EQ(f.feed(a.data(), a.size(), 1.02).size(), 1u);
    }
    {   // a function of unknown length ends at the gap
        RtuFramer f(gap);
        const Bytes odd = rtuFrame(3, hex("2B 0E 01 00"));
        EXPECT_TRUE(f.feed(odd.data(), odd.size(), 1.0).empty());
        EXPECT_FALSE(f.expire(1.001));
        const auto frame = f.expire(1.003);
        ASSERT_TRUE(frame);
        EXPECT_EQ(*frame, hex("03 2B 0E 01 00"));
        EXPECT_EQ(f.deadline(), std::numeric_limits<double>::infinity());
    }
}

TEST(ModbusTcp, TakesWholeRequestsAndRejectsBrokenHeaders)
{
    Bytes buf = hex("00 07 00 00 00 06 01 03 00 00 00 64  00 08 00 00 00 06 02");
    bool broken = false;
    auto r = takeTcpRequest(buf, broken);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->transaction, 7);
    EXPECT_EQ(r->unit, 1);
    EXPECT_EQ(r->pdu, hex("03 00 00 00 64"));
    EXPECT_FALSE(takeTcpRequest(buf, broken)) << "the second request is not complete yet";
    EXPECT_FALSE(broken);
    EXPECT_EQ(tcpFrame(7, 1, hex("83 02")), hex("00 07 00 00 00 03 01 83 02"));

    Bytes bad = hex("00 01 00 05 00 06 01 03 00 00 00 01");   // protocol id 5
    EXPECT_FALSE(takeTcpRequest(bad, broken));
    EXPECT_TRUE(broken);
}

// The line's own time: 11 bits a byte, 3.5 characters of silence after each
// frame, the relay's latency before its answer, one exchange at a time.
TEST(RelaySimLineTime, ExchangesTakeTheirWireTimeOneAtATime)
{
    LineTime none;
    EXPECT_TRUE(none.instant());
    EXPECT_DOUBLE_EQ(none.exchange(5.0, 8, 7), 5.0);

    const double c = 11.0 / 11000;   // one character at 11,000 baud: 1 ms
    LineTime line(11000, 0.004);
    EXPECT_FALSE(line.instant());
    EXPECT_DOUBLE_EQ(line.character(), c);
    // A single-register read: 8 bytes out, 3.5 characters of silence, 4 ms, 7 bytes back.
    const double first = line.exchange(10.0, 8, 7);
    EXPECT_NEAR(first, 10.0 + (8 + 3.5) * c + 0.004 + 7 * c, 1e-9);
    // Handed over while the line is still busy: it starts after the silence
    // that follows the reply, not when it was handed over.
    const double second = line.exchange(10.001, 8, 255);
    EXPECT_NEAR(second, first + 3.5 * c + (8 + 3.5) * c + 0.004 + 255 * c, 1e-9);
    // A request nobody answers holds the line only for itself and its silence.
    const double later = second + 1.0;
    EXPECT_NEAR(line.exchange(later, 8, 0), later + (8 + 3.5) * c, 1e-9);
    EXPECT_NEAR(line.exchange(later, 8, 7), later + 2 * (8 + 3.5) * c + 0.004 + 7 * c, 1e-9);

    LineTime latencyOnly(0, 0.05);
    EXPECT_FALSE(latencyOnly.instant());
    EXPECT_DOUBLE_EQ(latencyOnly.exchange(1.0, 8, 7), 1.05);
}

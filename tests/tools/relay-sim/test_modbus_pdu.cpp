// SPDX-License-Identifier: GPL-3.0-or-later
// The simulator's Modbus server side over bytes: answers to requests, RTU
// frames cut out of a byte stream, and Modbus TCP frames.
#include "ModbusPdu.h"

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

} // namespace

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

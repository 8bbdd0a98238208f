// SPDX-License-Identifier: GPL-3.0-or-later
// Framing without I/O: golden request frames in hex, reply checks, value
// extraction, failure kinds and messages, argument checks, conversions.
#include "modbusCliente.h"
#include "modbusFrame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <typeinfo>

using namespace calvetra;
using namespace calvetra::frame;

namespace {

// Splits the text on whitespace and reads each token as a base-16 number cut to one byte. So "01
// 0A" gives {0x01, 0x0A}, an empty string gives no bytes, and a token that is not hex makes
// std::stoul throw.
Bytes hex(const std::string &text)
{
    Bytes out;
    std::istringstream in(text);
    std::string byte;
    while (in >> byte)
        out.push_back(static_cast<std::uint8_t>(std::stoul(byte, nullptr, 16)));
    return out;
}

// Appends crc16 of the bytes, low byte first, the order the golden RTU frames carry it:
// rtuFrame(1, readRequest(3, 0, 10)) ends C5 CD, so its CRC is 0xCDC5. Lets a test build a frame
// whose CRC is right and whose content alone is wrong.
Bytes withCrc(Bytes b)
{
    const std::uint16_t crc = crc16(b.data(), b.size());
    b.push_back(crc & 0xFF);
    b.push_back(crc >> 8);
    return b;
}

// Unlike tcp() below, the RTU decoder is given no unit or transaction to check the reply against.
Reply rtu(const Request &r, const Bytes &b) { return decodeRtuReply(r, b.data(), b.size()); }
// A TCP reply to a request sent as transaction 1 to unit 1.
Reply tcp(const Request &r, const Bytes &b) { return decodeTcpReply(r, 1, 1, b.data(), b.size()); }

// Every function code the frame layer builds, covering reads, single writes and multiple writes;
// requestFor gives one request for each.
const std::uint8_t kAllFunctions[] = {1, 2, 3, 4, 5, 6, 15, 16};

// A representative request of each function code.
Request requestFor(std::uint8_t function)
{
    // Codes 1 to 4 share the default, a read of 10 items at address 7; any code not listed lands
    // there too.
    switch (function) {
    case 5: return writeSingleCoilRequest(7, true);
    case 6: return writeSingleRegisterRequest(7, 1);
    case 15: return writeMultipleCoilsRequest(7, {true, false});
    case 16: return writeMultipleRegistersRequest(7, {1, 2});
    default: return readRequest(function, 7, 10);
    }
}

} // namespace

TEST(ModbusCrc, MatchesTheStandardCheckValueAndKnownFrames)
{
    const std::string check = "123456789";
    // "123456789" is the standard check input, and its CRC must come out as the known check value.
    EXPECT_EQ(crc16(reinterpret_cast<const std::uint8_t *>(check.data()), check.size()), 0x4B37);
    // The last two bytes of each RTU frame are the CRC, low byte first.
    EXPECT_EQ(rtuFrame(1, readRequest(3, 0, 10)), hex("01 03 00 00 00 0A C5 CD"));
    EXPECT_EQ(rtuFrame(1, writeSingleCoilRequest(0xAC, true)), hex("01 05 00 AC FF 00 4C 1B"));
}

TEST(ModbusFrames, GoldenRequests)
{
    // Each case pairs a built frame with its expected bytes; what names the case in a failure
    // message.
    struct Case {
        const char *what;
        Bytes frame;
        const char *expected;
    } cases[] = {
        {"read 1 register at 28, unit 3", rtuFrame(3, readRequest(3, 28, 1)), "03 03 00 1C 00 01 44 2E"},
        {"write 1400 to register 0, unit 5", rtuFrame(5, writeSingleRegisterRequest(0, 1400)),
         "05 06 00 00 05 78 8B 3C"},
        {"read coils", rtuFrame(1, readRequest(1, 0x13, 0x25)), "01 01 00 13 00 25 0C 14"},
        {"read discrete inputs", rtuFrame(1, readRequest(2, 0xC4, 0x16)), "01 02 00 C4 00 16 B8 39"},
        {"read input registers", rtuFrame(1, readRequest(4, 8, 1)), "01 04 00 08 00 01 B0 08"},
        {"write coil off", rtuFrame(1, writeSingleCoilRequest(0xAC, false)), "01 05 00 AC 00 00 0D EB"},
        {"write coils 1,0,1: byte count 1, data 05", rtuFrame(1, writeMultipleCoilsRequest(0x13, {true, false, true})),
         "01 0F 00 13 00 03 01 05 CA 97"},
        {"write registers", rtuFrame(1, writeMultipleRegistersRequest(1, {0x000A, 0x0102})),
         "01 10 00 01 00 02 04 00 0A 01 02 92 30"},
        {"TCP read of 100 registers, first request", tcpFrame(1, 1, readRequest(3, 0, 100)),
         "00 01 00 00 00 06 01 03 00 00 00 64"},
        {"TCP write of two registers: length 7 + 4", tcpFrame(2, 1, writeMultipleRegistersRequest(0, {5, 6})),
         "00 02 00 00 00 0B 01 10 00 00 00 02 04 00 05 00 06"},
        {"TCP write of nine coils: length 7 + 2, padded", tcpFrame(3, 9, writeMultipleCoilsRequest(4, std::vector<bool>(9, true))),
         "00 03 00 00 00 09 09 0F 00 04 00 09 02 FF 01"},
        {"TCP write single register", tcpFrame(0x1234, 1, writeSingleRegisterRequest(0x10, 0xBEEF)),
         "12 34 00 00 00 06 01 06 00 10 BE EF"},
        {"transaction id 65535", tcpFrame(65535, 1, readRequest(3, 0, 1)), "FF FF 00 00 00 06 01 03 00 00 00 01"},
        {"transaction id 65536 wraps to 0", tcpFrame(65536, 1, readRequest(3, 0, 1)), "00 00 00 00 00 06 01 03 00 00 00 01"},
    };
    // In the TCP cases the first six bytes are the transaction id, protocol id 0 and the length of
    // what follows, unit byte included. A read of 100 registers is unit, function, address and
    // quantity, so its length is 6. Nine coils pack into two data bytes, FF 01, giving 7 + 2 = 9.
    // A transaction id of 65536 comes out as 00 00, so only its low 16 bits are sent.
    for (const Case &c : cases)
        EXPECT_EQ(c.frame, hex(c.expected)) << c.what;
}

TEST(ModbusFrames, ReplyLengths)
{
    // An RTU read reply is unit, function, byte count, data and two CRC bytes: one register gives
    // 3 + 2 + 2 = 7.
    EXPECT_EQ(readRequest(3, 28, 1).rtuReplyLength(), 7u);
    // 125 registers: 5 + 250 = 255 bytes.
    EXPECT_EQ(readRequest(4, 0, 125).rtuReplyLength(), 255u);
    EXPECT_EQ(readRequest(1, 0, 10).rtuReplyLength(), 7u);  // 5 + ceil(10 / 8)
    EXPECT_EQ(readRequest(2, 0, 16).rtuReplyLength(), 7u);
    // 17 bits need three data bytes, one more than 16 do: 5 + 3 = 8.
    EXPECT_EQ(readRequest(2, 0, 17).rtuReplyLength(), 8u);
    // A quantity of zero leaves only the fixed 5 bytes.
    EXPECT_EQ(readRequest(3, 0, 0).rtuReplyLength(), 5u);
    // Every write reply echoes four bytes after the function. That is 2 + 4 + 2 CRC = 8 over RTU,
    // and 6 header + unit + function + 4 = 12 over TCP.
    for (std::uint8_t f : {5, 6, 15, 16}) {
        EXPECT_EQ(requestFor(f).rtuReplyLength(), 8u) << int(f);
        EXPECT_EQ(requestFor(f).tcpReplyLength(), 12u) << int(f);
    }
    // 6 header bytes + unit + function + byte count + 200 data bytes = 209.
    EXPECT_EQ(readRequest(3, 0, 100).tcpReplyLength(), 209u);
    // Ten coils: 6 + 1 + 1 + 1 + 2 = 11.
    EXPECT_EQ(readRequest(1, 0, 10).tcpReplyLength(), 11u);
}

TEST(ModbusRtuReply, ExtractsRegistersAndBits)
{
    // Register data is big-endian: bytes 12 34 give 0x1234.
    Reply r = rtu(readRequest(3, 28, 1), hex("03 03 02 12 34 CC F3"));
    ASSERT_EQ(r.fault, Fault::None);
    EXPECT_EQ(r.registers, std::vector<std::uint16_t>{0x1234});

    // Ten coils from two data bytes, least significant bit first.
    r = rtu(readRequest(1, 0, 10), hex("03 01 02 CD 01 55 6C"));
    ASSERT_EQ(r.fault, Fault::None);
    // 0xCD gives 1,0,1,1,0,0,1,1 from bit 0 up, and 0x01 adds 1,0. The six padding bits of the
    // second byte are dropped, leaving ten values.
    EXPECT_EQ(r.bits, (std::vector<bool>{1, 0, 1, 1, 0, 0, 1, 1, 1, 0}));

    // Unit and function of a reply are not compared with the request.
    r = rtu(readRequest(4, 0, 2), withCrc(hex("09 04 04 00 01 FF FE")));
    // Unit 9 passes because decodeRtuReply is given no unit to compare.
    ASSERT_EQ(r.fault, Fault::None);
    // Values are kept as unsigned 16-bit words, so 0xFFFE stays 0xFFFE.
    EXPECT_EQ(r.registers, (std::vector<std::uint16_t>{0x0001, 0xFFFE}));

    // A write reply passes on its CRC alone.
    EXPECT_EQ(rtu(writeSingleRegisterRequest(0, 1400), hex("05 06 00 00 05 78 8B 3C")).fault, Fault::None);
}

TEST(ModbusRtuReply, CrcAndLengthFaults)
{
    // One register is asked for, so the reply must be 7 bytes long.
    const Request read1 = readRequest(3, 28, 1);
    EXPECT_EQ(rtu(read1, hex("03 03 02 12 34 CC F2")).fault, Fault::CrcMismatch);  // last CRC byte alone wrong
    EXPECT_EQ(rtu(read1, hex("03 03 02 12 34 CD F3")).fault, Fault::CrcMismatch);
    EXPECT_EQ(rtu(read1, hex("03 03 02 12 35 CC F3")).fault, Fault::CrcMismatch);
    // Six of the seven bytes are in. A reply shorter than expected is what a read cut off by the
    // time limit leaves, so it is reported as a timeout, not as a CRC failure.
    EXPECT_EQ(rtu(read1, hex("03 03 02 12 34 CC")).fault, Fault::Timeout);
    // No bytes at all is the silent-slave case.
    EXPECT_EQ(rtu(read1, Bytes{}).fault, Fault::Timeout);
    // Bytes past the expected length are not part of the reply.
    EXPECT_EQ(rtu(read1, hex("03 03 02 12 34 CC F3 77 88")).fault, Fault::None);
}

TEST(ModbusRtuReply, AByteCountOtherThanTheLengthAskedIsAFailure)
{
    // Whole frames with a good CRC whose byte count lies: never taken as values.
    struct Case {
        // The request fixes the byte count the reply must carry: 2 per register, and ceil(quantity
        // / 8) for bits.
        Request request;
        const char *withoutCrc;
    };
    // Each count here differs from that: the read of two registers at 0 expects 4 but gets 2, and
    // the read of two input registers gets 7.
    const Case cases[] = {
        {readRequest(3, 28, 1), "03 03 04 7A 69"},   // 3133.7 degrees if believed
        {readRequest(3, 28, 1), "03 03 00 7A 69"},   // byte count 0
        {readRequest(3, 28, 1), "03 03 01 7A 69"},
        {readRequest(3, 28, 1), "03 03 FF 7A 69"},
        {readRequest(4, 0, 2), "09 04 07 00 01 FF FE"},
        {readRequest(3, 0, 2), "03 03 02 00 01 FF FE"},
        {readRequest(1, 0, 10), "03 01 01 CD 01"},   // ten coils take two bytes
    };
    for (const Case &c : cases) {
        // withCrc makes the CRC right, so the byte count alone can cause the failure.
        const Reply r = rtu(c.request, withCrc(hex(c.withoutCrc)));
        EXPECT_EQ(r.fault, Fault::ByteCountMismatch) << c.withoutCrc;
        // A failed reply carries no values, so a caller is never handed numbers from a rejected
        // frame.
        EXPECT_TRUE(r.registers.empty() && r.bits.empty()) << c.withoutCrc;
    }
    // The same frames with the right count pass.
    EXPECT_EQ(rtu(readRequest(3, 28, 1), withCrc(hex("03 03 02 7A 69"))).fault, Fault::None);
    // A count of 2 for ten coils is ceil(10 / 8), and the reply is accepted.
    EXPECT_EQ(rtu(readRequest(1, 0, 10), withCrc(hex("03 01 02 CD 01"))).fault, Fault::None);
    // A damaged frame is still a CRC failure first.
    Bytes bad = withCrc(hex("03 03 04 7A 69"));
    // Bit 0 of the first data byte flips after the CRC was taken. The frame is still the 7 bytes a
    // one-register read expects, and the CRC check comes before the byte count check.
    bad[3] ^= 1;
    EXPECT_EQ(rtu(readRequest(3, 28, 1), bad).fault, Fault::CrcMismatch);
}

TEST(ModbusRtuReply, ExceptionRepliesAreRecognisedAsSoonAsComplete)
{
    // Every function, with every listed exception code.
    for (std::uint8_t f : kAllFunctions) {
        const Request req = requestFor(f);
        for (std::uint8_t code : {1, 2, 3, 4, 5, 6, 10, 11}) {
            // Unit, function with its high bit set, code and two CRC bytes: five in all.
            const Bytes ex = withCrc(Bytes{3, static_cast<std::uint8_t>(f | 0x80), code});
            ASSERT_EQ(ex.size(), 5u);
            // rtuExceptionComplete lets a read stop after five bytes instead of waiting for the
            // full reply length; four bytes are not enough.
            EXPECT_TRUE(rtuExceptionComplete(f, ex.data(), ex.size()));
            EXPECT_FALSE(rtuExceptionComplete(f, ex.data(), 4));
            const Reply r = rtu(req, ex);
            // Both the fault kind and the code carried in the third byte are checked.
            EXPECT_EQ(r.fault, Fault::ExceptionReply) << int(f) << "/" << int(code);
            EXPECT_EQ(r.exceptionCode, code);
        }
    }
    // read1 expects 7 bytes, two more than an exception reply has.
    const Request read1 = readRequest(3, 28, 1);
    // A damaged exception reply is not taken for one: the read waits on, and
    // ends short of the expected 7 bytes.
    Bytes bad = withCrc(hex("03 83 02"));
    // Flips every bit of the high CRC byte.
    bad[4] ^= 0xFF;
    EXPECT_FALSE(rtuExceptionComplete(3, bad.data(), bad.size()));
    // With its CRC wrong, the frame is not taken as an exception reply, and five bytes fall short
    // of seven.
    EXPECT_EQ(rtu(read1, bad).fault, Fault::Timeout);
    // Another function's exception, likewise.
    EXPECT_EQ(rtu(read1, withCrc(hex("03 86 02"))).fault, Fault::Timeout);
    // A full-length reply carrying an exception is reported before its CRC is looked at.
    const Reply r = rtu(read1, hex("03 83 03 00 00 00 00"));
    // The 0x83 function byte marks the reply as an exception, even at full read length.
    EXPECT_EQ(r.fault, Fault::ExceptionReply);
    // The code is the third byte, 03.
    EXPECT_EQ(r.exceptionCode, 3);
    // A read of zero registers expects 5 bytes, so its exception reply is complete too.
    EXPECT_EQ(rtu(readRequest(3, 0, 0), hex("03 83 02 61 31")).fault, Fault::ExceptionReply);
    // A zero-register reply, 03 03 00 plus CRC, has the same five-byte length as an exception
    // reply. It decodes to no registers and no fault.
    const Reply empty = rtu(readRequest(3, 0, 0), hex("03 03 00 81 30"));
    EXPECT_EQ(empty.fault, Fault::None);
    EXPECT_TRUE(empty.registers.empty());
}

TEST(ModbusTcpReply, ExtractsFromByteNine)
{
    // Length field 7 covers unit, function, byte count and four data bytes. The registers start at
    // byte 9, after the 6-byte header, unit, function and count.
    Reply r = tcp(readRequest(3, 0, 2), hex("00 01 00 00 00 07 01 03 04 12 34 AB CD"));
    ASSERT_EQ(r.fault, Fault::None);
    EXPECT_EQ(r.registers, (std::vector<std::uint16_t>{0x1234, 0xABCD}));
    // Bits are unpacked as over RTU, least significant bit first.
    r = tcp(readRequest(2, 0, 10), hex("00 01 00 00 00 05 01 02 02 CD 01"));
    ASSERT_EQ(r.fault, Fault::None);
    EXPECT_EQ(r.bits, (std::vector<bool>{1, 0, 1, 1, 0, 0, 1, 1, 1, 0}));
    // Transaction 0x17777 is expected while the header carries 77 77, so only the low 16 bits are
    // compared, the same wrap tcpFrame applies when sending. Unit 9 must match the header's unit
    // byte.
    r = decodeTcpReply(readRequest(4, 0, 1), 0x17777, 9, hex("77 77 00 00 00 05 09 04 02 00 2A").data(), 11);
    ASSERT_EQ(r.fault, Fault::None);
    EXPECT_EQ(r.registers, std::vector<std::uint16_t>{42});
    // A write reply is the echo of address and value after the header, unit and function.
    EXPECT_EQ(tcp(writeSingleRegisterRequest(0, 1), hex("00 01 00 00 00 06 01 06 00 00 00 01")).fault, Fault::None);
    // Bytes after the frame that the length field announces are not part of it.
    EXPECT_EQ(tcp(readRequest(3, 0, 1), hex("00 01 00 00 00 05 01 03 02 00 2A 00 02 00")).registers,
              std::vector<std::uint16_t>{42});
}

// A hostile gateway's answers to a read of 100 registers: each carries 31337
// in every register, and none of them answers the request (transaction 7, unit 1).
TEST(ModbusTcpReply, RepliesThatDoNotAnswerTheRequestAreFailures)
{
    // A read of 100 registers: the full TCP reply is 209 bytes.
    const Request read100 = readRequest(3, 0, 100);
    // Length 0xCB = 203 is unit, function, count and 200 data bytes; count 0xC8 = 200 is two bytes
    // per register.
    Bytes good = hex("00 07 00 00 00 CB 01 03 C8");
    for (int i = 0; i < 100; ++i) {
        good.push_back(0x7A);
        good.push_back(0x69);
    }
    // The unchanged reply passes every check for transaction 7, unit 1.
    const Reply ok = decodeTcpReply(read100, 7, 1, good.data(), good.size());
    ASSERT_EQ(ok.fault, Fault::None);
    EXPECT_EQ(ok.registers, std::vector<std::uint16_t>(100, 31337));

    // change alters one copy of the good reply; fault is the kind that copy must be reported as.
    struct Case {
        const char *what;
        std::function<void(Bytes &)> change;
        Fault fault;
    } cases[] = {
        {"transaction id of another request", [](Bytes &b) { b[1] = 8; }, Fault::HeaderMismatch},
        {"transaction id's high byte", [](Bytes &b) { b[0] = 1; }, Fault::HeaderMismatch},
        {"protocol id 1", [](Bytes &b) { b[3] = 1; }, Fault::HeaderMismatch},
        {"unit 2", [](Bytes &b) { b[6] = 2; }, Fault::HeaderMismatch},
        {"unit 0", [](Bytes &b) { b[6] = 0; }, Fault::HeaderMismatch},
        {"function 4 in answer to 3", [](Bytes &b) { b[7] = 4; }, Fault::FunctionMismatch},
        {"function 16 in answer to 3", [](Bytes &b) { b[7] = 16; }, Fault::FunctionMismatch},
        {"exception of function 4", [](Bytes &b) { b[7] = 0x84; b[5] = 3; }, Fault::FunctionMismatch},
        {"byte count 20 for 100 registers", [](Bytes &b) { b[8] = 20; }, Fault::ByteCountMismatch},
        {"byte count 20 with a length field to match",
         [](Bytes &b) { b[8] = 20; b[5] = 23; b.resize(29); }, Fault::ByteCountMismatch},
        {"byte count 202", [](Bytes &b) { b[8] = 202; b[5] = 0xCD; b.push_back(0); b.push_back(0); },
         Fault::ByteCountMismatch},
        {"length field 3", [](Bytes &b) { b[5] = 3; }, Fault::LengthMismatch},
        {"length field one more, with a byte more", [](Bytes &b) { b[5] = 0xCC; b.push_back(0x7A); },
         Fault::LengthMismatch},
        {"length field 0", [](Bytes &b) { b[5] = 0; }, Fault::LengthMismatch},
        {"length field 1", [](Bytes &b) { b[5] = 1; }, Fault::LengthMismatch},
        {"length field 2: unit and function alone", [](Bytes &b) { b[5] = 2; b.resize(8); }, Fault::LengthMismatch},
        {"length field 65535", [](Bytes &b) { b[4] = 0xFF; b[5] = 0xFF; }, Fault::LengthMismatch},
        {"length field 255", [](Bytes &b) { b[4] = 0; b[5] = 0xFF; }, Fault::LengthMismatch},
        {"exception with length field 4", [](Bytes &b) { b[7] = 0x83; b[5] = 4; }, Fault::LengthMismatch},
        {"the frame cut short", [](Bytes &b) { b.resize(100); }, Fault::ReplyTooShort},
        {"the header cut short", [](Bytes &b) { b.resize(5); }, Fault::ReplyTooShort},
    };
    // An exception of function 4 whose length fits an exception still fails on the function, so
    // the function is checked before an exception is taken. Count 20 with length 23 and 29 bytes
    // is self-consistent yet fails, because the count must fit the request. Length 0xCC with one
    // extra byte fails as well, so the length field must equal what the request expects, not
    // merely the bytes received.
    for (const Case &c : cases) {
        // Each case starts from an unchanged copy.
        Bytes b = good;
        c.change(b);
        const Reply r = decodeTcpReply(read100, 7, 1, b.data(), b.size());
        EXPECT_EQ(r.fault, c.fault) << c.what;
        // A failed reply carries no registers.
        EXPECT_TRUE(r.registers.empty()) << c.what;
        // Each is a failure kind of its own, with its message.
        try {
            // Every failure kind must throw; reaching the next line means throwFault returned for
            // it.
            throwFault(r.fault, 3);
            ADD_FAILURE() << c.what;
        } catch (const ModbusException &e) {
            EXPECT_STRNE(e.what(), "") << c.what;
        } catch (const std::logic_error &) {
            // A std::logic_error here means throwFault treated the fault as no fault at all.
            ADD_FAILURE() << c.what << ": taken as a success";
        }
    }

    // Writes: the header and length field count as for reads.
    const Request write = writeSingleRegisterRequest(30, 400);
    // Transaction 2 and unit 1 as sent. Length 6 is unit, function and the four echoed bytes.
    EXPECT_EQ(decodeTcpReply(write, 2, 1, hex("00 02 00 00 00 06 01 06 00 1E 01 90").data(), 12).fault, Fault::None);
    // The same bytes under transaction 3.
    EXPECT_EQ(decodeTcpReply(write, 2, 1, hex("00 03 00 00 00 06 01 06 00 1E 01 90").data(), 12).fault,
              Fault::HeaderMismatch);
    // Length field 5 for a reply that has 6.
    EXPECT_EQ(decodeTcpReply(write, 2, 1, hex("00 02 00 00 00 05 01 06 00 1E 01 90").data(), 12).fault,
              Fault::LengthMismatch);
    // Function 3 in answer to a write of function 6.
    EXPECT_EQ(decodeTcpReply(write, 2, 1, hex("00 02 00 00 00 06 01 03 00 1E 01 90").data(), 12).fault,
              Fault::FunctionMismatch);
}

TEST(ModbusTcpReply, TheReceiveEndsWhenTheAnnouncedFrameIsIn)
{
    // bytes is the data received so far; done is whether the receive may stop.
    struct Case {
        const char *bytes;
        bool done;
    } cases[] = {
        {"", false},
        {"00 01 00 00 00", false},                         // no length field yet
        {"00 01 00 00 00 05", false},                      // the header of a 11-byte frame
        {"00 01 00 00 00 05 01 03 02 00", false},
        {"00 01 00 00 00 05 01 03 02 00 2A", true},
        {"00 01 00 00 00 05 01 03 02 00 2A 99", true},     // and more
        {"00 01 00 00 00 FF", true},                       // no reply is that long: no use waiting
        {"00 01 00 00 00 FE", false},
        {"00 01 00 00 00 00", true},
    };
    // The receive is done once the 6-byte header is in and as many bytes follow as its length
    // field announces. Length 5 needs 11 bytes, and more is fine. A length of 0 ends the wait at
    // once, and so does 0xFF, while 0xFE is still waited for.
    for (const Case &c : cases) {
        const Bytes b = hex(c.bytes);
        EXPECT_EQ(tcpReplyDone(b.data(), b.size()), c.done) << c.bytes;
    }
}

// A write to a relay behind a gateway that cannot reach it is refused with
// code 11 in a reply as long as a write's normal one: never a success.
TEST(ModbusTcpReply, AnExceptionReplyIsARefusal)
{
    // Each reply has length field 3: unit, function 0x86 and the code. Bytes past that, as in the
    // first and last replies, are ignored.
    const Request write = writeSingleRegisterRequest(30, 400);
    for (const char *reply : {"00 01 00 00 00 03 01 86 0B 00 00 00", "00 01 00 00 00 03 01 86 06",
                              "00 01 00 00 00 03 01 86 0A", "00 01 00 00 00 03 01 86 05 00 1E 01 90"}) {
        const Bytes b = hex(reply);
        const Reply r = tcp(write, b);
        EXPECT_EQ(r.fault, Fault::ExceptionReply) << reply;
        // The code is the byte after the function, byte 8.
        EXPECT_EQ(r.exceptionCode, b[8]) << reply;
    }
    // One that names another function is no answer at all.
    EXPECT_EQ(tcp(readRequest(3, 0, 1), hex("00 01 00 00 00 03 01 90 0B 00 00")).fault, Fault::FunctionMismatch);
}

namespace {

// The normal TCP reply to a request (transaction 1, unit 1).
Bytes tcpReplyTo(const Request &req)
{
    // Header with transaction 1, protocol 0, a placeholder length and unit 1; byte 5 is filled in
    // last.
    Bytes b = hex("00 01 00 00 00 00 01");
    b.push_back(req.function);
    // Reads answer with a byte count; writes echo the first four bytes of the request's data.
    if (req.readsRegisters() || req.readsBits())
        b.push_back(static_cast<std::uint8_t>(req.replyDataLength()));
    else
        b.insert(b.end(), req.data.begin(), req.data.begin() + 4);
    // Pads with 0x11 up to the length the request expects; for reads the padding is the data.
    b.resize(req.tcpReplyLength(), 0x11);
    // The length field counts everything after the 6-byte header. A read of 10 registers gives 6 +
    // 3 + 20 = 29 bytes and a length of 23.
    b[5] = static_cast<std::uint8_t>(b.size() - 6);
    return b;
}

} // namespace

TEST(ModbusTcpReply, ShortRepliesAreFailuresForEveryFunction)
{
    // For each function, the full reply passes, every shorter prefix fails, and an exception reply
    // is taken with any code.
    for (std::uint8_t f : kAllFunctions) {
        const Request req = requestFor(f);
        const Bytes full = tcpReplyTo(req);
        EXPECT_EQ(tcp(req, full).fault, Fault::None) << int(f);
        // Every prefix from zero bytes up to one byte short, header included, is too short and
        // never ends the receive.
        for (std::size_t n = 0; n < full.size(); ++n) {
            const Bytes cut(full.begin(), full.begin() + n);
            EXPECT_EQ(tcp(req, cut).fault, Fault::ReplyTooShort) << int(f) << " with " << n << " bytes";
            EXPECT_FALSE(tcpReplyDone(cut.data(), cut.size())) << int(f) << " with " << n << " bytes";
        }
        EXPECT_TRUE(tcpReplyDone(full.data(), full.size())) << int(f);
        // 0 and 255 are included: the code is passed through, not checked against known codes.
        for (std::uint8_t code : {0, 1, 2, 3, 4, 5, 6, 10, 11, 255}) {
            // Exception reply header with length 3: unit, function and code.
            Bytes ex = hex("00 01 00 00 00 03 01");
            ex.push_back(f | 0x80);
            ex.push_back(code);
            const Reply r = tcp(req, ex);
            EXPECT_EQ(r.fault, Fault::ExceptionReply);
            EXPECT_EQ(r.exceptionCode, code);
            // Without its code the reply is 8 bytes, one short of what length 3 announces.
            ex.pop_back();
            EXPECT_EQ(tcp(req, ex).fault, Fault::ReplyTooShort);
        }
    }
}

TEST(ModbusFailureKinds, ExceptionCodesGiveTheirKindAndMessage)
{
    // function and code pick the type thrown and its message; kind is compared exactly.
    struct Case {
        std::uint8_t function, code;
        const std::type_info &kind;
        const char *message;
    } cases[] = {
        {3, 1, typeid(FunctionCodeNotSupportedException), "Function code not supported by master"},
        {3, 2, typeid(StartingAddressInvalidException), "Starting address invalid or starting address + quantity invalid"},
        {3, 3, typeid(QuantityInvalidException), "quantity invalid"},
        {3, 4, typeid(ModbusException), "error reading"},
        {6, 2, typeid(StartingAddressInvalidException), "Register address invalid"},
        {6, 3, typeid(QuantityInvalidException), "Invalid Register Value"},
        {5, 2, typeid(StartingAddressInvalidException), "Address invalid"},
        {5, 3, typeid(QuantityInvalidException), "Value invalid"},
        {5, 1, typeid(FunctionCodeNotSupportedException), "Function code not supported by master"},
        {5, 4, typeid(ModbusException), "error reading"},
        {1, 2, typeid(StartingAddressInvalidException), "Starting address invalid or starting address + quantity invalid"},
        {2, 3, typeid(QuantityInvalidException), "quantity invalid"},
        {4, 2, typeid(StartingAddressInvalidException), "Starting address invalid or starting address + quantity invalid"},
        {15, 3, typeid(QuantityInvalidException), "quantity invalid"},
        {16, 2, typeid(StartingAddressInvalidException), "Starting address invalid or starting address + quantity invalid"},
        {6, 6, typeid(ExceptionReplyException), "Exception reply, code 6 (slave device busy)"},
        {6, 11, typeid(ExceptionReplyException), "Exception reply, code 11 (gateway target device failed to respond)"},
        {3, 0, typeid(ExceptionReplyException), "Exception reply, code 0 (unknown exception code)"},
    };
    // Codes 2 and 3 give different messages for functions 5 and 6 than for the reads and multiple
    // writes. Code 4 is the base ModbusException. Codes with no class of their own become
    // ExceptionReplyException naming the code, with 0 called unknown.
    for (const Case &c : cases) {
        try {
            throwFault(Fault::ExceptionReply, c.function, c.code);
            ADD_FAILURE() << "nothing thrown";
        } catch (const ModbusException &e) {
            // typeid of the caught reference is the dynamic type, so a subclass of the expected
            // kind fails here.
            EXPECT_EQ(typeid(e), c.kind) << int(c.function) << "/" << int(c.code);
            EXPECT_STREQ(e.what(), c.message) << int(c.function) << "/" << int(c.code);
        }
    }
    // Each other fault has an exception class of its own.
    EXPECT_THROW(throwFault(Fault::Timeout, 3), TimeoutError);
    EXPECT_THROW(throwFault(Fault::CrcMismatch, 3), CRCCheckFailedException);
    EXPECT_THROW(throwFault(Fault::TcpTimeout, 3), TCPTimeoutException);
    EXPECT_THROW(throwFault(Fault::ReplyTooShort, 3), ReplyTooShortException);
    EXPECT_THROW(throwFault(Fault::ByteCountMismatch, 3), ByteCountMismatchException);
    EXPECT_THROW(throwFault(Fault::HeaderMismatch, 3), HeaderMismatchException);
    EXPECT_THROW(throwFault(Fault::FunctionMismatch, 3), FunctionMismatchException);
    EXPECT_THROW(throwFault(Fault::LengthMismatch, 3), LengthMismatchException);
    // Messages of kinds built directly, without throwFault.
    EXPECT_STREQ(ByteCountMismatchException().what(), "Byte count mismatch");
    EXPECT_STREQ(TimeoutError().what(), "Read timeout Exception");
    EXPECT_STREQ(CRCCheckFailedException().what(), "CRC check failed");
    EXPECT_STREQ(TCPTimeoutException().what(), "Read Timeout");
    EXPECT_STREQ(SerialPortNotOpenedException().what(), "serial port not opened");
}

// The code a caller deciding on a refusal needs back from the kind thrown.
TEST(ModbusFailureKinds, ExceptionCodeOfAFailure)
{
    // The exception codes used in the tests above.
    for (const int code : {1, 2, 3, 4, 5, 6, 10, 11}) {
        try {
            throwFault(Fault::ExceptionReply, 3, static_cast<std::uint8_t>(code));
        } catch (const std::exception &e) {
            // Code 4 is thrown as plain ModbusException, as the test above shows. It gives 0, like
            // any failure that carries no code.
            EXPECT_EQ(exceptionCodeOf(e), code == 4 ? 0 : code) << code;
        }
    }
    // Failures that are not exception replies carry no code.
    for (const Fault f : {Fault::Timeout, Fault::CrcMismatch, Fault::TcpTimeout, Fault::ByteCountMismatch}) {
        try {
            throwFault(f, 3);
        } catch (const std::exception &e) {
            EXPECT_EQ(exceptionCodeOf(e), 0) << e.what();
        }
    }
    // An exception from outside the Modbus kinds gives 0 as well.
    EXPECT_EQ(exceptionCodeOf(std::runtime_error("other")), 0);
}

TEST(ModbusClientArguments, ReadLimitsAreCheckedBeforeAnythingIsSent)
{
    // An unconnected TCP client: a request that passes the checks fails with
    // "Read Timeout" at once, one that does not with the argument message.
    ModbusClient client(QStringLiteral("127.0.0.1"), 1);
    // Functions 3 and 4 take at most 125 registers, and 1 and 2 at most 2000 bits. Every start
    // must lie in 0 to 65535, and negative values are rejected too.
    struct Case {
        int function, start, quantity;
        const char *message;
    } invalid[] = {
        {3, 0, 126, "Starting address must be 0 - 65535; quantity must be 0 - 125"},
        {3, 65536, 1, "Starting address must be 0 - 65535; quantity must be 0 - 125"},
        {3, -1, 1, "Starting address must be 0 - 65535; quantity must be 0 - 125"},
        {4, 0, 126, "Starting address must be 0 - 65535; quantity must be 0 - 125"},
        {4, 65536, 0, "Starting address must be 0 - 65535; quantity must be 0 - 125"},
        {1, 0, 2001, "Starting address must be 0 - 65535; quantity must be 0 - 2000"},
        {2, 65536, 1, "Starting address must be 0 - 65535; quantity must be 0 - 2000"},
        {2, 0, -1, "Starting address must be 0 - 65535; quantity must be 0 - 2000"},
    };
    // Function numbers map to the client's four read calls; 4 takes the default.
    auto call = [&](int function, int start, int quantity) {
        switch (function) {
        case 1: client.read_coils(start, quantity); break;
        case 2: client.read_discreteinputs(start, quantity); break;
        case 3: client.read_holdingregisters(start, quantity); break;
        default: client.read_inputregisters(start, quantity); break;
        }
    };
    // Any exception other than InvalidArgumentException escapes the test body and fails the test,
    // so only the argument message passes.
    for (const Case &c : invalid) {
        try {
            call(c.function, c.start, c.quantity);
            ADD_FAILURE() << "nothing thrown for " << c.function << " " << c.start << " " << c.quantity;
        } catch (const InvalidArgumentException &e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // The largest start with the largest quantity passes the checks and reaches the unconnected
    // socket.
    EXPECT_THROW(call(3, 65535, 125), TCPTimeoutException);
    EXPECT_THROW(call(1, 0, 2000), TCPTimeoutException);
    // A quantity of zero is allowed.
    EXPECT_THROW(call(2, 0, 0), TCPTimeoutException);
    // The failed reads did not connect the client.
    EXPECT_FALSE(client.is_connected());
}

TEST(ModbusClientArguments, SerialClientWithoutOpenPortReportsThatFirst)
{
    // No connect has been made, so every call below finds the port closed.
    ModbusClient client(QStringLiteral("/dev/calvetra-no-such-port"));
    EXPECT_THROW(client.read_holdingregisters(0, 1), SerialPortNotOpenedException);
    // 126 registers would fail the argument check, yet the closed port is reported first, so the
    // port check comes before the limits.
    EXPECT_THROW(client.read_holdingregisters(0, 126), SerialPortNotOpenedException);
    EXPECT_THROW(client.write_single_register(0, 1), SerialPortNotOpenedException);
    EXPECT_THROW(client.write_multiple_coils(0, {true}), SerialPortNotOpenedException);
    // connect cannot open a device that is not there.
    EXPECT_THROW(client.connect(), TransportException);
    // After the failed connect the port still counts as not opened.
    EXPECT_THROW(client.read_coils(0, 1), SerialPortNotOpenedException);
    EXPECT_FALSE(client.is_connected());
}

TEST(ModbusConversions, TwoRegistersLowHalfFirst)
{
    // The low 16 bits go first: 0x12345678 gives 0x5678, then 0x1234.
    EXPECT_EQ(convert_double_to_two_registers(0x12345678u), (std::array<std::uint16_t, 2>{0x5678, 0x1234}));
    EXPECT_EQ(convert_registers_to_double({0x5678, 0x1234}), 0x12345678u);
    EXPECT_EQ(convert_registers_to_double({0xFFFF, 0xFFFF}), 0xFFFFFFFFu);
    // 1.0f has the bit pattern 0x3F800000, so its low register is 0 and its high one is 0x3F80.
    EXPECT_EQ(convert_float_to_two_registers(1.0f), (std::array<std::uint16_t, 2>{0, 0x3F80}));
    EXPECT_EQ(convert_registers_to_float({0, 0x3F80}), 1.0f);
    // -2.5f is 0xC0200000.
    EXPECT_EQ(convert_float_to_two_registers(-2.5f), (std::array<std::uint16_t, 2>{0, 0xC020}));
    // The float nearest pi is 0x40490FDB.
    EXPECT_EQ(convert_float_to_two_registers(3.14159274f), (std::array<std::uint16_t, 2>{0x0FDB, 0x4049}));
    // Round trips must give each value back. -0.0f equals 0.0f under ==, so the sign is checked on
    // its own.
    for (float v : {0.0f, -0.0f, 1.5e-38f, 123.456f, -7.25e12f}) {
        const float back = convert_registers_to_float(convert_float_to_two_registers(v));
        EXPECT_EQ(back, v);
        EXPECT_EQ(std::signbit(back), std::signbit(v));
    }
    // 0x7FC00000 is a NaN, which never equals itself, so isnan is checked instead of equality.
    EXPECT_TRUE(std::isnan(convert_registers_to_float({0, 0x7FC0})));
}

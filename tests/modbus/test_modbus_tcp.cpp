// SPDX-License-Identifier: GPL-3.0-or-later
// The TCP client against a libmodbus server on 127.0.0.1.
#include "client_checks.h"

#include <memory>

using namespace calvetra;
using namespace calvetra::test;

namespace {

class ModbusTcp : public ::testing::Test {
protected:
    static void SetUpTestSuite() { peer_ = new TcpPeer; }
    static void TearDownTestSuite() { delete peer_; }

    static std::unique_ptr<ModbusClient> connected()
    {
        auto c = std::make_unique<ModbusClient>(QStringLiteral("127.0.0.1"), peer_->port());
        c->connect();
        return c;
    }

    static TcpPeer *peer_;
};

TcpPeer *ModbusTcp::peer_ = nullptr;

const std::type_index kReadTimeout = typeid(TCPTimeoutException);
const std::type_index kTooShort = typeid(ReplyTooShortException);

TEST_F(ModbusTcp, EveryFunctionCodeAgainstTheServer)
{
    auto c = connected();
    EXPECT_TRUE(c->is_connected());
    // The longest replies (259 bytes) take more than one receive of 256.
    expectReadsAndWrites(*c, 125, 2000);
    c->close();
    EXPECT_FALSE(c->is_connected());
}

TEST_F(ModbusTcp, ExceptionReplies)
{
    auto c = connected();
    expectEveryExceptionReply(*c, 1.0);
    EXPECT_EQ(c->read_holdingregisters(3, 1), std::vector<std::uint16_t>{peer_holding_value(3)});
}

// A reply cut short of what its length field says is waited for until the
// time limit, then refused; the connection is done with, since the rest of
// it would be taken for the next reply.
TEST_F(ModbusTcp, AReplyCutShortOfItsLengthFieldIsAFailure)
{
    auto c = connected();
    Outcome o = outcomeOf([&] { c->read_holdingregisters(PEER_CUT_TWO, 4); });
    EXPECT_EQ(o.kind, kTooShort) << o.message;
    EXPECT_EQ(o.message, "Reply too short");
    o = outcomeOf([&] { c->read_holdingregisters(4, 1); });
    EXPECT_EQ(o.kind, kReadTimeout) << o.message;
    EXPECT_LT(o.seconds, 0.5);  // no second wait of 5 s
    c->close();
    c->connect();
    EXPECT_EQ(c->read_holdingregisters(4, 1), std::vector<std::uint16_t>{peer_holding_value(4)});
}

TEST_F(ModbusTcp, TransactionIdentifierCountsEveryRequestAndWraps)
{
    auto c = connected();
    auto seen = [&] { return c->read_holdingregisters(PEER_TRANSACTION, 1).at(0); };
    EXPECT_EQ(seen(), 1);
    EXPECT_THROW(c->read_holdingregisters(0, 126), InvalidArgumentException);  // counted, not sent
    EXPECT_EQ(seen(), 3);
    for (int i = 4; i < 65535; ++i)
        c->read_holdingregisters(0, 1);
    EXPECT_EQ(seen(), 65535);
    EXPECT_EQ(seen(), 0);  // request 65536
    EXPECT_EQ(seen(), 1);
}

TEST_F(ModbusTcp, SilentServerTimesOutThenTheConnectionFailsAtOnce)
{
    auto c = connected();
    Outcome o = outcomeOf([&] { c->read_holdingregisters(PEER_SILENT, 1); });
    EXPECT_EQ(o.kind, kReadTimeout) << o.message;
    EXPECT_EQ(o.message, "Read Timeout");
    EXPECT_GE(o.seconds, 4.9);
    EXPECT_LT(o.seconds, 7.0);
    // The listener's receive timed out: it has ended, and so has the connection.
    o = outcomeOf([&] { c->read_holdingregisters(0, 1); });
    EXPECT_EQ(o.kind, kReadTimeout) << o.message;
    EXPECT_LT(o.seconds, 0.5);  // no second wait of 5 s
    EXPECT_TRUE(c->is_connected());
    c->close();
    EXPECT_FALSE(c->is_connected());
    c->connect();
    EXPECT_EQ(c->read_holdingregisters(2, 1), std::vector<std::uint16_t>{peer_holding_value(2)});
}

TEST_F(ModbusTcp, ServerClosingTheConnectionEndsTheListener)
{
    auto c = connected();
    Outcome o = outcomeOf([&] { c->read_holdingregisters(PEER_HANG_UP, 1); });
    EXPECT_EQ(o.kind, kReadTimeout) << o.message;
    EXPECT_LT(o.seconds, 1.0);
    o = outcomeOf([&] { c->write_single_register(0, 1); });
    EXPECT_EQ(o.kind, kReadTimeout) << o.message;
    EXPECT_LT(o.seconds, 0.5);  // no second wait of 5 s
}

TEST_F(ModbusTcp, CloseEndsAWaitingListenerAtOnce)
{
    auto c = connected();
    EXPECT_EQ(c->read_holdingregisters(1, 1), std::vector<std::uint16_t>{peer_holding_value(1)});
    const auto start = std::chrono::steady_clock::now();
    c->close();
    EXPECT_LT(secondsSince(start), 1.0);
    const Outcome o = outcomeOf([&] { c->read_holdingregisters(1, 1); });
    EXPECT_EQ(o.kind, kReadTimeout) << o.message;
    EXPECT_LT(o.seconds, 0.5);  // no second wait of 5 s

    // Closing right after connecting, while the listener waits for a first reply.
    auto d = connected();
    const auto start2 = std::chrono::steady_clock::now();
    d.reset();
    EXPECT_LT(secondsSince(start2), 1.0);
}

TEST_F(ModbusTcp, ConnectFailuresCarryTheSocketFacilitysText)
{
    ModbusClient c(QStringLiteral("127.0.0.1"), closedTcpPort());
    const Outcome o = outcomeOf([&] { c.connect(); });
    EXPECT_EQ(o.kind, std::type_index(typeid(TransportException))) << o.message;
    EXPECT_EQ(o.message, "Connection refused");
    EXPECT_LT(o.seconds, 1.0);
    EXPECT_FALSE(c.is_connected());
    EXPECT_THROW(c.read_holdingregisters(0, 1), TCPTimeoutException);
}

} // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
// The TCP client against a hostile gateway (peers/hostile_tcp_peer.py): replies
// that do not answer the request are failures and never values; a good reply
// that comes in several segments is read whole.
#include "client_checks.h"

#include <memory>

using namespace calvetra;
using namespace calvetra::test;

namespace {

// The peer answers a request at address 1000 + k in its k-th mode.
enum Modo { Bom, Transacao, Protocolo, Unidade, Funcao, Contagem, Comprimento, Partido, PorByte };

class HostilePeer {
public:
    explicit HostilePeer(const std::string &mode = "good")
        : process_({CALVETRA_PYTHON3, CALVETRA_HOSTILE_PEER, mode})
    {
        const std::string line = process_.readLine(std::chrono::seconds(10));
        if (line.rfind("PORT ", 0) != 0)
            throw std::runtime_error("the hostile peer did not start");
        port_ = std::atoi(line.c_str() + 5);
    }
    int port() const { return port_; }

private:
    ChildProcess process_;
    int port_ = 0;
};

class ModbusTcpHostile : public ::testing::Test {
protected:
    static void SetUpTestSuite() { peer_ = new HostilePeer; }
    static void TearDownTestSuite() { delete peer_; }

    static std::unique_ptr<ModbusClient> connected()
    {
        auto c = std::make_unique<ModbusClient>(QStringLiteral("127.0.0.1"), peer_->port());
        c->connect();
        return c;
    }

    static HostilePeer *peer_;
};

HostilePeer *ModbusTcpHostile::peer_ = nullptr;

TEST_F(ModbusTcpHostile, RepliesThatDoNotAnswerTheRequestAreFailuresNeverValues)
{
    struct Case {
        const char *what;
        Modo modo;
        std::type_index kind;
    } cases[] = {
        {"a wrong transaction id", Transacao, typeid(HeaderMismatchException)},
        {"protocol id 1", Protocolo, typeid(HeaderMismatchException)},
        {"a wrong unit", Unidade, typeid(HeaderMismatchException)},
        {"function 4 in answer to 3", Funcao, typeid(FunctionMismatchException)},
        {"byte count 20 for 100 registers", Contagem, typeid(ByteCountMismatchException)},
        {"MBAP length field 3", Comprimento, typeid(LengthMismatchException)},
    };
    for (const Case &k : cases) {
        // Each on a connection of its own, as the scan reopens one after a failure.
        auto c = connected();
        std::vector<std::uint16_t> got;
        const Outcome o = outcomeOf([&] { got = c->read_holdingregisters(1000 + k.modo, 100); });
        EXPECT_EQ(o.kind, k.kind) << k.what << ": " << o.message;
        EXPECT_TRUE(got.empty()) << k.what;
    }
    // Writes: an echo from another unit or of another function is no success.
    for (Modo modo : {Transacao, Unidade, Funcao, Comprimento}) {
        auto c = connected();
        const Outcome o = outcomeOf([&] { c->write_single_register(1000 + modo, 7); });
        EXPECT_NE(o.kind, std::type_index(typeid(void))) << "write in mode " << modo;
    }
    // And the same gateway's honest replies are taken.
    auto c = connected();
    EXPECT_EQ(c->read_holdingregisters(1000 + Bom, 100), std::vector<std::uint16_t>(100, 31337));
    EXPECT_NO_THROW(c->write_single_register(1000 + Bom, 7));
}

TEST_F(ModbusTcpHostile, AReplyInSeveralSegmentsIsReadWhole)
{
    auto c = connected();
    // The header, then the rest 100 ms later.
    EXPECT_EQ(c->read_holdingregisters(1000 + Partido, 100), std::vector<std::uint16_t>(100, 31337));
    // One byte at a time.
    EXPECT_EQ(c->read_holdingregisters(1000 + PorByte, 3), std::vector<std::uint16_t>(3, 31337));
    // The connection goes on: nothing of those replies is left over for the next.
    EXPECT_EQ(c->read_holdingregisters(1000 + Bom, 1), std::vector<std::uint16_t>{31337});
    EXPECT_NO_THROW(c->write_single_register(1000 + Partido, 7));
    EXPECT_EQ(c->read_holdingregisters(1000 + Bom, 125), std::vector<std::uint16_t>(125, 31337));
}

} // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
// The serial client against a second, unrelated implementation: two pymodbus
// RTU slaves (units 3 and 5) sharing one socat pty line.
#include "client_checks.h"

#include <QTemporaryDir>

#include <memory>

using namespace calvetra;
using namespace calvetra::test;

namespace {

// One pymodbus process and one pty pair serve every test of the suite; each test builds its own
// client on the pty's client end.
class ModbusRtuPymodbus : public ::testing::Test {
protected:
    // Runs once before the suite. The peer gets the server end of the pty, and its first line must
    // be READY within 20 seconds. Readiness is recorded here rather than asserted, so each test
    // reports it in SetUp.
    static void SetUpTestSuite()
    {
        dir_ = new QTemporaryDir;
        pty_ = new PtyPair(dir_->path().toStdString());
        peer_ = new ChildProcess({CALVETRA_PYTHON3, CALVETRA_PYMODBUS_PEER, pty_->serverEnd()});
        ready_ = peer_->readLine(std::chrono::seconds(20)) == "READY";
    }

    // Deletes in reverse order of creation: the peer before its pty, and the pty before its
    // directory.
    static void TearDownTestSuite()
    {
        delete peer_;
        delete pty_;
        delete dir_;
    }

    // Fails each test at once if the peer never reported ready.
    void SetUp() override { ASSERT_TRUE(ready_) << "the pymodbus peer did not start"; }

    // No unit is set here; each test picks unit 3 or 5 before its requests.
    static std::unique_ptr<ModbusClient> client()
    {
        auto c = std::make_unique<ModbusClient>(QString::fromStdString(pty_->clientEnd()));
        c->baudrate(115200);
        c->parity(Parity::none);
        c->timeout(2.0);
        return c;
    }

    static QTemporaryDir *dir_;
    static PtyPair *pty_;
    static ChildProcess *peer_;
    static bool ready_;
};

QTemporaryDir *ModbusRtuPymodbus::dir_ = nullptr;
PtyPair *ModbusRtuPymodbus::pty_ = nullptr;
ChildProcess *ModbusRtuPymodbus::peer_ = nullptr;
bool ModbusRtuPymodbus::ready_ = false;

TEST_F(ModbusRtuPymodbus, TwoSlavesOnOneLine)
{
    // The client is made and used on a worker thread.
    runInWorker([&] {
        auto c = client();
        c->connect();
        c->unitidentifier(3);
        EXPECT_EQ(c->read_holdingregisters(28, 1), std::vector<std::uint16_t>{3028});
        c->unitidentifier(5);
        // 65536 + 1400 is written and 1400 is read back below, so only the low 16 bits reach the
        // slave.
        c->write_single_register(0, 65536 + 1400);
        EXPECT_EQ(c->read_holdingregisters(0, 3), (std::vector<std::uint16_t>{1400, 5001, 5002}));
        // Switching the unit on the open client addresses the other slave on the same line.
        c->unitidentifier(3);
        EXPECT_EQ(c->read_holdingregisters(0, 1), std::vector<std::uint16_t>{3000});

        c->unitidentifier(5);
        EXPECT_EQ(c->read_inputregisters(10, 3), (std::vector<std::uint16_t>{10010, 10011, 10012}));
        EXPECT_EQ(c->read_coils(1, 10), (std::vector<bool>{0, 1, 0, 1, 0, 1, 0, 1, 0, 1}));
        EXPECT_EQ(c->read_discreteinputs(0, 7), (std::vector<bool>{1, 0, 0, 1, 0, 0, 1}));
        c->write_multiple_coils(20, {false, false, true, true, false, true, false, false, false});
        EXPECT_EQ(c->read_coils(20, 9), (std::vector<bool>{0, 0, 1, 1, 0, 1, 0, 0, 0}));
        c->write_single_coil(31, true);
        c->write_single_coil(32, false);
        EXPECT_EQ(c->read_coils(30, 4), (std::vector<bool>{1, 1, 0, 0}));
        c->write_multiple_registers(40, {7, 0xFFFF, 0x8000});
        EXPECT_EQ(c->read_holdingregisters(39, 5), (std::vector<std::uint16_t>{5039, 7, 0xFFFF, 0x8000, 5043}));
    });
}

TEST_F(ModbusRtuPymodbus, ExceptionReplyArrivesAtOnce)
{
    runInWorker([&] {
        auto c = client();
        c->connect();
        c->unitidentifier(5);
        // Registers 199..203 run past the slave's 200.
        const Outcome o = outcomeOf([&] { c->read_holdingregisters(199, 5); });
        // Exception code 2 in answer to a read is thrown as StartingAddressInvalidException.
        EXPECT_EQ(o.kind, std::type_index(typeid(StartingAddressInvalidException))) << o.message;
        EXPECT_EQ(o.message, "Starting address invalid or starting address + quantity invalid");
        // With a 2-second limit, this shows that the exception reply, not the limit, ended the
        // read.
        EXPECT_LT(o.seconds, 1.0);  // half the time limit at most
        // The next read gets its own answer, so the line is still in step.
        EXPECT_EQ(c->read_holdingregisters(199, 1), std::vector<std::uint16_t>{5199});
    });
}

} // namespace

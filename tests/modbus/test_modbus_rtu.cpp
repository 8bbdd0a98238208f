// SPDX-License-Identifier: GPL-3.0-or-later
// The serial client against a libmodbus RTU slave over a socat pty pair, used
// from a worker thread without an event loop, as the poll worker uses it.
#include "client_checks.h"

#include <QTemporaryDir>

#include <memory>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

using namespace calvetra;
using namespace calvetra::test;

namespace {

constexpr int kSlave = 3;

class ModbusRtu : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = new QTemporaryDir;
        pty_ = new PtyPair(dir_->path().toStdString());
        peer_ = new RtuPeer(pty_->serverEnd(), kSlave);
    }

    static void TearDownTestSuite()
    {
        delete peer_;
        delete pty_;
        delete dir_;
    }

    // A client for the line with the test settings (a pty has no parity).
    static std::unique_ptr<ModbusClient> client(double timeLimit)
    {
        auto c = std::make_unique<ModbusClient>(QString::fromStdString(pty_->clientEnd()));
        c->baudrate(115200);
        c->parity(Parity::none);
        c->stopbits(Stopbits::one);
        c->timeout(timeLimit);
        c->unitidentifier(kSlave);
        return c;
    }

    static QTemporaryDir *dir_;
    static PtyPair *pty_;
    static RtuPeer *peer_;
};

QTemporaryDir *ModbusRtu::dir_ = nullptr;
PtyPair *ModbusRtu::pty_ = nullptr;
RtuPeer *ModbusRtu::peer_ = nullptr;

TEST_F(ModbusRtu, EveryFunctionCodeAgainstTheSlave)
{
    auto c = client(0.5);  // built on this thread, used on the worker
    runInWorker([&] {
        c->connect();
        EXPECT_FALSE(c->is_connected());  // a serial client never sets it
        expectReadsAndWrites(*c, 125, 2000);
        c->close();
    });
}

// A slave's exception reply is its answer: it is reported with the kind of its
// code as soon as its five bytes are in, not after the time limit.
TEST_F(ModbusRtu, ExceptionRepliesAreReportedWithoutWaitingOutTheLimit)
{
    runInWorker([&] {
        auto c = client(2.0);
        c->connect();
        expectEveryExceptionReply(*c, 1.0);  // half the time limit at most
        // The line is still in step afterwards.
        EXPECT_EQ(c->read_holdingregisters(7, 1), std::vector<std::uint16_t>{peer_holding_value(7)});
    });
}

TEST_F(ModbusRtu, CorruptedCrcIsReported)
{
    runInWorker([&] {
        auto c = client(0.5);
        c->connect();
        // The slave's own reply with the high CRC byte flipped on the way.
        for (std::uint8_t f : kAllFunctions) {
            const Outcome o = outcomeOf([&] { callFunction(*c, f, PEER_FLIP_LAST); });
            EXPECT_EQ(o.kind, std::type_index(typeid(CRCCheckFailedException))) << int(f) << ": " << o.message;
            EXPECT_EQ(o.message, "CRC check failed");
        }
        EXPECT_EQ(c->read_inputregisters(8, 1), std::vector<std::uint16_t>{peer_input_value(8)});
    });
}

TEST_F(ModbusRtu, SilenceAndShortRepliesEndAtTheTimeLimit)
{
    runInWorker([&] {
        const double limit = 0.3;
        auto c = client(limit);
        c->connect();
        c->timeout(3.0);  // takes effect at the next connect only

        auto expectTimeout = [&](const char *what, auto call) {
            const Outcome o = outcomeOf(call);
            EXPECT_EQ(o.kind, std::type_index(typeid(TimeoutError))) << what << ": " << o.message;
            EXPECT_EQ(o.message, "Read timeout Exception") << what;
            EXPECT_GE(o.seconds, limit - 0.01) << what;
            EXPECT_LT(o.seconds, limit + 1.0) << what;  // bounded, with room for a loaded machine
        };
        c->unitidentifier(7);  // nobody on the line answers unit 7
        expectTimeout("silent slave", [&] { c->read_holdingregisters(0, 1); });
        expectTimeout("silent slave, write", [&] { c->write_single_register(0, 1); });
        c->unitidentifier(kSlave);
        expectTimeout("request left unanswered", [&] { c->read_coils(PEER_SILENT, 8); });
        expectTimeout("reply two bytes short", [&] { c->read_holdingregisters(PEER_CUT_TWO, 3); });
        expectTimeout("write reply two bytes short", [&] { c->write_multiple_registers(PEER_CUT_TWO, {1}); });

        EXPECT_EQ(c->read_holdingregisters(9, 1), std::vector<std::uint16_t>{peer_holding_value(9)});
    });
}

TEST_F(ModbusRtu, InvalidArgumentsSendNothing)
{
    runInWorker([&] {
        auto c = client(0.5);
        c->connect();
        EXPECT_THROW(c->read_holdingregisters(0, 126), InvalidArgumentException);
        EXPECT_THROW(c->read_holdingregisters(65536, 1), InvalidArgumentException);
        EXPECT_THROW(c->read_inputregisters(0, 126), InvalidArgumentException);
        EXPECT_THROW(c->read_coils(0, 2001), InvalidArgumentException);
        EXPECT_THROW(c->read_discreteinputs(65536, 1), InvalidArgumentException);
        // Refused before anything went out: the client is as it was, and the
        // next request gets its own answer.
        EXPECT_EQ(c->read_holdingregisters(50, 2),
                  (std::vector<std::uint16_t>{peer_holding_value(50), peer_holding_value(51)}));
    });
}

// The supervisor may open a port on one pool thread and use or close it on
// another: no thread's notifiers get involved, so no Qt warning either.
TEST_F(ModbusRtu, PortOpenedOnOneThreadServesAnother)
{
    auto c = client(0.5);
    runInWorker([&] { c->connect(); });
    runInWorker([&] {
        EXPECT_EQ(c->read_holdingregisters(11, 1), std::vector<std::uint16_t>{peer_holding_value(11)});
    });
    EXPECT_EQ(c->read_inputregisters(12, 1), std::vector<std::uint16_t>{peer_input_value(12)});
    runInWorker([&] { c->close(); });
    EXPECT_THROW(c->read_holdingregisters(0, 1), SerialPortNotOpenedException);
    runInWorker([&] { c->connect(); });  // the port was really released
    EXPECT_EQ(c->read_holdingregisters(13, 1), std::vector<std::uint16_t>{peer_holding_value(13)});
}

TEST_F(ModbusRtu, ClosedPortAndMissingPort)
{
    runInWorker([&] {
        auto c = client(0.5);
        EXPECT_THROW(c->read_holdingregisters(0, 1), SerialPortNotOpenedException);
        c->connect();
        EXPECT_EQ(c->read_holdingregisters(1, 1), std::vector<std::uint16_t>{peer_holding_value(1)});
        c->close();
        EXPECT_THROW(c->read_holdingregisters(0, 1), SerialPortNotOpenedException);
        EXPECT_THROW(c->write_single_coil(0, true), SerialPortNotOpenedException);

        ModbusClient missing(dir_->filePath(QStringLiteral("no-such-tty")));
        EXPECT_THROW(missing.connect(), TransportException);
        EXPECT_THROW(missing.read_holdingregisters(0, 1), SerialPortNotOpenedException);
    });
}

} // namespace

namespace {

// The far end of a pty pair driven by hand: raw bytes in and out.
class RawSlave {
public:
    explicit RawSlave(const std::string &device) : fd_(::open(device.c_str(), O_RDWR | O_NOCTTY))
    {
        termios t{};
        if (fd_ >= 0 && ::tcgetattr(fd_, &t) == 0) {
            ::cfmakeraw(&t);
            ::tcsetattr(fd_, TCSANOW, &t);
        }
    }
    ~RawSlave()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool ok() const { return fd_ >= 0; }

    // A valid function 3 reply of one register from `unit`.
    void sendRead3(std::uint8_t unit, std::uint16_t value)
    {
        std::uint8_t f[7] = {unit, 3, 2, static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
        const std::uint16_t crc = frame::crc16(f, 5);
        f[5] = static_cast<std::uint8_t>(crc & 0xFF);
        f[6] = static_cast<std::uint8_t>(crc >> 8);
        ASSERT_EQ(::write(fd_, f, sizeof f), static_cast<ssize_t>(sizeof f));
    }
    // Waits for one 8-byte request.
    bool awaitRequest(int ms)
    {
        std::uint8_t buf[8];
        std::size_t got = 0;
        pollfd p{fd_, POLLIN, 0};
        while (got < sizeof buf && ::poll(&p, 1, ms) > 0) {
            const ssize_t n = ::read(fd_, buf + got, sizeof buf - got);
            if (n <= 0)
                return false;
            got += static_cast<std::size_t>(n);
        }
        return got == sizeof buf;
    }

private:
    int fd_;
};

} // namespace

// A reply left over from an earlier exchange, or one from another unit, is
// never taken for the answer of the slave asked.
TEST(ModbusRtuLine, RepliesFromOtherExchangesAreNeverTaken)
{
    QTemporaryDir dir;
    PtyPair pty(dir.path().toStdString());
    RawSlave slave(pty.serverEnd());
    ASSERT_TRUE(slave.ok());
    runInWorker([&] {
        const double limit = 0.3;
        auto c = std::make_unique<ModbusClient>(QString::fromStdString(pty.clientEnd()));
        c->baudrate(115200);
        c->parity(Parity::none);
        c->timeout(limit);
        c->unitidentifier(3);
        c->connect();

        // A late reply already waiting on the line; the slave then stays silent.
        slave.sendRead3(3, 0x1234);
        ::usleep(50000);
        Outcome o = outcomeOf([&] { c->read_holdingregisters(28, 1); });
        EXPECT_EQ(o.kind, std::type_index(typeid(TimeoutError))) << o.message;
        // Take that request off the slave's side, or the next wait below would
        // see it and answer before the client has even sent its next request.
        EXPECT_TRUE(slave.awaitRequest(2000));

        // Another unit answers: not our reply, reported without waiting out the limit.
        std::thread other([&] {
            if (slave.awaitRequest(2000))
                slave.sendRead3(47, 0x4321);
        });
        o = outcomeOf([&] { c->read_holdingregisters(28, 1); });
        other.join();
        EXPECT_EQ(o.kind, std::type_index(typeid(TimeoutError))) << o.message;
        EXPECT_LT(o.seconds, limit);

        // The right unit answers: its value.
        std::thread right([&] {
            if (slave.awaitRequest(2000))
                slave.sendRead3(3, 0x0BEE);
        });
        const auto v = c->read_holdingregisters(28, 1);
        right.join();
        EXPECT_EQ(v, std::vector<std::uint16_t>{0x0BEE});
    });
}

// SPDX-License-Identifier: GPL-3.0-or-later
// relay-sim on its own pty bus, seen from an independent master (libmodbus,
// and mbpoll for the live temperatures): register maps at both numberings,
// unit filtering, writes, relay behaviour on a fast clock, and every fault.
#include "SimProcess.h"

#include "Mapa_RS485.h"
#include "RelayKind.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <thread>
#include <tuple>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

using namespace simtest;
using relaysim::Quantity;
using relaysim::RelayKind;
using relaysim::relayKind;
using Bytes = std::vector<std::uint8_t>;

namespace {

constexpr int kRVA = 3, kRVB = 1, kRVC = 7;   // the simulator's default addresses

int addressOf(const RelayKind &k)
{
    return k.device == EQ_RVA ? kRVA : k.device == EQ_RVB ? kRVB : kRVC;
}

// What a freshly started relay shows in a register: the factory value, with
// the firmware, address and bit rate filled in; temperatures and their maxima
// must lie near the steady state of the default load.
::testing::AssertionResult freshValue(const RelayKind &k, const Quantity &q, int v)
{
    if (v < 0)
        return ::testing::AssertionFailure() << "not readable";
    int lo = q.initial, hi = q.initial;
    if (q.name == "FIRMWARE")
        lo = hi = 1536;
    else if (q.name == "ADDRESS_ERS")
        lo = hi = addressOf(k);
    else if (q.name == "BAUDRATE")
        lo = hi = 7;
    else if (q.family == "TEMP" || q.family == "TEMP_MAX")
        lo = k.tempOffset + 400, hi = k.tempOffset + 650;
    if (v < lo || v > hi)
        return ::testing::AssertionFailure() << "reads " << v << ", expected " << lo << ".." << hi;
    return ::testing::AssertionSuccess();
}

bool waitUntil(const std::function<bool()> &done, double seconds = 5.0)
{
    const auto start = std::chrono::steady_clock::now();
    while (!done()) {
        if (std::chrono::steady_clock::now() - start > std::chrono::duration<double>(seconds))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Raw bytes on the line, for replies libmodbus would only call a time-out.
Bytes exchangeRaw(const std::string &device, const std::vector<std::uint8_t> &request, double wait)
{
    const int fd = open(device.c_str(), O_RDWR | O_NOCTTY);
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
    tcflush(fd, TCIOFLUSH);
    EXPECT_EQ(::write(fd, request.data(), request.size()), static_cast<ssize_t>(request.size()));
    Bytes got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(wait);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0)
            break;
        std::uint8_t buf[64];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0)
            got.insert(got.end(), buf, buf + n);
    }
    close(fd);
    return got;
}

} // namespace

// Every register of the three maps answers at the numbering chosen, with its
// factory value; the other numbering's neighbours are not registers.
class RegisterMaps : public ::testing::TestWithParam<bool> {};

TEST_P(RegisterMaps, EveryRegisterReadsAtItsNumber)
{
    const bool firmware6 = GetParam();
    TempDir dir;
    std::vector<std::string> args{"rtu", "--link", dir.file("bus"), "--quiet"};
    if (firmware6)
        args.push_back("--firmware-6");
    SimProcess sim(args, dir.path());
    ASSERT_TRUE(waitForPath(dir.file("bus"))) << sim.output();
    Master m = Master::rtu(dir.file("bus"));

    for (const RelayKind *k : relaysim::allKinds()) {
        const int offset = relaysim::busOffset(*k, firmware6);
        EXPECT_EQ(offset, k->device != EQ_RVC && !firmware6 ? 1 : 0);
        std::set<int> numbers;
        for (const Quantity &q : k->quantities) {
            const int reg = q.number + offset;
            numbers.insert(reg);
            EXPECT_TRUE(freshValue(*k, q, m.value(addressOf(*k), reg)))
                << k->code << " " << q.name << " at register " << reg;
        }
        // The registers just outside every quantity that are not themselves quantities.
        for (const Quantity &q : k->quantities)
            for (int reg : {q.number + offset - 1, q.number + offset + 1})
                if (reg >= 0 && !numbers.count(reg)) {
                    std::vector<std::uint16_t> v;
                    EXPECT_EQ(m.read(addressOf(*k), reg, 1, v), EMBXILADD) << k->code << " register " << reg;
                }
    }
    // Named examples: RVA ATA_S1 and FIRMWARE, RVC TEMP_S1 never offset.
    EXPECT_EQ(m.value(kRVA, firmware6 ? 0 : 1), 1400);
    EXPECT_EQ(m.value(kRVA, firmware6 ? 142 : 143), 1536);
    EXPECT_EQ(m.value(kRVB, firmware6 ? 52 : 53), 7) << "BAUDRATE";
    EXPECT_GT(m.value(kRVC, 100), 1000);
    EXPECT_EQ(sim.stop(), 0) << sim.output();
}

INSTANTIATE_TEST_SUITE_P(Numbering, RegisterMaps, ::testing::Values(false, true),
                         [](const auto &i) { return i.param ? "Firmware6" : "Current"; });

// One simulator for the rest: clock 600 times fast, a control file.
class RtuBus : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = new TempDir;
        sim_ = new SimProcess({"rtu", "--link", dir_->file("bus"), "--control", dir_->file("control"),
                               "--time-scale", "600", "--seed", "5"},
                              dir_->path());
        ASSERT_TRUE(waitForPath(dir_->file("bus"))) << sim_->output();
        // The link appears before the control file is first read; a test's own
        // control text must not be taken as applied on the strength of that
        // first reading's message.
        ASSERT_TRUE(sim_->waitFor("control file applied")) << sim_->output();
    }
    static void TearDownTestSuite()
    {
        delete sim_;
        delete dir_;
    }
    void SetUp() override { master_ = std::make_unique<Master>(Master::rtu(dir_->file("bus"))); }
    void TearDown() override
    {
        writeControl(*sim_, control(), "");
        master_.reset();
    }
    static std::string control() { return dir_->file("control"); }
    static std::string bus() { return dir_->file("bus"); }
    Master &m() { return *master_; }

    static TempDir *dir_;
    static SimProcess *sim_;
    std::unique_ptr<Master> master_;
};

TempDir *RtuBus::dir_ = nullptr;
SimProcess *RtuBus::sim_ = nullptr;

TEST_F(RtuBus, BlockReadsNeedEveryRegisterAndAtMost125)
{
    std::vector<std::uint16_t> v;
    ASSERT_EQ(m().read(kRVA, 1, 3, v), 0);   // ATA_S1..S3
    EXPECT_EQ(v, (std::vector<std::uint16_t>{1400, 1400, 1400}));
    ASSERT_EQ(m().read(kRVC, 100, 9, v), 0);   // TEMP_S1..S9
    for (std::uint16_t t : v)
        EXPECT_GT(t, 1400);
    EXPECT_EQ(m().read(kRVA, 1, 4, v), EMBXILADD) << "register 4 is not in the RVA map";

    // 126 registers: libmodbus will not ask, so the request goes out raw.
    const std::uint8_t req[] = {kRVC, 3, 0, 0, 0, 126};
    modbus_set_slave(m().ctx(), kRVC);   // libmodbus drops replies from other units
    ASSERT_EQ(modbus_send_raw_request(m().ctx(), req, sizeof req), 8);
    std::uint8_t rsp[MODBUS_RTU_MAX_ADU_LENGTH];
    ASSERT_EQ(modbus_receive_confirmation(m().ctx(), rsp), 5) << "an exception reply";
    EXPECT_EQ(rsp[1], 0x83);
    EXPECT_EQ(rsp[2], 3);
}

// Only the three units answer; the line clean-up read (unit 47, register 255)
// and any other unit meet silence, and the bus goes on working.
TEST_F(RtuBus, OtherUnitsGetNoAnswerAndBroadcastWritesReachEveryRelay)
{
    std::vector<std::uint16_t> v;
    for (int unit : {47, 2, 4, 8, 247})
        EXPECT_EQ(m().read(unit, 255, 1, v), ETIMEDOUT) << "unit " << unit;
    EXPECT_EQ(m().value(kRVA, 1), 1400);

    // HDA is register 9 in all three maps at the current numbering.
    m().write(0, 9, 50);
    for (int unit : {kRVA, kRVB, kRVC})
        EXPECT_EQ(m().value(unit, 9), 50) << "unit " << unit;
    for (int unit : {kRVA, kRVB, kRVC})
        EXPECT_EQ(m().write(unit, 9, 100), 0);
}

TEST_F(RtuBus, WritesWithinRangeAreKeptOthersRefused)
{
    const struct {
        int unit, reg, value, error;
    } cases[] = {
        {kRVA, 2, 855, 0},            // ATA_S2
        {kRVA, 2, 2001, EMBXILVAL},
        {kRVA, 18, 21, EMBXILVAL},    // TRD
        {kRVA, 42, 0, EMBXILVAL},     // ST_SEN: never all sensors off
        {kRVA, 45, 1, EMBXILADD},     // ST_ATA is read-only
        {kRVA, 143, 1, EMBXILADD},    // FIRMWARE
        {kRVB, 51, 2, 0},             // PROTOCOLO
        {kRVB, 52, 1, 0},             // EXERCICIO
        {kRVB, 52, 2, EMBXILVAL},
        {kRVB, 27, 300, 0},           // HDR
        {kRVB, 55, 6, EMBXILVAL},     // IOTC
        {kRVB, 37, 0, EMBXILADD},     // TEMP_MAX_S1
        {kRVB, 200, 1, EMBXILADD},    // no such register
        {kRVC, 0, 877, 0},            // ATA_S1 = -12.3 degrees
        {kRVC, 0, 499, EMBXILVAL},
        {kRVC, 40, 3, 0},             // RESF: both groups forced
        {kRVC, 40, 4, EMBXILVAL},
        {kRVC, 125, 0, EMBXILADD},    // ST_FALHA
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("unit " + std::to_string(c.unit) + " register " + std::to_string(c.reg) + " = "
                     + std::to_string(c.value));
        const int before = m().value(c.unit, c.reg);
        EXPECT_EQ(m().write(c.unit, c.reg, c.value), c.error);
        if (before >= 0) {
            EXPECT_EQ(m().value(c.unit, c.reg), c.error == 0 ? c.value : before);
        }
    }
    // Factory values back for the other tests.
    for (const auto &[unit, reg, value] : {std::tuple{kRVA, 2, 1400}, {kRVB, 51, 0}, {kRVB, 52, 0},
                                           {kRVB, 27, 50}, {kRVC, 0, 2400}, {kRVC, 40, 0}})
        ASSERT_EQ(m().write(unit, reg, value), 0);
}

// The relay logic over the bus with the clock 600 times fast: TRD 1 minute is 0.1 s.
TEST_F(RtuBus, AlarmCountdownTripCoolingAndMaximaOverTheBus)
{
    ASSERT_EQ(m().write(kRVB, 18, 1), 0);      // TRD 1 minute
    ASSERT_EQ(m().write(kRVB, 31, 1500), 0);   // TEMP_S3 = DTA_S3
    std::vector<std::uint16_t> w;
    ASSERT_EQ(m().read(kRVB, 45, 4, w), 0);    // ST_ATA, ST_PRE_DES, ST_DTA, ST_TAR
    EXPECT_EQ(w[0], 0x104);
    EXPECT_EQ(w[1], 0x104) << "countdown running";
    EXPECT_EQ(w[2], 0);
    EXPECT_EQ(w[3], 0x104) << "cooling: 150.0 is above TAR 90.0";
    EXPECT_TRUE(waitUntil([&] { return m().value(kRVB, 47) == 0x104; })) << "trip";
    EXPECT_EQ(m().value(kRVB, 46), 0) << "countdown over";

    ASSERT_EQ(m().write(kRVB, 28, 1), 0);      // RESF: forced cooling
    EXPECT_EQ(m().value(kRVB, 48) & 0x110, 0x110);
    ASSERT_EQ(m().write(kRVB, 31, 0), 0);      // TEMP_S3 measured again (about 50 degrees)
    EXPECT_EQ(m().value(kRVB, 45), 0);
    EXPECT_EQ(m().value(kRVB, 47), 0);
    EXPECT_EQ(m().value(kRVB, 48), 0x110) << "only the forced cooling left";
    EXPECT_EQ(m().value(kRVB, 39), 1500) << "TEMP_MAX_S3 kept";
    ASSERT_EQ(m().write(kRVB, 28, 5), 0);      // reset the maxima, keep the forced cooling
    EXPECT_EQ(m().value(kRVB, 28), 1);
    EXPECT_NEAR(m().value(kRVB, 39), m().value(kRVB, 31), 20) << "maxima back to the temperatures";
    ASSERT_EQ(m().write(kRVB, 28, 0), 0);
    ASSERT_EQ(m().write(kRVB, 18, 2), 0);

    // RVA: RESET_TEMP = 4
    ASSERT_EQ(m().write(kRVA, 29, 1700), 0);
    ASSERT_EQ(m().write(kRVA, 29, 0), 0);
    EXPECT_EQ(m().value(kRVA, 37), 1700);
    ASSERT_EQ(m().write(kRVA, 28, 4), 0);
    EXPECT_NEAR(m().value(kRVA, 37), m().value(kRVA, 29), 20);
    EXPECT_EQ(m().value(kRVA, 28), 0);

    // RVC: sensor 9 between the two cooling groups' setpoints.
    ASSERT_EQ(m().write(kRVC, 108, 1925), 0);
    EXPECT_EQ(m().value(kRVC, 123), 0x8100);
    EXPECT_EQ(m().value(kRVC, 124), 0);
    ASSERT_EQ(m().write(kRVC, 108, 0), 0);
    EXPECT_EQ(m().value(kRVC, 123), 0);
}

TEST_F(RtuBus, FaultsAsTheMasterSeesThemAndSwitchedOff)
{
    std::vector<std::uint16_t> v;
    writeControl(*sim_, control(), "fault 3:silence=100\nfault rvb:exception=100\nfault 7:crc=100\n");
    EXPECT_EQ(m().read(kRVA, 29, 3, v), ETIMEDOUT);
    EXPECT_EQ(m().read(kRVB, 29, 4, v), EMBXSFAIL);
    EXPECT_EQ(m().read(kRVC, 100, 9, v), EMBBADCRC);
    EXPECT_EQ(m().write(kRVB, 9, 50), EMBXSFAIL);
    writeControl(*sim_, control(), "");
    EXPECT_EQ(m().value(kRVB, 9), 100) << "a refused request is not executed";
    for (int unit : {kRVA, kRVB, kRVC})
        EXPECT_GE(m().value(unit, 10), 1400) << "unit " << unit << " answers again";

    // A short reply: the first bytes of the frame only.
    writeControl(*sim_, control(), "fault 3:short=100\n");
    const Bytes req{kRVA, 3, 0x00, 0x1C, 0x00, 0x03, 0xC5, 0xEF};   // registers 29..31
    const Bytes got = exchangeRaw(bus(), req, 0.3);
    ASSERT_FALSE(got.empty());
    EXPECT_LT(got.size(), 11u);
    EXPECT_EQ(got[0], kRVA);
    EXPECT_EQ(got[1], 3);

    // A late reply, on every request.
    writeControl(*sim_, control(), "fault 3:delay=300\n");
    m().setTimeout(1.0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(m().read(kRVA, 29, 3, v), 0);
    EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 0.29);

    // A failed sensor: its failure bit and the summary, its temperature 0.
    writeControl(*sim_, control(), "fault rvb:fail=2\n");
    EXPECT_EQ(m().value(kRVB, 49), 0x102);
    EXPECT_EQ(m().value(kRVB, 30), 0);
    writeControl(*sim_, control(), "fault rvb:fail=none\n");
    EXPECT_EQ(m().value(kRVB, 49), 0);
    EXPECT_GT(m().value(kRVB, 30), 400);
}

TEST_F(RtuBus, FaultRatesArePercentagesOfRequests)
{
    writeControl(*sim_, control(), "fault 3:silence=50\nfault 1:exception=20\n");
    int answered = 0, refused = 0;
    std::vector<std::uint16_t> v;
    for (int i = 0; i < 40; ++i) {
        answered += m().read(kRVA, 29, 1, v) == 0;
        refused += m().read(kRVB, 29, 1, v) == EMBXSFAIL;
    }
    EXPECT_GT(answered, 8);
    EXPECT_LT(answered, 32);
    EXPECT_GT(refused, 1);
    EXPECT_LT(refused, 18);
}

// mbpoll reads live temperatures that climb after the load is raised.
TEST_F(RtuBus, MbpollReadsTemperaturesThatMoveWithTheLoad)
{
#ifndef MBPOLL_EXECUTABLE
    GTEST_SKIP() << "mbpoll not installed";
#else
    master_.reset();   // mbpoll opens the line itself
    auto readTemps = [&]() {
        const std::string cmd = std::string(MBPOLL_EXECUTABLE) + " -m rtu -b 57600 -P none -a 3 -r 30 -c 3 -1 "
                                + bus() + " 2>&1";
        std::vector<int> temps;
        FILE *p = popen(cmd.c_str(), "r");
        if (!p)
            return temps;
        char line[256];
        while (fgets(line, sizeof line, p)) {
            int ref, value;   // rows such as "[30]: \t480"
            if (std::sscanf(line, "[%d]: %d", &ref, &value) == 2)
                temps.push_back(value);
        }
        pclose(p);
        return temps;
    };
    const std::vector<int> before = readTemps();
    ASSERT_EQ(before.size(), 3u);
    writeControl(*sim_, control(), "load rva:150\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));   // 5 minutes of relay time
    const std::vector<int> after = readTemps();
    ASSERT_EQ(after.size(), 3u);
    for (std::size_t s = 0; s < 3; ++s)
        EXPECT_GT(after[s], before[s] + 50) << "sensor " << s + 1;
#endif
}

TEST(RelaySimProcess, StopsCleanlyAndRemovesItsLink)
{
    for (int sig : {SIGINT, SIGTERM}) {
        TempDir dir;
        SimProcess sim({"rtu", "--link", dir.file("bus")}, dir.path());
        ASSERT_TRUE(waitForPath(dir.file("bus")));
        ASSERT_TRUE(sim.waitFor("RVA@3 T")) << "a status line";
        const int status = sim.stop(sig);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << sim.output();
        EXPECT_NE(access(dir.file("bus").c_str(), F_OK), 0) << "link left behind";
        EXPECT_NE(sim.output().find("relay-sim: stopped"), std::string::npos);
    }
    TempDir dir;
    SimProcess help({"--help"}, dir.path());
    EXPECT_EQ(help.waitExit(), 0);
    EXPECT_NE(help.output().find("--firmware-6"), std::string::npos);
    SimProcess bad({"rtu", "--rva", "1"}, dir.path());
    const int status = bad.waitExit();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
    EXPECT_NE(bad.output().find("different bus addresses"), std::string::npos) << bad.output();
}

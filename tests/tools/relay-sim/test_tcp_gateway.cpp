// SPDX-License-Identifier: GPL-3.0-or-later
// relay-sim as a Modbus TCP gateway, from a libmodbus client: registers 0..99
// are the program's read slots, writes go by write slot, and the gateway's faults.
#include "SimProcess.h"

#include "Mapa_RS485.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <cstdlib>

using namespace simtest;

// All tests in the suite share one simulator process, started once. Each test gets its own
// connection, and TearDown clears the control file so one test's faults never reach the next.
class TcpGateway : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = new TempDir;
        // Port 0 lets the system pick a port, which is then read back from the printed banner.
        sim_ = new SimProcess({"tcp", "--port", "0", "--bind", "127.0.0.1", "--control", dir_->file("control"),
                               "--time-scale", "600", "--quiet"},
                              dir_->path());
        ASSERT_TRUE(sim_->waitFor("tcp gateway on")) << sim_->output();
        const std::string out = sim_->output(), at = "127.0.0.1:";
        const auto pos = out.find(at);
        ASSERT_NE(pos, std::string::npos) << out;
        port_ = std::atoi(out.c_str() + pos + at.size());
        ASSERT_GT(port_, 0) << out;
        // The gateway listens before the control file is first read (see the bus tests).
        ASSERT_TRUE(sim_->waitFor("control file applied")) << sim_->output();
    }
    static void TearDownTestSuite()
    {
        delete sim_;
        delete dir_;
    }
    void SetUp() override { master_ = std::make_unique<Master>(Master::tcp(port_)); }
    void TearDown() override
    {
        // An empty control file lifts every fault the test set, while the shared process keeps
        // running.
        writeControl(*sim_, dir_->file("control"), "");
        master_.reset();
    }
    Master &m() { return *master_; }

    static TempDir *dir_;
    static SimProcess *sim_;
    static int port_;
    std::unique_ptr<Master> master_;
};

TempDir *TcpGateway::dir_ = nullptr;
SimProcess *TcpGateway::sim_ = nullptr;
int TcpGateway::port_ = 0;

// One request of 100 registers, as the program's TCP cycle makes it; each
// register holds the quantity of the read slot with its number.
TEST_F(TcpGateway, RegistersAreTheReadSlots)
{
    std::vector<std::uint16_t> image;
    // One request covering all 100 slots of unit 1.
    ASSERT_EQ(m().read(1, 0, 100, image), 0);
    // Where lo equals hi the slot holds a fixed initial value; live temperatures are only checked
    // to lie within 400..650.
    const struct {
        int slot, lo, hi;
    } cases[] = {
        {Read_RVA_ATA_S1, 1400, 1400},    {Read_RVA_ATA_S3, 1400, 1400},  {Read_RVA_HDA, 100, 100},
        {Read_RVA_DTA_S2, 1500, 1500},    {Read_RVA_TRD, 2, 2},           {Read_RVA_TEMP_S1, 400, 650},
        {Read_RVA_TEMP_S3, 400, 650},     {Read_RVA_ST_SEN, 7, 7},        {Read_RVA_ST_ATA, 0, 0},
        {Read_RVA_FIRMWARE, 1536, 1536},  {Read_RVA_RESET_TEMP, 0, 0},    {Read_RVA_TEMP_MAX_S2, 400, 650},
        {Read_RVA_ADDRESS_ERS, 3, 3},     {Read_RVA_BAUDRATE, 7, 7},      {Read_RVB_ATA_S1, 1400, 1400},
        {Read_RVB_TAR_S4, 900, 900},      {Read_RVB_HDR, 50, 50},         {Read_RVB_RESF, 0, 0},
        {Read_RVB_TEMP_S4, 400, 650},     {Read_RVB_ST_SEN, 15, 15},      {Read_RVB_FIRMWARE, 1536, 1536},
        {Read_RVB_ADDRESS_ERS, 1, 1},     {Read_RVB_BAUDRATE, 7, 7},      {Read_RVC_ATA_S1, 2400, 2400},
        {Read_RVC_HDA, 100, 100},         {Read_RVC_DTA_S9, 2500, 2500},  {Read_RVC_TRD, 2, 2},
        {Read_RVC_TAR1_S5, 1900, 1900},   {Read_RVC_TAR2_S1, 1950, 1950}, {Read_RVC_TAR2_S6, 1950, 1950},
    };
    for (const auto &c : cases)
        EXPECT_TRUE(image[c.slot] >= c.lo && image[c.slot] <= c.hi)
            << "register " << c.slot << " reads " << image[c.slot];
    EXPECT_EQ(image.size(), 100u);

    std::vector<std::uint16_t> v;
    // Both a length that runs past slot 99 and a start at 100 are refused with an illegal-address
    // exception.
    EXPECT_EQ(m().read(1, 0, 101, v), EMBXILADD) << "the block ends at 99";
    EXPECT_EQ(m().read(1, 100, 1, v), EMBXILADD);
    // Only unit 1 is served; any other unit gets a gateway-target exception.
    EXPECT_EQ(m().read(2, 0, 1, v), EMBXGTAR) << "only unit 1";
}

TEST_F(TcpGateway, WritesGoToTheWriteSlotsQuantity)
{
    // RVB 59/60: PROTOCOLO and EXERCICIO swap places between the tables.
    ASSERT_EQ(m().write(1, Write_RVB_PROTOCOLO, 2), 0);
    // Writing write slot PROTOCOLO changes the quantity read at the read slot of the same name,
    // not the one at the same number.
    EXPECT_EQ(m().value(1, Read_RVB_PROTOCOLO), 2);
    EXPECT_EQ(m().value(1, Read_RVB_EXERCICIO), 0);
    ASSERT_EQ(m().write(1, Write_RVB_EXERCICIO, 1), 0);
    EXPECT_EQ(m().value(1, Read_RVB_EXERCICIO), 1);

    // 150 is rejected as a value for HDA, ST_ATA has no write slot, and 100 lies past the block.
    EXPECT_EQ(m().write(1, Write_RVB_HDA, 150), EMBXILVAL);
    EXPECT_EQ(m().write(1, Write_RVA_ST_ATA, 1), EMBXILADD);
    EXPECT_EQ(m().write(1, 100, 1), EMBXILADD);

    // A forced temperature drives the relay's alarm, as on the bus.
    ASSERT_EQ(m().write(1, Write_RVA_TEMP_S1, 1450), 0);
    EXPECT_EQ(m().value(1, Read_RVA_TEMP_S1), 1450);
    // 1450 is above the 1400 ATA_S1 setpoint read in the first test, so the alarm status changes
    // from 0.
    EXPECT_EQ(m().value(1, Read_RVA_ST_ATA), 0x101);
    ASSERT_EQ(m().write(1, Write_RVC_TAR2_S6, 1800), 0);
    EXPECT_EQ(m().value(1, Read_RVC_TAR2_S6), 1800);
    EXPECT_EQ(m().write(1, Write_RVC_TAR2_S6, 3501), EMBXILVAL);

    // The process outlives the test, so every written quantity is put back; 1950 is TAR2_S6's
    // initial value as read in the first test.
    for (const auto &[slot, value] : {std::pair{Write_RVB_PROTOCOLO, 0}, {Write_RVB_EXERCICIO, 0},
                                      {Write_RVA_TEMP_S1, 0}, {Write_RVC_TAR2_S6, 1950}})
        ASSERT_EQ(m().write(1, slot, value), 0);
    // With TEMP_S1 back at 0 the alarm status clears again.
    EXPECT_EQ(m().value(1, Read_RVA_ST_ATA), 0);
}

TEST_F(TcpGateway, ConnectionFaults)
{
    std::vector<std::uint16_t> v;
    // The connection serves three requests and is then closed; the count restarts on each new
    // connection.
    writeControl(*sim_, dir_->file("control"), "fault tcp:drop-after=3\n");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(m().read(1, 0, 10, v), 0) << "request " << i + 1;
    EXPECT_NE(m().read(1, 0, 10, v), 0) << "the connection is closed after 3 requests";
    ASSERT_TRUE(m().reconnect());
    EXPECT_EQ(m().read(1, 0, 10, v), 0) << "a new connection counts again";

    writeControl(*sim_, dir_->file("control"), "fault tcp:exception=100\n");
    EXPECT_EQ(m().read(1, 0, 10, v), EMBXSFAIL);

    writeControl(*sim_, dir_->file("control"), "fault tcp:silence=100\n");
    // A short timeout keeps the silent fault from slowing the test.
    m().setTimeout(0.2);
    EXPECT_EQ(m().read(1, 0, 10, v), ETIMEDOUT);

    writeControl(*sim_, dir_->file("control"), "fault tcp:short=100\n");
    ASSERT_TRUE(m().reconnect());
    EXPECT_NE(m().read(1, 0, 10, v), 0);

    writeControl(*sim_, dir_->file("control"), "fault tcp:delay=300\n");
    ASSERT_TRUE(m().reconnect());
    m().setTimeout(1.0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(m().read(1, 0, 10, v), 0);
    // The 0.29 s bound leaves 10 ms of slack below the 300 ms delay.
    EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 0.29);

    writeControl(*sim_, dir_->file("control"), "fault rvb:fail=2+4\n");
    // Four registers from TEMP_S1 cover S1..S4: with sensors 2 and 4 failed, v[1] and v[3] read 0
    // while v[0] is still live.
    ASSERT_EQ(m().read(1, Read_RVB_TEMP_S1, 4, v), 0);
    EXPECT_GT(v[0], 400);
    EXPECT_EQ(v[1], 0);
    EXPECT_EQ(v[3], 0);
    EXPECT_EQ(m().value(1, Read_RVB_ST_FALHA), 0x10A);
    // The RVC's temperatures and status words (slots 100 and up) lie beyond the block.
    EXPECT_EQ(m().value(1, Read_RVC_TEMP_S1), -1);
}

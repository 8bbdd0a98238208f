// SPDX-License-Identifier: GPL-3.0-or-later
// relay-sim as a transparent Modbus TCP gateway, from a libmodbus client: unit
// N is the relay at bus address N with its own register numbers, and the line
// behind the gateway takes its wire time when a bit rate is given.
#include "SimProcess.h"

#include "Mapa_RS485.h"
#include "RelayKind.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

using namespace simtest;
using relaysim::relayKind;

namespace {

// Starts relay-sim with `args` and returns the TCP port it printed (0 on failure).
int startGateway(SimProcess &sim)
{
    if (!sim.waitFor("transparent gateway on"))
        return 0;
    const std::string out = sim.output(), at = "127.0.0.1:";
    const auto pos = out.find(at);
    return pos == std::string::npos ? 0 : std::atoi(out.c_str() + pos + at.size());
}

// The bus register number of a relay's quantity (table number, + 1 for the
// models numbered from one unless firmware 6.0).
int busNumber(int device, const std::string &name)
{
    const auto &k = relayKind(device);
    return k.quantities[static_cast<std::size_t>(k.find(name))].number + (k.offsetNumbering ? 1 : 0);
}

} // namespace

TEST(TransparentGateway, UnitIsTheRelayAtThatAddressWithItsOwnNumbers)
{
    TempDir dir;
    SimProcess sim({"tcp", "--transparent", "--port", "0", "--rvb", "2", "--quiet"}, dir.path());
    const int port = startGateway(sim);
    ASSERT_GT(port, 0) << sim.output();
    Master m = Master::tcp(port);

    // The RVC's nine temperatures in one request at unit 7: beyond what the
    // mirror gateway's block of 100 holds.
    const int first = busNumber(EQ_RVC, "TEMP_S1");
    for (int s = 2; s <= 9; ++s)
        ASSERT_EQ(busNumber(EQ_RVC, "TEMP_S" + std::to_string(s)), first + s - 1);
    std::vector<std::uint16_t> temps;
    ASSERT_EQ(m.read(7, first, 9, temps), 0);
    ASSERT_EQ(temps.size(), 9u);
    for (std::uint16_t t : temps)
        EXPECT_TRUE(t >= 1400 && t <= 1650) << t;

    // Each relay answers its own address register at its own unit.
    EXPECT_EQ(m.value(3, busNumber(EQ_RVA, "ADDRESS_ERS")), 3);
    EXPECT_EQ(m.value(2, busNumber(EQ_RVB, "ADDRESS_ERS")), 2);
    EXPECT_EQ(m.value(7, busNumber(EQ_RVC, "FIRMWARE")), 1536);
    // The RVA's numbering is the table's + 1: its table number is another register.
    EXPECT_NE(m.value(3, busNumber(EQ_RVA, "ADDRESS_ERS") - 1), 3);

    // Writes reach the relay of the unit.
    const int hda = busNumber(EQ_RVB, "HDA");
    ASSERT_EQ(m.write(2, hda, 80), 0);
    EXPECT_EQ(m.value(2, hda), 80);
    EXPECT_EQ(m.write(2, hda, 150), EMBXILVAL);

    std::vector<std::uint16_t> v;
    // A block over the holes of the RVA's map (table 3..7) is refused without --read-gaps.
    EXPECT_EQ(m.read(3, busNumber(EQ_RVA, "ATA_S1"), 12, v), EMBXILADD);
    EXPECT_EQ(m.read(4, 0, 1, v), EMBXGTAR) << "no relay at address 4";
    EXPECT_EQ(m.read(1, 0, 1, v), EMBXGTAR) << "unit 1 is no relay here";
    EXPECT_EQ(m.read(7, 5000, 1, v), EMBXILADD);
}

// Lower bounds only: the wire time can make an answer late, never early.
TEST(TransparentGateway, TheLineBehindTheGatewayTakesItsTime)
{
    TempDir dir;
    SimProcess sim({"tcp", "--transparent", "--port", "0", "--baud", "2400", "--latency", "200", "--read-gaps",
                    "--quiet"},
                   dir.path());
    const int port = startGateway(sim);
    ASSERT_GT(port, 0) << sim.output();
    Master m = Master::tcp(port, 5.0);

    // The RVC's first 41 registers (0..40, no hole): 8 bytes out, 3.5
    // characters of silence, 200 ms, 87 bytes back, at 2400 baud: 0.451 + 0.2 s.
    const int first = busNumber(EQ_RVC, "ATA_S1");
    std::vector<std::uint16_t> v;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(m.read(7, first, 41, v), 0);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(took, (8 + 3.5 + 87) * 11.0 / 2400 + 0.2 - 0.01);

    // With --read-gaps the RVA's holes read 0 inside a block.
    const int ata = busNumber(EQ_RVA, "ATA_S1");
    ASSERT_EQ(m.read(3, ata, 12, v), 0);
    EXPECT_EQ(v[3], 0);
    EXPECT_EQ(v[8], m.value(3, busNumber(EQ_RVA, "HDA")));
}

// A transparent gateway passes each unit to its relay, so a site with several
// relays of one model is served whole (only the mirror is limited to one of each).
TEST(TransparentGateway, ServesASiteWithSeveralRelaysOfAModel)
{
    TempDir dir;
    const std::string site = dir.path() + "/Reles.Conf";
    {
        std::FILE *f = std::fopen(site.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("RVA;3;A\nRVA;4;B\nRVC;7;C\nRVC;8;D\n", f);
        std::fclose(f);
    }
    SimProcess sim({"tcp", "--transparent", "--port", "0", "--site", site, "--quiet"}, dir.path());
    const int port = startGateway(sim);
    ASSERT_GT(port, 0) << sim.output();
    Master m = Master::tcp(port);
    for (int unit : {3, 4})
        EXPECT_EQ(m.value(unit, busNumber(EQ_RVA, "ADDRESS_ERS")), unit);
    std::vector<std::uint16_t> temps;
    ASSERT_EQ(m.read(8, busNumber(EQ_RVC, "TEMP_S1"), 9, temps), 0);
    EXPECT_EQ(temps.size(), 9u);
}

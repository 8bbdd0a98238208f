// SPDX-License-Identifier: GPL-3.0-or-later
// relay-sim serving a site file on its pty bus, seen from a libmodbus master:
// several relays of one model, each at its own address with its own
// temperatures, setpoints and faults; the tcp gateway refusing a site it
// cannot mirror.
#include "SimProcess.h"

#include "Mapa_RS485.h"
#include "RelayKind.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include <sys/wait.h>

using namespace simtest;
using relaysim::RelayKind;
using relaysim::relayKind;

namespace {

// The bus register of a quantity at the current numbering.
int reg(int device, const char *name)
{
    const RelayKind &k = relayKind(device);
    const int q = k.find(name);
    EXPECT_GE(q, 0) << name;
    return k.quantities[static_cast<std::size_t>(q)].number + relaysim::busOffset(k, false);
}

void writeFile(const std::string &path, const std::string &text)
{
    std::ofstream out(path);
    out << text;
}

struct Member {
    int device, address, load;
};
// Two RVB, two RVA and an RVC, each at a load of its own.
const Member kSite[] = {{EQ_RVB, 2, 20}, {EQ_RVB, 4, 140}, {EQ_RVA, 3, 60}, {EQ_RVA, 5, 100}, {EQ_RVC, 9, 80}};

} // namespace

TEST(RelaySimSiteBus, EachRelayOfTheSiteAnswersAloneAtItsAddress)
{
    TempDir dir;
    writeFile(dir.file("Reles.Conf"), "RVB;2;Trafo 2\nRVB;4;Trafo 4\nRVA;3;Reator 3\nRVA;5;Reator 5\n"
                                      "RVB;3;repetido\nRVC;9;Sala 9\n");
    std::vector<std::string> args = {"rtu", "--link", dir.file("bus"), "--site", dir.file("Reles.Conf"),
                                     "--control", dir.file("control"), "--noise", "0"};
    for (const Member &m : kSite)
        args.insert(args.end(), {"--load", std::to_string(m.address) + ":" + std::to_string(m.load)});
    SimProcess sim(args, dir.path());
    ASSERT_TRUE(waitForPath(dir.file("bus"))) << sim.output();
    ASSERT_TRUE(sim.waitFor("control file applied")) << sim.output();
    EXPECT_NE(sim.output().find("RVB 2 'Trafo 2', RVB 4 'Trafo 4'"), std::string::npos) << sim.output();
    EXPECT_NE(sim.output().find("linha 5: endereço já usado por outro relé: 3 (linha 3)"), std::string::npos)
        << sim.output();

    Master master = Master::rtu(dir.file("bus"));
    // Each answers with its own address register and a temperature of its own load:
    // within one model, the more loaded relay is the hotter.
    std::map<int, int> temp;
    for (const Member &m : kSite) {
        SCOPED_TRACE("address " + std::to_string(m.address));
        if (relayKind(m.device).find("ADDRESS_ERS") >= 0)   // the RVC has no address register
            EXPECT_EQ(master.value(m.address, reg(m.device, "ADDRESS_ERS")), m.address);
        temp[m.address] = master.value(m.address, reg(m.device, "TEMP_S1"));
        EXPECT_GT(temp[m.address], 0);
    }
    EXPECT_GT(temp[4], temp[2] + 300);
    EXPECT_GT(temp[5], temp[3] + 100);
    std::vector<std::uint16_t> v;
    EXPECT_EQ(master.read(1, reg(EQ_RVB, "ADDRESS_ERS"), 1, v), ETIMEDOUT) << "no relay at the standard RVB address";

    // A setpoint written to one RVB reaches that relay only.
    const int ata = reg(EQ_RVB, "ATA_S1");
    const int before = master.value(2, ata);
    ASSERT_EQ(master.write(4, ata, 900), 0);
    EXPECT_EQ(master.value(4, ata), 900);
    EXPECT_EQ(master.value(2, ata), before);

    // Faults and loads addressed by relay: one RVB silent, the other answers;
    // one RVA's sensor fails, the other's does not.
    writeControl(sim, dir.file("control"), "fault 4:silence=100\nfault 5:fail=1\n");
    EXPECT_EQ(master.read(4, ata, 1, v), ETIMEDOUT);
    EXPECT_EQ(master.value(2, ata), before);
    EXPECT_EQ(master.value(5, reg(EQ_RVA, "TEMP_S1")), 0);
    EXPECT_GT(master.value(3, reg(EQ_RVA, "TEMP_S1")), 0);
    // A model target still reaches every relay of the model.
    writeControl(sim, dir.file("control"), "fault rvb:exception=100\n");
    EXPECT_EQ(master.read(2, ata, 1, v), EMBXSFAIL);
    EXPECT_EQ(master.read(4, ata, 1, v), EMBXSFAIL);
    EXPECT_GT(master.value(5, reg(EQ_RVA, "TEMP_S1")), 0);
}

TEST(RelaySimSiteBus, TcpGatewayRefusesASiteItCannotMirror)
{
    TempDir dir;
    writeFile(dir.file("Reles.Conf"), "RVB;2;Trafo 2\nRVB;4;Trafo 4\n");
    SimProcess sim({"tcp", "--port", "0", "--site", dir.file("Reles.Conf")}, dir.path());
    const int status = sim.waitExit();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
    EXPECT_NE(sim.output().find("more than one RVB"), std::string::npos) << sim.output();
}

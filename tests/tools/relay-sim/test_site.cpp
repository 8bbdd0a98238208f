// SPDX-License-Identifier: GPL-3.0-or-later
// A site of relays from a site file: which relays relay-sim builds, what it
// says about the file, which modes take it, and the Firebase gateway giving
// each relay of a site its own node.
#include "FirebaseServer.h"
#include "Options.h"
#include "Relay.h"
#include "Simulator.h"

#include "Mapa_RS485.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <memory>

using namespace relaysim;

namespace {

// Renders each relay as "code;address;name", the same shape as a site-file line, so expectations
// can be written as the lines that should survive; order is kept as siteRelays returned it.
std::vector<std::string> described(const std::vector<SiteRelay> &relays)
{
    std::vector<std::string> out;
    for (const SiteRelay &r : relays)
        out.push_back(relayKind(r.device).code + ";" + std::to_string(r.address) + ";" + r.name);
    return out;
}

// Always writes to the same name, Reles.Conf, and truncates it, so a second call in one directory
// replaces the site rather than appending to it. A failed open is only recorded as a test failure;
// the path is returned either way.
std::string writeSite(const QTemporaryDir &dir, const QByteArray &text)
{
    const QString path = dir.filePath(QStringLiteral("Reles.Conf"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
    return path.toStdString();
}

// True if any note contains `needle` as a substring, so tests can check for a phrase without
// knowing the rest of the message.
bool mentions(const std::vector<std::string> &notes, const std::string &needle)
{
    for (const std::string &n : notes)
        if (n.find(needle) != std::string::npos)
            return true;
    return false;
}

const QByteArray kSite = "# two RVB, two RVA, one RVC\n"
                         "RVB;2;Trafo 2\n"
                         "RVB;4;Trafo 4\n"
                         "RVA;3;Reator 3\n"
                         "RVX;8;nada\n"
                         "RVA;5;Reator 5\n"
                         "RVC;9;Sala 9\n";

} // namespace

TEST(RelaySimSite, SiteFileGivesItsRelaysAndNamesItsBadLines)
{
    QTemporaryDir dir;
    Options o;
    o.site = writeSite(dir, kSite);
    std::vector<SiteRelay> relays;
    std::vector<std::string> notes;
    std::string error;
    // A bad line is not an error: siteRelays still returns true and reports the line only through
    // `notes`.
    ASSERT_TRUE(siteRelays(o, relays, notes, error)) << error;
    // Relays come in file order (RVB 2, RVB 4, RVA 3, ...), not grouped by model, and the RVX line
    // is simply dropped.
    EXPECT_EQ(described(relays), (std::vector<std::string>{"RVB;2;Trafo 2", "RVB;4;Trafo 4", "RVA;3;Reator 3",
                                                          "RVA;5;Reator 5", "RVC;9;Sala 9"}));
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_TRUE(mentions(notes, "linha 5")) << notes[0];
}

// An absent, missing or useless site file gives one relay per model at the --rva/--rvb/--rvc
// addresses, named by its model code. Only the two failing-file cases leave a note.
TEST(RelaySimSite, WithoutAUsableFileTheStandardSiteAtTheGivenAddresses)
{
    QTemporaryDir dir;
    const struct {
        const char *name;
        std::string site;   // empty: no --site
        const char *note;   // expected in the notes; nullptr: no note
    } cases[] = {
        {"no --site", "", nullptr},
        {"missing file", dir.filePath(QStringLiteral("nao_existe.Conf")).toStdString(), "not found"},
        {"every line bad", writeSite(dir, "RVX;1;a\nRVA;300;b\n"), "gives no relay"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Options o;
        o.rva = 11;
        o.rvb = 12;
        o.rvc = 13;
        o.site = c.site;
        std::vector<SiteRelay> relays;
        std::vector<std::string> notes;
        std::string error;
        // The fallback keeps the order RVA, RVB, RVC regardless of how the addresses 11, 12 and 13
        // compare.
        ASSERT_TRUE(siteRelays(o, relays, notes, error)) << error;
        EXPECT_EQ(described(relays), (std::vector<std::string>{"RVA;11;RVA", "RVB;12;RVB", "RVC;13;RVC"}));
        if (c.note)
            EXPECT_TRUE(mentions(notes, c.note));
        else
            EXPECT_TRUE(notes.empty());
    }
}

TEST(RelaySimSite, TcpGatewayMirrorsOneRelayOfEachModelOnly)
{
    QTemporaryDir dir;
    // kSite repeats RVB and RVA. Only the tcp mode refuses it, returning false with an error,
    // while rtu and firebase accept it.
    for (const Options::Mode mode : {Options::Mode::Rtu, Options::Mode::Firebase, Options::Mode::Tcp}) {
        Options o;
        o.mode = mode;
        o.site = writeSite(dir, kSite);
        std::vector<SiteRelay> relays;
        std::vector<std::string> notes;
        std::string error;
        const bool tcp = mode == Options::Mode::Tcp;
        EXPECT_EQ(siteRelays(o, relays, notes, error), !tcp);
        EXPECT_EQ(error.empty(), !tcp) << error;
    }
    Options o;
    o.mode = Options::Mode::Tcp;
    // One relay per model, with no repeats, is enough for tcp; the absent RVA is not filled in
    // from the defaults.
    o.site = writeSite(dir, "RVB;20;Trafo\nRVC;21;Sala\n");
    std::vector<SiteRelay> relays;
    std::vector<std::string> notes;
    std::string error;
    ASSERT_TRUE(siteRelays(o, relays, notes, error)) << error;
    EXPECT_EQ(described(relays), (std::vector<std::string>{"RVB;20;Trafo", "RVC;21;Sala"}));
}

TEST(RelaySimSite, OptionNamesTheFile)
{
    std::vector<const char *> args = {"relay-sim", "rtu", "--site", "Conf/Reles.Conf"};
    Options o;
    std::string error;
    ASSERT_EQ(parseOptions(static_cast<int>(args.size()), args.data(), o, error), ParseResult::Run) << error;
    EXPECT_EQ(o.site, "Conf/Reles.Conf");
    // The help text must document the option together with its FILE argument.
    EXPECT_NE(helpText().find("--site FILE"), std::string::npos);
}

// Two relays of one model on the Firebase road: each has its own node, its
// own temperatures, and a write request reaches only the relay it names.
TEST(RelaySimSite, FirebaseGatewayGivesEachRelayItsOwnNode)
{
    QTemporaryDir dir;
    Options o;
    o.mode = Options::Mode::Firebase;
    o.site = writeSite(dir, kSite);
    std::vector<SiteRelay> site;
    std::vector<std::string> notes;
    std::string error;
    ASSERT_TRUE(siteRelays(o, site, notes, error)) << error;

    // Noise is 0 so that temperatures follow from load alone. Only address 4 gets the 140% load;
    // every other relay runs at 20%.
    ThermalParams cool, hot;
    cool.loadPercent = 20;
    hot.loadPercent = 140;
    cool.noise = hot.noise = 0;
    std::vector<std::unique_ptr<Relay>> relays;
    std::vector<Relay *> all;
    for (const SiteRelay &r : site) {
        // `relays` parallels the site order, so relays[0] is address 2 and relays[1] is address 4,
        // the indices used at the end of the test.
        relays.push_back(std::make_unique<Relay>(relayKind(r.device), r.address, r.address == 4 ? hot : cool, 1, 7));
        all.push_back(relays.back().get());
    }
    Dice dice(1);
    // Port 0 leaves the choice to the system. The MAC-like string is the root path under which
    // every request below is made.
    auto db = FirebaseServer::listenOn("127.0.0.1", 0, all, "AA:BB:CC:DD:EE:FF", dice, error);
    ASSERT_TRUE(db) << error;
    // Every status read below comes after this one tick.
    db->gatewayTick(1.0, 1700000000.0);

    // Requests a path under the device root, expects HTTP 200 and parses the body as a JSON
    // object.
    const auto get = [&](const std::string &path) {
        const auto [status, body] = db->request("GET", "/AA:BB:CC:DD:EE:FF/" + path, {});
        EXPECT_EQ(status, 200) << path;
        return QJsonDocument::fromJson(body).object();
    };
    // One key per relay, "address: N". QJsonObject sorts its keys, so the order is 2, 3, 4, 5, 9
    // rather than the file order.
    const QJsonObject nodes = get("status.json?shallow=true");
    EXPECT_EQ(nodes.keys(), (QStringList{QStringLiteral("address: 2"), QStringLiteral("address: 3"),
                                         QStringLiteral("address: 4"), QStringLiteral("address: 5"),
                                         QStringLiteral("address: 9")}));

    const RelayKind &rvb = relayKind(EQ_RVB);
    // Status nodes key each value by the quantity's table number, given as a string.
    const auto number = [&](const char *name) {
        return QString::number(rvb.quantities[static_cast<std::size_t>(rvb.find(name))].number);
    };
    const QJsonObject two = get("status/address: 2.json"), four = get("status/address: 4.json");
    EXPECT_EQ(two.value(number("ADDRESS_ERS")).toInt(), 2);
    EXPECT_EQ(four.value(number("ADDRESS_ERS")).toInt(), 4);
    // At 140% load against 20%, address 4 must be more than 300 units hotter in TEMP_S1.
    EXPECT_GT(four.value(number("TEMP_S1")).toInt(), two.value(number("TEMP_S1")).toInt() + 300)
        << "the loaded transformer is the hot one";

    const int ata = number("ATA_S1").toInt();
    // Register 4's ATA_S1 is set to 900 with res "new"; the gateway answers by setting res to
    // "pass".
    const QByteArray write = QStringLiteral(R"({"address":4,"register":%1,"valor":900,"res":"new"})").arg(ata).toUtf8();
    ASSERT_EQ(db->request("PUT", "/AA:BB:CC:DD:EE:FF/write.json", write).first, 200);
    EXPECT_EQ(get("write.json").value(QStringLiteral("res")).toString(), QStringLiteral("pass"));
    // relays[1] is address 4, the one the write named.
    EXPECT_EQ(relays[1]->value("ATA_S1"), 900);
    EXPECT_EQ(relays[0]->value("ATA_S1"), rvb.quantities[static_cast<std::size_t>(rvb.find("ATA_S1"))].initial)
        << "the other RVB keeps its setpoint";
}

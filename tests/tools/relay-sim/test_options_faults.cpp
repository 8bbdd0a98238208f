// SPDX-License-Identifier: GPL-3.0-or-later
// The command line, faults as given, the control file's text and the fault dice.
#include "Faults.h"
#include "Options.h"

#include <gtest/gtest.h>

#include <vector>

using namespace relaysim;

namespace {

// Callers pass only the arguments after the program name; "relay-sim" is put in front as argv[0],
// so an empty list reaches parseOptions as a lone program name.
ParseResult parse(std::vector<const char *> args, Options &o, std::string &error)
{
    args.insert(args.begin(), "relay-sim");
    // args.data() has the shape of argv, and the vector lives until parseOptions returns.
    return parseOptions(static_cast<int>(args.size()), args.data(), o, error);
}

} // namespace

TEST(RelaySimOptions, DefaultsAreTheProgramsSettings)
{
    Options o;
    std::string error;
    ASSERT_EQ(parse({"rtu"}, o, error), ParseResult::Run) << error;
    EXPECT_EQ(o.rva, 3);
    EXPECT_EQ(o.rvb, 1);
    EXPECT_EQ(o.rvc, 7);
    EXPECT_EQ(o.baud, 57600);
    EXPECT_FALSE(o.firmware6);
    // baudIndex turns the default 57600 into index 7.
    EXPECT_EQ(baudIndex(o.baud), 7);
    EXPECT_EQ(o.lineBaud, 0) << "without --baud, bytes take no time on the line";
    EXPECT_DOUBLE_EQ(o.latency, 0.0);

    Options t;
    // --port=0 parses as Run, and the port is kept as 0.
    ASSERT_EQ(parse({"tcp", "--port=0"}, t, error), ParseResult::Run) << error;
    EXPECT_EQ(t.mode, Options::Mode::Tcp);
    EXPECT_EQ(t.port, 0);
    EXPECT_EQ(t.bind, "127.0.0.1");
    EXPECT_FALSE(t.transparent);

    // The transparent gateway, with the line behind it.
    Options g;
    ASSERT_EQ(parse({"tcp", "--transparent", "--firmware-6", "--baud", "19200", "--latency", "2.5", "--read-gaps"},
                    g, error),
              ParseResult::Run)
        << error;
    EXPECT_TRUE(g.transparent);
    EXPECT_TRUE(g.readGaps);
    EXPECT_FALSE(t.readGaps);
    EXPECT_TRUE(g.firmware6);
    EXPECT_EQ(g.lineBaud, 19200);
    // --latency is given in milliseconds and stored in seconds, so 2.5 becomes 0.0025.
    EXPECT_DOUBLE_EQ(g.latency, 0.0025);
}

TEST(RelaySimOptions, EveryOptionIsParsedAndBadOnesAreRefused)
{
    Options o;
    std::string error;
    // Both "--opt value" and "--opt=value" forms are mixed here. --tau 5 is given in minutes and
    // lands as 300 seconds in thermal.tauSeconds. The fault "10:silence=50" targets address 10,
    // which --rva makes the RVA.
    ASSERT_EQ(parse({"rtu", "--link", "bus", "--rva", "10", "--rvb=11", "--rvc", "12", "--firmware-6",
                     "--baud", "9600", "--parity", "even", "--load", "rvb:120", "--ambient", "30",
                     "--tau", "5", "--noise", "0", "--time-scale", "600", "--seed", "9", "--fault",
                     "10:silence=50", "--control", "ctl", "--quiet"},
                    o, error),
              ParseResult::Run)
        << error;
    EXPECT_EQ(o.link, "bus");
    EXPECT_EQ(o.rva, 10);
    EXPECT_EQ(o.rvb, 11);
    EXPECT_EQ(o.rvc, 12);
    EXPECT_TRUE(o.firmware6);
    EXPECT_EQ(o.baud, 9600);
    EXPECT_EQ(o.lineBaud, 9600) << "a bit rate given is the line's own time";
    EXPECT_EQ(o.parity, 'E');
    EXPECT_DOUBLE_EQ(o.thermal.ambient, 30);
    EXPECT_DOUBLE_EQ(o.thermal.tauSeconds, 300);
    EXPECT_DOUBLE_EQ(o.thermal.noise, 0);
    EXPECT_DOUBLE_EQ(o.timeScale, 600);
    EXPECT_EQ(o.seed, 9u);
    EXPECT_EQ(o.control, "ctl");
    EXPECT_TRUE(o.quiet);
    // forRelay looks settings up by model code and address, so the load given for "rvb" is found
    // at RVB 11 and the fault for address 10 at RVA 10.
    EXPECT_EQ(o.settings.forRelay("RVB", 11).load, 120.0);
    EXPECT_EQ(o.settings.forRelay("RVA", 10).silence, 50);

    // The cases cover a missing or unknown mode, an option of another mode, a negative latency,
    // --link with --device, two relays on one address, address 248, a missing value, a value on a
    // flag, a zero time scale, a rate over 100, an unknown option, malformed accounts and a zero
    // token lifetime.
    const std::vector<std::vector<const char *>> bad = {
        {},
        {"serial"},
        {"rtu", "--port", "502"},             // a tcp option
        {"tcp", "--link", "bus"},             // an rtu option
        {"rtu", "--transparent"},             // a tcp option
        {"rtu", "--latency", "-1"},
        {"rtu", "--link", "a", "--device", "b"},
        {"rtu", "--rva", "1"},                // same address as the RVB
        {"rtu", "--rvc", "248"},
        {"rtu", "--baud"},
        {"rtu", "--quiet=1"},
        {"rtu", "--time-scale", "0"},
        {"rtu", "--fault", "3:silence=101"},
        {"rtu", "--wobble"},
        {"tcp", "--require-auth"},            // a firebase option
        {"firebase", "--account", "sem-senha"},
        {"firebase", "--account", ":senha"},
        {"firebase", "--token-lifetime", "0"},
    };
    for (const auto &args : bad) {
        Options b;
        std::string why;
        // Each case must end in Error with a message; the last argument is printed to name a
        // failing case, and nothing for the empty list.
        EXPECT_EQ(parse(args, b, why), ParseResult::Error) << (args.empty() ? "" : args.back());
        EXPECT_FALSE(why.empty());
    }
    Options h;
    // --help gives Help rather than Run even when a mode is given.
    EXPECT_EQ(parse({"tcp", "--help"}, h, error), ParseResult::Help);

    Options f;
    // --account may repeat in either form, and accounts keep their order. The token lifetime is
    // stored as given, unlike the latency.
    ASSERT_EQ(parse({"firebase", "--account", "a@b.test:x:y", "--account=c@d.test:z:disabled", "--token-lifetime",
                     "2.5", "--require-auth"},
                    f, error),
              ParseResult::Run)
        << error;
    EXPECT_EQ(f.accounts, (std::vector<std::string>{"a@b.test:x:y", "c@d.test:z:disabled"}));
    EXPECT_DOUBLE_EQ(f.tokenLifetime, 2.5);
    EXPECT_TRUE(f.requireAuth);
}

TEST(RelaySimOptions, HelpExplainsEveryOption)
{
    // Only presence is checked, by substring search, for every option and every fault kind.
    const std::string help = helpText();
    for (const char *o : {"--link", "--device", "--rva", "--rvb", "--rvc", "--firmware-6", "--baud",
                          "--parity", "--port", "--bind", "--load", "--ambient", "--tau", "--noise",
                          "--time-scale", "--seed", "--fault", "--control", "--quiet", "--help",
                          "--latency", "--transparent", "--read-gaps",
                          "--account", "--token-lifetime", "--require-auth",
                          "silence=", "exception=", "crc=", "short=", "delay=", "drop-after=", "fail="})
        EXPECT_NE(help.find(o), std::string::npos) << o;
}

TEST(RelaySimFaults, FaultsParseIntoTheirKinds)
{
    Settings s;
    std::string error;
    // One spec can carry several kinds, separated by commas. delay=250@50 means 250 ms at a rate
    // of 50. fail=1+3 names sensors 1 and 3, which become bits 0 and 2, so 0b101.
    ASSERT_TRUE(s.addFault("3:silence=10,exception=20,crc=30,short=40,delay=250@50,fail=1+3", error))
        << error;
    // The target "tcp" is the gateway. A delay with no @ rate gets a rate of 100.
    ASSERT_TRUE(s.addFault("tcp:drop-after=5,delay=100", error)) << error;
    const TargetSettings r = s.forRelay("RVA", 3);
    EXPECT_EQ(r.silence, 10);
    EXPECT_EQ(r.exception, 20);
    EXPECT_EQ(r.crc, 30);
    EXPECT_EQ(r.shortReply, 40);
    EXPECT_EQ(r.delayMs, 250);
    EXPECT_EQ(r.delayRate, 50);
    EXPECT_EQ(r.failed, 0b101u);
    const TargetSettings g = s.forGateway();
    EXPECT_EQ(g.dropAfter, 5);
    EXPECT_EQ(g.delayMs, 100);
    EXPECT_EQ(g.delayRate, 100);
    EXPECT_FALSE(g.silence);

    // These are refused: no colon, an empty list, a kind without a value, a negative rate, too
    // long a delay, a non-numeric rate, sensors 0 and 10, load 301, addresses 0 and 248, the
    // unknown model rvd and the unknown kind noise.
    for (const char *bad : {"3", "3:", "3:silence", "3:silence=-1", "3:delay=70000", "3:delay=10@x",
                            "3:fail=0", "3:fail=10", "3:load=301", "0:silence=1", "248:crc=1",
                            "rvd:crc=1", "3:noise=1"}) {
        Settings b;
        std::string why;
        EXPECT_FALSE(b.addFault(bad, why)) << bad;
        EXPECT_FALSE(why.empty()) << bad;
    }
}

// Later faults win, kind by kind; a relay is reached by "all", its model or its address.
TEST(RelaySimFaults, TargetsAndOrder)
{
    Settings s;
    std::string error;
    // Each later fault overrides only the kinds it names. So crc=1 from "all" survives at address
    // 1, where later faults set just silence.
    ASSERT_TRUE(s.addFault("all:silence=10,crc=1", error));
    ASSERT_TRUE(s.addFault("rvb:silence=20", error));
    ASSERT_TRUE(s.addFault("1:silence=30", error));
    // A load without a target applies to every relay; "rvc:90" then overrides it for the RVC.
    ASSERT_TRUE(s.addLoad("150", error));
    ASSERT_TRUE(s.addLoad("rvc:90", error));
    EXPECT_EQ(s.forRelay("RVB", 1).silence, 30);
    EXPECT_EQ(s.forRelay("RVB", 1).crc, 1);
    // An RVB at address 2 gets the model-wide 20, not address 1's 30. The RVA at 3 keeps the 10
    // from "all".
    EXPECT_EQ(s.forRelay("RVB", 2).silence, 20);
    EXPECT_EQ(s.forRelay("RVA", 3).silence, 10);
    EXPECT_EQ(s.forRelay("RVA", 3).load, 150.0);
    EXPECT_EQ(s.forRelay("RVC", 7).load, 90.0);
    EXPECT_FALSE(s.forGateway().silence) << "'all' means the relays, not the gateway";
}

TEST(RelaySimFaults, ControlTextAppliesWholeOrNotAtAll)
{
    Settings base;
    std::string error;
    ASSERT_TRUE(base.addFault("3:silence=100", error));

    // s and t each copy base, so a rejected text can be compared with the untouched state.
    Settings s = base;
    // Lines starting with '#' and blank lines are skipped. Every other line is "fault <spec>" or
    // "load <spec>", as on the command line.
    ASSERT_TRUE(s.addControlText("# switch the RVA back on\n\nfault 3:silence=0\nload rvb:130\n"
                                 "fault rvb:fail=2\n",
                                 error))
        << error;
    EXPECT_EQ(s.forRelay("RVA", 3).silence, 0);
    EXPECT_EQ(s.forRelay("RVB", 1).load, 130.0);
    EXPECT_EQ(s.forRelay("RVB", 1).failed, 2u);

    Settings t = base;
    EXPECT_FALSE(t.addControlText("fault 3:silence=0\nfault 3:bogus=1\n", error));
    // The error names the first bad line, counting from 1.
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    EXPECT_EQ(t.forRelay("RVA", 3).silence, 100) << "nothing of a bad file applies";
    // Only the command words fault and load are accepted.
    EXPECT_FALSE(t.addControlText("silence 3\n", error));
}

TEST(RelaySimFaults, DiceFollowTheRate)
{
    // The fixed seed 7 makes the sequence of rolls repeat from run to run.
    Dice d(7);
    int hits = 0;
    for (int i = 0; i < 2000; ++i) {
        // A rate of 0 or no rate never hits, and 100 always hits.
        EXPECT_FALSE(d.roll(0));
        EXPECT_FALSE(d.roll(std::nullopt));
        EXPECT_TRUE(d.roll(100));
        // Each bool adds 0 or 1. 2000 rolls at 25 % expect about 500 hits, and the window is
        // 400..600.
        hits += d.roll(25);
    }
    EXPECT_GT(hits, 400);
    EXPECT_LT(hits, 600);
}

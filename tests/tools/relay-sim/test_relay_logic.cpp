// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated relays' logic on a fake clock: alarm, trip countdown and
// trip, cooling, forced cooling, maxima, sensor enables and failures, write
// ranges, and the thermal model. Every behaviour runs for the models that have it.
#include "Relay.h"

#include "Clock.h"
#include "Mapa_RS485.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace relaysim;

namespace {

// Each TEST_P runs once per model given at instantiation. clock_ is installed through ScopedClock
// for the fixture's life, so relay time moves only with clock_.advance.
class RelayLogic : public ::testing::TestWithParam<int> {
protected:
    // use_ is declared after clock_, so clock_ is constructed first.
    RelayLogic() : use_(clock_) {}

    // make places the relay at address 9. Noise defaults to 0, so temperatures are repeatable; 42u
    // and 7 are passed as they stand.
    std::unique_ptr<Relay> make(int device, double noise = 0.0, double load = 60.0)
    {
        ThermalParams p;
        p.noise = noise;
        p.loadPercent = load;
        return std::make_unique<Relay>(relayKind(device), 9, p, 42u, 7);
    }
    const RelayKind &kind() const { return relayKind(GetParam()); }
    // This is the model's summary bit mask: 0x100 on the RVB words and 0x8000 on the RVC words, as
    // the tests below show.
    int summary() const { return 1 << kind().summaryBit; }
    // The word as the relay shows it with sensor bits `bits`.
    int word(int bits) const { return bits ? bits | summary() : 0; }
    // Builds per-sensor register names, for example s("TEMP", 3) is "TEMP_S3".
    std::string s(const char *family, int sensor) const
    {
        return std::string(family) + "_S" + std::to_string(sensor);
    }

    calvetra::FakeClock clock_;
    calvetra::ScopedClock use_;
};

// For the tests that are not per model.
class OnFakeClock : public ::testing::Test {
protected:
    calvetra::FakeClock clock_;
    // use_ is declared after clock_, so clock_ is constructed first.
    calvetra::ScopedClock use_{clock_};
};

const auto kAllModels = ::testing::Values(EQ_RVA, EQ_RVB, EQ_RVC);
// Instances are named by model code, for example Models/RelayLogic.X/RVB.
std::string modelName(const ::testing::TestParamInfo<int> &i) { return relayKind(i.param).code; }

} // namespace

TEST_P(RelayLogic, StartsWithTheFactorySettingsAndFirmware1536)
{
    auto r = make(GetParam());
    EXPECT_EQ(r->value("FIRMWARE"), kFirmwareVersion);
    // Every sensor starts enabled: n sensors give the mask 2^n-1, so 3 sensors give 7.
    EXPECT_EQ(r->value("ST_SEN"), (1 << kind().sensors) - 1);
    EXPECT_EQ(r->value("TRD"), 2);
    // Temperatures are tenths of a degree above tempOffset, so off + 1400 is 140.0 degrees.
    const int off = kind().tempOffset;
    EXPECT_EQ(r->value("ATA_S1"), off + 1400);
    EXPECT_EQ(r->value("DTA_S1"), off + 1500);
    for (int n = 1; n <= kind().sensors; ++n) {
        const int t = r->value(s("TEMP", n)) - off;   // steady at 60 % load: 40..60 degrees
        EXPECT_GT(t, 400) << n;
        EXPECT_LT(t, 600) << n;
    }
    for (const char *w : {"ST_ATA", "ST_PRE_DES", "ST_DTA", "ST_FALHA"})
        EXPECT_EQ(r->value(w), 0) << w;
    // The RVC's ADDRESS_ERS and BAUDRATE are not checked here.
    if (kind().device != EQ_RVC) {
        EXPECT_EQ(r->value("ADDRESS_ERS"), 9);
        EXPECT_EQ(r->value("BAUDRATE"), 7);
    }
}

// Alarm with its return hysteresis, on the last sensor (its bit is n-1).
TEST_P(RelayLogic, AlarmSetsAtTheSetpointAndClearsAfterTheHysteresis)
{
    auto r = make(GetParam());
    const int n = kind().sensors, bit = 1 << (n - 1);
    const int ata = r->value(s("ATA", n)), hda = r->value("HDA");
    // The steps trace a cycle. The alarm sets at ATA exactly and holds down to ATA-HDA+1. It
    // clears at ATA-HDA, stays off up to ATA-1, then sets again above ATA.
    const struct {
        int temp;
        bool on;
    } steps[] = {{ata - 1, false}, {ata, true}, {ata - 1, true}, {ata - hda + 1, true},
                 {ata - hda, false}, {ata - 1, false}, {ata + 200, true}};
    for (const auto &st : steps) {
        // Writing TEMP forces that sensor's reading; the value goes through std::uint16_t.
        ASSERT_EQ(r->write(s("TEMP", n), static_cast<std::uint16_t>(st.temp)), WriteResult::Ok);
        EXPECT_EQ(r->value("ST_ATA"), word(st.on ? bit : 0)) << "temperature " << st.temp;
    }
    // The forced value comes back with no thermal drift added.
    EXPECT_EQ(r->value(s("TEMP", n)), ata + 200);   // a forced temperature reads back exactly
}

// Trip: countdown of TRD minutes from TEMP >= DTA, then the trip; 1.0 degree
// below DTA ends both.
TEST_P(RelayLogic, TripFollowsTheCountdownAndItsHysteresis)
{
    auto r = make(GetParam());
    const int dta = r->value("DTA_S1");
    const struct {
        double advance;   // seconds of relay time before the step
        int delta;        // temperature - DTA
        bool counting, tripped;
    } steps[] = {
        {0, -1, false, false},
        {0, 0, true, false},      // countdown starts (TRD 2 minutes)
        {119, 0, true, false},
        {1, 0, false, true},      // 120 s: trip, countdown over
        {30, -10, false, true},   // 1.0 degree below is not below the hysteresis
        {0, -11, false, false},   // cleared
        {0, 5, true, false},      // a new countdown
        {60, -11, false, false},  // cancelled half-way
        {0, 5, true, false},      // starts again from zero
        {90, 5, true, false},
        {30, 5, false, true},
    };
    for (const auto &st : steps) {
        // Time advances before the write, so each step sees the time already passed. After the
        // step at 119 s, the next second reaches 120 s, which is TRD 2 minutes.
        clock_.advance(st.advance);
        ASSERT_EQ(r->write("TEMP_S1", static_cast<std::uint16_t>(dta + st.delta)), WriteResult::Ok);
        // Sensor 1 is bit 0, so a set word is 1 | summary.
        EXPECT_EQ(r->value("ST_PRE_DES"), word(st.counting ? 1 : 0)) << "delta " << st.delta;
        EXPECT_EQ(r->value("ST_DTA"), word(st.tripped ? 1 : 0)) << "delta " << st.delta;
    }
}

TEST_P(RelayLogic, TripDelayZeroTripsAtOnceAndTheCountdownRunsWithoutRequests)
{
    auto r = make(GetParam());
    const int dta = r->value("DTA_S2");
    // With TRD 0 the trip comes at DTA at once, and no countdown shows in ST_PRE_DES.
    ASSERT_EQ(r->write("TRD", 0), WriteResult::Ok);
    ASSERT_EQ(r->write("TEMP_S2", static_cast<std::uint16_t>(dta)), WriteResult::Ok);
    EXPECT_EQ(r->value("ST_DTA"), word(2));
    EXPECT_EQ(r->value("ST_PRE_DES"), 0);

    ASSERT_EQ(r->write("TRD", 20), WriteResult::Ok);
    // Dropping to DTA-11 clears the trip, so the next write at DTA starts a fresh 20-minute
    // countdown.
    ASSERT_EQ(r->write("TEMP_S2", static_cast<std::uint16_t>(dta - 11)), WriteResult::Ok);
    ASSERT_EQ(r->write("TEMP_S2", static_cast<std::uint16_t>(dta)), WriteResult::Ok);
    // Only value() is called between advances. 1199 s leaves the relay untripped, and second 1200
    // trips it.
    clock_.advance(20 * 60 - 1);
    EXPECT_EQ(r->value("ST_DTA"), 0);
    clock_.advance(1);
    EXPECT_EQ(r->value("ST_DTA"), word(2));
}

// This fixture is the same, but instantiated only for the RVB and the RVC, which have cooling
// groups.
class CoolingLogic : public RelayLogic {};

TEST_P(CoolingLogic, GroupsFollowTheirSetpointsWithHDR)
{
    auto r = make(GetParam());
    ASSERT_FALSE(kind().cooling.empty());
    const int hdr = r->value("HDR");
    for (const CoolingGroup &g : kind().cooling) {
        SCOPED_TRACE(g.word);
        // Each group's setpoint is read for sensor 2, whose bit is 2. HDR is the return hysteresis
        // shared by all groups.
        const int tar = r->value(s(g.setpoint, 2));
        const struct {
            int temp;
            bool on;
        } steps[] = {{tar - 1, false}, {tar, true}, {tar - hdr + 1, true}, {tar - hdr, false}};
        for (const auto &st : steps) {
            ASSERT_EQ(r->write("TEMP_S2", static_cast<std::uint16_t>(st.temp)), WriteResult::Ok);
            EXPECT_EQ(r->value(g.word), word(st.on ? 2 : 0)) << "temperature " << st.temp;
        }
    }
}

TEST_F(OnFakeClock, RVCTheTwoCoolingGroupsSwitchApart)
{
    Relay r(relayKind(EQ_RVC), 7, ThermalParams{}, 1u, 0);
    ASSERT_EQ(r.write("TEMP_S9", 1925), WriteResult::Ok);   // TAR1 90.0, TAR2 95.0 degrees
    // 1925 lies between the two setpoints. Group 1 shows sensor 9's bit 8 (0x100) plus the summary
    // 0x8000, and group 2 stays 0.
    EXPECT_EQ(r.value("ST_TAR1"), 0x100 | 0x8000);
    EXPECT_EQ(r.value("ST_TAR2"), 0);
}

// RESF: RVB bit 0 runs the cooling (ST_TAR bit 4); RVC bit 0 and bit 1 run group 1 and 2.
TEST_F(OnFakeClock, ForcedCoolingResfForcesTheGroupsOn)
{
    Relay rvb(relayKind(EQ_RVB), 1, ThermalParams{}, 1u, 7);
    Relay rvc(relayKind(EQ_RVC), 7, ThermalParams{}, 1u, 0);
    // Forced cooling on the RVB sets 0x10 plus summary 0x100. On the RVC a forced group shows only
    // the summary 0x8000, with no sensor bit. RESF reads back as written.
    const struct {
        Relay *relay;
        int resf;
        const char *word1;
        int expect1;
        const char *word2;
        int expect2;
    } cases[] = {
        {&rvb, 1, "ST_TAR", 0x10 | 0x100, nullptr, 0},
        {&rvb, 0, "ST_TAR", 0, nullptr, 0},
        {&rvc, 1, "ST_TAR1", 0x8000, "ST_TAR2", 0},
        {&rvc, 2, "ST_TAR1", 0, "ST_TAR2", 0x8000},
        {&rvc, 3, "ST_TAR1", 0x8000, "ST_TAR2", 0x8000},
        {&rvc, 0, "ST_TAR1", 0, "ST_TAR2", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.relay->kind().code + " RESF " + std::to_string(c.resf));
        ASSERT_EQ(c.relay->write("RESF", static_cast<std::uint16_t>(c.resf)), WriteResult::Ok);
        EXPECT_EQ(c.relay->value("RESF"), c.resf);
        EXPECT_EQ(c.relay->value(c.word1), c.expect1);
        // The RVB has a single cooling word, so its cases leave word2 null.
        if (c.word2) {
            EXPECT_EQ(c.relay->value(c.word2), c.expect2);
        }
    }
}

// The maxima follow the highest temperature; RESET_TEMP 4 (RVA) or RESF 4/5
// (RVB) set them to the present temperatures and keep nothing of the command.
TEST_F(OnFakeClock, MaximaTrackedAndReset)
{
    // RESF 5 on the RVB is a reset plus bit 0, and it reads back 1 because the forced cooling
    // stays. RESET_TEMP 4 and RESF 4 read back 0.
    const struct {
        int device;
        const char *reg;
        int command, readBack;
    } cases[] = {{EQ_RVA, "RESET_TEMP", 4, 0}, {EQ_RVB, "RESF", 4, 0}, {EQ_RVB, "RESF", 5, 1}};
    for (const auto &c : cases) {
        Relay r(relayKind(c.device), 3, ThermalParams{}, 1u, 7);
        SCOPED_TRACE(r.kind().code + " " + c.reg + " " + std::to_string(c.command));
        ASSERT_EQ(r.write("TEMP_S3", 1600), WriteResult::Ok);
        // The maximum keeps 1600 when the reading falls to 900.
        ASSERT_EQ(r.write("TEMP_S3", 900), WriteResult::Ok);
        EXPECT_EQ(r.value("TEMP_MAX_S3"), 1600);
        ASSERT_EQ(r.write("TEMP_S3", 0), WriteResult::Ok);   // back to the measurement
        const int measured = r.value("TEMP_S3");
        // The measured value at the default load is below 90.0 degrees.
        EXPECT_LT(measured, 900);
        EXPECT_EQ(r.value("TEMP_MAX_S3"), 1600);
        ASSERT_EQ(r.write(c.reg, static_cast<std::uint16_t>(c.command)), WriteResult::Ok);
        // A reset sets the maximum to the present reading, not to 0.
        EXPECT_EQ(r.value("TEMP_MAX_S3"), r.value("TEMP_S3"));
        EXPECT_EQ(r.value(c.reg), c.readBack);
        if (c.device == EQ_RVB) {
            EXPECT_EQ(r.value("ST_TAR") & 0x10, c.readBack ? 0x10 : 0);   // forced cooling kept
        }
    }
}

TEST_P(RelayLogic, DisabledSensorDrivesNothingAndFailedSensorOnlyItsFailureBit)
{
    auto r = make(GetParam());
    const int all = (1 << kind().sensors) - 1;
    const auto hot = static_cast<std::uint16_t>(r->value("DTA_S2") + 100);
    ASSERT_EQ(r->write("TRD", 0), WriteResult::Ok);
    ASSERT_EQ(r->write("TEMP_S2", hot), WriteResult::Ok);
    // TRD 0 and DTA+100 trip sensor 2 at once, which is bit 2 | summary.
    ASSERT_EQ(r->value("ST_DTA"), word(2));

    // Disabling sensor 2 (bit 1) clears every status word, since it was the only hot sensor.
    ASSERT_EQ(r->write("ST_SEN", static_cast<std::uint16_t>(all & ~2)), WriteResult::Ok);
    for (const char *w : {"ST_ATA", "ST_PRE_DES", "ST_DTA", "ST_FALHA"})
        EXPECT_EQ(r->value(w), 0) << w;
    // setFailedSensors takes a bit mask, so 2 is sensor 2.
    r->setFailedSensors(2);
    EXPECT_EQ(r->value("ST_FALHA"), 0) << "a disabled sensor reports no failure";

    // Once the failed sensor is enabled again, it sets its failure bit and reads 0, and it no
    // longer drives the alarm or the trip.
    ASSERT_EQ(r->write("ST_SEN", static_cast<std::uint16_t>(all)), WriteResult::Ok);
    EXPECT_EQ(r->value("ST_FALHA"), word(2));
    EXPECT_EQ(r->value("TEMP_S2"), 0);
    EXPECT_EQ(r->value("ST_ATA"), 0);
    EXPECT_EQ(r->value("ST_DTA"), 0);

    r->setFailedSensors(0);
    EXPECT_EQ(r->value("ST_FALHA"), 0);
    // Clearing the failure brings back the forced temperature and the trip, so the forced value
    // survived the failure.
    EXPECT_EQ(r->value("TEMP_S2"), hot);
    EXPECT_EQ(r->value("ST_DTA"), word(2));
}

INSTANTIATE_TEST_SUITE_P(Models, RelayLogic, kAllModels, modelName);
INSTANTIATE_TEST_SUITE_P(Models, CoolingLogic, ::testing::Values(EQ_RVB, EQ_RVC), modelName);

// Writes within range are kept, outside are refused (exception 3) and change
// nothing; status words, maxima and the firmware are read-only (exception 2).
TEST_F(OnFakeClock, WritesRangesOfEveryModel)
{
    // Every case builds a fresh relay at address 3, so one write never affects another case. A
    // refused write must leave the value read before it.
    const struct {
        int device;
        const char *name;
        int value;
        WriteResult result;
    } cases[] = {
        {EQ_RVA, "ATA_S2", 855, WriteResult::Ok},       {EQ_RVA, "ATA_S2", 9, WriteResult::OutOfRange},
        {EQ_RVA, "ATA_S2", 2001, WriteResult::OutOfRange}, {EQ_RVA, "HDA", 100, WriteResult::Ok},
        {EQ_RVA, "HDA", 101, WriteResult::OutOfRange},  {EQ_RVA, "TRD", 20, WriteResult::Ok},
        {EQ_RVA, "TRD", 21, WriteResult::OutOfRange},   {EQ_RVA, "ST_SEN", 0, WriteResult::OutOfRange},
        {EQ_RVA, "ST_SEN", 8, WriteResult::OutOfRange}, {EQ_RVA, "LOR_RELE", 7, WriteResult::Ok},
        {EQ_RVA, "LOR_RELE", 8, WriteResult::OutOfRange}, {EQ_RVA, "RESET_TEMP", 3, WriteResult::OutOfRange},
        {EQ_RVA, "DSPT", 3, WriteResult::OutOfRange},   {EQ_RVA, "ADDRESS_ERS", 254, WriteResult::Ok},
        {EQ_RVA, "ADDRESS_ERS", 255, WriteResult::OutOfRange}, {EQ_RVA, "ST_ATA", 1, WriteResult::ReadOnly},
        {EQ_RVA, "TEMP_MAX_S1", 1, WriteResult::ReadOnly}, {EQ_RVA, "FIRMWARE", 1536, WriteResult::ReadOnly},
        {EQ_RVB, "TAR_S4", 10, WriteResult::Ok},        {EQ_RVB, "HDR", 300, WriteResult::Ok},
        {EQ_RVB, "HDR", 301, WriteResult::OutOfRange},  {EQ_RVB, "RESF", 2, WriteResult::OutOfRange},
        {EQ_RVB, "RESF", 6, WriteResult::OutOfRange},   {EQ_RVB, "IOTC", 5, WriteResult::Ok},
        {EQ_RVB, "IOTC", 6, WriteResult::OutOfRange},   {EQ_RVB, "BAUDRATE", 8, WriteResult::OutOfRange},
        {EQ_RVB, "PROTOCOLO", 2, WriteResult::Ok},      {EQ_RVB, "EXERCICIO", 2, WriteResult::OutOfRange},
        {EQ_RVB, "LOR_RELE", 15, WriteResult::Ok},      {EQ_RVB, "ST_TAR", 0, WriteResult::ReadOnly},
        {EQ_RVB, "TEMP_S1", 2001, WriteResult::OutOfRange},
        {EQ_RVC, "ATA_S9", 3500, WriteResult::Ok},      {EQ_RVC, "ATA_S9", 499, WriteResult::OutOfRange},
        {EQ_RVC, "TAR2_S1", 3501, WriteResult::OutOfRange}, {EQ_RVC, "HDA", 1, WriteResult::Ok},
        {EQ_RVC, "HDA", 0, WriteResult::OutOfRange},    {EQ_RVC, "RESF", 4, WriteResult::OutOfRange},
        {EQ_RVC, "ST_SEN", 511, WriteResult::Ok},       {EQ_RVC, "ST_SEN", 512, WriteResult::OutOfRange},
        {EQ_RVC, "TEMP_S5", 499, WriteResult::OutOfRange}, {EQ_RVC, "TEMP_S5", 500, WriteResult::Ok},
        {EQ_RVC, "ST_TAR2", 0, WriteResult::ReadOnly},  {EQ_RVC, "FIRMWARE", 0, WriteResult::ReadOnly},
    };
    for (const auto &c : cases) {
        Relay r(relayKind(c.device), 3, ThermalParams{}, 1u, 7);
        SCOPED_TRACE(r.kind().code + " " + c.name + " = " + std::to_string(c.value));
        const int before = r.value(c.name);
        EXPECT_EQ(r.write(c.name, static_cast<std::uint16_t>(c.value)), c.result);
        // A write marked Ok reads back exactly as written.
        EXPECT_EQ(r.value(c.name), c.result == WriteResult::Ok ? c.value : before);
    }
}

// The temperatures move only with the relay's clock, toward the load's steady state.
TEST_F(OnFakeClock, ThermalHeatsAndCoolsWithTheLoadOnTheRelaysClock)
{
    ThermalParams p;
    p.tauSeconds = 600;
    Relay r(relayKind(EQ_RVB), 1, p, 3u, 7);
    const int start = r.value("TEMP_S1");
    // Two reads at the same clock time agree, so the noise changes only with time, not with each
    // read.
    EXPECT_EQ(r.value("TEMP_S1"), start) << "no change without time, noise included";

    r.setLoad(150);
    // A first-order approach covers 1-1/e, about 63 %, in one tau. settled comes after 3600 s in
    // all, six tau, which is close enough to the end value.
    clock_.advance(600);   // one time constant: about 63 % of the way
    const int oneTau = r.value("TEMP_S1");
    clock_.advance(3000);
    const int settled = r.value("TEMP_S1");
    EXPECT_GT(oneTau, start + 200);
    EXPECT_GT(settled, oneTau + 100);
    const double fraction = double(oneTau - start) / (settled - start);
    EXPECT_NEAR(fraction, 0.63, 0.05);
    // The maximum has followed the rise.
    EXPECT_GE(r.value("TEMP_MAX_S1"), settled - 5);   // the noise may have been higher before

    r.setLoad(0);
    clock_.advance(6000);
    // After ten tau at load 0, the reading is within 5 tenths of 250.
    EXPECT_NEAR(r.value("TEMP_S1"), 250, 5) << "back to ambient";

    // Noise: bounded, and it does move the reading as time passes.
    int lo = 100000, hi = -100000;
    for (int i = 0; i < 200; ++i) {
        clock_.advance(1.0);
        const int v = r.value("TEMP_S1");
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_GT(hi, lo);
    // Over 200 one-second steps the noise must move the reading, but by no more than 4 tenths.
    EXPECT_LE(hi - lo, 4);
}

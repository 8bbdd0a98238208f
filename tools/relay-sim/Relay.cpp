// SPDX-License-Identifier: GPL-3.0-or-later
#include "Relay.h"

#include "Clock.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace relaysim {

namespace {
// With DTA 800 (80.0 degrees), a countdown or trip holds while TEMP stays at 790 or more and is
// cancelled at 789.
constexpr int kTripHysteresis = 10;   // tenths of a degree, fixed in the relay
}

Relay::Relay(const RelayKind &kind, int address, const ThermalParams &thermal, unsigned seed,
             int baudIndex)
    : kind_(kind), address_(address), thermal_(kind.sensors, thermal, seed)
{
    // values_ mirrors kind_.quantities index for index, starting from the factory values.
    for (const Quantity &q : kind_.quantities)
        values_.push_back(static_cast<std::uint16_t>(q.initial));

    const auto n = static_cast<std::size_t>(kind_.sensors);
    // Indexes are looked up once; a name the model lacks gives -1, which get() reads as 0 and
    // set() ignores.
    for (int s = 0; s < kind_.sensors; ++s) {
        temp_.push_back(sensorQuantity("TEMP", s));
        tempMax_.push_back(kind_.maxima ? sensorQuantity("TEMP_MAX", s) : -1);
        ata_.push_back(sensorQuantity("ATA", s));
        dta_.push_back(sensorQuantity("DTA", s));
    }
    // coolSet_ is indexed [group][sensor], while cool_ keeps only each group's sensor bits,
    // without summary or forced bits.
    for (const CoolingGroup &g : kind_.cooling) {
        std::vector<int> sp;
        for (int s = 0; s < kind_.sensors; ++s)
            sp.push_back(sensorQuantity(g.setpoint, s));
        coolSet_.push_back(sp);
        coolWord_.push_back(idx(g.word));
        cool_.push_back(0);
    }
    forced_.assign(n, 0);
    trip_.assign(n, Trip::Idle);
    countSince_.assign(n, 0.0);

    hda_ = idx("HDA");
    hdr_ = idx("HDR");
    trd_ = idx("TRD");
    resf_ = idx("RESF");
    stSen_ = idx("ST_SEN");
    stAta_ = idx("ST_ATA");
    stPre_ = idx("ST_PRE_DES");
    stDta_ = idx("ST_DTA");
    stFalha_ = idx("ST_FALHA");

    set(idx("FIRMWARE"), kFirmwareVersion);
    set(idx("ADDRESS_ERS"), address);
    set(idx("BAUDRATE"), baudIndex);

    // Evaluating at once fills TEMP and the status words before the first read and seeds the
    // maxima with the first readings.
    last_ = calvetra::now();
    evaluate(last_);
}

int Relay::sensorQuantity(const std::string &family, int s) const
{
    return idx(family + "_S" + std::to_string(s + 1));
}

void Relay::set(int q, int v)
{
    // Clamped, so a negative value is stored as 0 and anything above 65535 as 65535.
    if (q >= 0)
        values_[static_cast<std::size_t>(q)] = static_cast<std::uint16_t>(std::clamp(v, 0, 65535));
}

void Relay::update()
{
    const double now = calvetra::now();
    // Only positive elapsed time advances the thermal model; evaluate still runs, so changed
    // settings act even when no time has passed.
    if (now > last_) {
        thermal_.advance(now - last_);
        last_ = now;
    }
    evaluate(last_);
}

int Relay::measuredRaw(int s) const
{
    const auto i = static_cast<std::size_t>(s);
    // A failure wins over a forced value, which wins over the model; 52.34 degrees gives 523, plus
    // 1000 on RVC gives 1523.
    if (failed_ & (1u << s))
        return 0;
    if (forced_[i] != 0)
        return forced_[i];
    return static_cast<int>(std::lround(thermal_.temperature(s) * 10.0)) + kind_.tempOffset;
}

void Relay::evaluate(double now)
{
    const int enabled = get(stSen_);
    const int hda = get(hda_), hdr = get(hdr_);
    // TRD is in minutes; with TRD 0 a sensor reaching DTA goes from Idle to Tripped in the same
    // pass.
    const double delay = get(trd_) * 60.0;
    std::uint32_t counting = 0, tripped = 0, failing = 0;

    for (int s = 0; s < kind_.sensors; ++s) {
        const auto i = static_cast<std::size_t>(s);
        const std::uint32_t bit = 1u << s;
        const int t = measuredRaw(s);
        set(temp_[i], t);

        const bool healthy = !(failed_ & bit);
        // A disabled or failed sensor loses its alarm, cooling and trip state; only a failed
        // sensor that is enabled sets its ST_FALHA bit.
        if (!(enabled & static_cast<int>(bit)) || !healthy) {
            if (enabled & static_cast<int>(bit))
                failing |= bit;
            alarm_ &= ~bit;
            for (std::uint32_t &c : cool_)
                c &= ~bit;
            trip_[i] = Trip::Idle;
            continue;
        }

        const int ata = get(ata_[i]);
        // With ATA 900 and HDA 50 the alarm sets at 900 and clears at 850; in between it keeps its
        // previous state.
        if (t >= ata)
            alarm_ |= bit;
        else if (t <= ata - hda)
            alarm_ &= ~bit;

        const int dta = get(dta_[i]);
        // countSince_ is set only on the Idle to Counting step, so further rises do not restart
        // the countdown, and only a drop below the hysteresis starts a new one.
        if (t < dta - kTripHysteresis) {
            trip_[i] = Trip::Idle;
        } else if (trip_[i] == Trip::Idle && t >= dta) {
            trip_[i] = Trip::Counting;
            countSince_[i] = now;
        }
        if (trip_[i] == Trip::Counting && now - countSince_[i] >= delay)
            trip_[i] = Trip::Tripped;
        if (trip_[i] == Trip::Counting)
            counting |= bit;
        if (trip_[i] == Trip::Tripped)
            tripped |= bit;

        for (std::size_t g = 0; g < cool_.size(); ++g) {
            const int tar = get(coolSet_[g][i]);
            if (t >= tar)
                cool_[g] |= bit;
            else if (t <= tar - hdr)
                cool_[g] &= ~bit;
        }

        // The first evaluation seeds each maximum with the present reading; later ones keep the
        // higher of the two.
        if (kind_.maxima)
            set(tempMax_[i], maximaStarted_ ? std::max(get(tempMax_[i]), t) : t);
    }
    maximaStarted_ = true;

    // On RVA, alarm_ 0b101 gives word 0x0105; a word with no bits stays 0, summary included.
    const std::uint32_t summary = 1u << kind_.summaryBit;
    auto word = [summary](std::uint32_t bits) { return static_cast<int>(bits ? bits | summary : 0); };
    set(stAta_, word(alarm_));
    set(stPre_, word(counting));
    set(stDta_, word(tripped));
    set(stFalha_, word(failing));
    for (std::size_t g = 0; g < cool_.size(); ++g) {
        const CoolingGroup &grp = kind_.cooling[g];
        std::uint32_t bits = cool_[g];
        // A set RESF bit forces the group's bit (RVB: RESF bit 0 gives ST_TAR bit 4), which also
        // raises the summary bit.
        if (get(resf_) & (1 << grp.resfBit))
            bits |= 1u << grp.forcedBit;
        set(coolWord_[g], word(bits));
    }
}

void Relay::resetMaxima()
{
    // Copies the TEMP registers as last evaluated; write() has already called update().
    for (int s = 0; s < kind_.sensors; ++s)
        set(tempMax_[static_cast<std::size_t>(s)], get(temp_[static_cast<std::size_t>(s)]));
}

std::uint16_t Relay::read(int q)
{
    update();
    return static_cast<std::uint16_t>(get(q));
}

WriteResult Relay::write(int q, std::uint16_t value)
{
    // Only quantities with a write range accept writes; all others answer ReadOnly.
    if (q < 0 || q >= static_cast<int>(kind_.quantities.size()))
        return WriteResult::ReadOnly;
    const Quantity &quantity = kind_.quantities[static_cast<std::size_t>(q)];
    const WriteRange *range = kind_.range(quantity.family);
    if (!range)
        return WriteResult::ReadOnly;
    if (!range->accepts(value))
        return WriteResult::OutOfRange;

    // Time up to the write is evaluated with the old settings before the new value applies.
    update();
    if (quantity.family == "TEMP") {
        // A forced raw temperature replaces the measurement until a 0 is written.
        forced_[static_cast<std::size_t>(quantity.sensor)] = value;
    } else if (quantity.family == kind_.maxReset) {
        // A command bit: it acts and is not kept; the other bits are stored.
        if (value & 4)
            resetMaxima();
        set(q, value & ~4);
    } else {
        set(q, value);
    }
    // Re-evaluated at once so the status words show the write's effect before any later read.
    evaluate(last_);
    return WriteResult::Ok;
}

std::uint16_t Relay::value(const std::string &name)
{
    const int q = idx(name);
    return q < 0 ? 0 : read(q);
}

WriteResult Relay::write(const std::string &name, std::uint16_t value)
{
    return write(idx(name), value);
}

void Relay::setLoad(double percent)
{
    update();
    thermal_.setLoad(percent);
}

void Relay::setFailedSensors(std::uint32_t mask)
{
    update();
    // The mask is cut to the model's sensors: three sensors keep only bits 0 to 2.
    failed_ = mask & ((1u << kind_.sensors) - 1);
    evaluate(last_);
}

std::string Relay::statusLine()
{
    update();
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s@%d T", kind_.code.c_str(), address_);
    std::string line(buf);
    for (int s = 0; s < kind_.sensors; ++s) {
        if (failed_ & (1u << s)) {
            line += " ----";
        } else {
            // The offset is removed, so the line shows degrees for every model.
            const int raw = get(temp_[static_cast<std::size_t>(s)]) - kind_.tempOffset;
            std::snprintf(buf, sizeof buf, " %.1f", raw / 10.0);
            line += buf;
        }
    }
    auto field = [&](const char *label, int q) {
        std::snprintf(buf, sizeof buf, " %s %04X", label, get(q));
        line += buf;
    };
    field("ATA", stAta_);
    field("PRE", stPre_);
    field("DTA", stDta_);
    for (std::size_t g = 0; g < coolWord_.size(); ++g)
        field(kind_.cooling[g].word + 3, coolWord_[g]);   // "TAR", "TAR1", "TAR2"
    field("FAL", stFalha_);
    return line;
}

} // namespace relaysim

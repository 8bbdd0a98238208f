// SPDX-License-Identifier: GPL-3.0-or-later
// One simulated relay: its registers, the transformer temperatures it
// measures and the protection logic that turns them into status words.
//
// Time comes from calvetra::now(), so a test or --time-scale can run the
// relay's clock fast. Every read and write first brings the relay up to the
// current time; nothing runs between two calls, and nothing needs to.
//
// The logic, per enabled and healthy sensor n (bit n-1 of each word), on raw
// register values (RVC temperatures and setpoints both carry the 1000 offset):
// - alarm ST_ATA: set at TEMP >= ATA, cleared at TEMP <= ATA - HDA;
// - trip: at TEMP >= DTA the countdown ST_PRE_DES runs for TRD minutes, then
//   ST_DTA is set (TRD 0 trips at once); TEMP < DTA - 1.0 degree cancels the
//   countdown or clears the trip;
// - cooling ST_TAR (RVB) / ST_TAR1, ST_TAR2 (RVC): set at TEMP >= TAR, cleared
//   at TEMP <= TAR - HDR; RESF forces a group on (RVB bit 4 of ST_TAR, RVC bit
//   15 of the group's word);
// - ST_FALHA: a failed sensor (fault injection) reads 0 and drives nothing else;
// - the summary bit (8 on RVA and RVB, 15 on RVC) of each word is set while any
//   of its other bits is;
// - TEMP_MAX_Sn keeps the highest temperature; RESET_TEMP = 4 (RVA) or RESF
//   4/5 (RVB) sets the maxima to the present temperatures.
// A disabled sensor (ST_SEN bit clear) drives no status bit.
#pragma once

#include "RelayKind.h"
#include "ThermalModel.h"

#include <cstdint>
#include <string>
#include <vector>

namespace relaysim {

enum class WriteResult { Ok, ReadOnly, OutOfRange };

class Relay {
public:
    // baudIndex: the value of BAUDRATE (0 automatic, 1..7 for 1200..57600).
    Relay(const RelayKind &kind, int address, const ThermalParams &thermal, unsigned seed,
          int baudIndex);

    const RelayKind &kind() const { return kind_; }
    int address() const { return address_; }

    // Brings temperatures and status words up to the present time.
    void update();

    // Register contents by quantity index (RelayKind::quantities).
    std::uint16_t read(int q);
    WriteResult write(int q, std::uint16_t value);
    // The same by quantity name; reading an unknown name gives 0.
    std::uint16_t value(const std::string &name);
    WriteResult write(const std::string &name, std::uint16_t value);

    void setLoad(double percent);
    double load() const { return thermal_.load(); }
    // Bit n-1 set: sensor n has failed.
    void setFailedSensors(std::uint32_t mask);
    std::uint32_t failedSensors() const { return failed_; }

    // "RVB@1  T 52.3 55.0 ... ATA 0000 PRE 0000 DTA 0000 TAR 0000 FAL 0000"
    std::string statusLine();

private:
    enum class Trip { Idle, Counting, Tripped };

    int idx(const std::string &name) const { return kind_.find(name); }
    int get(int q) const { return q < 0 ? 0 : values_[static_cast<std::size_t>(q)]; }
    void set(int q, int v);
    int sensorQuantity(const std::string &family, int s) const;
    int measuredRaw(int s) const;
    void evaluate(double now);
    void resetMaxima();

    const RelayKind &kind_;
    int address_;
    ThermalModel thermal_;
    std::vector<std::uint16_t> values_;
    double last_ = 0.0;

    // Per sensor.
    std::vector<int> temp_, tempMax_, ata_, dta_;
    std::vector<std::vector<int>> coolSet_;   // [group][sensor]
    std::vector<int> forced_;                 // forced raw temperature, 0: measured
    std::vector<Trip> trip_;
    std::vector<double> countSince_;
    bool maximaStarted_ = false;

    // Sensor bits of the words, kept apart from their summary bits.
    std::uint32_t alarm_ = 0, failed_ = 0;
    std::vector<std::uint32_t> cool_;

    // Single registers.
    int hda_, hdr_, trd_, resf_, stSen_, stAta_, stPre_, stDta_, stFalha_;
    std::vector<int> coolWord_;
};

} // namespace relaysim

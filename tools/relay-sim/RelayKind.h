// SPDX-License-Identifier: GPL-3.0-or-later
// What the simulator knows about each relay model: the quantities of its
// register map (taken from the program's own model tables in registers/, never
// copied) and a small description of how the model behaves: which registers
// accept writes and in what range, its cooling groups, its summary bits.
// One relay implementation (Relay) is driven by these descriptions.
#pragma once

#include <string>
#include <vector>

namespace relaysim {

// One quantity of a relay's register map.
struct Quantity {
    std::string name;     // "ATA_S1", "HDA", "TEMP_MAX_S3"
    std::string family;   // the name without its sensor suffix: "ATA", "HDA", "TEMP_MAX"
    int sensor = -1;      // 0-based sensor of a per-sensor quantity, -1 otherwise
    int readSlot = -1;    // slot the program reads it into (the gateway image register)
    int writeSlot = -1;   // slot the program writes it from
    int number = 0;       // register number in the relay's table, counted from 0
    int initial = 0;      // factory value
};

// Raw values a writable register accepts: one or two closed intervals.
struct WriteRange {
    const char *family;
    int lo, hi;
    int lo2 = 1, hi2 = 0;   // empty unless given
    bool accepts(int v) const { return (v >= lo && v <= hi) || (v >= lo2 && v <= hi2); }
};

// A cooling group: its per-sensor setpoints, its status word, the RESF bit that
// forces it on, and the bit of the status word that shows it forced.
struct CoolingGroup {
    const char *setpoint;   // "TAR", "TAR1", "TAR2"
    const char *word;       // "ST_TAR", "ST_TAR1", "ST_TAR2"
    int resfBit;
    int forcedBit;
};

struct RelayKind {
    int device = 0;             // EQ_RVA, EQ_RVB, EQ_RVC
    std::string code;           // "RVA"
    int sensors = 0;
    int tempOffset = 0;         // added to temperatures and temperature setpoints (RVC 1000)
    bool offsetNumbering = false;  // bus numbers are table numbers + 1 unless firmware 6.0
    int summaryBit = 8;         // status word bit set while any sensor bit is set
    std::vector<CoolingGroup> cooling;
    bool maxima = false;        // keeps TEMP_MAX_Sn
    std::string maxReset;       // register where value bit 2 (4) resets the maxima; "" none
    std::vector<WriteRange> writable;
    std::vector<Quantity> quantities;

    const WriteRange *range(const std::string &family) const;
    int find(const std::string &name) const;   // quantity index, -1 when absent
};

constexpr int kFirmwareVersion = 1536;   // 0x0600: the program enables its simulator controls

const RelayKind &relayKind(int device);
const std::vector<const RelayKind *> &allKinds();
// A model by its code, case-insensitive ("rvb"); nullptr when unknown.
const RelayKind *kindByCode(const std::string &code);

// Offset between a table number and the register number on the bus.
inline int busOffset(const RelayKind &kind, bool firmware6)
{
    return kind.offsetNumbering && !firmware6 ? 1 : 0;
}

} // namespace relaysim

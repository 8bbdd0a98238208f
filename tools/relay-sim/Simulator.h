// SPDX-License-Identifier: GPL-3.0-or-later
// The relay-sim process: the relays, the bus or gateway in front of them, the
// control file, the status line and the poll() loop that drives them all.
#pragma once

#include "Options.h"

#include <string>
#include <vector>

namespace relaysim {

// One relay of the simulated site.
struct SiteRelay {
    int device = 0;   // EQ_RVA, EQ_RVB, EQ_RVC
    int address = 0;
    std::string name;
};

// The relays to simulate: those of the site file (--site), read as the program
// reads its own, or the three of --rva, --rvb and --rvc when there is no site
// file or it gives no relay. `notes` gets the file's bad lines and the
// fallback, one message each. False, and why, when the mode cannot serve them
// (the tcp gateway mirrors one relay of each model).
bool siteRelays(const Options &o, std::vector<SiteRelay> &relays, std::vector<std::string> &notes,
                std::string &error);

// Runs until SIGINT or SIGTERM; returns the process exit code.
int runSimulator(const Options &options);

} // namespace relaysim

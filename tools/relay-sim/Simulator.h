// SPDX-License-Identifier: GPL-3.0-or-later
// The relay-sim process: the relays, the bus or gateway in front of them, the
// control file, the status line and the poll() loop that drives them all.
#pragma once

#include "Options.h"

namespace relaysim {

// Runs until SIGINT or SIGTERM; returns the process exit code.
int runSimulator(const Options &options);

} // namespace relaysim

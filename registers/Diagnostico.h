// SPDX-License-Identifier: GPL-3.0-or-later
// Diagnostico: counters of the poll worker that only its trace lines show.
#pragma once

#include <atomic>

namespace Diag {
extern std::atomic<int> Error;   // failed reads of the current run
extern std::atomic<int> Scan;    // slots visited in the current run
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "Diagnostico.h"

namespace Diag {
// Both counters start at zero; being atomic, they need no lock.
std::atomic<int> Error{0};
std::atomic<int> Scan{0};
}

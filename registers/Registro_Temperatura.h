// SPDX-License-Identifier: GPL-3.0-or-later
// The fixed-width text of one temperature record, shared by the relays'
// temperature logs and the Firebase data log (and read back by the history plot).
#pragma once

#include <QByteArray>

// "A" address, ",R" register, ",V" value, ",T" time stamp, each left-aligned
// in its width; no line end.
QByteArray Registro_Temperatura(int address, int registry, int value, double timestamp);

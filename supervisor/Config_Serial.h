// SPDX-License-Identifier: GPL-3.0-or-later
// Config_Serial: communication settings for relays on a serial line, written
// by the supervisor itself so they always have the layout the program reads.
// The program's `--configure-serial` option (used by the scripts) and the
// tests write their settings through it.
#pragma once

#include <QString>

// Conf/Config.Conf in `dir`: RS-485 on `port` at 57600 bps, no parity, the
// given relay addresses, time-out and register numbering selector, the
// built-in values elsewhere. False when the file cannot be written.
bool Escreve_Config_Serial(const QString &dir, const QString &port, int rva, int rvb, int rvc, int regInic = 0,
                           double timeout = 0.05);

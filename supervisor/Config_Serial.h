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

// Modbus TCP to 127.0.0.1 at `port`, the given relay addresses and TCP poll
// period in seconds.
bool Escreve_Config_TCP(const QString &dir, int port, int rva, int rvb, int rvc, int periodo = 10);

// The Firebase gateway `mac` of project `projeto` with `chave`; `endereco` is
// both the device address and the RVB's; poll period in seconds.
bool Escreve_Config_Firebase(const QString &dir, const QString &chave, const QString &projeto, const QString &mac,
                             int endereco, int periodo);

// The settings for the simulated relays on the given road: "tcp" is
// Escreve_Config_TCP at `port` (a 2 s period) with a mirror gateway, "gateway"
// the same with a transparent one (Conf/Gateway.Conf); "firebase" the local database
// at the gateway AA:BB:CC:DD:EE:FF, project "calvetra-local", device address =
// the RVB's (a 5 s period); anything else is Escreve_Config_Serial on `port`.
bool Escreve_Config_Simulador(const QString &dir, const QString &road, const QString &port, int rva, int rvb,
                              int rvc, double timeout = 0.05);

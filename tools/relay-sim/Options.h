// SPDX-License-Identifier: GPL-3.0-or-later
// The command line of relay-sim and its help text.
#pragma once

#include "Faults.h"
#include "ThermalModel.h"

#include <string>
#include <vector>

namespace relaysim {

struct Options {
    enum class Mode { Rtu, Tcp, Firebase };
    Mode mode = Mode::Rtu;

    // RS-485 bus
    std::string link;     // symlink to the pty end that the program opens
    std::string device;   // an existing serial device instead of a pty pair
    int rva = 3, rvb = 1, rvc = 7;
    bool firmware6 = false;
    int baud = 57600;
    char parity = 'N';    // 'N', 'E' or 'O'
    // The line's own time (rtu, and the line behind a tcp gateway): the bit
    // rate when --baud was given (0: bytes take no time), and the relays'
    // answer latency in seconds.
    int lineBaud = 0;
    double latency = 0.0;
    // Reads of several registers read the registers missing from a relay's
    // map between known ones as 0 (rtu, transparent tcp).
    bool readGaps = false;

    // Modbus TCP gateway
    int port = 502;
    std::string bind = "127.0.0.1";
    bool transparent = false;   // unit N is the relay at address N, own register numbers
    // Firebase: the field gateway's node
    std::string mac = "AA:BB:CC:DD:EE:FF";
    // Firebase: sign-in emulation
    std::vector<std::string> accounts;   // "EMAIL:PASSWORD[:disabled]"
    double tokenLifetime = 3600;         // seconds an ID token is valid
    bool requireAuth = false;            // database requests without a valid token get 401

    // Relays
    std::string site;      // site file: the relays to simulate (none: the three above)
    ThermalParams thermal;
    double timeScale = 1.0;
    unsigned seed = 1;
    Settings settings;     // --fault and --load, in order
    std::string control;   // control file re-read while running
    bool quiet = false;
};

enum class ParseResult { Run, Help, Error };

ParseResult parseOptions(int argc, const char *const *argv, Options &out, std::string &error);
std::string helpText();
// BAUDRATE register value of a bit rate: 1200 -> 1 ... 57600 -> 7, others 0 (automatic).
int baudIndex(int baud);

} // namespace relaysim

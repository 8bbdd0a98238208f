// SPDX-License-Identifier: GPL-3.0-or-later
// relay-sim: simulated RVA, RVB and RVC relays on a virtual RS-485 bus or
// behind a Modbus TCP gateway, for trying, training and testing Calvetra
// without hardware. See --help and README.md.
#include "Options.h"
#include "Simulator.h"

#include <cstdio>

int main(int argc, char **argv)
{
    relaysim::Options options;
    std::string error;
    switch (relaysim::parseOptions(argc, argv, options, error)) {
    case relaysim::ParseResult::Help:
        std::fputs(relaysim::helpText().c_str(), stdout);
        return 0;
    case relaysim::ParseResult::Error:
        std::fprintf(stderr, "relay-sim: %s\n", error.c_str());
        return 2;
    case relaysim::ParseResult::Run:
        break;
    }
    return relaysim::runSimulator(options);
}

// SPDX-License-Identifier: GPL-3.0-or-later
// Fault injection and load settings, given on the command line and in the
// control file that the simulator re-reads while it runs.
//
// A fault is given as TARGET:KIND=VALUE[,KIND=VALUE...]. TARGET is a relay's bus
// address ("3"), a model ("rva", "rvb", "rvc"), "all" (every relay) or "tcp"
// (the gateway's connections). KINDs:
//   silence=PCT    no reply (the request is not executed)
//   exception=PCT  an exception reply (code 4, device failure) instead of the reply
//   code=N         the code of those exception replies, 1 to 255 (10 and 11:
//                  the gateway's path or target failed)
//   crc=PCT        reply with a corrupted CRC (RTU)
//   short=PCT      reply cut short
//   delay=MS[@PCT] reply MS milliseconds late (every reply, or PCT of them)
//   drop-after=N   tcp: close a connection once it has served N requests (0: never)
//   fail=N[+N...]  these sensors have failed ("fail=none" repairs them)
//   load=PCT       transformer load in percent of the rated load
// Rates are percentages of requests, 0 to 100. Faults apply in order; a later
// one replaces only the kinds it names.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace relaysim {

struct TargetSettings {
    std::optional<int> silence, exception, exceptionCode, crc, shortReply, delayMs, delayRate, dropAfter;
    std::optional<std::uint32_t> failed;   // bit n-1: sensor n
    std::optional<double> load;

    void overlay(const TargetSettings &o);
};

class Settings {
public:
    // One fault; false (and why) when it does not parse.
    bool addFault(const std::string &text, std::string &error);
    // "[TARGET:]PCT": the load of one target, of every relay without a target.
    bool addLoad(const std::string &text, std::string &error);
    // A control file: lines "fault TARGET:KIND=VALUE..." and "load [TARGET:]PCT"; blank lines and
    // lines starting with '#' are skipped. On error nothing is added.
    bool addControlText(const std::string &text, std::string &error);
    // Everything that applies to a relay of model `code` ("RVA") at `address`.
    TargetSettings forRelay(const std::string &code, int address) const;
    TargetSettings forGateway() const;

private:
    std::vector<std::pair<std::string, TargetSettings>> entries_;
};

// Rolls the rates of faults (seeded, so a run can be repeated).
class Dice {
public:
    explicit Dice(unsigned seed) : rng_(seed) {}
    // True in `percent` of calls (never at 0 or below, always at 100 or above).
    bool roll(std::optional<int> percent);

private:
    std::mt19937 rng_;
};

} // namespace relaysim

// SPDX-License-Identifier: GPL-3.0-or-later
#include "Options.h"

#include <array>
#include <cstdlib>
#include <functional>
#include <map>
#include <type_traits>

namespace relaysim {

namespace {

// The supported rates in ascending order; baudIndex reports a position in this list.
constexpr std::array<int, 7> kRates = {1200, 2400, 4800, 9600, 19200, 38400, 57600};

// The whole string must be a base-10 number inside lo..hi. An empty string or trailing text such
// as "12x" fails. A value too large for long saturates and then fails the range check. strtol
// skips leading whitespace, so " 5" passes.
bool toLong(const std::string &s, long lo, long hi, long &out)
{
    if (s.empty())
        return false;
    char *end = nullptr;
    out = std::strtol(s.c_str(), &end, 10);
    // `out` is written even when the check fails, so callers use it only on true.
    return *end == '\0' && out >= lo && out <= hi;
}

// Same rules as toLong but for doubles: "1e3" passes, and NaN fails because both comparisons are
// false.
bool toDouble(const std::string &s, double lo, double hi, double &out)
{
    if (s.empty())
        return false;
    char *end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return *end == '\0' && out >= lo && out <= hi;
}

} // namespace

// Gives a position counted from 1: 9600 gives 4 and 57600 gives 7. A rate that is not in the list
// gives 0.
int baudIndex(int baud)
{
    for (std::size_t i = 0; i < kRates.size(); ++i)
        if (kRates[i] == baud)
            return static_cast<int>(i) + 1;
    return 0;
}

std::string helpText()
{
    return R"(relay-sim: simulated RVA, RVB and RVC thermal protection relays for Calvetra.

Usage:
  relay-sim rtu [--link PATH | --device DEV] [--rva ADDR] [--rvb ADDR] [--rvc ADDR]
                [--firmware-6] [--baud N] [--latency MS] [--read-gaps]
                [--parity none|even|odd] [relay options]
  relay-sim tcp [--port N] [--bind ADDR] [--transparent] [--firmware-6]
                [--baud N] [--latency MS] [--read-gaps] [relay options]
  relay-sim firebase [--port N] [--bind ADDR] [--mac MAC] [--account EMAIL:PASSWORD[:disabled]]...
                    [--token-lifetime S] [--require-auth] [relay options]
  relay-sim --help

rtu: one RS-485 bus with an RVA, an RVB and an RVC as Modbus RTU slaves. They
answer function 3 (1 to 125 registers, every one of them in the relay's map;
see --read-gaps), 6 and 16; an unknown register gets exception 2, a value out
of range exception 3, another function exception 1. Requests for other unit ids get no answer; a
write to unit 0 (broadcast) is executed by every relay without an answer.
With --site, the site's relays instead, any number of each model.
  --link PATH      create a pty pair and make PATH a symbolic link to the end the
                   program opens (removed when relay-sim stops). Without --link
                   or --device the pty pair is made all the same; its path is
                   printed on the first line.
  --device DEV     serve on an existing serial device (an RS-485 adapter, or one
                   end of a socat pty pair) instead.
  --rva ADDR, --rvb ADDR, --rvc ADDR
                   bus addresses 1..247 of the three relays (default 3, 1, 7).
  --firmware-6     register numbers as the relays' tables give them (firmware
                   6.0); by default RVA and RVB registers are the table number + 1.
                   RVC numbers are never offset.
  --baud N         bit rate of the line (default 57600); the relays' BAUDRATE
                   register shows it. Given, every byte takes its time on the
                   line (11 bits: start, 8 data, parity or second stop, stop),
                   with 3.5 characters of silence after each frame, and the
                   line carries one exchange at a time; without it answers go
                   out as fast as the pty carries them.
  --latency MS     each relay takes MS milliseconds to start its answer
                   (default 0).
  --read-gaps      a read of several registers whose first and last are in the
                   relay's map reads the registers missing between them as 0;
                   by default such a read gets exception 2.
  --parity P       none (default), even or odd, for a real device.

tcp: a Modbus TCP gateway, unit 1, whose holding registers 0..99 are the
program's read-slot image of the three relays: register n is the quantity that
the program reads into slot n; a write to register n goes to the quantity that
it writes from slot n. Other units get exception 11.
  --port N         TCP port (default 502, which needs root; 0 picks a free port,
                   printed on the first line).
  --bind ADDR      address to listen on (default 127.0.0.1).
  --rva/--rvb/--rvc ADDR also name the relays in tcp mode (their ADDRESS_ERS and
                   fault targets).
  --transparent    a transparent gateway instead: unit N is passed to the relay
                   at bus address N with the relay's own register numbers (as
                   in rtu mode, --firmware-6 included); faults of a relay's
                   target apply to its unit. Other units get exception 11.
  --baud N, --latency MS  the line behind the gateway, as in rtu mode: one
                   request at a time crosses it, from any connection.

firebase: a local Realtime Database (REST: GET, PUT, PATCH, DELETE on
"<path>.json", "shallow=true") with the field gateway that feeds it from the
three relays under the node MAC (default AA:BB:CC:DD:EE:FF): heartbeat
TimestampEsp every second, "status/address: A" with every register of relay A
by its table number, "datalogger/address: A" records of the temperatures every
10 s, and write requests under "write" carried out and answered "pass"/"fail".
With --site, every relay of the site under its own address.
Point the program at it with FIREBASE_DATABASE_EMULATOR_HOST=127.0.0.1:PORT.
Faults of target tcp apply to the gateway: silence=PCT leaves write requests
unanswered, exception=PCT answers them "fail". A relay's silence=PCT is the
gateway not reaching it: its status node stays as it was (stale).
  --port N         HTTP port (default 9000; 0 picks a free one, printed).
  --bind ADDR      address to listen on (default 127.0.0.1).
  --mac MAC        the gateway's MAC id, the node it writes under.
Sign-in (Firebase Authentication's REST interface on the same port: POST
/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword and
/securetoken.googleapis.com/v1/token; point the program at it with
FIREBASE_AUTH_EMULATOR_HOST=127.0.0.1:PORT). Database requests take the ID
token as "auth=TOKEN".
  --account EMAIL:PASSWORD[:disabled]  an account (repeatable); none: the
                   project has no e-mail sign-in (PASSWORD_LOGIN_DISABLED).
  --token-lifetime S  seconds an ID token is valid (default 3600).
  --require-auth   database reads and writes without a valid token get 401.

Relay options (all modes):
  --site FILE      simulate the relays of a site file, read as the program reads
                   its Conf/Reles.Conf: one relay per line MODELO;ENDERECO;NOME
                   ("RVB;2;Trafo 2"), any number of each model, each with its own
                   temperatures, load and faults (target its address). Bad lines
                   are named on standard error and left out; a missing file, or
                   one that gives no relay, leaves the three relays of --rva,
                   --rvb and --rvc, as the program does. The tcp gateway mirrors
                   one relay of each model only.
  --load [TARGET:]PCT   transformer load in percent of rated (default 60); the
                   temperatures move toward ambient + rise x load^1.6.
  --ambient C      ambient temperature in degrees Celsius (default 25).
  --tau MIN        heating and cooling time constant in minutes (default 20).
  --noise C        largest measurement noise in degrees (default 0.2; 0 for none).
  --time-scale K   run the relays' clock K times faster than real time (default 1):
                   temperatures, trip delays (TRD) and everything else.
  --seed N         seed of the noise and of the fault rates (default 1).
  --fault TARGET:KIND=VALUE[,KIND=VALUE...]
                   inject a fault (repeatable). TARGET is a bus address (one
                   relay), rva, rvb, rvc (every relay of the model), all
                   (every relay) or tcp (the gateway's
                   connections); KIND is one of:
                     silence=PCT    no answer to PCT % of requests
                     exception=PCT  exception 4 instead of the answer
                     code=N         the code those exceptions carry (10, 11:
                                    gateway path or target failed)
                     crc=PCT        answer with a wrong CRC (rtu)
                     short=PCT      answer cut short
                     delay=MS[@PCT] answer MS ms late (all answers, or PCT %)
                     drop-after=N   tcp: close each connection after N requests
                     fail=N[+N...]  sensors N have failed: their TEMP reads 0 and
                                    their ST_FALHA bit is set; fail=none repairs
                     load=PCT       as --load
  --control FILE   re-read FILE whenever it changes (and on SIGHUP). Its lines
                   "fault TARGET:KIND=VALUE..." and "load [TARGET:]PCT" ('#'
                   starts a comment) apply on top of the command line; emptying
                   or removing the file returns to the command line's settings.
  --quiet          no status line.
  --help           this text.

Registers behave as in a relay: temperatures in tenths of a degree (RVC plus
1000); ST_ATA, ST_PRE_DES (TRD minutes), ST_DTA, ST_TAR (RVB) or ST_TAR1/ST_TAR2
(RVC) and ST_FALHA follow the setpoints, with bit 8 (RVC bit 15) set while any
sensor bit is. Every parameter register accepts writes within its range. A
write to TEMP_Sn forces that sensor's temperature until 0 is written there.
RESET_TEMP = 4 (RVA) or RESF = 4/5 (RVB) resets the maxima. FIRMWARE reads 1536.

A status line per second shows each relay's temperatures and status words in
hexadecimal. SIGINT or SIGTERM stops relay-sim and removes the link.
)";
}

ParseResult parseOptions(int argc, const char *const *argv, Options &out, std::string &error)
{
    // Drops the program name; args[0] is then the mode.
    std::vector<std::string> args(argv + 1, argv + argc);
    // --help or -h anywhere wins over every error, even before the mode is checked.
    for (const std::string &a : args)
        if (a == "--help" || a == "-h")
            return ParseResult::Help;
    if (args.empty()) {
        error = "a mode is expected: rtu, tcp or firebase (see --help)";
        return ParseResult::Error;
    }
    // The mode must be the first argument; options are read from index 1 on.
    if (args[0] == "rtu") {
        out.mode = Options::Mode::Rtu;
    } else if (args[0] == "tcp") {
        out.mode = Options::Mode::Tcp;
    } else if (args[0] == "firebase") {
        out.mode = Options::Mode::Firebase;
        // The firebase default port is set before the options, so a later --port still overrides
        // it.
        out.port = 9000;
    } else {
        error = "'" + args[0] + "': the mode is rtu, tcp or firebase (see --help)";
        return ParseResult::Error;
    }
    const bool rtu = out.mode == Options::Mode::Rtu;

    // name -> (takes a value, only in rtu / only in tcp / both, handler)
    enum Where { Both, RtuOnly, TcpOnly, FirebaseOnly };
    // `value` says whether the option takes an argument. `set` stores it and returns false on a
    // bad one, possibly leaving a message in `error`.
    struct Opt {
        bool value;
        Where where;
        std::function<bool(const std::string &)> set;
    };
    // Handlers that check a number against its range and store it.
    auto integer = [&error](auto &field, long lo, long hi, const char *what) {
        return [&field, &error, lo, hi, what](const std::string &v) {
            long n;
            if (!toLong(v, lo, hi, n)) {
                error = std::string(what) + " from " + std::to_string(lo) + " to " + std::to_string(hi)
                        + " expected, not '" + v + "'";
                return false;
            }
            field = static_cast<std::remove_reference_t<decltype(field)>>(n);
            return true;
        };
    };
    // `factor` converts the unit given on the command line. --latency 250 stores 0.25 (seconds),
    // and --tau 20 stores 1200 (seconds).
    auto real = [&error](double &field, double lo, double hi, double factor, const char *what) {
        return [&field, &error, lo, hi, factor, what](const std::string &v) {
            double x;
            if (!toDouble(v, lo, hi, x)) {
                error = std::string(what) + " expected, not '" + v + "'";
                return false;
            }
            field = x * factor;
            return true;
        };
    };
    // An empty text value is refused with `error` left empty, so the caller supplies "a value is
    // expected".
    auto text = [](std::string &field) {
        return [&field](const std::string &v) {
            field = v;
            return !v.empty();
        };
    };
    // A flag ignores its value and always succeeds, since it returns the true it just assigned.
    auto flag = [](bool &field) {
        return [&field](const std::string &) { return field = true; };
    };
    // Parsing works from this map. Each handler writes straight into `out`, so options apply in
    // command-line order and a repeated option keeps its last value, except --account, --load and
    // --fault, which add up.
    const std::map<std::string, Opt> opts = {
        {"--link", {true, RtuOnly, text(out.link)}},
        {"--device", {true, RtuOnly, text(out.device)}},
        {"--rva", {true, Both, integer(out.rva, 1, 247, "a bus address")}},
        {"--rvb", {true, Both, integer(out.rvb, 1, 247, "a bus address")}},
        {"--rvc", {true, Both, integer(out.rvc, 1, 247, "a bus address")}},
        {"--firmware-6", {false, Both, flag(out.firmware6)}},
        {"--baud", {true, Both, [&](const std::string &v) {
             // --baud also sets lineBaud, which is set only when the option is given, so that line
             // timing is simulated only when a rate was asked for.
             if (!integer(out.baud, 50, 4000000, "a bit rate")(v))
                 return false;
             out.lineBaud = out.baud;
             return true;
         }}},
        {"--latency", {true, Both, real(out.latency, 0, 60000, 0.001, "milliseconds from 0 to 60000")}},
        {"--transparent", {false, TcpOnly, flag(out.transparent)}},
        {"--read-gaps", {false, Both, flag(out.readGaps)}},
        {"--parity", {true, RtuOnly, [&](const std::string &v) {
             if (v == "none" || v == "even" || v == "odd") {
                 // Stored as the letters 'N', 'E' or 'O'.
                 out.parity = v == "none" ? 'N' : v == "even" ? 'E' : 'O';
                 return true;
             }
             error = "parity is none, even or odd, not '" + v + "'";
             return false;
         }}},
        {"--port", {true, TcpOnly, integer(out.port, 0, 65535, "a TCP port")}},
        {"--bind", {true, TcpOnly, text(out.bind)}},
        {"--mac", {true, FirebaseOnly, text(out.mac)}},
        {"--account", {true, FirebaseOnly, [&](const std::string &v) {
             // An empty value never reaches front(): find() fails first. "user:" with an empty
             // password is accepted; ":pw" is refused.
             if (v.find(':') == std::string::npos || v.front() == ':') {
                 error = "EMAIL:PASSWORD expected, not '" + v + "'";
                 return false;
             }
             // Accounts are kept as given, in order, colon suffix included.
             out.accounts.push_back(v);
             return true;
         }}},
        {"--token-lifetime", {true, FirebaseOnly, real(out.tokenLifetime, 0.1, 1e7, 1, "seconds from 0.1 to 10000000")}},
        {"--require-auth", {false, FirebaseOnly, flag(out.requireAuth)}},
        {"--load", {true, Both, [&](const std::string &v) { return out.settings.addLoad(v, error); }}},
        {"--fault", {true, Both, [&](const std::string &v) { return out.settings.addFault(v, error); }}},
        {"--ambient", {true, Both, real(out.thermal.ambient, -60, 100, 1, "a temperature from -60 to 100")}},
        {"--tau", {true, Both, real(out.thermal.tauSeconds, 0.01, 10000, 60, "minutes from 0.01 to 10000")}},
        {"--noise", {true, Both, real(out.thermal.noise, 0, 10, 1, "degrees from 0 to 10")}},
        {"--time-scale", {true, Both, real(out.timeScale, 1e-3, 1e6, 1, "a factor from 0.001 to 1000000")}},
        {"--seed", {true, Both, integer(out.seed, 0, 0x7fffffff, "a seed")}},
        {"--control", {true, Both, text(out.control)}},
        {"--site", {true, Both, text(out.site)}},
        {"--quiet", {false, Both, flag(out.quiet)}},
    };

    // Starts at 1 to skip the mode.
    for (std::size_t i = 1; i < args.size(); ++i) {
        std::string name = args[i], value;
        const auto eq = name.find('=');
        // Only arguments that start with "--" are split, at the first '=', so the value may hold
        // more: "--fault=1:delay=5" gives name "--fault" and value "1:delay=5". "-x=1" stays whole
        // and is then unknown.
        const bool inlineValue = name.rfind("--", 0) == 0 && eq != std::string::npos;
        if (inlineValue) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        const auto it = opts.find(name);
        if (it == opts.end()) {
            error = "unknown option '" + name + "' (see --help)";
            return ParseResult::Error;
        }
        const Opt &opt = it->second;
        const bool firebase = out.mode == Options::Mode::Firebase;
        // TcpOnly options are refused only in rtu mode, so firebase mode also takes --port, --bind
        // and --transparent. FirebaseOnly options are refused everywhere else.
        if ((opt.where == RtuOnly && !rtu) || (opt.where == TcpOnly && rtu)
            || (opt.where == FirebaseOnly && !firebase)) {
            error = name + " is not an option of " + args[0] + " mode";
            return ParseResult::Error;
        }
        // The next argument is taken as the value even if it looks like an option: "--mac --quiet"
        // sets the MAC to "--quiet".
        if (opt.value && !inlineValue) {
            if (i + 1 >= args.size()) {
                error = name + " needs a value";
                return ParseResult::Error;
            }
            value = args[++i];
        } else if (!opt.value && inlineValue) {
            error = name + " takes no value";
            return ParseResult::Error;
        }
        // Cleared so that a handler that fails without a message is recognised and gets the
        // generic one.
        error.clear();
        if (!opt.set(value)) {
            if (error.empty())
                error = name + ": a value is expected";
            // The option name goes in front: "--rva: a bus address from 1 to 247 expected, not
            // '300'".
            error = name + ": " + error;
            return ParseResult::Error;
        }
    }

    // These checks run only after all options, so their order on the line does not matter.
    if (!out.link.empty() && !out.device.empty()) {
        error = "--link and --device exclude each other";
        return ParseResult::Error;
    }
    // Checked in every mode, on the defaults as well as on given addresses, and also when --site
    // is used.
    if (out.rva == out.rvb || out.rva == out.rvc || out.rvb == out.rvc) {
        error = "the three relays need different bus addresses";
        return ParseResult::Error;
    }
    // On an error return `out` keeps whatever options were stored before the failing one.
    return ParseResult::Run;
}

} // namespace relaysim

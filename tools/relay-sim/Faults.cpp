// SPDX-License-Identifier: GPL-3.0-or-later
#include "Faults.h"

#include "RelayKind.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>

namespace relaysim {

namespace {

// The cast to unsigned char keeps std::tolower within its defined input range for bytes above 127.
std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Strips spaces, tabs and carriage returns, so control files with CRLF line ends parse; an
// all-blank string gives "".
std::string trim(const std::string &s)
{
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

// Accepts only a whole base-10 number within lo..hi, so "12x" fails on the trailing text. The
// empty check is needed because strtol on "" leaves end at the terminator and would return 0.
std::optional<long> number(const std::string &s, long lo, long hi)
{
    if (s.empty())
        return std::nullopt;
    char *end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (*end != '\0' || v < lo || v > hi)
        return std::nullopt;
    return v;
}

// t arrives already lowered and trimmed. Bus addresses run from 1 to 247, so "0" and "248" are
// refused.
bool validTarget(const std::string &t)
{
    if (t == "all" || t == "tcp" || kindByCode(t))
        return true;
    return number(t, 1, 247).has_value();
}

// Stores the number in `value` when it lies in lo..hi; otherwise explains.
template <class Field>
bool store(Field &field, const std::string &kind, const std::string &value, long lo, long hi,
           const char *what, std::string &error)
{
    const auto v = number(value, lo, hi);
    if (!v) {
        error = kind + ": " + what + " from " + std::to_string(lo) + " to " + std::to_string(hi)
                + " expected, not '" + value + "'";
        return false;
    }
    // Field is a std::optional, so value_type is the type it holds (int, std::uint32_t or double).
    field = static_cast<typename Field::value_type>(*v);
    return true;
}

// "fail=2+5" sets bits 1 and 4, giving mask 18. "none" stores a present 0, which overlay treats as
// given, so it clears sensors that an earlier fault marked as failed.
bool parseFailed(const std::string &value, TargetSettings &out, std::string &error)
{
    std::uint32_t mask = 0;
    if (value != "none") {
        std::stringstream ss(value);
        std::string item;
        while (std::getline(ss, item, '+')) {
            const auto s = number(item, 1, 9);
            if (!s) {
                error = "fail: sensor numbers 1 to 9 joined by '+' (or 'none') expected, not '" + value + "'";
                return false;
            }
            mask |= 1u << (*s - 1);
        }
    }
    out.failed = mask;
    return true;
}

// kind is lowered and both kind and value are trimmed by the caller. An error leaves out partly
// filled, but the caller then drops it.
bool parseKind(const std::string &kind, const std::string &value, TargetSettings &out,
               std::string &error)
{
    const char *pct = "a percentage";
    if (kind == "silence")
        return store(out.silence, kind, value, 0, 100, pct, error);
    if (kind == "exception")
        return store(out.exception, kind, value, 0, 100, pct, error);
    if (kind == "code")
        return store(out.exceptionCode, kind, value, 1, 255, "an exception code", error);
    if (kind == "crc")
        return store(out.crc, kind, value, 0, 100, pct, error);
    if (kind == "short")
        return store(out.shortReply, kind, value, 0, 100, pct, error);
    if (kind == "delay") {   // MS or MS@PCT
        const auto at = value.find('@');
        // Preset to 100, so "delay=500" delays every reply; "delay=500@25" then overwrites it with
        // 25.
        out.delayRate = 100;
        return store(out.delayMs, kind, value.substr(0, at), 0, 60000, "milliseconds", error)
               && (at == std::string::npos
                   || store(out.delayRate, kind, value.substr(at + 1), 0, 100, pct, error));
    }
    if (kind == "drop-after")
        return store(out.dropAfter, kind, value, 0, 1000000000, "a request count", error);
    if (kind == "fail")
        return parseFailed(value, out, error);
    // Up to 300 percent of the rated load, held as a double.
    if (kind == "load")
        return store(out.load, kind, value, 0, 300, pct, error);
    error = "unknown fault kind '" + kind + "'";
    return false;
}

} // namespace

// Only kinds present in o replace this one's. For example, "all:silence=10" followed by "3:crc=5"
// leaves relay 3 with both.
void TargetSettings::overlay(const TargetSettings &o)
{
    auto take = [](auto &mine, const auto &theirs) {
        if (theirs)
            mine = theirs;
    };
    take(silence, o.silence);
    take(exception, o.exception);
    take(exceptionCode, o.exceptionCode);
    take(crc, o.crc);
    take(shortReply, o.shortReply);
    take(delayMs, o.delayMs);
    take(delayRate, o.delayRate);
    take(dropAfter, o.dropAfter);
    take(failed, o.failed);
    take(load, o.load);
}

// The target and kinds are matched case-insensitively and trimmed. Each item goes into a fresh
// TargetSettings, and any bad item returns before anything is stored. If a kind repeats within one
// fault, the later value wins.
bool Settings::addFault(const std::string &text, std::string &error)
{
    const auto colon = text.find(':');
    if (colon == std::string::npos) {
        error = "'" + text + "': TARGET:KIND=VALUE expected";
        return false;
    }
    const std::string target = lower(trim(text.substr(0, colon)));
    if (!validTarget(target)) {
        error = "'" + target + "': a bus address 1..247, rva, rvb, rvc, all or tcp expected";
        return false;
    }
    TargetSettings s;
    std::stringstream ss(text.substr(colon + 1));
    std::string item;
    bool any = false;
    while (std::getline(ss, item, ',')) {
        item = trim(item);
        const auto eq = item.find('=');
        if (eq == std::string::npos) {
            error = "'" + item + "': KIND=VALUE expected";
            return false;
        }
        if (!parseKind(lower(trim(item.substr(0, eq))), trim(item.substr(eq + 1)), s, error))
            return false;
        any = true;
    }
    // Catches "3:" with nothing after the colon, where getline yields no item at all.
    if (!any) {
        error = "'" + text + "': no fault given";
        return false;
    }
    // Entries keep the order they were given in; forRelay and forGateway apply them in that order.
    entries_.emplace_back(target, s);
    return true;
}

// "40" becomes "all:load=40" and "rvb:55" becomes "rvb:load=55"; addFault then checks and lowers
// the target.
bool Settings::addLoad(const std::string &text, std::string &error)
{
    const auto colon = text.find(':');
    const std::string target = colon == std::string::npos ? "all" : text.substr(0, colon);
    const std::string value = colon == std::string::npos ? text : text.substr(colon + 1);
    return addFault(target + ":load=" + value, error);
}

bool Settings::addControlText(const std::string &text, std::string &error)
{
    // Lines are parsed into a separate Settings, so an error on any line leaves entries_
    // untouched.
    Settings parsed;
    std::stringstream ss(text);
    std::string line;
    int n = 0;
    while (std::getline(ss, line)) {
        // Blank and comment lines are counted too, so error messages give the line number as it
        // appears in the file.
        ++n;
        line = trim(line);
        if (line.empty() || line[0] == '#')
            continue;
        const auto space = line.find_first_of(" \t");
        const std::string word = line.substr(0, space);
        const std::string rest = space == std::string::npos ? "" : trim(line.substr(space));
        bool ok = false;
        if (word == "fault")
            ok = parsed.addFault(rest, error);
        else if (word == "load")
            ok = parsed.addLoad(rest, error);
        else
            error = "'" + word + "': 'fault' or 'load' expected";
        if (!ok) {
            error = "line " + std::to_string(n) + ": " + error;
            return false;
        }
    }
    entries_.insert(entries_.end(), parsed.entries_.begin(), parsed.entries_.end());
    return true;
}

// A later matching entry overrides an earlier one whatever its kind of target: "3:silence=5"
// followed by "all:silence=0" gives relay 3 a rate of 0.
TargetSettings Settings::forRelay(const std::string &code, int address) const
{
    // Targets were stored lowercase, so the model code is lowered too, and the address is compared
    // as decimal text.
    const std::string model = lower(code), addr = std::to_string(address);
    TargetSettings out;
    for (const auto &[target, s] : entries_)
        if (target == "all" || target == model || target == addr)
            out.overlay(s);
    return out;
}

// Only "tcp" entries apply; "all" means every relay, not the gateway.
TargetSettings Settings::forGateway() const
{
    TargetSettings out;
    for (const auto &[target, s] : entries_)
        if (target == "tcp")
            out.overlay(s);
    return out;
}

bool Dice::roll(std::optional<int> percent)
{
    // An absent rate counts as 0. At 0 or below, and at 100 or above, no random number is drawn,
    // so only rates in between advance the seeded sequence.
    const int p = percent.value_or(0);
    if (p <= 0)
        return false;
    if (p >= 100)
        return true;
    // Draws 0..99 and succeeds when the draw is below p, which happens in p of every 100 draws.
    return std::uniform_int_distribution<int>(0, 99)(rng_) < p;
}

} // namespace relaysim

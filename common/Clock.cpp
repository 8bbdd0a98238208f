// SPDX-License-Identifier: GPL-3.0-or-later
#include "Clock.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace calvetra {

double SystemClock::now()
{
    using namespace std::chrono;
    // The wall clock, so values are Unix epoch seconds and follow any change of the system time.
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

void SystemClock::sleepFor(double seconds)
{
    if (seconds > 0)
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

double FakeClock::now()
{
    std::lock_guard<std::mutex> g(m_);
    return t_;
}

void FakeClock::sleepFor(double seconds)
{
    {
        std::lock_guard<std::mutex> g(m_);
        // Only a positive sleep moves the time and adds to totalSlept, but every call, zero or
        // negative included, counts in sleepCount.
        if (seconds > 0) {
            t_ += seconds;
            slept_ += seconds;
        }
        ++sleeps_;
    }
    // Let other threads run, as a real sleep would, without taking real time.
    std::this_thread::yield();
}

void FakeClock::advance(double seconds)
{
    std::lock_guard<std::mutex> g(m_);
    // Not checked for sign: a negative value moves the time back, and none of it counts as slept.
    t_ += seconds;
}

void FakeClock::set(double t)
{
    std::lock_guard<std::mutex> g(m_);
    t_ = t;
}

double FakeClock::totalSlept() const
{
    std::lock_guard<std::mutex> g(m_);
    return slept_;
}

long FakeClock::sleepCount() const
{
    std::lock_guard<std::mutex> g(m_);
    return sleeps_;
}

// A scale that is not positive becomes 1. At construction now() matches the system time; at scale
// 10, two real seconds later it reads origin plus 20.
ScaledClock::ScaledClock(double scale) : scale_(scale > 0 ? scale : 1.0), origin_(real_.now()) {}

double ScaledClock::now() { return origin_ + (real_.now() - origin_) * scale_; }

void ScaledClock::sleepFor(double seconds) { real_.sleepFor(seconds / scale_); }

double installTimeScaleFromEnvironment()
{
    const char *v = std::getenv("CALVETRA_TIME_SCALE");
    if (!v)
        return 1.0;
    char *end = nullptr;
    const double k = std::strtod(v, &end);
    // Only a parsed factor above 1 and at most 1e6 is used; anything else, NaN included, keeps the
    // system clock and returns 1.
    if (end == v || !(k > 1.0) || k > 1e6)
        return 1.0;
    // A function-local static, so the installed clock lives until the program ends.
    static ScaledClock scaled(k);
    setClock(&scaled);
    return k;
}

namespace {
SystemClock g_system;
// Release on install and acquire on read let a clock set by one thread be seen fully built by
// another.
std::atomic<Clock *> g_clock{&g_system};
} // namespace

Clock &clock() { return *g_clock.load(std::memory_order_acquire); }

void setClock(Clock *c) { g_clock.store(c ? c : &g_system, std::memory_order_release); }

} // namespace calvetra

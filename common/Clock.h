// SPDX-License-Identifier: GPL-3.0-or-later
// The one seam through which the program reads the time and waits.
// The product uses the system clock; tests install a FakeClock so bus
// timings and edit holds run instantly and deterministically.
#pragma once

#include <atomic>
#include <mutex>

namespace calvetra {

class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since the Unix epoch, as a real.
    virtual double now() = 0;
    // Blocks the calling thread for the given number of seconds (<= 0: returns at once).
    virtual void sleepFor(double seconds) = 0;
};

class SystemClock final : public Clock {
public:
    double now() override;
    void sleepFor(double seconds) override;
};

// A clock that only moves when told to, or when someone sleeps on it.
// Thread-safe: the poll worker may sleep while the GUI thread reads the time.
class FakeClock final : public Clock {
public:
    explicit FakeClock(double start = 1.7e9) : t_(start) {}
    double now() override;
    void sleepFor(double seconds) override;   // advances the time, yields, returns
    void advance(double seconds);
    void set(double t);
    double totalSlept() const;               // sum of every sleepFor argument
    long sleepCount() const;

private:
    mutable std::mutex m_;
    double t_;
    double slept_ = 0.0;
    long sleeps_ = 0;
};

// A clock that runs `scale` times faster than the system clock from the moment
// it is made: sleeps are that much shorter and the time advances that much
// faster, so every timing keeps its proportions. For tests that drive the
// whole program (CALVETRA_TIME_SCALE); the product runs on SystemClock.
class ScaledClock final : public Clock {
public:
    explicit ScaledClock(double scale);
    double now() override;
    void sleepFor(double seconds) override;

private:
    SystemClock real_;
    double scale_;
    double origin_;
};

// Installs a ScaledClock when CALVETRA_TIME_SCALE holds a factor above 1.
// Returns the factor in force (1 when none).
double installTimeScaleFromEnvironment();

// The clock in force. Never null.
Clock &clock();
// Installs a clock (tests); nullptr restores the system clock. Not owned.
void setClock(Clock *c);

inline double now() { return clock().now(); }
inline void sleepFor(double seconds) { clock().sleepFor(seconds); }

// Installs a clock for a scope (tests).
class ScopedClock {
public:
    explicit ScopedClock(Clock &c) { setClock(&c); }
    ~ScopedClock() { setClock(nullptr); }
    ScopedClock(const ScopedClock &) = delete;
    ScopedClock &operator=(const ScopedClock &) = delete;
};

} // namespace calvetra

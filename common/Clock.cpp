// SPDX-License-Identifier: GPL-3.0-or-later
#include "Clock.h"

#include <chrono>
#include <thread>

namespace calvetra {

double SystemClock::now()
{
    using namespace std::chrono;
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

namespace {
SystemClock g_system;
std::atomic<Clock *> g_clock{&g_system};
} // namespace

Clock &clock() { return *g_clock.load(std::memory_order_acquire); }

void setClock(Clock *c) { g_clock.store(c ? c : &g_system, std::memory_order_release); }

} // namespace calvetra

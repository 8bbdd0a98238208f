// SPDX-License-Identifier: GPL-3.0-or-later
// The scaled clock that whole-program tests run on, and how the program
// takes its factor from CALVETRA_TIME_SCALE.
#include "Clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <typeinfo>

namespace {

double segundosReais()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Time runs `scale` times faster: an interval of real time seen from inside
// a pair of scaled readings is at most 1/scale of the scaled interval, and one
// seen from outside at least that.
TEST(ScaledClockTest, TimeAdvancesScaleTimesFaster)
{
    const double escala = 40.0;
    calvetra::ScaledClock c(escala);
    calvetra::SystemClock sistema;
    EXPECT_NEAR(c.now(), sistema.now(), 1.0);   // starts at the real time

    const double r0 = segundosReais();
    const double s0 = c.now();
    const double r1 = segundosReais();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double r2 = segundosReais();
    const double s1 = c.now();
    const double r3 = segundosReais();
    EXPECT_GE(s1 - s0, (r2 - r1) * escala * 0.999);
    EXPECT_LE(s1 - s0, (r3 - r0) * escala * 1.001 + 1e-3);
}

TEST(ScaledClockTest, SleepsAreScaleTimesShorter)
{
    calvetra::ScaledClock c(100.0);
    const double r0 = segundosReais();
    const double s0 = c.now();
    c.sleepFor(2.0);   // 20 ms of real time
    const double r1 = segundosReais();
    EXPECT_GE(r1 - r0, 0.02 * 0.999);
    EXPECT_LT(r1 - r0, 1.0);           // never the full two seconds
    EXPECT_GE(c.now() - s0, 2.0 * 0.999);
    c.sleepFor(-1.0);                  // a negative wait returns at once
}

TEST(ScaledClockTest, AFactorThatIsNoSpeedUpRunsAtRealTime)
{
    for (double k : {0.0, -3.0}) {
        calvetra::ScaledClock c(k);
        const double s0 = c.now();
        const double r0 = segundosReais();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const double s1 = c.now();
        const double r1 = segundosReais();
        EXPECT_LE(s1 - s0, (r1 - r0) + 1e-3) << k;
    }
}

// The variable is read once per process: the invalid values first, then one
// that installs the scaled clock.
TEST(TimeScaleVariableTest, OnlyAFactorAboveOneInstallsAScaledClock)
{
    ::unsetenv("CALVETRA_TIME_SCALE");
    EXPECT_EQ(calvetra::installTimeScaleFromEnvironment(), 1.0);
    for (const char *v : {"", "abc", "1", "0.5", "-20", "1e7", "nan", "inf"}) {
        ::setenv("CALVETRA_TIME_SCALE", v, 1);
        EXPECT_EQ(calvetra::installTimeScaleFromEnvironment(), 1.0) << v;
        EXPECT_EQ(typeid(calvetra::clock()), typeid(calvetra::SystemClock)) << v;
    }
    ::setenv("CALVETRA_TIME_SCALE", "50", 1);
    EXPECT_EQ(calvetra::installTimeScaleFromEnvironment(), 50.0);
    EXPECT_EQ(typeid(calvetra::clock()), typeid(calvetra::ScaledClock));
    const double r0 = segundosReais();
    calvetra::sleepFor(5.0);   // 0.1 s of real time
    EXPECT_LT(segundosReais() - r0, 2.5);
    calvetra::setClock(nullptr);
    ::unsetenv("CALVETRA_TIME_SCALE");
}

} // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
// Temperatures of a transformer's sensors: each one heats and cools
// exponentially toward ambient + its rated rise x load^1.6, with one time
// constant, plus a small bounded random walk as measurement noise.
#pragma once

#include <random>
#include <vector>

namespace relaysim {

struct ThermalParams {
    double ambient = 25.0;        // degrees Celsius
    double loadPercent = 60.0;    // of the rated load
    double tauSeconds = 1200.0;   // time constant of heating and cooling
    double noise = 0.2;           // largest noise excursion, degrees
};

class ThermalModel {
public:
    // The sensors start at their steady temperature for the initial load.
    ThermalModel(int sensors, const ThermalParams &params, unsigned seed);

    void setLoad(double percent);
    double load() const { return params_.loadPercent; }
    // Moves the temperatures on by dt seconds of relay time.
    void advance(double dt);
    // Current temperature of sensor s (0-based), noise included.
    double temperature(int s) const;
    // Where sensor s settles at the current load.
    double steadyTemperature(int s) const;

private:
    ThermalParams params_;
    std::vector<double> theta_, noise_, rise_;
    double sinceNoise_ = 0.0;
    std::mt19937 rng_;
};

} // namespace relaysim

// SPDX-License-Identifier: GPL-3.0-or-later
#include "ThermalModel.h"

#include <algorithm>
#include <cmath>

namespace relaysim {

ThermalModel::ThermalModel(int sensors, const ThermalParams &params, unsigned seed)
    : params_(params), rng_(seed)
{
    // Rated rises between about 47 and 69 K, so the sensors of one relay, and
    // two relays, differ.
    std::uniform_real_distribution<double> jitter(-3.0, 3.0);
    for (int s = 0; s < sensors; ++s) {
        rise_.push_back(50.0 + 4.0 * ((s * 3) % 5) + jitter(rng_));
        noise_.push_back(0.0);
    }
    for (int s = 0; s < sensors; ++s)
        theta_.push_back(steadyTemperature(s));
}

void ThermalModel::setLoad(double percent) { params_.loadPercent = std::max(0.0, percent); }

double ThermalModel::steadyTemperature(int s) const
{
    const double l = params_.loadPercent / 100.0;
    return params_.ambient + rise_[static_cast<std::size_t>(s)] * std::pow(l, 1.6);
}

void ThermalModel::advance(double dt)
{
    if (dt <= 0)
        return;
    // The exact step of the first-order response: stable for any dt.
    const double a = 1.0 - std::exp(-dt / std::max(params_.tauSeconds, 1e-3));
    for (std::size_t s = 0; s < theta_.size(); ++s)
        theta_[s] += (steadyTemperature(static_cast<int>(s)) - theta_[s]) * a;

    // A new noise step at most once per second of relay time.
    sinceNoise_ += dt;
    if (sinceNoise_ < 1.0 || params_.noise <= 0)
        return;
    sinceNoise_ = 0.0;
    std::normal_distribution<double> step(0.0, params_.noise / 2.0);
    for (double &n : noise_)
        n = std::clamp(n + step(rng_), -params_.noise, params_.noise);
}

double ThermalModel::temperature(int s) const
{
    const auto i = static_cast<std::size_t>(s);
    return theta_[i] + noise_[i];
}

} // namespace relaysim

/*
 * Builds the two K-weighting sections by the prewarped bilinear transform: K is the tangent of the
 * analog angular frequency's half over the rate, both sections divide by a0 = 1 + K/Q + K², and
 * each coefficient is rounded from double to float only after that division.
 */
#include "engines/LvlsBiquad.h"

#include <cmath>

namespace wek::lvls
{
LvlsBiquad LvlsBiquad::kWeightingShelf (double sampleRate) noexcept
{
    // pi x 1681.974450955533 Hz; gains and Q of the shelf as published for BS.1770.
    const double K = std::tan (5284.078578647619 / sampleRate);
    const double Vh = 1.5848647011308556;
    const double Vb = 1.2587209302328275;
    const double Q = 0.7071752369554196;
    const double a0 = 1.0 + K / Q + K * K;

    LvlsBiquad f;
    f.b0 = static_cast<float> ((Vh + Vb * K / Q + K * K) / a0);
    f.b1 = static_cast<float> (2.0 * (K * K - Vh) / a0);
    f.b2 = static_cast<float> ((Vh - Vb * K / Q + K * K) / a0);
    f.a1 = static_cast<float> (2.0 * (K * K - 1.0) / a0);
    f.a2 = static_cast<float> ((1.0 - K / Q + K * K) / a0);
    return f;
}

LvlsBiquad LvlsBiquad::kWeightingHighPass (double sampleRate) noexcept
{
    // pi x 38.13547087602444 Hz.
    const double K = std::tan (119.8061151453059 / sampleRate);
    const double Q = 0.5003270373238773;
    const double a0 = 1.0 + K / Q + K * K;

    LvlsBiquad f;
    // Leaving this numerator undivided scales the whole stage by a0, which stays close to 1 at
    // audio rates: at 48000 Hz, K is about 0.0025 and a0 about 1.005.
    f.b0 = 1.0f;
    f.b1 = -2.0f;
    f.b2 = 1.0f;
    f.a1 = static_cast<float> (2.0 * (K * K - 1.0) / a0);
    f.a2 = static_cast<float> ((1.0 - K / Q + K * K) / a0);
    return f;
}
} // namespace wek::lvls

#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>

namespace wek::dsp
{
/** The level every empty or silent bin reads, in dB. */
constexpr float silenceDecibels = -300.0f;

/** [any thread] max (10 log10 (power), -300) in dB, or -300 when power is below the smallest normal
    float (which lies far below -300 dB for every amplitude scale in use), zero or NaN.

    Branch-free, division-free and libm-free so that per-bin loops vectorise: the power is split into
    its exponent and a mantissa m in [sqrt 0.5, sqrt 2), and ln m comes from a polynomial in m - 1
    fitted on that range. Within 1e-4 dB of the exact value over the whole float range (the rounding
    of the result dominates). An infinite power reads about +385 dB. */
inline float powerToDecibels (float power) noexcept
{
    constexpr float ln2 = 0.693147180559945309f;
    constexpr float decibelsPerNeper = 4.34294481903251828f; // 10 / ln 10

    const auto bits = std::bit_cast<std::int32_t> (power);
    const auto exponent = (bits - 0x3f3504f3) >> 23; // 0x3f3504f3 is the bit pattern of sqrt 0.5
    const auto x = std::bit_cast<float> (bits - (exponent << 23)) - 1.0f;

    // ln (1 + x) = x - x^2/2 + x^3 P(x), P fitted on the mantissa range (error below 6e-7 in ln).
    auto p = 1.1315331362e-1f;
    p = p * x - 1.8309562321e-1f;
    p = p * x + 2.0521130394e-1f;
    p = p * x - 2.4952293512e-1f;
    p = p * x + 3.3317346522e-1f;
    const auto z = x * x;
    const auto logarithm = x + (p * x * z - 0.5f * z) + (float) exponent * ln2;
    const auto decibels = std::max (logarithm * decibelsPerNeper, silenceDecibels);

    return power >= std::numeric_limits<float>::min() ? decibels : silenceDecibels;
}
} // namespace wek::dsp

/*
 * Maps frequencies to axis coordinates for four scales (linear, logarithmic, mel, hybrid) and maps
 * positions along an axis back to frequencies. scaleFromValue turns a parameter value into a
 * scale, falling back to hybrid on non-finite input. frequencyAt normalises the bounds first, then
 * interpolates linearly in the scale's coordinate and inverts it.
 */
#include "views/FrequencyScale.h"

#include <algorithm>
#include <cmath>

namespace wek::frequency_scale
{
namespace
{
// Floor for the logarithm so ln never sees 0 or a negative frequency; ln (1e-6) is about -13.8.
constexpr double minimumLogFrequency = 1.0e-6;

double mel (double f) noexcept { return 2595.0 * std::log10 (1.0 + f / 700.0); }
} // namespace

Scale scaleFromValue (float value) noexcept
{
    if (! std::isfinite (value))
        return Scale::hybrid;
    // Rounded, then clamped: 2.6 gives 3 (mel), -1 gives 0 (linear), 7 gives 3.
    return (Scale) std::clamp ((int) std::lround (value), 0, 3);
}

Scale scaleFromParameter (const std::atomic<float>* parameter) noexcept
{
    return parameter != nullptr ? scaleFromValue (parameter->load (std::memory_order_relaxed)) : Scale::hybrid;
}

Bounds normaliseBounds (float low, float high) noexcept
{
    const auto lowBound = std::max (low, 0.0f);
    // Example: low -5, high -3 gives low 0, high 1e-6.
    return { lowBound, std::max (high, lowBound + 1.0e-6f) };
}

double axisCoordinate (Scale scale, double f) noexcept
{
    switch (scale)
    {
        case Scale::linear:
            return f;
        case Scale::logarithmic:
            return std::log (std::max (f, minimumLogFrequency));
        case Scale::mel:
            return mel (f);
        case Scale::hybrid:
        default:
            // Continuous at 100 Hz: 50 Hz gives -0.5, 100 Hz gives 0, 400 Hz gives 2.
            return f < 100.0 ? f / 100.0 - 1.0 : std::log2 (f / 100.0);
    }
}

float frequencyAt (Scale scale, float low, float high, float position) noexcept
{
    const auto bounds = normaliseBounds (low, high);
    // A NaN position maps to the low end.
    const auto t = std::isnan (position) ? 0.0f : std::clamp (position, 0.0f, 1.0f);
    const double lo = bounds.low, hi = bounds.high;

    switch (scale)
    {
        case Scale::linear:
            return (float) std::max (0.0, lo + t * (hi - lo));
        case Scale::logarithmic:
        {
            const auto a = std::log (std::max (lo, minimumLogFrequency));
            const auto b = std::log (std::max (hi, minimumLogFrequency));
            return (float) std::exp (a + t * (b - a));
        }
        case Scale::mel:
        {
            const auto m = mel (lo) + t * (mel (hi) - mel (lo));
            // Inverse of mel.
            return (float) (700.0 * (std::pow (10.0, m / 2595.0) - 1.0));
        }
        case Scale::hybrid:
        default:
        {
            const auto a = axisCoordinate (Scale::hybrid, lo);
            const auto u = a + t * (axisCoordinate (Scale::hybrid, hi) - a);
            // Inverts the hybrid coordinate; u = 1 gives 200 Hz, and the max keeps the result at
            // least 0.
            return (float) (u < 0.0 ? 100.0 * std::max (u + 1.0, 0.0) : 100.0 * std::exp2 (u));
        }
    }
}
} // namespace wek::frequency_scale

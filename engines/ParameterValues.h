#pragma once

#include <atomic>
#include <cmath>

namespace wek::dsp
{
/** [any thread] An index-valued parameter (FFT size, time overlap, correlation mode): rounded to the
    nearest integer with halves to even, clamped to lowest..highest. NaN gives lowest. */
inline int roundedIndex (float value, int lowest, int highest) noexcept
{
    if (! (value >= (float) lowest))
        return lowest;
    if (value >= (float) highest)
        return highest;
    // nearbyint rounds in the current mode, which audio and analysis threads leave at to-nearest-even.
    return (int) std::nearbyint (value);
}
/** [any thread] The current value of a parameter, or fallback when there is no such parameter. */
inline float valueOr (const std::atomic<float>* parameter, float fallback) noexcept
{
    return parameter != nullptr ? parameter->load (std::memory_order_relaxed) : fallback;
}
} // namespace wek::dsp

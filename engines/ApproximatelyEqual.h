#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

namespace wek::dsp
{
/** [any thread] The one comparison for numbers held as floating-point values: the views' kept
    settings, offline requests and source choices, and the value sliders' change check. Two finite
    values are equal when their difference is at most the smallest normal value of the type or at
    most one epsilon of the type times the larger magnitude; a non-finite value equals only itself
    (NaN equals nothing). Unlike this framework version's approximatelyEqual it is symmetric, uses
    magnitudes (so negative values compare like positive ones) and treats infinities and NaN
    exactly. */
template <typename Float>
constexpr bool approximatelyEqual (Float a, Float b) noexcept
{
    static_assert (std::is_floating_point_v<Float>);

    if (! std::isfinite (a) || ! std::isfinite (b))
        return a == b;

    const auto difference = std::abs (a - b);
    return difference <= std::numeric_limits<Float>::min()
        || difference <= std::max (std::abs (a), std::abs (b)) * std::numeric_limits<Float>::epsilon();
}
} // namespace wek::dsp

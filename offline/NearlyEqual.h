#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

namespace wek::offline
{
/** [any thread] The comparison requests and source choices use for their numbers: non-finite values
    only equal themselves (x == y); otherwise the difference is at most the smallest normal value of
    the type or at most one epsilon relative to the larger magnitude. */
template <typename Float>
bool nearlyEqual (Float x, Float y) noexcept
{
    if (! std::isfinite (x) || ! std::isfinite (y))
        return x == y;

    const auto difference = std::abs (x - y);
    return difference <= std::numeric_limits<Float>::min()
        || difference <= std::max (std::abs (x), std::abs (y)) * std::numeric_limits<Float>::epsilon();
}
} // namespace wek::offline

#pragma once

#include <cmath>

namespace wek::ui
{
/** The nearest integer to x, a half going to the even neighbour (2.5 gives 2, 3.5 gives 4,
    -0.5 gives 0), whatever the floating-point rounding mode of the calling thread. The UI kit's
    one rounding rule for positions derived from values (rail thumbs, range markers, steps, device
    pixel sizes). x must lie well inside the int range. */
inline int roundHalfToEven (double x)
{
    const auto below = std::floor (x);
    const auto fraction = x - below;
    auto result = below;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod (below, 2.0) != 0.0))
        result += 1.0;
    return static_cast<int> (result);
}
} // namespace wek::ui

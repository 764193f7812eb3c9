#pragma once

#include <cmath>

namespace wek::ui
{
/** The nearest integer to x as a double, a half going to the even neighbour, over the whole double
    range and whatever the floating-point rounding mode of the calling thread: floor, the fraction
    x - floor(x) and the step to the upper neighbour are all exact, so no step depends on the mode.
    Magnitudes of 2^52 and more are integers already and come back unchanged, as do infinities; a
    zero result keeps the sign of x (-0.3 gives -0), as the default mode's rounding does. NaN stays
    NaN. */
inline double roundHalfToEvenExact (double x)
{
    const auto below = std::floor (x);
    const auto fraction = x - below;
    auto result = below;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod (below, 2.0) != 0.0))
        result += 1.0;
    return result == 0.0 ? std::copysign (0.0, x) : result;
}

/** The nearest integer to x, a half going to the even neighbour (2.5 gives 2, 3.5 gives 4,
    -0.5 gives 0), whatever the floating-point rounding mode of the calling thread. The UI kit's
    one rounding rule for positions derived from values (rail thumbs, range markers, steps, device
    pixel sizes). x must lie well inside the int range. */
inline int roundHalfToEven (double x)
{
    return static_cast<int> (roundHalfToEvenExact (x));
}
} // namespace wek::ui

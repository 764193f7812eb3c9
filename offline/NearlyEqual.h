#pragma once

#include "views/ApproximatelyEqual.h"

namespace wek::offline
{
/** [any thread] The comparison requests and source choices use for their numbers, the same rule as
    the views' settings comparison: non-finite values only equal themselves; otherwise the
    difference is at most the smallest normal value of the type or at most one epsilon relative to
    the larger magnitude. */
template <typename Float>
bool nearlyEqual (Float x, Float y) noexcept
{
    return wek::views::approximatelyEqual (x, y);
}
} // namespace wek::offline

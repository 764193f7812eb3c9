/*
 * Clamps the row count, maps rows onto the frequency scale, and totals the storage held by the
 * map's lists.
 */
#include "offline/SpectrogramMap.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace wek::offline
{
std::uint64_t SpectrogramMap::clampRows (std::uint64_t requestedRows) noexcept
{
    return std::clamp (requestedRows, minimumRows, maximumRows);
}

double SpectrogramMap::rowFrequency (std::uint64_t row, std::uint64_t rows) noexcept
{
    // Octaves above 100 Hz span 8.443856 units of height (100 Hz * 2^(8.443856 - 0.8) = 20 kHz);
    // the lowest 0.8 units map linearly onto 20..100 Hz.
    const auto x = std::min (1.0, 1.0 - ((double) row + 0.5) / (double) std::max<std::uint64_t> (rows, 1));
    const auto y = x < 0.0 ? -0.8 : x * 8.443856 - 0.8;
    // The linear branch maps y = -0.8 to 0.2 (20 Hz) and y = 0 to 1 (100 Hz), meeting the
    // exponential branch at 100 Hz.
    const auto g = y < 0.0 ? std::max (y + 1.0, 0.0) : std::exp2 (y);
    return 100.0 * g;
}

std::size_t SpectrogramMap::memoryBytes() const noexcept
{
    // Capacity rather than size is counted, so reserved but unused space is included.
    std::size_t bytes = columnFrameCounts.capacity() * sizeof (std::int32_t)
                        + timeSpans.capacity() * sizeof (SpectrogramTimeSpan)
                        + columnSpectra.capacity() * sizeof (float);
    for (const auto* view : { &stView, &leftView, &rightView, &midView, &sideView })
        bytes += view->capacity() * sizeof (float);
    return bytes;
}
} // namespace wek::offline

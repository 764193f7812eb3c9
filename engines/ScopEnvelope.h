#pragma once

#include <cfloat>
#include <cstddef>
#include <vector>

namespace wek::scop
{
/** The per-column minimum and maximum of one scope trace. A column without data holds +FLT_MAX as
    minimum and -FLT_MAX as maximum, so its minimum lies above its maximum. */
struct Envelope
{
    std::vector<float> minima;
    std::vector<float> maxima;

    /** [owner's thread] Sets `columns` columns, all without data. */
    void reset (std::size_t columns)
    {
        minima.assign (columns, FLT_MAX);
        maxima.assign (columns, -FLT_MAX);
    }

    /** [owner's thread] Whether `column` holds data (its minimum is not above its maximum). */
    bool hasData (std::size_t column) const noexcept
    {
        return column < minima.size() && column < maxima.size() && ! (minima[column] > maxima[column]);
    }
};
} // namespace wek::scop

/*
 * Keeps per-trace scope envelopes and running band and wideband extrema. rebin carries envelopes
 * to a new column count by merging overlapping columns. Clearing keeps each envelope's column
 * count. Extrema restart at +FLT_MAX and -FLT_MAX, so each one is set by the first values folded
 * in after a reset.
 */
#include "engines/ScopHistory.h"

#include <algorithm>

namespace wek
{
ScopHistory::ScopHistory()
{
    channelModes.fill (6);
    resetRunningExtrema();
}

// For example, 4 old columns into 2 gives old 0..1 and 2..3; 2 old into 4 gives old 0, 0, 1, 1. An
// empty envelope, or one whose minima and maxima differ in size, gives columns without data.
scop::Envelope ScopHistory::rebin (const scop::Envelope& old, std::uint64_t columns)
{
    scop::Envelope result;
    result.reset ((std::size_t) columns);

    const auto m = (std::uint64_t) old.minima.size();
    if (m == 0 || old.maxima.size() != old.minima.size())
        return result;

    for (std::uint64_t j = 0; j < columns; ++j)
    {
        // Old columns [first, end) overlap new column j; every new column takes at least one.
        const auto first = std::min (j * m / columns, m - 1);
        const auto ceiling = ((j + 1) * m + columns - 1) / columns;
        const auto end = std::max (first + 1, std::min (m, ceiling));

        for (auto k = first; k < end; ++k)
        {
            // Old columns without data add nothing.
            if (old.minima[k] > old.maxima[k])
                continue;
            result.minima[j] = std::min (result.minima[j], old.minima[k]);
            result.maxima[j] = std::max (result.maxima[j], old.maxima[k]);
        }
    }
    return result;
}

void ScopHistory::resize (std::uint64_t columns)
{
    for (auto& traces : envelopes)
        for (auto& envelope : traces)
            envelope = rebin (envelope, columns);
}

void ScopHistory::clearRecordedData()
{
    for (auto& traces : envelopes)
        for (auto& envelope : traces)
            envelope.reset (envelope.minima.size());
}

void ScopHistory::accumulateWidebandExtrema (const float* minima, const float* maxima) noexcept
{
    for (std::size_t i = 0; i < traceCount; ++i)
    {
        widebandMinima[i] = std::min (widebandMinima[i], minima[i]);
        widebandMaxima[i] = std::max (widebandMaxima[i], maxima[i]);
    }
}

void ScopHistory::resetRunningExtrema() noexcept
{
    for (auto& extrema : bandMinima)
        extrema.fill (FLT_MAX);
    for (auto& extrema : bandMaxima)
        extrema.fill (-FLT_MAX);
    widebandMinima.fill (FLT_MAX);
    widebandMaxima.fill (-FLT_MAX);
}
} // namespace wek

#pragma once

#include "engines/ScopEnvelope.h"

#include <array>
#include <cstdint>

namespace wek
{
/** A scope reader's per-column envelopes: six band lanes and the wideband signal, each with left,
    right, mid and side traces, plus the running extrema of the column being built. Owned and used
    by one reader (the scope view on the message thread). */
class ScopHistory
{
public:
    static constexpr std::size_t bandCount = 6;
    static constexpr std::size_t traceCount = 4;   // left, right, mid, side
    static constexpr std::size_t widebandIndex = bandCount;

    using Traces = std::array<scop::Envelope, traceCount>;
    using Extrema = std::array<float, traceCount>;

    ScopHistory();

    /** Channel mode of each band lane as the choices of "scop/band-N/mode": 0 LEFT, 1 RIGHT, 2 MID,
        3 SIDE, 4 LR, 5 MS, 6 ST. */
    std::array<std::int32_t, bandCount> channelModes;
    /** Arrays 0..5 for bands 1..6, array 6 for the wideband signal. */
    std::array<Traces, bandCount + 1> envelopes;
    /** Running extrema of each band's traces for the column being built. */
    std::array<Extrema, bandCount> bandMinima, bandMaxima;
    /** Running extrema of the wideband traces for the column being built. */
    Extrema widebandMinima, widebandMaxima;

    /** [owner's thread] Re-bins every envelope to `columns` columns: each new column takes the
        extrema of the old columns it covers; columns without data stay without data. */
    void resize (std::uint64_t columns);

    /** [owner's thread] Sets every column of every envelope to no data. */
    void clearRecordedData();

    /** [owner's thread] Folds four minima and four maxima (left, right, mid, side) into the
        running wideband extrema. */
    void accumulateWidebandExtrema (const float* minima, const float* maxima) noexcept;

    /** [owner's thread] Resets the running band and wideband extrema to no data. */
    void resetRunningExtrema() noexcept;

    /** The new envelope of `columns` columns that re-bins `old` (exposed for testing). */
    static scop::Envelope rebin (const scop::Envelope& old, std::uint64_t columns);
};
} // namespace wek

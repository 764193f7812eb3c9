#pragma once

#include "engines/ScopHistory.h"

#include <array>
#include <cstdint>
#include <vector>

namespace wek::scop
{
/** Writes finished scope columns, each holding the history's running extrema, into the history's
    envelopes. Sweep mode writes at a column that runs from the left edge and empties the plot
    when it passes the right edge. Scroll mode keeps the newest column at the right edge: the
    columns of one tick are collected first and flush() moves every envelope once by all of them,
    so a tick costs one move per envelope however many columns it brings. Message thread only. */
class ScopColumnWriter
{
public:
    /** Which of the history's seven arrays (bands 0..5, then the wideband signal) receive columns. */
    using Mask = std::array<bool, ScopHistory::bandCount + 1>;

    /** [message thread] Sweep (true) or scroll (false). */
    void setSweep (bool shouldSweep) noexcept { sweep = shouldSweep; }
    bool isSweep() const noexcept { return sweep; }
    /** [message thread] Back to the left edge; forgets columns not yet flushed. */
    void restart() noexcept;
    /** [message thread] Writes `count` columns, each with the current running extrema, to the
        arrays in `folded`. Nothing happens while the history has no columns. */
    void write (ScopHistory& history, const Mask& folded, std::uint64_t count);
    /** [message thread] Scroll mode: moves the arrays in `folded` by the columns written since the
        last flush and puts those columns at the right edge. Sweep mode: nothing. */
    void flush (ScopHistory& history, const Mask& folded);
    /** [message thread] The next sweep column. */
    std::uint64_t getWriteColumn() const noexcept { return writeColumn; }

private:
    struct Column
    {
        std::array<ScopHistory::Extrema, ScopHistory::bandCount + 1> minima, maxima;
    };

    /** The newest columns of this tick, at most one plot width, as a ring starting at pendingStart. */
    std::vector<Column> pending;
    std::size_t pendingStart = 0, pendingCount = 0;
    std::uint64_t writeColumn = 0;
    bool sweep = false;
};
} // namespace wek::scop

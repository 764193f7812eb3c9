/*
 * Turns the history's running minima and maxima into plot columns stored in its per-array,
 * per-trace envelopes. In sweep mode write() stores each column directly at writeColumn. In scroll
 * mode write() only collects up to one plot width of columns in the pending ring, and a later
 * flush() shifts every selected envelope left once and appends them. restart() rewinds both modes.
 */
#include "views/ScopColumnWriter.h"

#include <algorithm>

namespace wek::scop
{
namespace
{
// Index bandCount, the Mask's last entry, selects the wideband extrema.
const ScopHistory::Extrema& runningMinima (const ScopHistory& h, std::size_t array)
{
    return array < ScopHistory::bandCount ? h.bandMinima[array] : h.widebandMinima;
}

const ScopHistory::Extrema& runningMaxima (const ScopHistory& h, std::size_t array)
{
    return array < ScopHistory::bandCount ? h.bandMaxima[array] : h.widebandMaxima;
}
} // namespace

void ScopColumnWriter::restart() noexcept
{
    writeColumn = 0;
    pendingStart = 0;
    pendingCount = 0;
}

void ScopColumnWriter::write (ScopHistory& history, const Mask& folded, std::uint64_t count)
{
    const auto columns = history.envelopes[0][0].minima.size();
    if (columns == 0 || count == 0)
        return;

    if (sweep)
    {
        for (std::uint64_t n = 0; n < count; ++n)
        {
            // Clearing happens before the column is written, so writes always land below columns.
            if (writeColumn >= columns)
            {
                history.clearRecordedData();
                writeColumn = 0;
            }
            for (std::size_t a = 0; a < folded.size(); ++a)
            {
                if (! folded[a])
                    continue;
                const auto& mn = runningMinima (history, a);
                const auto& mx = runningMaxima (history, a);
                for (std::size_t c = 0; c < ScopHistory::traceCount; ++c)
                {
                    auto& envelope = history.envelopes[a][c];
                    if (writeColumn < envelope.minima.size() && writeColumn < envelope.maxima.size())
                    {
                        envelope.minima[writeColumn] = mn[c];
                        envelope.maxima[writeColumn] = mx[c];
                    }
                }
            }
            ++writeColumn;
        }
        return;
    }

    // A new plot width drops the ring, whose slots are positions modulo the old width.
    if (pending.size() != columns)
    {
        pending.resize (columns);
        pendingStart = pendingCount = 0;
    }
    Column column;
    // Every copy written by one call is this same snapshot, taken for all arrays, folded or not.
    for (std::size_t a = 0; a < folded.size(); ++a)
    {
        column.minima[a] = runningMinima (history, a);
        column.maxima[a] = runningMaxima (history, a);
    }
    // Only the newest plot width of columns can still be seen after the move.
    for (auto n = std::min<std::uint64_t> (count, columns); n > 0; --n)
    {
        if (pendingCount < columns)
        {
            pending[(pendingStart + pendingCount) % columns] = column;
            ++pendingCount;
        }
        else
        {
            // When the ring is full, the oldest slot is overwritten and the start advances: with 4
            // slots and start 0, the new column goes into slot 0 and start becomes 1.
            pending[pendingStart] = column;
            pendingStart = (pendingStart + 1) % columns;
        }
    }
}

void ScopColumnWriter::flush (ScopHistory& history, const Mask& folded)
{
    if (sweep || pendingCount == 0)
        return;
    // Example: with size 5 and k 2, columns 2..4 move to 0..2, then the pending columns fill 3 and
    // 4, oldest first.
    const auto k = pendingCount;
    for (std::size_t a = 0; a < folded.size(); ++a)
    {
        if (! folded[a])
            continue;
        for (std::size_t c = 0; c < ScopHistory::traceCount; ++c)
        {
            auto& envelope = history.envelopes[a][c];
            const auto size = envelope.minima.size();
            // Envelopes that do not match the ring's length stay unshifted.
            if (size != pending.size() || envelope.maxima.size() != size)
                continue;
            std::move (envelope.minima.begin() + (std::ptrdiff_t) k, envelope.minima.end(), envelope.minima.begin());
            std::move (envelope.maxima.begin() + (std::ptrdiff_t) k, envelope.maxima.end(), envelope.maxima.begin());
            for (std::size_t i = 0; i < k; ++i)
            {
                const auto& column = pending[(pendingStart + i) % size];
                envelope.minima[size - k + i] = column.minima[a][c];
                envelope.maxima[size - k + i] = column.maxima[a][c];
            }
        }
    }
    pendingStart = pendingCount = 0;
}
} // namespace wek::scop

#pragma once

#include <cstddef>
#include <cstdint>

namespace wek::lvls
{
/** Running sum of the last `length` values pushed into a ring, kept exact over long runs.

    The ring itself belongs to the caller (several windows can share one ring). The running sum is
    updated by runs of values: + new values, - the values leaving the window. Adding and removing
    in floating point leaves a residue that would grow for hours and keep a silent window above
    zero, so a second sum collects the new values only (no cancellation) and, each time the
    number of pushed values reaches a multiple of the window length, replaces the running sum:
    it then holds exactly the window's values, summed without any subtraction. */
struct LvlsWindowSum
{
    double sum = 0.0;
    double fresh = 0.0;

    void clear() noexcept { sum = fresh = 0.0; }

    /** [any thread] Longest run that starts at push count `count` and does not cross a multiple
        of `length` (so a run never reads a value it writes itself). */
    static std::uint64_t runLimit (std::uint64_t count, std::uint64_t length) noexcept
    {
        return length - count % length;
    }

    /** [any thread] Ring index of the value leaving the window when the value of push count
        `count` is written, for a ring of `ringSize` >= `length` entries. */
    static std::size_t oldestIndex (std::uint64_t count, std::uint64_t length, std::size_t ringSize) noexcept
    {
        return (std::size_t) ((count + ringSize - length) % ringSize);
    }

    /** [any thread] Applies one run: `added` is the sum of the values pushed, `removed` the sum
        of those that left the window; `countAfter` is the push count after the run. */
    void applyRun (double added, double removed, std::uint64_t countAfter, std::uint64_t length) noexcept
    {
        sum += added - removed;
        fresh += added;
        if (countAfter % length == 0)
        {
            sum = fresh;
            fresh = 0.0;
        }
    }
};
} // namespace wek::lvls

#pragma once

#include <chrono>

namespace wek::test
{
/** Runs round (given its index) at least leastRounds times, then on until enough() holds; returns
    whether it holds. For a thread that must go on until the threads beside it have done what a
    test needs (read while it writes, say), however little of the processor they get on a busy
    machine: what a test counts is then what it needs, never what fits into a time. The bound of
    two minutes on the rounds after the least only keeps a broken build from hanging. */
template <typename Enough, typename Round>
bool repeatUntil (int leastRounds, Enough&& enough, Round&& round)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes (2);
    for (int i = 0; i < leastRounds || (! enough() && std::chrono::steady_clock::now() < giveUp); ++i)
        round (i);
    return enough();
}
} // namespace wek::test

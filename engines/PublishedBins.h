#pragma once

#include <atomic>
#include <bit>
#include <cstdint>

namespace wek::dsp
{
/** Published per-bin arrays are single 32-bit floats stored and loaded whole with relaxed order:
    readers on other threads copy them without a lock and may see two successive frames mixed, but
    never a torn value. */

/** [writer's thread] Stores count values into a published array. */
inline void publishBins (std::atomic<float>* destination, const float* source, int count) noexcept
{
    // Unrolled by hand: element-wise atomic stores are not vectorised, so keep the loop overhead low.
    int i = 0;
    for (; i + 4 <= count; i += 4)
    {
        destination[i].store (source[i], std::memory_order_relaxed);
        destination[i + 1].store (source[i + 1], std::memory_order_relaxed);
        destination[i + 2].store (source[i + 2], std::memory_order_relaxed);
        destination[i + 3].store (source[i + 3], std::memory_order_relaxed);
    }
    for (; i < count; ++i)
        destination[i].store (source[i], std::memory_order_relaxed);
}

/** [writer's thread] Stores the values of `source` that differ (bit for bit) from `previous`, the
    values the published array already holds; equal values stay as they are. For arrays that change
    in few places per frame (maximum- and minimum-hold): the comparison runs in vector registers,
    sixteen values at a time, and only a group with a change is stored. */
inline void publishChangedBins (std::atomic<float>* destination, const float* source, const float* previous, int count) noexcept
{
    constexpr int group = 16;
    const auto differs = [] (float a, float b) { return std::bit_cast<std::uint32_t> (a) != std::bit_cast<std::uint32_t> (b); };
    int i = 0;
    for (; i + group <= count; i += group)
    {
        bool changed = false;
        for (int j = 0; j < group; ++j)
            changed |= differs (source[i + j], previous[i + j]);
        if (changed)
            publishBins (destination + i, source + i, group);
    }
    for (; i < count; ++i)
        if (differs (source[i], previous[i]))
            destination[i].store (source[i], std::memory_order_relaxed);
}

/** [writer's thread] Sets count values of a published array to one value. */
inline void fillPublishedBins (std::atomic<float>* destination, float value, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        destination[i].store (value, std::memory_order_relaxed);
}

/** [any thread] Copies count values of a published array. */
inline void copyPublishedBins (const std::atomic<float>* source, float* destination, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        destination[i] = source[i].load (std::memory_order_relaxed);
}
} // namespace wek::dsp

#pragma once

#include <atomic>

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

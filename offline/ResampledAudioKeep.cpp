/*
 * Hands out one pair of stereo float buffers per source index and charges each new pair against
 * the byte budget for good. A later call for the same index returns the same buffers, but only
 * when length and ratio match exactly; otherwise it returns null.
 */
#include "offline/ResampledAudioKeep.h"

#include <new>

namespace wek::offline
{
ResampledAudioKeep::Audio* ResampledAudioKeep::audioFor (std::size_t index, std::int64_t length, double ratio)
{
    if (length < 1)
        return nullptr;
    if (const auto found = kept.find (index); found != kept.end())
        return found->second.length == length && found->second.ratio == ratio ? &found->second : nullptr;

    constexpr auto bytesPerFrame = 2 * sizeof (float);
    // Dividing what is left of the budget avoids overflowing length times 8. For example, 1 MiB
    // left allows at most 131072 frames.
    if ((std::uint64_t) length > (budget - used) / bytesPerFrame)
        return nullptr;

    // Keeping is only a saving: when the memory is not there, the source is resampled twice instead.
    Audio audio;
    try
    {
        audio.left = std::make_unique_for_overwrite<float[]> ((std::size_t) length);
        audio.right = std::make_unique_for_overwrite<float[]> ((std::size_t) length);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
    audio.length = length;
    audio.ratio = ratio;
    used += (std::size_t) length * bytesPerFrame;
    return &kept.emplace (index, std::move (audio)).first->second;
}
} // namespace wek::offline

/*
 * Computes a 64-bit fingerprint of a source's audio. The constructor seeds the state from the
 * channel count. windowPlacement picks where each of the four windows sits, and contentFingerprint
 * asks the reader to fill each window in turn, zeroes frames past the end, and folds it with
 * addWindow. Folding is xor then multiply, so the order of windows and samples changes the value.
 */
#include "offline/ContentFingerprint.h"

#include <algorithm>
#include <cmath>

namespace wek::offline
{
ContentFingerprint::ContentFingerprint (int sourceChannels) noexcept
    : state (initialState (sourceChannels)), channelsUsed (sourceChannels >= 2 ? 2 : 1)
{
}

std::uint64_t ContentFingerprint::initialState (int sourceChannels) noexcept
{
    const std::uint64_t channels = sourceChannels >= 2 ? 2u : 1u;
    // Mono and stereo sources start from different states before any sample is folded.
    return (channels ^ seed) * prime;
}

std::int64_t ContentFingerprint::quantise (double sample) noexcept
{
    if (! std::isfinite (sample))
        return 0;
    // Clamps to -8388607, not -8388608, so -1 and +1 quantise symmetrically.
    if (sample < -1.0)
        return -8388607;
    // For example, 0.5 gives 4194303.5, which llround takes away from zero to 4194304.
    return std::llround (std::min (sample, 1.0) * fullScale);
}

void ContentFingerprint::addWindow (const Window& window) noexcept
{
    for (int frame = 0; frame < windowFrames; ++frame)
    {
        for (int channel = 0; channel < channelsUsed; ++channel)
        {
            // The low 32 bits in two's complement, extended with zeros: -1 mixes in as 0xffffffff.
            const auto q = quantise (window[(size_t) (frame * 2 + channel)]);
            // The value is truncated to 32 bits and zero-extended, so a negative value such as -1
            // folds in as 0xffffffff.
            const auto v = (std::uint64_t) (std::uint32_t) (std::int32_t) q;
            state = (state ^ v) * prime;
        }
    }
}

ContentFingerprint::Placement ContentFingerprint::windowPlacement (std::int64_t lengthInSamples, int windowIndex) noexcept
{
    Placement placement;
    if (lengthInSamples <= 0 || windowIndex < 0 || windowIndex >= windowCount)
        return placement;

    const auto maxStart = lengthInSamples >= windowFrames ? lengthInSamples - windowFrames : 0;
    // For example, length 1000 and window 0 give round(67.0) = 67, below maxStart 968, so 32
    // frames start at 67.
    auto start = (std::int64_t) std::llround ((double) lengthInSamples * windowFractions[(size_t) windowIndex]);
    start = std::max<std::int64_t> (0, std::min (start, maxStart));

    placement.startSample = start;
    // For example, length 20 gives maxStart 0, start 0 and 20 frames, and the other 12 frames read
    // as silence.
    placement.frames = (int) std::min<std::int64_t> (lengthInSamples - start, windowFrames);
    return placement;
}

std::optional<std::uint64_t> contentFingerprint (std::int64_t lengthInSamples, int sourceChannels,
                                                 const ContentFingerprint::SampleReader& read)
{
    if (lengthInSamples <= 0 || read == nullptr)
        return {};

    ContentFingerprint fingerprint (sourceChannels);
    for (int w = 0; w < ContentFingerprint::windowCount; ++w)
    {
        const auto placement = ContentFingerprint::windowPlacement (lengthInSamples, w);
        if (placement.frames < 1)
            return {};

        ContentFingerprint::Window window {};
        if (! read (placement, window))
            return {};

        // Frames past the source's end hash as silence whatever the reader left there.
        std::fill (window.begin() + placement.frames * 2, window.end(), 0.0);
        fingerprint.addWindow (window);
    }
    return fingerprint.getValue();
}
} // namespace wek::offline

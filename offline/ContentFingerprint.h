#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace wek::offline
{
/** The 64-bit content fingerprint that ties a host take to the ARA audio source carrying the
    same audio: four windows of 32 frames of the first one or two channels, quantised to 24 bits
    and folded FNV-style. Both producers (the ARA side and the REAPER bridge) place their windows
    with windowPlacement, so the same audio gives the same value on both sides.

    Thread: a value type; use one instance per computation, from any thread. */
class ContentFingerprint
{
public:
    /** Frames per window. */
    static constexpr int windowFrames = 32;
    /** Number of windows. */
    static constexpr int windowCount = 4;
    /** Where the windows sit, as fractions of the source's length, in folding order. */
    static constexpr std::array<double, windowCount> windowFractions { 0.067, 0.283, 0.571, 0.853 };
    /** FNV-1a 64-bit prime. */
    static constexpr std::uint64_t prime = 0x100000001b3ull;
    /** Mixed with the channel count to make the initial state. */
    static constexpr std::uint64_t seed = 0x14650fb0739d0383ull;
    /** Full scale of the 24-bit quantisation. */
    static constexpr double fullScale = 8388607.0;

    /** One window: windowFrames frames of up to two channels, interleaved frame by frame
        (frame i channel c at i * 2 + c; with one channel only the even entries are read). */
    using Window = std::array<double, windowFrames * 2>;

    /** Where one window of a source of lengthInSamples (> 0) samples starts and how many frames
        of it the source really has; the remaining frames read as 0. */
    struct Placement
    {
        std::int64_t startSample = 0;
        int frames = 0;
    };

    /** [any thread] Starts a fingerprint of a source with sourceChannels channels (the first two
        are used; fewer than 2 counts as mono). */
    explicit ContentFingerprint (int sourceChannels) noexcept;

    /** [any thread] Channels folded per frame: 2 for two or more source channels, else 1. */
    int getChannelsUsed() const noexcept { return channelsUsed; }

    /** [any thread] Folds one window (all windowFrames frames) into the state. */
    void addWindow (const Window& window) noexcept;

    /** [any thread] The fingerprint of everything folded so far. */
    std::uint64_t getValue() const noexcept { return state; }

    /** [any thread] The initial state for a channel count (before any window). */
    static std::uint64_t initialState (int sourceChannels) noexcept;

    /** [any thread] The 24-bit quantisation of one sample: 0 for NaN and infinities, -8388607 below
        -1, otherwise round-half-away-from-zero of min(x, 1) * 8388607. */
    static std::int64_t quantise (double sample) noexcept;

    /** [any thread] Window w (0..3) of a source of lengthInSamples samples: it starts at the nearest
        sample to the window's fraction of the length, no later than 32 frames before the end and no
        earlier than 0; a source shorter than 32 samples gives all of its samples and zero padding.
        frames is below 1 when the source is empty. */
    static Placement windowPlacement (std::int64_t lengthInSamples, int windowIndex) noexcept;

    /** Fills frames [0, placement.frames) of window with the source's samples starting at
        placement.startSample; returns false when the read fails. The remaining frames are 0 already. */
    using SampleReader = std::function<bool (const Placement& placement, Window& window)>;

private:
    std::uint64_t state;
    int channelsUsed;
};
/** [any thread] The content fingerprint of a source of lengthInSamples samples and sourceChannels
    channels, placing each window with ContentFingerprint::windowPlacement and filling it through
    read. Empty when the source is empty, a window has no frame or a read fails. */
std::optional<std::uint64_t> contentFingerprint (std::int64_t lengthInSamples, int sourceChannels,
                                                 const ContentFingerprint::SampleReader& read);
} // namespace wek::offline

#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace wek::spec
{
/** Spectrum and spectrogram engine (placeholder until the engine lands). */
class SpecProcessor
{
public:
    /** [message thread] Takes the sample rate and clears everything. */
    void prepare (double sampleRate) { juce::ignoreUnused (sampleRate); reset(); }
    /** [audio thread] Clears every average and published value. */
    void reset() noexcept {}

    std::atomic<bool> resetRequested { false };
    std::atomic<bool> newPassRequested { false };
    std::atomic<bool> paused { false };
};
} // namespace wek::spec

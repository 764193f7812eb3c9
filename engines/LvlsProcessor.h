#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace wek::lvls
{
/** Level and loudness meter (placeholder until the engine lands). */
class LvlsProcessor
{
public:
    void prepare (double sampleRate, int maximumBlockSize) { juce::ignoreUnused (sampleRate, maximumBlockSize); reset(); }
    void reset() noexcept {}

    std::atomic<bool> resetRequested { false };
    std::atomic<bool> paused { false };
};
} // namespace wek::lvls

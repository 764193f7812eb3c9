#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace wek::corr
{
/** Per-frequency correlation engine (placeholder until the engine lands). */
class CorrProcessor
{
public:
    void prepare (double sampleRate) { juce::ignoreUnused (sampleRate); reset(); }
    void reset() noexcept {}

    std::atomic<bool> resetRequested { false };
    std::atomic<bool> paused { false };
};
} // namespace wek::corr

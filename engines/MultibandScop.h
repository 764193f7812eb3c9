#pragma once

#include "engines/LinkwitzRileyCrossover.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace wek
{
/** Multiband scope store (placeholder until the engine lands). */
class MultibandScop
{
public:
    void prepare (double sampleRate) { juce::ignoreUnused (sampleRate); restart(); }
    void restart() noexcept {}
};
} // namespace wek

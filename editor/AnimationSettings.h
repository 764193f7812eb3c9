#pragma once

#include "processor/AnimationParameterDefinitions.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_core/juce_core.h>

#include <atomic>

namespace wek
{
/** [any thread] The tile text of a row's value: "ON"/"OFF" for the toggle, the upper-cased choice
    name (nearest index, clamped) for the colour, two decimals for fine-stepped rows ("2.00"), and
    the plain number otherwise ("1000"). */
juce::String animationValueText (const AnimationParameterDefinition& row, double value);
} // namespace wek

/** The animation's current look, read by the render thread while the message thread writes it;
    every field is atomic, so a frame may mix two updates but never sees a torn value. */
struct AnimationSettings
{
    std::atomic<bool> playOnPause { false };
    /** Pause before an automatic start, in ms (10..60000). */
    std::atomic<int> pauseDelayMs { 1000 };
    /** Colour choice 0..9. */
    std::atomic<int> colourIndex { 9 };
    /** Burn-front speed 0..8. */
    std::atomic<float> speed { 2.0f };
    /** Ember and spark strength 0..3. */
    std::atomic<float> glow { 1.0f };
    /** Pattern size 0.1..2. */
    std::atomic<float> scaleFactor { 0.1f };
    /** Which part of a wide window's square canvas shows: 0 top, 1 bottom. */
    std::atomic<float> cropY { 0.0f };
};

/** [message thread] Copies the seven animation parameters' current values into the record,
    rounded and clamped to their ranges; a parameter that is missing gives its default. */
void loadAnimationSettings (AnimationSettings& settings, const juce::AudioProcessorValueTreeState& state);

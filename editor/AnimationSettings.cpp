/*
 * Turns animation parameter values into tile text and copies the seven animation parameters from
 * the parameter state into the shared AnimationSettings record. Each load converts the normalised
 * value back to its plain range, then rounds or casts and clamps it before the atomic store, so
 * other threads only ever read in-range values.
 */
#include "editor/AnimationSettings.h"

#include <sstream>

namespace wek
{
juce::String animationValueText (const AnimationParameterDefinition& row, double value)
{
    if (row.toggle)
        return value >= 0.5 ? "ON" : "OFF";
    if (! row.choices.isEmpty())
    {
        // Rounds to the nearest index and clamps it into the list, e.g. 9.6 with ten choices
        // rounds to 10 and clamps to 9.
        const auto index = juce::jlimit (0, row.choices.size() - 1, juce::roundToInt (value));
        return row.choices[index].toUpperCase();
    }
    // Fine-stepped rows keep two decimals (0.5 gives "0.50"); other rows use the stream's default
    // formatting, so 1000.0 prints as "1000".
    if (row.step < 1.0)
        return juce::String (value, 2);
    std::ostringstream text;
    text << value;
    return text.str();
}
} // namespace wek

namespace
{
/** The current plain value of a parameter, or the fallback when the state has no such parameter. */
double currentValue (const juce::AudioProcessorValueTreeState& state, const char* id, double fallback)
{
    // getValue is normalised 0..1; convertFrom0to1 maps it back to the parameter's own range.
    if (auto* parameter = state.getParameter (id))
        return parameter->convertFrom0to1 (parameter->getValue());
    return fallback;
}
} // namespace

void loadAnimationSettings (AnimationSettings& settings, const juce::AudioProcessorValueTreeState& state)
{
    const auto integer = [&] (const char* id, double fallback, int low, int high)
    { return juce::jlimit (low, high, juce::roundToInt (currentValue (state, id, fallback))); };
    const auto real = [&] (const char* id, double fallback, float low, float high)
    { return juce::jlimit (low, high, static_cast<float> (currentValue (state, id, fallback))); };

    // On from 0.5 upward. The lambdas clamp the rest, e.g. a 5 ms delay becomes 10.
    settings.playOnPause.store (currentValue (state, "animation-play-on-pause", 0.0) >= 0.5);
    settings.pauseDelayMs.store (integer ("animation-pause-delay", 1000.0, 10, 60000));
    settings.colourIndex.store (integer ("animation-burning-film-color", 9.0, 0, 9));
    settings.cropY.store (real ("animation-burning-film-crop-y", 0.0, 0.0f, 1.0f));
    settings.speed.store (real ("animation-burning-film-speed", 2.0, 0.0f, 8.0f));
    settings.glow.store (real ("animation-burning-film-glow", 1.0, 0.0f, 3.0f));
    settings.scaleFactor.store (real ("animation-burning-film-scale-factor", 0.1, 0.1f, 2.0f));
}

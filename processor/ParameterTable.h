#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Text forms of the float parameters and their inverse parses. */
namespace wek::parameters
{
enum class TextForm
{
    standard,       ///< the framework's text for the kind
    integer,        ///< v rounded, no unit
    percent,        ///< v x 100 rounded, no percent sign
    signedOneDecimal, ///< "%+.1f", |v| < 0.05 shown as +0.0
    crossover       ///< "%08.2f" of max (v, 0)
};

/** [any thread] The text of a real value in the given form. */
juce::String valueToText (TextForm form, float value);

/** [any thread] The real value of a text in the given form: the inverse of valueToText, so that a
    value typed as it is shown comes back as itself. A text that parses to no finite number gives
    the fallback. */
float textToValue (TextForm form, const juce::String& text, float fallback);

/** The skew that puts 5000 at mid-travel of 10..30000 (the time settings). */
inline constexpr float timeSkew = 0.38649288f;
} // namespace wek::parameters

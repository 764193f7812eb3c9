#pragma once

#include <juce_core/juce_core.h>

/** [message thread] A text in capitals, Cyrillic included: the framework's upper-casing, then a
    fixed table for the Cyrillic blocks that does not depend on the machine's locale. Malformed
    UTF-8 reads as U+FFFD. Every shown caption, value and typed input passes through it. */
juce::String uppercaseText (const juce::String& text);

namespace wek::ui
{
/** [any thread] The code point a Cyrillic code point becomes in capitals; any other code point
    comes back unchanged. */
juce::juce_wchar uppercaseCyrillic (juce::juce_wchar codePoint) noexcept;

/** [message thread] uppercaseText over raw UTF-8 bytes: each malformed, overlong, surrogate or
    out-of-range sequence reads as U+FFFD. */
juce::String uppercaseUtf8 (const char* bytes, size_t numBytes);

/** [message thread] The musical note nearest to a frequency in Hz, as letter, optional sharp and
    octave ("A4" for 440 Hz, "C-1"); empty for a frequency that is not positive and finite. */
juce::String cursorNoteName (float frequencyHz);
} // namespace wek::ui

#pragma once

#include <juce_graphics/juce_graphics.h>

namespace wek::ui
{
/** [message thread] The one font of the interface: the embedded Iosevka Charon Mono Bold at
    height 22 with no extra kerning. The typeface is created from the embedded file on the first
    call and kept; when that fails the font is asked for by name and the system supplies it. */
juce::Font makeFont();

/** [message thread] The font that makeFont builds from a typeface; a null typeface gives the
    by-name fallback ("Iosevka Charon Mono", "Bold", height 22). */
juce::Font makeFontFrom (const juce::Typeface::Ptr& typeface);

/** [message thread] The measured width of a text in a font, in px: ceil of the width of the union
    of its glyph boxes laid out on one line (boxes with no width or height are skipped, spaces
    count); 0 for a text without glyphs. */
int measuredTextWidth (const juce::String& text, const juce::Font& font);

/** [message thread] The outline of a text's glyphs laid out on one line at (0, 0) in a font. */
juce::Path textOutline (const juce::String& text, const juce::Font& font);

/** [message thread] The width in px a control needs for a text in the UI font: its measured width
    plus 18 px of margins. */
int textControlWidth (const juce::String& text);

/** [message thread] The vertical offset in px that centres the ink of digits in the UI font inside
    a box: the distance from the centre of the digits' ink to the centre of their line box,
    computed once. */
int readoutVerticalOffset();

/** [message thread] The offset readoutVerticalOffset computes, for any font. */
int computeReadoutVerticalOffset (const juce::Font& font);
} // namespace wek::ui

/*
 * Builds the interface's one font from the embedded typeface and measures text laid out in it.
 * layOutLine puts a text on one line, and glyphBoxUnion and the path helpers turn that layout into
 * widths, outlines and a vertical offset for digits. The typeface and the digit offset are each
 * computed once, in function-local statics.
 */
#include "ui/Font.h"

#include <BinaryData.h>

#include <cmath>

namespace wek::ui
{
namespace
{
constexpr float uiFontHeight = 22.0f;

juce::GlyphArrangement layOutLine (const juce::String& text, const juce::Font& font)
{
    juce::GlyphArrangement glyphs;
    // The 1e10 width keeps the line from being curtailed, so every character stays in the layout.
    glyphs.addCurtailedLineOfText (font, text, 0.0f, 0.0f, 1.0e10f, false);
    return glyphs;
}

/** The union of the boxes of the glyphs that have a width and a height. */
juce::Rectangle<float> glyphBoxUnion (juce::GlyphArrangement glyphs, bool skipWhitespace)
{
    juce::Rectangle<float> box;
    bool any = false;
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
    {
        const auto& glyph = glyphs.getGlyph (i);
        if (skipWhitespace && glyph.isWhitespace())
            continue;
        const auto bounds = glyph.getBounds();
        // Empty boxes are left out of the union. With none left, the result is the default empty
        // rectangle, which has width 0.
        if (bounds.getWidth() <= 0.0f || bounds.getHeight() <= 0.0f)
            continue;
        box = any ? box.getUnion (bounds) : bounds;
        any = true;
    }
    return box;
}

bool hasDrawingSegment (const juce::Path& path)
{
    for (juce::Path::Iterator it (path); it.next();)
        if (it.elementType == juce::Path::Iterator::lineTo || it.elementType == juce::Path::Iterator::quadraticTo
            || it.elementType == juce::Path::Iterator::cubicTo)
            return true;
    return false;
}
} // namespace

juce::Font makeFontFrom (const juce::Typeface::Ptr& typeface)
{
    // A null typeface falls back to asking the system for the face by name.
    auto font = typeface != nullptr ? juce::Font (typeface).withHeight (uiFontHeight)
                                    : juce::Font ("Iosevka Charon Mono", "Bold", uiFontHeight);
    font.setExtraKerningFactor (0.0f);
    return font;
}

juce::Font makeFont()
{
    // Created once, also when creation fails: a missing face is not asked for again.
    static const juce::Typeface::Ptr typeface =
        juce::Typeface::createSystemTypefaceFor (BinaryData::IosevkaCharonMonoBold_ttf,
                                                 static_cast<size_t> (BinaryData::IosevkaCharonMonoBold_ttfSize));
    return makeFontFrom (typeface);
}

int measuredTextWidth (const juce::String& text, const juce::Font& font)
{
    const auto box = glyphBoxUnion (layOutLine (text, font), false);
    return static_cast<int> (std::ceil (box.getWidth()));
}

juce::Path textOutline (const juce::String& text, const juce::Font& font)
{
    juce::Path outline;
    layOutLine (text, font).createPath (outline);
    return outline;
}

int textControlWidth (const juce::String& text)
{
    // For example, a measured width of 30 px gives 48.
    return measuredTextWidth (text, makeFont()) + 18;
}

int computeReadoutVerticalOffset (const juce::Font& font)
{
    auto glyphs = layOutLine ("0123456789", font);
    juce::Path outline;
    glyphs.createPath (outline);
    // Without any drawn segment the digits have no ink to centre, so the offset is 0.
    if (! hasDrawingSegment (outline))
        return 0;

    const auto lineBox = glyphBoxUnion (glyphs, true);
    const auto ink = outline.getBounds();
    // The result is positive when the ink's centre lies above the line box's centre: a line box
    // centre of 11 and an ink centre of 9 give 2.
    return juce::roundToInt ((lineBox.getY() + lineBox.getHeight() * 0.5f) - (ink.getY() + ink.getHeight() * 0.5f));
}

int readoutVerticalOffset()
{
    static const int offset = computeReadoutVerticalOffset (makeFont());
    return offset;
}
} // namespace wek::ui

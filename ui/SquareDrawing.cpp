/*
 * Lays out and paints the parts of a square tile. Geometry helpers derive the inner area, rail
 * band, caption zone, slot strip and thumb square from the tile bounds and the header's constants.
 * layOutCaption decides the caption's text and line break, and drawCaption paints those lines
 * through drawLoopingText. drawEmbeddedButtonText paints short text as scaled glyph outlines.
 * paintRail draws the track and thumb. drawCaption calls layOutCaption with the same area, so the
 * lines it draws are the ones layOutCaption returns.
 */
#include "ui/SquareDrawing.h"

#include "ui/Font.h"
#include "ui/Marquee.h"
#include "ui/Palette.h"
#include "ui/Rounding.h"
#include "ui/Text.h"
#include "ui/UiEnvironment.h"

#include <cmath>
#include <limits>

namespace wek::ui::square
{
namespace
{
int lineHeightOf (const juce::Font& font)
{
    // Clamped to at least 1 px, so the later divisions of an area height by the line height cannot
    // divide by zero.
    return std::max (1, juce::roundToInt (font.getHeight()));
}

/** Hyphens between words become spaces, so that LOW-CUT can break; a minus sign (a hyphen before
    a digit or '.', after a space or another hyphen) stays. */
juce::String spaceOutHyphens (const juce::String& text)
{
    juce::String result;
    const auto length = text.length();
    for (int k = 0; k < length; ++k)
    {
        const auto c = text[k];
        // A hyphen at the first character is never touched. "LOW-CUT" becomes "LOW CUT". In "A--5"
        // the first hyphen becomes a space (the next character is a hyphen), while the second
        // stays as a minus because it follows a hyphen and precedes a digit, giving "A -5".
        if (c == '-' && k >= 1)
        {
            const auto next = k + 1 < length ? text[k + 1] : juce::juce_wchar (0);
            const auto previous = text[k - 1];
            const auto isMinus = (juce::CharacterFunctions::isDigit (next) || next == '.') && (previous == ' ' || previous == '-');
            if (! isMinus)
            {
                result << ' ';
                continue;
            }
        }
        result << juce::String::charToString (c);
    }
    return result;
}

/** A letter of the scripts the UI font covers, decided without the C library's locale-dependent
    classification (which knows no Cyrillic under the C locale). */
bool isLetter (juce::juce_wchar c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0x00c0 && c <= 0x024f && c != 0x00d7 && c != 0x00f7)
           || (c >= 0x0370 && c <= 0x03ff && c != 0x037e && c != 0x0387) || (c >= 0x0400 && c <= 0x0481)
           || (c >= 0x048a && c <= 0x052f) || (c >= 0x1e00 && c <= 0x1fff);
}

bool containsLetter (const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        if (isLetter (*p))
            return true;
    return false;
}

/** Splits at every space; empty words between double spaces remain. */
juce::StringArray splitWords (const juce::String& text)
{
    juce::StringArray words;
    int start = 0;
    for (;;)
    {
        // "A  B" gives "A", "", "B", and empty text gives one empty word.
        const auto space = text.indexOfChar (start, ' ');
        if (space < 0)
        {
            words.add (text.substring (start));
            return words;
        }
        words.add (text.substring (start, space));
        start = space + 1;
    }
}
} // namespace

juce::String layOutCaption (const juce::String& caption, juce::Rectangle<int> area)
{
    // Carriage returns become spaces, so only '\n' can break a line.
    auto text = uppercaseText (caption.trim()).replace ("\r", " ");
    // The test runs on the untrimmed caption. A newline anywhere in it, even one trim removed,
    // returns the text unbroken by measurement.
    const auto explicitLines = caption.containsChar ('\n');
    if (explicitLines)
        return text;

    const auto hyphen = text.indexOfChar ('-');
    // A hyphen counts only after the first character. Hyphens are spaced out only when the text
    // contains a letter, so "1-2" keeps its hyphen but still counts as hyphenated.
    const auto hyphenated = hyphen > 0;
    if (hyphenated && containsLetter (text))
        text = spaceOutHyphens (text);

    const auto font = makeFont();
    const auto twoLines = area.getHeight() / lineHeightOf (font) >= 2;
    const auto words = splitWords (text);

    // The text stays on one line in these cases: two lines do not fit, the text is exactly "L TO
    // R", it is a single word, or it is not hyphenated and fits the width. A hyphenated caption is
    // broken even when it fits.
    if (! twoLines || text == "L TO R" || words.size() <= 1
        || ! (hyphenated || measuredTextWidth (text, font) > area.getWidth()))
        return text;

    // Every gap between words is tried, and the break whose wider line is narrowest wins. The
    // strict comparison keeps the earliest of equal candidates. For "HIGH SHELF GAIN", the wider
    // lines of "HIGH | SHELF GAIN" and "HIGH SHELF | GAIN" are compared.
    int bestK = 1, bestWidth = std::numeric_limits<int>::max();
    for (int k = 1; k < words.size(); ++k)
    {
        const auto first = words.joinIntoString (" ", 0, k);
        const auto rest = words.joinIntoString (" ", k);
        const auto wider = std::max (measuredTextWidth (first, font), measuredTextWidth (rest, font));
        if (wider < bestWidth)
        {
            bestWidth = wider;
            bestK = k;
        }
    }
    return words.joinIntoString (" ", 0, bestK) + "\n" + words.joinIntoString (" ", bestK);
}

bool drawCaption (juce::Graphics& g, const juce::String& caption, juce::Rectangle<int> area, double time)
{
    if (area.getWidth() < 1 || area.getHeight() < 1)
        return false;

    // Restores the clip on every return, so the caption's clip does not reach later painting.
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (area);
    if (g.isClipEmpty())
        return false;

    const auto font = makeFont();
    const auto lineHeight = lineHeightOf (font);
    const auto maxLines = area.getHeight() / lineHeight >= 2 ? 2 : 1;

    auto lines = juce::StringArray::fromLines (layOutCaption (caption, area));
    // Lines beyond what the area holds, such as extra explicit lines, are dropped from the end.
    lines.removeRange (maxLines, lines.size());

    g.setFont (font);
    // Centres the block vertically. With an area at y 20, height 40, line height 14 and two lines,
    // top is 20 + 20 - 14 = 26.
    auto top = area.getY() + area.getHeight() / 2 - (lines.size() * lineHeight) / 2;
    bool marquee = false;
    for (const auto& line : lines)
    {
        // The call comes before the OR, so every line is drawn even after an earlier one has
        // turned on the marquee.
        marquee = drawLoopingText (g, line, { area.getX(), top, area.getWidth(), lineHeight }, font,
                                   juce::Justification::centred, time, true)
                  || marquee;
        top += lineHeight;
    }
    return marquee;
}

void drawEmbeddedButtonText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, juce::Colour colour,
                             bool fit)
{
    // Each side needs more than 2 px to leave a 1 px margin around the text.
    if (area.getWidth() <= 2 || area.getHeight() <= 2)
        return;

    g.setColour (colour);

    const auto font = makeFont();
    const auto outline = textOutline (text.trim(), font);
    const auto textBounds = outline.getBounds();
    if (textBounds.getWidth() <= 0.0f || textBounds.getHeight() <= 0.0f)
        return;
    // The outline of "H" sets the capital height. With an inner height of 11 px and a cap height
    // of 7, the scale is 11/7.
    const auto capBounds = textOutline ("H", font).getBounds();
    if (capBounds.getWidth() <= 0.0f || capBounds.getHeight() <= 0.0f)
        return;

    const auto capHeight = capBounds.getHeight();
    const auto innerWidth = static_cast<float> (area.getWidth() - 2);
    const auto innerHeight = static_cast<float> (area.getHeight() - 2);
    auto scale = innerHeight / capHeight;
    const auto left = static_cast<float> (area.getX() + 1);

    auto centredLeft = [&] { return left + innerWidth * 0.5f - textBounds.getWidth() * scale * 0.5f; };
    float textLeft = 0.0f;
    float loop = 0.0f;
    bool scrolling = false;

    if (fit)
    {
        // fit only ever shrinks the text, to the smaller of the height scale and the width scale.
        scale = std::min (scale, innerWidth / textBounds.getWidth());
        textLeft = centredLeft();
    }
    else
    {
        // A scrolling text repeats every scaled width plus 8 px. The offset advances 24 px per
        // second modulo that loop, and a second copy one loop to the right fills the gap.
        loop = textBounds.getWidth() * scale + 8.0f;
        scrolling = textBounds.getWidth() * scale > innerWidth;
        textLeft = scrolling ? left - static_cast<float> (std::fmod (uiEnvironment().nowMs() * 24.0 / 1000.0, static_cast<double> (loop)))
                             : centredLeft();
    }

    // Puts the centre of the capitals at the centre of the inner area. tx aligns the outline's
    // left edge with textLeft.
    const auto ty = static_cast<float> (area.getY() + 1) + innerHeight * 0.5f - (capBounds.getY() + capHeight * 0.5f) * scale;
    const auto tx = textLeft - textBounds.getX() * scale;

    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (area.getX() + 1, area.getY() + 1, std::max (0, area.getWidth() - 2), std::max (0, area.getHeight() - 2));
    if (g.isClipEmpty())
        return;

    g.fillPath (outline, juce::AffineTransform::scale (scale).translated (tx, ty));
    if (scrolling)
        g.fillPath (outline, juce::AffineTransform::scale (scale).translated (tx + loop, ty));
}

juce::Rectangle<int> tileInner (juce::Rectangle<int> tileBounds)
{
    return { tileBounds.getX() + tileInset, tileBounds.getY() + tileInset, std::max (0, tileBounds.getWidth() - 2 * tileInset),
             std::max (0, tileBounds.getHeight() - 2 * tileInset) };
}

juce::Rectangle<int> railBand (juce::Rectangle<int> tileBounds, bool hasRail)
{
    if (! hasRail)
        return {};
    const auto inner = tileInner (tileBounds);
    return inner.withHeight (std::min (inner.getHeight(), railBandHeight));
}

juce::Rectangle<int> captionZone (juce::Rectangle<int> tileBounds, bool hasRail, bool hasBottomStrip)
{
    auto zone = tileInner (tileBounds);
    // Each removal is clamped to the height left, so small tiles give an empty zone rather than a
    // negative one.
    if (hasRail)
        zone.removeFromTop (std::min (zone.getHeight(), railBandHeight));
    if (hasBottomStrip)
        zone.removeFromBottom (std::min (zone.getHeight(), bottomStripHeight));
    return zone;
}

juce::Rectangle<int> slotStripBounds (juce::Rectangle<int> tileBounds)
{
    auto inner = tileInner (tileBounds);
    return inner.removeFromBottom (std::min (inner.getHeight(), slotStripHeight));
}

int railTravel (int tileWidth)
{
    // On an 80 px tile the travel is 80 - 6 - 13 = 61 px.
    return std::max (tileWidth - 2 * tileInset, 0) - railThumbSize;
}

bool invertsShow (const juce::Component& component)
{
    // The first ancestor that has the property decides, even when its value is false. Ancestors
    // further up are not consulted.
    for (auto* parent = component.getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
        if (parent->getProperties().contains (invertShowProperty))
            return static_cast<bool> (parent->getProperties()[invertShowProperty]);
    return false;
}

juce::Rectangle<int> railThumbBounds (juce::Rectangle<int> tileBounds, double value)
{
    // A NaN value is treated as 0. At value 1 on an 80 px tile at x 0, the thumb starts at 3 + 61
    // = 64 and ends at 77, the inner area's right edge.
    const auto proportion = juce::jlimit (0.0, 1.0, std::isnan (value) ? 0.0 : value);
    const auto x = tileBounds.getX() + tileInset + roundHalfToEven (proportion * railTravel (tileBounds.getWidth()));
    return { x, tileBounds.getY() + tileInset, railThumbSize, railThumbSize };
}

void paintRail (juce::Graphics& g, juce::Rectangle<int> tileBounds, double value, bool enabled, bool active,
                bool thumbHovered, bool marked)
{
    const auto innerWidth = std::max (0, tileBounds.getWidth() - 6);
    const auto x = tileBounds.getX() + 3;

    if (marked)
    {
        g.setColour (white);
        g.fillRect (x, tileBounds.getY() + 8, innerWidth, 2);
    }
    else
    {
        g.setColour (light);
        g.fillRect (x, tileBounds.getY() + 9, innerWidth, 1);
    }

    // The first matching case wins: enabled and active is white, enabled and hovered is the panel
    // background, marked is white (even when disabled), otherwise enabled is light, and anything
    // else is the disabled colour.
    juce::Colour thumb = disabled;
    if (enabled && active)
        thumb = white;
    else if (enabled && thumbHovered)
        thumb = panelBackground;
    else if (marked)
        thumb = white;
    else if (enabled)
        thumb = light;

    g.setColour (thumb);
    g.fillRect (railThumbBounds (tileBounds, value));
}
} // namespace wek::ui::square

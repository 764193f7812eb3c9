#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace wek::ui::square
{
/** Square tile size in px. */
inline constexpr int tileSize = 80;
/** Distance in px from one tile to the next. */
inline constexpr int tilePitch = 88;
/** Side of the rail thumb in px. */
inline constexpr int railThumbSize = 13;

/** [message thread] A square tile's caption: upper case, broken into at most two lines at the gap
    that makes them most even (a hyphenated caption always, where two lines fit), each line centred
    and scrolling as a marquee when too wide; time as for drawLoopingText. Returns true when a line
    runs as a marquee. */
bool drawCaption (juce::Graphics& g, const juce::String& caption, juce::Rectangle<int> area, double time);

/** [message thread] The caption text after upper-casing, hyphen handling and the line break
    (lines separated by '\n'), as drawCaption lays it out in an area. */
juce::String layOutCaption (const juce::String& caption, juce::Rectangle<int> area);

/** [message thread] A short text as filled glyph outlines whose capitals fill the height of a
    small area less a 1 px margin; with fit the text shrinks to the width, otherwise a text too
    wide scrolls at 24 px per second. Schedules no repaint. */
void drawEmbeddedButtonText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                             juce::Colour colour, bool fit);

/** [message thread] The rail thumb square of a tile at a value proportion (clamped into 0..1). */
juce::Rectangle<int> railThumbBounds (juce::Rectangle<int> tileBounds, double value);

/** [message thread] The value rail at the top of a square tile: a 1 px light track (2 px white when
    marked) and a 13 px thumb at the value proportion 0..1, coloured by state. */
void paintRail (juce::Graphics& g, juce::Rectangle<int> tileBounds, double value, bool enabled, bool active,
                bool thumbHovered, bool marked);
} // namespace wek::ui::square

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
/** Inset in px of a tile's inner area from each of its edges. */
inline constexpr int tileInset = 3;
/** Height in px of the rail band at the top of a tile's inner area. */
inline constexpr int railBandHeight = 15;
/** Height in px of the band a tile keeps free at the bottom for its slot strip. */
inline constexpr int bottomStripHeight = 15;
/** Height in px of the slot strip itself. */
inline constexpr int slotStripHeight = 13;

/** A tile's inner area: its bounds inset by 3 px on every side, sizes clamped at 0. */
juce::Rectangle<int> tileInner (juce::Rectangle<int> tileBounds);

/** The rail band of a tile (top of the inner area, at most 15 px high); empty without a rail. */
juce::Rectangle<int> railBand (juce::Rectangle<int> tileBounds, bool hasRail);

/** The caption area of a tile: the inner area less the rail band (when it has a rail) and the
    bottom strip band (when it keeps one). The hold zone of every tile. */
juce::Rectangle<int> captionZone (juce::Rectangle<int> tileBounds, bool hasRail, bool hasBottomStrip);

/** The slot strip of a tile: the inner area's full width, 13 px high (less on tiny tiles), at the
    bottom of the inner area. */
juce::Rectangle<int> slotStripBounds (juce::Rectangle<int> tileBounds);

/** The rail thumb's travel in px across a tile of this width (inner width less the thumb; negative
    on tiles narrower than 19 px). */
int railTravel (int tileWidth);

/** Whether the nearest ancestor of the component (its parent upwards, not itself) that carries
    invertShowProperty swaps what tiles show at rest and while hovered; false when none does. */
bool invertsShow (const juce::Component& component);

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

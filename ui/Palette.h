#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>

namespace wek::ui
{
/** Window and panel backgrounds, text on light fills. */
inline const juce::Colour background { 0xff222222 };
/** Control bodies, slider and rail backgrounds, text box backgrounds. */
inline const juce::Colour dark { 0xff444444 };
/** Frames, tracks, value bands, enabled thumbs at rest. */
inline const juce::Colour light { 0xffbbbbbb };
/** Text, active thumbs and handles, active frames. */
inline const juce::Colour white { 0xffffffff };
/** Highlighted text in text editors. */
inline const juce::Colour black { 0xff000000 };
/** Background areas of the analyzer views and windows. */
inline const juce::Colour windowBackground { 0xff666666 };

/** Above zero while a value drag hides the mouse cursor; every hover test then reports no hover.
    [message thread] */
inline int hiddenValueDrags = 0;

namespace square
{
    /** Settings panel background, hovered thumb of a square tile (the same value as
        windowBackground, kept as a name of its own). */
    inline const juce::Colour panelBackground { 0xff666666 };
    /** Disabled square tiles and thumbs. */
    inline const juce::Colour disabled { 0xff888888 };

    /** Component property: its boolean value, read from the nearest ancestor that carries it,
        swaps what square tiles show at rest and while hovered. */
    inline const juce::Identifier invertShowProperty { "wek.settings.invertShow" };
    /** State key of the settings panel's column count. */
    inline const juce::Identifier settingsColumnsKey { "wek.settings.columns" };
} // namespace square

/** One choosable graph colour: the six hex digits the user sees and the colour. */
struct GraphColourOption
{
    const char* name;
    std::uint32_t argb;
};

/** The eleven graph colours in the order the colour parameters index them. */
inline constexpr std::array<GraphColourOption, 11> graphColourOptions { {
    { "FF9999", 0xffff9999 }, { "FFCC99", 0xffffcc99 }, { "FFFF99", 0xffffff99 }, { "99FF99", 0xff99ff99 },
    { "99FFFF", 0xff99ffff }, { "9999FF", 0xff9999ff }, { "CC99FF", 0xffcc99ff }, { "FF99CC", 0xffff99cc },
    { "FFFFFF", 0xffffffff }, { "BBBBBB", 0xffbbbbbb }, { "444444", 0xff444444 },
} };

/** [any thread] The colour of a graph colour index, clamped into 0..10. */
juce::Colour graphColour (int index);

/** [any thread] The eleven colour names in table order (a new array on every call). */
juce::StringArray graphColourNames();
} // namespace wek::ui

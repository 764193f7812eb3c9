#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>

namespace wek::ui
{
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

/** [any thread] The eleven colour names in table order (a new array on every call). */
juce::StringArray graphColourNames();
} // namespace wek::ui

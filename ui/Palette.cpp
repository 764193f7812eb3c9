/*
 * Maps a graph colour index to its table colour, clamping the index into the table, and lists the
 * colour names in table order.
 */
#include "ui/Palette.h"

namespace wek::ui
{
juce::Colour graphColour (int index)
{
    // An index below 0 reads entry 0 and one past the end reads the last entry, so -3 gives entry
    // 0 and 42 gives entry 10.
    const auto clamped = juce::jlimit (0, static_cast<int> (graphColourOptions.size()) - 1, index);
    return juce::Colour (graphColourOptions[static_cast<std::size_t> (clamped)].argb);
}

juce::StringArray graphColourNames()
{
    juce::StringArray names;
    for (const auto& option : graphColourOptions)
        names.add (option.name);
    return names;
}
} // namespace wek::ui

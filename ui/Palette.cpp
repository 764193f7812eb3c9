#include "ui/Palette.h"

namespace wek::ui
{
juce::StringArray graphColourNames()
{
    juce::StringArray names;
    for (const auto& option : graphColourOptions)
        names.add (option.name);
    return names;
}
} // namespace wek::ui

/*
 * Builds the background-animation settings table on the first call and returns that same vector on
 * every call. Each row gives, in order, the id, label, minimum, maximum, default, step, choices
 * and toggle flag.
 */
#include "processor/AnimationParameterDefinitions.h"

namespace wek
{
const std::vector<AnimationParameterDefinition>& animationParameterDefinitions()
{
    // The function-local static is initialised once, and C++ makes that thread-safe, so callers on
    // any thread share one table.
    static const std::vector<AnimationParameterDefinition> definitions = []
    {
        const juce::String film = "animation-burning-film-";
        return std::vector<AnimationParameterDefinition> {
            { "animation-play-on-pause", "PLAY ON\nPAUSE", 0.0, 1.0, 0.0, 1.0, {}, true },
            { "animation-pause-delay", "DELAY", 10.0, 60000.0, 1000.0, 1.0, {}, false },
            { film + "color", "COLOR", 0.0, 9.0, 9.0, 1.0,
              { "ff9999", "ffcc99", "ffff99", "99ff99", "99ffff", "9999ff", "cc99ff", "ff99cc", "ffffff", "bbbbbb" }, false },
            { film + "speed", "SPEED", 0.0, 8.0, 2.0, 0.01, {}, false },
            { film + "glow", "GLOW", 0.0, 3.0, 1.0, 0.01, {}, false },
            { film + "scale-factor", "SCALE", 0.1, 2.0, 0.1, 0.01, {}, false },
            { film + "crop-y", "CROP Y", 0.0, 1.0, 0.0, 0.01, {}, false },
        };
    }();
    return definitions;
}
} // namespace wek

#include "views/OfflineTimeText.h"

#include "ui/Rounding.h"

#include <algorithm>
#include <cmath>

namespace wek::offline
{
juce::String formatTimelineTime (double seconds)
{
    // Rounding first keeps the seconds below 60: splitting first would let "%06.3f" round 59.9996
    // up to "60.000" beside the old minute. Ten days of milliseconds fit an int comfortably.
    const auto clamped = std::isfinite (seconds) ? std::clamp (seconds, 0.0, 864000.0) : 0.0;
    const auto milliseconds = ui::roundHalfToEven (clamped * 1000.0);
    const auto minutes = milliseconds / 60000;
    return juce::String::formatted ("%02d:%06.3f", minutes, (double) (milliseconds - minutes * 60000) / 1000.0);
}

std::optional<double> parseTimelineTime (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789.:") || ! trimmed.containsAnyOf ("0123456789"))
        return std::nullopt;

    const auto colon = trimmed.indexOfChar (':');
    if (colon >= 0 && trimmed.indexOfChar (colon + 1, ':') >= 0)
        return std::nullopt;
    const auto number = [] (const juce::String& token) { return token.isEmpty() ? 0.0 : token.getDoubleValue(); };
    if (colon < 0)
        return number (trimmed);
    return 60.0 * number (trimmed.substring (0, colon)) + number (trimmed.substring (colon + 1));
}
} // namespace wek::offline

#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace wek::offline
{
/** [any thread] A time on the analysed timeline as "%02d:%06.3f" (whole minutes, then seconds with
    three decimals). The time is rounded to the millisecond (halves to even) before it is split, so
    59.9996 s reads "01:00.000", never "00:60.000". Negative and non-finite times read "00:00.000". */
juce::String formatTimelineTime (double seconds);

/** [any thread] A typed time in s: the trimmed text must be non-empty, hold only "0123456789.:" and
    a digit, and at most one ':' ("90.5" is seconds, "1:30.5" minutes and seconds). Anything else,
    also "1:30:15", is refused (empty). */
std::optional<double> parseTimelineTime (const juce::String& text);
} // namespace wek::offline

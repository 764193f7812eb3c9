/*
 * Checks formatTimelineTime, which writes seconds as mm:ss.mmm, and parseTimelineTime, which reads
 * plain seconds or minutes:seconds back into an optional.
 */
#include "views/OfflineTimeText.h"

#include <gtest/gtest.h>

#include <limits>

TEST (OfflineTimeText, FormatsMinutesAndSecondsRoundedToTheMillisecond)
{
    // Minutes are not capped at 59 (3599.9999 s gives 60:00.000). Negative, NaN and infinite
    // inputs all print as zero.
    const std::pair<double, const char*> cases[] = {
        { 0.0, "00:00.000" },
        { 1.5, "00:01.500" },
        { 59.9994, "00:59.999" },
        { 59.9996, "01:00.000" }, // rounded before the split: never "00:60.000"
        { 119.99951, "02:00.000" },
        { 61.25, "01:01.250" },
        { 3599.9999, "60:00.000" },
        { 0.0625, "00:00.062" }, // 62.5 ms: the half goes to the even neighbour
        { 0.1875, "00:00.188" },
        { -3.0, "00:00.000" },
        { std::numeric_limits<double>::quiet_NaN(), "00:00.000" },
        { std::numeric_limits<double>::infinity(), "00:00.000" },
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ (wek::offline::formatTimelineTime (seconds), juce::String (text)) << seconds;
}

TEST (OfflineTimeText, ParsesSecondsOrMinutesAndSecondsAndRefusesTheRest)
{
    // One empty side of the colon counts as zero, but both empty is refused. Outer spaces are
    // trimmed, while signs, exponents and inner spaces are refused.
    const std::pair<const char*, std::optional<double>> cases[] = {
        { "90", 90.0 },
        { "1:30", 90.0 },
        { " 1:30.5 ", 90.5 },
        { "2:", 120.0 },
        { ":15", 15.0 },
        { "0.25", 0.25 },
        { "1:30:15", std::nullopt }, // more than one ':' is refused, not cut to 1:30
        { "::", std::nullopt },
        { ":", std::nullopt },
        { "", std::nullopt },
        { "   ", std::nullopt },
        { "-5", std::nullopt },
        { "1e3", std::nullopt },
        { "1 30", std::nullopt },
    };
    for (const auto& [text, seconds] : cases)
    {
        const auto parsed = wek::offline::parseTimelineTime (text);
        // Presence is asserted first, so the value is only read when both sides expect one.
        ASSERT_EQ (parsed.has_value(), seconds.has_value()) << "'" << text << "'";
        if (seconds)
            EXPECT_DOUBLE_EQ (*parsed, *seconds) << "'" << text << "'";
    }
}

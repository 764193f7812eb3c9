/*
 * Checks equality of SourceChoice values: each field that sample sets takes part in == and !=,
 * strings compare exactly and case-sensitively, and doubles compare through nearlyEqual. A table
 * of single-field changes, each applied to a copy of one sample, drives symmetric checks of both
 * operators. Further tests pin down non-finite values and the edges of the double tolerance.
 */
#include "offline/SourceChoice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using wek::offline::SourceChoice;

namespace
{
// Every field gets a non-default value, so a change in the table is only equal when it falls
// within the double tolerance.
SourceChoice sample()
{
    SourceChoice choice;
    choice.itemKey = "REAPER:{ITEM}";
    choice.takeId = "REAPER:{TAKE}";
    choice.occurrence = 1;
    choice.persistentId = "{TAKE}";
    choice.start = 1.5;
    choice.length = 2.25;
    choice.sourceOffset = 0.125;
    choice.rate = 1.0;
    choice.gain = 0.5;
    choice.hostTake = true;
    choice.usable = true;
    choice.fingerprint = 0x1234;
    choice.matchByFingerprint = true;
    choice.filePath = "/audio/take.wav";
    return choice;
}
} // namespace

TEST (SourceChoice, EqualityTable)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();
    struct Case { const char* name; std::function<void (SourceChoice&)> change; bool equal; };
    // Start 1.5 lies in [1, 2), where one ulp is epsilon, so nextafter stays within the tolerance
    // while 2.5 epsilon exceeds it. Below 0.5 one ulp is epsilon / 4, so the gain change also
    // stays equal.
    const Case cases[] = {
        { "identical", [] (SourceChoice&) {}, true },
        { "start one ulp later", [] (SourceChoice& c) { c.start = std::nextafter (c.start, 2.0); }, true },
        { "start two epsilon later", [] (SourceChoice& c) { c.start = 1.5 * (1.0 + 2.5 * std::numeric_limits<double>::epsilon()); }, false },
        { "length", [] (SourceChoice& c) { c.length = 2.5; }, false },
        { "source offset", [] (SourceChoice& c) { c.sourceOffset = 0.0; }, false },
        { "rate", [] (SourceChoice& c) { c.rate = 2.0; }, false },
        { "gain one ulp", [] (SourceChoice& c) { c.gain = std::nextafter (0.5, 0.0); }, true },
        { "gain", [] (SourceChoice& c) { c.gain = 0.25; }, false },
        { "gain NaN", [nan] (SourceChoice& c) { c.gain = nan; }, false },
        { "start infinite", [inf] (SourceChoice& c) { c.start = inf; }, false },
        { "item key", [] (SourceChoice& c) { c.itemKey = "REAPER:{item}"; }, false },
        { "take id", [] (SourceChoice& c) { c.takeId = "REAPER:{TAKE2}"; }, false },
        { "occurrence", [] (SourceChoice& c) { c.occurrence = 2; }, false },
        { "persistent id", [] (SourceChoice& c) { c.persistentId = ""; }, false },
        { "file path", [] (SourceChoice& c) { c.filePath = "/audio/take.WAV"; }, false },
        { "host take", [] (SourceChoice& c) { c.hostTake = false; }, false },
        { "usable", [] (SourceChoice& c) { c.usable = false; }, false },
        { "fingerprint", [] (SourceChoice& c) { c.fingerprint ^= 1; }, false },
        { "match by fingerprint", [] (SourceChoice& c) { c.matchByFingerprint = false; }, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto a = sample();
        auto b = a;
        c.change (b);
        // Both operand orders are checked so the comparison must be symmetric, and != must be the
        // exact negation.
        EXPECT_EQ (a == b, c.equal);
        EXPECT_EQ (b == a, c.equal);
        EXPECT_EQ (a != b, ! c.equal);
    }
}

TEST (SourceChoice, NonFiniteValuesEqualOnlyThemselves)
{
    auto a = sample();
    a.start = std::numeric_limits<double>::infinity();
    auto b = a;
    // An infinite start still compares equal to an unchanged copy of itself.
    EXPECT_TRUE (a == b);

    // A NaN gain makes two otherwise identical copies unequal.
    a.gain = std::numeric_limits<double>::quiet_NaN();
    b.gain = a.gain;
    EXPECT_FALSE (a == b);
}

TEST (SourceChoice, NearlyEqualBoundsForDoubles)
{
    constexpr auto eps = std::numeric_limits<double>::epsilon();
    constexpr auto tiny = std::numeric_limits<double>::min();
    // The bound is relative: at 1.0 a gap of one epsilon passes and two do not.
    EXPECT_TRUE (SourceChoice::nearlyEqual (1.0, 1.0 + eps));
    EXPECT_FALSE (SourceChoice::nearlyEqual (1.0, 1.0 + 2.0 * eps));
    // Near zero the bound becomes absolute at the smallest normal double.
    EXPECT_TRUE (SourceChoice::nearlyEqual (0.0, tiny));
    EXPECT_FALSE (SourceChoice::nearlyEqual (0.0, 2.0 * tiny));
    // The relative bound scales with magnitude and holds for negative values too.
    EXPECT_TRUE (SourceChoice::nearlyEqual (-1e300, -1e300 * (1.0 + eps)));
}

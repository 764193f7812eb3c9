/*
 * Tests the rules applied to values arriving over OSC. legalValue either snaps a value onto a
 * parameter's range and step or refuses it, and it accepts overshoots smaller than a range-scaled
 * tolerance. rangePairOf and rangePairAllows keep a low/high pair at least one unit apart.
 * crossoverNumber and crossoverAllows keep each crossover more than one unit inside its
 * neighbours. Every table of cases runs under SCOPED_TRACE, so a failure names its row.
 */
#include "remote/OscValueRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace wek::osc;

namespace
{
// A three-text choice has the framework's range 0..2 with step 1, so the cases use 0-based
// indices.
const juce::AudioParameterChoice threeChoices ({ "c", 1 }, "c", { "A", "B", "C" }, 0);
const juce::AudioParameterInt percent ({ "n", 1 }, "n", 1, 100, 50);
const juce::AudioParameterBool toggle ({ "t", 1 }, "t", false);
// A linear 20..20000 range with a 0.01 step, checked as a continuous (non-discrete) value.
const juce::NormalisableRange<float> frequency (20.0f, 20000.0f, 0.01f);
} // namespace

// Values are tested after the choice shift (1-based numbers minus 1), as the controller applies it.
TEST (OscValueRules, LegalValuesFollowRangeStepAndTolerance)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    const auto mFrequency = 1.0e-6 * (20000.0 - 20.0); // 0.01998 Hz

    struct Case
    {
        const char* name;
        const juce::NormalisableRange<float>& range;
        bool discrete;
        float v;
        std::optional<float> expected;
    };
    // Two choice rows bound the tolerance for a width-2 range: 1.5e-6 off an index is accepted and
    // snapped back, while 5e-6 off is refused. The frequency rows show that overshooting an end by
    // half the tolerance clamps to that end, and that 0.1 past either end is refused.
    const Case cases[] {
        { "choice 1", threeChoices.getNormalisableRange(), true, 0.0f, 0.0f },
        { "choice 2", threeChoices.getNormalisableRange(), true, 1.0f, 1.0f },
        { "choice 3", threeChoices.getNormalisableRange(), true, 2.0f, 2.0f },
        { "choice 0", threeChoices.getNormalisableRange(), true, -1.0f, std::nullopt },
        { "choice 4", threeChoices.getNormalisableRange(), true, 3.0f, std::nullopt },
        { "choice 2.5", threeChoices.getNormalisableRange(), true, 1.5f, std::nullopt },
        { "choice within m of 2", threeChoices.getNormalisableRange(), true, 1.0000015f, 1.0f },
        { "choice just beyond m of 2", threeChoices.getNormalisableRange(), true, 1.0000050f, std::nullopt },
        { "integer on a step", percent.getNormalisableRange(), true, 37.0f, 37.0f },
        { "integer off step", percent.getNormalisableRange(), true, 37.5f, std::nullopt },
        { "integer below range", percent.getNormalisableRange(), true, 0.0f, std::nullopt },
        { "bool off", toggle.getNormalisableRange(), true, 0.0f, 0.0f },
        { "bool on", toggle.getNormalisableRange(), true, 1.0f, 1.0f },
        { "bool half", toggle.getNormalisableRange(), true, 0.5f, std::nullopt },
        { "frequency inside", frequency, false, 1000.004f, 1000.0f },
        { "frequency snapped half up", frequency, false, 1000.005f, 1000.01f },
        { "frequency less than m above the end", frequency, false, (float) (20000.0 + 0.5 * mFrequency), 20000.0f },
        { "frequency 0.1 above the end", frequency, false, 20000.1f, std::nullopt },
        { "frequency less than m below the start", frequency, false, (float) (20.0 - 0.5 * mFrequency), 20.0f },
        { "frequency 0.1 below the start", frequency, false, 19.9f, std::nullopt },
        { "NaN", frequency, false, nan, std::nullopt },
        { "infinity", frequency, false, inf, std::nullopt },
        { "minus infinity", frequency, false, -inf, std::nullopt },
    };

    // ASSERT_EQ on whether a value is present ends the test before the dereference when legalValue
    // returns nothing unexpectedly. The 1e-3 margin absorbs float rounding in values like
    // 1000.005f.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto result = legalValue (c.range, c.v, c.discrete);
        ASSERT_EQ (result.has_value(), c.expected.has_value());
        if (c.expected)
            EXPECT_NEAR (*result, *c.expected, 1.0e-3);
    }

    EXPECT_DOUBLE_EQ (rangeTolerance (frequency), mFrequency);
    // The toggle's range 0..1 has width 1, so its tolerance is 1e-6.
    EXPECT_DOUBLE_EQ (rangeTolerance (toggle.getNormalisableRange()), 1.0e-6);
}

// Only true low/high pairs are found. The refused ids include "lvls/peak-rms/low", which does end
// in "/low", so a matching suffix alone does not make a pair.
TEST (OscValueRules, RangePairsAreFoundAndKeepOneUnitApart)
{
    const auto low = rangePairOf ("corr/phase/low");
    ASSERT_TRUE (low.has_value());
    EXPECT_TRUE (low->isLow);
    EXPECT_EQ (low->lowId, "corr/phase/low");
    EXPECT_EQ (low->highId, "corr/phase/high");

    const auto high = rangePairOf ("spec/freq/high");
    ASSERT_TRUE (high.has_value());
    EXPECT_FALSE (high->isLow);
    EXPECT_EQ (high->lowId, "spec/freq/low");

    for (const auto* id : { "spec/freq/range-low", "lvls/peak-rms/low", "scop/low", "spec/freq/lowish", "spec/low/x" })
    {
        SCOPED_TRACE (id);
        EXPECT_FALSE (rangePairOf (id).has_value());
    }

    // The gap to the partner may be exactly one unit (4999 against 5000) but not less (4999.5).
    // The high side is checked the same way: 100.5 over a low of 100 is refused, while 101 is
    // allowed.
    EXPECT_TRUE (rangePairAllows (true, 4999.0, 5000.0));
    EXPECT_FALSE (rangePairAllows (true, 4999.5, 5000.0));
    EXPECT_FALSE (rangePairAllows (false, 100.5, 100.0));
    EXPECT_TRUE (rangePairAllows (false, 101.0, 100.0));
}

TEST (OscValueRules, CrossoversStayStrictlyBetweenTheirNeighbours)
{
    // The five crossovers in ascending order, cross-1 to cross-5.
    const std::array<double, 5> c { 134.0, 523.0, 2093.0, 5000.0, 10000.0 };

    EXPECT_EQ (crossoverNumber ("scop/cross-3"), 3);
    // Numbers past five and a non-numeric suffix both give 0.
    EXPECT_EQ (crossoverNumber ("scop/cross-6"), 0);
    EXPECT_EQ (crossoverNumber ("scop/cross-count"), 0);

    struct Case
    {
        int number;
        double d;
        bool allowed;
    };
    // Unlike range pairs, a crossover must be strictly more than one unit from a neighbour. For
    // cross-3 between 523 and 5000, 524 is refused and 524.01 passes. For cross-5 above 5000, 5001
    // is refused and 5001.5 passes. The outer crossovers are bounded on one side only.
    const Case cases[] {
        { 3, 524.0, false },   // not above cross-2 + 1
        { 3, 524.01, true },
        { 3, 4999.0, false },  // not below cross-4 - 1
        { 3, 4998.99, true },
        { 1, 20.0, true },     // no lower neighbour
        { 1, 522.0, false },
        { 5, 20000.0, true },  // no upper neighbour
        { 5, 5001.0, false },
        { 5, 5001.5, true },
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE (juce::String (k.number) + " " + juce::String (k.d));
        EXPECT_EQ (crossoverAllows (k.number, k.d, c), k.allowed);
    }
}

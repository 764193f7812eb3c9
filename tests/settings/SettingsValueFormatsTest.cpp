/*
 * Checks the settings value formatters and text parsers against fixed expectations. `FormatCase`
 * and `ParseCase` rows pair a function pointer with an input and an exact expected result, and
 * loops run each row under a `SCOPED_TRACE` naming it. Further tests format a value and parse it
 * back, sweep choice formatters across and past their tables, and rerun `nearestEven` and
 * `formatIntegerValue` under every floating-point rounding mode. Those results are compared with
 * references taken in the default mode, and the mode is restored at the end.
 */
#include "settings/SettingsValueFormats.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <random>
#include <vector>
#include <limits>

namespace
{
using namespace wek::settings;
using Formatter = juce::String (*) (double);

// One row of the formatter table: `name` labels a failure, `format` is the function under test,
// and `text` must match its output for `value` exactly.
struct FormatCase
{
    const char* name;
    // A plain function pointer, so every formatter taking a double and returning a `juce::String`
    // fits one table.
    Formatter format;
    double value;
    const char* text;
};

// Rounding edges (halves to even, fractions near the thresholds), negative zero, clamping of
// out-of-range indices, and the worked examples of every text form.
const FormatCase formatCases[] = {
    { "integer 2.5", formatIntegerValue, 2.5, "2" },
    { "integer 3.5", formatIntegerValue, 3.5, "4" },
    { "integer -2.5", formatIntegerValue, -2.5, "-2" },
    { "integer -3.5", formatIntegerValue, -3.5, "-4" },
    { "integer -0.4 (no negative zero)", formatIntegerValue, -0.4, "0" },
    { "integer 30000", formatIntegerValue, 30000.0, "30000" },
    { "integer NaN", formatIntegerValue, std::numeric_limits<double>::quiet_NaN(), "0" },
    { "percent 0.125", formatPercent, 0.125, "12" },
    { "percent 0.135", formatPercent, 0.135, "14" },
    { "percent 0.75", formatPercent, 0.75, "75" },
    { "percent 0.95", formatPercent, 0.95, "95" },
    { "slope -0.004", formatSlopeValue, -0.004, "+0.00" },
    { "slope -0.0049", formatSlopeValue, -0.0049, "+0.00" },
    { "slope -0.0", formatSlopeValue, -0.0, "+0.00" },
    { "slope -0.3", formatSlopeValue, -0.3, "-0.30" },
    { "slope 4.5", formatSlopeValue, 4.5, "+4.50" },
    { "slope 12", formatSlopeValue, 12.0, "+12.00" },
    { "signed -0.04", formatSignedValue, -0.04, "+0.0" },
    { "signed -0.0", formatSignedValue, -0.0, "+0.0" },
    { "signed 6", formatSignedValue, 6.0, "+6.0" },
    { "signed -96", formatSignedValue, -96.0, "-96.0" },
    { "signed -0.06", formatSignedValue, -0.06, "-0.1" },
    { "fft size 7", formatFftSizeChoice, 7.0, "16384" },
    { "fft size -1", formatFftSizeChoice, -1.0, "512" },
    { "fft size 2.5", formatFftSizeChoice, 2.5, "2048" },
    { "fft size 3.5", formatFftSizeChoice, 3.5, "8192" },
    { "freq scale 1", formatFrequencyScaleChoice, 1.0, "EXT-LOG" },
    { "freq scale 9", formatFrequencyScaleChoice, 9.0, "MEL" },
    { "avg/max 0.5", formatAverageMaximumChoice, 0.5, "AVG" },
    { "avg/max 0.51", formatAverageMaximumChoice, 0.51, "MAX" },
    { "avg/max -3", formatAverageMaximumChoice, -3.0, "AVG" },
    { "avg/min 0.5", formatAverageMinimumChoice, 0.5, "AVG" },
    { "avg/min 0.51", formatAverageMinimumChoice, 0.51, "MIN" },
    { "colour 0", formatGraphColourChoice, 0.0, "FF9999" },
    { "colour 10", formatGraphColourChoice, 10.0, "444444" },
    { "colour 42", formatGraphColourChoice, 42.0, "444444" },
    { "colour 8.5", formatGraphColourChoice, 8.5, "FFFFFF" },
    { "spectrum monitor 0", formatSpectrumMonitor, 0.0, "ST" },
    { "spectrum monitor 4", formatSpectrumMonitor, 4.0, "MS" },
    { "spectrum monitor 7", formatSpectrumMonitor, 7.0, "S" },
    { "time overlap 0.4", formatMapTimeOverlap, 0.4, "NONE" },
    { "time overlap 0.5", formatMapTimeOverlap, 0.5, "NONE" },
    { "time overlap 1", formatMapTimeOverlap, 1.0, "2" },
    { "time overlap 3", formatMapTimeOverlap, 3.0, "8" },
    { "time overlap 9", formatMapTimeOverlap, 9.0, "16" },
    { "note length 0", formatNoteLength, 0.0, "1/16" },
    { "note length 4", formatNoteLength, 4.0, "1/1" },
    { "note length 12", formatNoteLength, 12.0, "16/1" },
    { "colour map 0.5", formatColourMap, 0.5, "MULTI COLOR 2" },
    { "colour map 3", formatColourMap, 3.0, "GRAY SCALE" },
    { "scope monitor 0", formatScopeMonitor, 0.0, "L" },
    { "scope monitor 6", formatScopeMonitor, 6.0, "ST" },
    { "scope monitor -2", formatScopeMonitor, -2.0, "L" },
    { "style 0.49", formatScopeStyle, 0.49, "FILLED" },
    { "style 0.5", formatScopeStyle, 0.5, "OUTLINE" },
    { "compensation 0.5", formatCompensation, 0.5, "0.50" },
    { "compensation -1.25", formatCompensation, -1.25, "-1.25" },
    { "compensation -0.001 keeps its sign", formatCompensation, -0.001, "-0.00" },
    { "compensation 96", formatCompensation, 96.0, "96.00" },
    { "main mode 0.49", formatMainMode, 0.49, "REALTIME" },
    { "main mode 0.5", formatMainMode, 0.5, "OFFLINE" },
    { "display 0", formatDisplay, 0.0, "SPEC FREQ" },
    { "display 1", formatDisplay, 1.0, "SPEC\nMAP" },
    { "display 4.4", formatDisplay, 4.4, "SCOP" },
    { "display 9", formatDisplay, 9.0, "SCOP" },
    { "correlation mode 2", formatCorrelationMode, 2.0, "SIGNED" },
    { "correlation mode -1", formatCorrelationMode, -1.0, "PHASE" },
    { "screensaver 0.5", formatScreensaver, 0.5, "ON" },
    { "screensaver 0.2", formatScreensaver, 0.2, "OFF" },
    { "dock size 6.5", formatDockSize, 6.5, "6" },
    { "row scroll 0.5", formatRowScroll, 0.5, "50" },
    { "row scroll 0.005", formatRowScroll, 0.005, "00" },
    { "row scroll 1", formatRowScroll, 1.0, "99" },
    { "row scroll 0.1", formatRowScroll, 0.1, "10" },
};

// Runs every row, so a wrong row reports its name and the loop still checks the rest.
TEST (SettingsValueFormats, EveryTextFormMatchesItsTable)
{
    for (const auto& c : formatCases)
    {
        SCOPED_TRACE (c.name);
        // Compared as `juce::String`, so texts with an embedded newline such as "SPEC\nMAP" must
        // match byte for byte.
        EXPECT_EQ (c.format (c.value), juce::String (c.text));
    }
}

// One row of the parser table: `text` goes in and `value` is the number expected back.
struct ParseCase
{
    const char* name;
    double (*parse) (const juce::String&);
    const char* text;
    double value;
};

// The rows expect a k or K anywhere in the text to scale by 1000 ("3 khz" gives 3000), padding and
// a trailing % to be ignored, and text without a number to read as 0.
const ParseCase parseCases[] = {
    { "percent 75", parsePercentText, "75", 0.75 },
    { "percent with sign and spaces", parsePercentText, "  12 %", 0.12 },
    { "percent garbage", parsePercentText, "abc", 0.0 },
    { "crossover plain", parseCrossoverText, "800", 800.0 },
    { "crossover 1.5k", parseCrossoverText, "1.5k", 1500.0 },
    { "crossover 2.2K upper case", parseCrossoverText, " 2.2K ", 2200.0 },
    { "crossover 0.5k", parseCrossoverText, "0.5k", 500.0 },
    { "crossover k alone", parseCrossoverText, "k", 0.0 },
    { "crossover k anywhere", parseCrossoverText, "3 khz", 3000.0 },
};

TEST (SettingsValueFormats, TypedTextParses)
{
    for (const auto& c : parseCases)
    {
        SCOPED_TRACE (c.name);
        // Compared with a tolerance because a result such as 12 / 100 is not exactly the double
        // written as 0.12.
        EXPECT_NEAR (c.parse (c.text), c.value, 1e-9);
    }
}

// What a tile shows can be typed back in and shows the same: the numeric forms read their own text.
TEST (SettingsValueFormats, NumericTextsReadBackToTheShownValue)
{
    struct RoundTrip
    {
        const char* name;
        Formatter format;
        double (*parse) (const juce::String&);
        // `resolution` is the step of the shown text, for example 0.01 for two decimals; the
        // read-back value may miss the input by at most half of it.
        double value, resolution;
    };
    // The unary + on the captureless lambdas below turns them into function pointers, so they fit
    // the `parse` field beside the real parsers.
    const auto plain = [] (const juce::String& text) { return text.trim().getDoubleValue(); };
    const RoundTrip cases[] = {
        { "integer", formatIntegerValue, +plain, 1234.4, 1.0 },
        { "percent", formatPercent, parsePercentText, 0.37, 0.01 },
        { "slope", formatSlopeValue, +plain, -3.456, 0.01 },
        { "signed", formatSignedValue, +plain, -12.34, 0.1 },
        { "signed positive", formatSignedValue, +plain, 7.77, 0.1 },
        { "crossover", formatIntegerValue, parseCrossoverText, 1499.6, 1.0 },
        { "compensation", formatCompensation, +plain, -1.255, 0.01 },
    };
    // Crossover row traced: 1499.6 shows as "1500", which parses to 1500, 0.4 away and within the
    // 0.5 allowed.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto text = c.format (c.value);
        const auto back = c.parse (text);
        // Slope traced: -3.456 shows as "-3.46", which reads back as -3.46, 0.004 off against the
        // 0.005 allowed; the 1e-9 absorbs binary error in the difference.
        EXPECT_LE (std::abs (back - c.value), c.resolution / 2 + 1e-9) << text;
        // Formatting the parsed value must give the same text, so a shown text is stable when it
        // is typed back in.
        EXPECT_EQ (c.format (back), text);
    }
}

// The choice texts name an entry of their table: reading the text back as an index of that table
// gives the clamped, rounded value for every index in and around the range.
TEST (SettingsValueFormats, ChoiceTextsNameTheClampedEntry)
{
    struct Table
    {
        const char* name;
        Formatter format;
        // The entries in index order, which must be the formatter's own table, since the expected
        // index is a position in this array.
        juce::StringArray entries;
    };
    const Table tables[] = {
        { "fft size", formatFftSizeChoice, { "512", "1024", "2048", "4096", "8192", "16384" } },
        { "frequency scale", formatFrequencyScaleChoice, { "LIN", "EXT-LOG", "LOG", "MEL" } },
        { "graph colour", formatGraphColourChoice,
          { "FF9999", "FFCC99", "FFFF99", "99FF99", "99FFFF", "9999FF", "CC99FF", "FF99CC", "FFFFFF", "BBBBBB", "444444" } },
        { "spectrum monitor", formatSpectrumMonitor, { "ST", "LR", "L", "R", "MS", "M", "S" } },
        { "scope monitor", formatScopeMonitor, { "L", "R", "M", "S", "LR", "MS", "ST" } },
        { "note length", formatNoteLength, { "1/16", "1/8", "1/4", "1/2", "1/1", "2/1", "4/1", "8/1", "16/1" } },
        { "display", formatDisplay, { "SPEC FREQ", "SPEC\nMAP", "CORR", "LVLS", "SCOP" } },
        { "correlation mode", formatCorrelationMode, { "PHASE", "FREQ", "SIGNED" } },
    };
    // Steps of 0.25 are exact in binary, so the sweep lands on exact halves such as 2.5 and on
    // values 2.5 below and 1.5 above the ends of the range.
    for (const auto& table : tables)
        for (double value = -2.5; value <= table.entries.size() + 1.5; value += 0.25)
        {
            SCOPED_TRACE (juce::String (table.name) + " at " + juce::String (value));
            // `nearbyint` in the default mode rounds halves to even, so 2.5 gives 2 and 3.5 gives
            // 4; `jlimit` then clamps, so -1 expects entry 0.
            const auto expected = juce::jlimit (0, table.entries.size() - 1, (int) std::nearbyint (value));
            // `indexOf` gives -1 for a text missing from the table, so a misspelt entry also fails
            // here.
            EXPECT_EQ (table.entries.indexOf (table.format (value)), expected);
        }
}

// A host may run its message thread in any rounding mode; nearestEven and the integer texts must come
// out the same in each (a product such as the percent's value x 100 rounds in the mode before it
// gets here, so those texts are not compared). The references are taken in the default mode, before
// the mode changes: fixed edges over the whole double range, then random doubles of every magnitude.
TEST (SettingsValueFormats, NearestEvenAndTheTextsDoNotDependOnTheRoundingMode)
{
    // 2^52 and 2^53: from 2^52 up every double is a whole number, and from 2^53 up doubles are two
    // apart.
    constexpr double p52 = 4503599627370496.0, p53 = 9007199254740992.0;
    // Fixed edges: signed zeros, exact halves, the largest double below one half, subnormals,
    // halves just below 2^52, values beyond 2^53, infinities and the extreme finite values.
    std::vector<double> inputs { 0.0, -0.0, 0.3, -0.3, 0.5, -0.5, 1.5, 2.4, 2.5, -2.4, -2.5, 3.5, 0.49999999999999994,
                                 -0.49999999999999994, 1.0e-310, -1.0e-310, p52 - 1.5, p52 - 0.5, -(p52 - 0.5), p52 + 1.0,
                                 -(p52 + 1.0), p53 - 1.0, p53 + 2.0, -(p53 + 2.0), 1.0e300, -1.0e300,
                                 std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                 std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest() };
    // A fixed seed keeps the random inputs identical from run to run.
    std::mt19937_64 random (51);
    for (int i = 0; i < 4000; ++i)
    {
        // `random() % 120 - 20` gives exponents from -20 to 99, so magnitudes run from 2^-20 to
        // 2^99.
        const auto magnitude = std::ldexp (1.0, (int) (random() % 120) - 20);
        inputs.push_back (std::uniform_real_distribution<double> (-magnitude, magnitude) (random));
        // For magnitudes of 2^52 and above the sum rounds, so no exact half is added there.
        inputs.push_back (std::floor (inputs.back()) + 0.5);   // an exact half where one exists
    }

    std::vector<double> expected;
    std::vector<juce::String> texts;
    for (const auto x : inputs)
    {
        // The references are taken before any mode change, so the default round-half-to-even
        // applies; clamping to ±2^53 makes the infinities and the extreme finite values expect
        // ±2^53.
        expected.push_back (juce::jlimit (-p53, p53, std::nearbyint (x)));
        texts.push_back (formatIntegerValue (x));
    }
    EXPECT_EQ (formatIntegerValue (2.4), "2");

    // Saved so that the tests after this one run in the mode they started in, even after a
    // failure.
    const auto saved = std::fegetround();
    int failures = 0;
    // The four standard modes of `<cfenv>`, each checked against the same references.
    for (const auto mode : { FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO })
    {
        std::fesetround (mode);
        for (std::size_t i = 0; i < inputs.size(); ++i)
        {
            // The volatile read makes `x` a run-time value, so the calls below are evaluated after
            // `fesetround` and not folded at compile time.
            const volatile double x = inputs[i];
            const auto rounded = nearestEven (x);
            const auto text = formatIntegerValue (x);
            // `signbit` separates -0.0 from 0.0: -0.3 gives -0.0 as its reference, and
            // `nearestEven` must keep that sign.
            const auto same = rounded == expected[i] && std::signbit (rounded) == std::signbit (expected[i]) && text == texts[i];
            // Every mismatch is counted, but only the first ten are reported, to keep the output
            // short.
            if (! same && ++failures <= 10)
            {
                // Builds the message in the saved mode, so that formatting the doubles in it does
                // not depend on the mode under test, then switches back to continue.
                std::fesetround (saved);
                ADD_FAILURE() << "mode " << mode << ": " << juce::String (inputs[i], 17) << " gives " << rounded << " ("
                              << text << "), expected " << expected[i] << " (" << texts[i] << ")";
                std::fesetround (mode);
            }
        }
        EXPECT_EQ (formatIntegerValue (2.4), "2") << mode;
        // NaN must come out as zero; the `==` comparison also accepts -0.0 here.
        EXPECT_TRUE (nearestEven (std::numeric_limits<double>::quiet_NaN()) == 0.0) << mode;
    }
    std::fesetround (saved);
    // One final check covers the mismatches counted past the ten that were reported.
    EXPECT_EQ (failures, 0);
}
} // namespace

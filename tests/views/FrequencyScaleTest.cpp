/*
 * Checks the frequency-axis helpers against formulas written out separately from the code under
 * test. frequencyAt maps a 0..1 position between a low and a high frequency to hertz, and
 * axisCoordinate gives the axis coordinate of a frequency. The local coordinate function restates
 * the four axis definitions, so the tests can map frequencyAt's results back to positions without
 * relying on the code being tested. Other tests fix how a parameter value rounds and clamps to a
 * Scale, and what tolerance approximatelyEqual uses at zero, at infinities and for NaN.
 */
#include "engines/ApproximatelyEqual.h"
#include "views/FrequencyScale.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

namespace
{
using wek::frequency_scale::Scale;
using wek::frequency_scale::axisCoordinate;
using wek::frequency_scale::frequencyAt;

/** Independent axis coordinates, written from the axis definitions. */
double coordinate (Scale scale, double f)
{
    switch (scale)
    {
        case Scale::linear: return f;
        // The clamp at 1e-6 keeps 0 Hz finite, so a logarithmic axis starting at 0 Hz really
        // starts at 1e-6 Hz, as one of the cases below expects.
        case Scale::logarithmic: return std::log (std::max (f, 1e-6));
        // Below 100 Hz the coordinate is linear, running from -1 at 0 Hz to 0 at 100 Hz. Above 100
        // Hz it counts octaves. On 0..400 Hz the coordinate runs from -1 to 2, so t = 1/3 reaches
        // 0 (100 Hz), t = 2/3 reaches 1 (200 Hz) and t = 1/6 reaches -0.5 (50 Hz).
        case Scale::hybrid: return f < 100.0 ? f / 100.0 - 1.0 : std::log (f / 100.0) / std::log (2.0);
        case Scale::mel: return 2595.0 * std::log10 (1.0 + f / 700.0);
    }
    // Reached only for a value outside the four enumerators.
    return 0.0;
}

struct AxisCase
{
    Scale scale;
    float low, high, position, expectedHz;
};

TEST (FrequencyScale, FrequencyAtMatchesHandComputedValues)
{
    // On a logarithmic axis the midpoint is the geometric mean: for 10..1000 Hz, t = 0.5 gives ln
    // 100, which is 100 Hz.
    const std::array<AxisCase, 14> cases { {
        { Scale::linear, 0.0f, 1000.0f, 0.25f, 250.0f },
        { Scale::linear, 20.0f, 20000.0f, 1.0f, 20000.0f },
        { Scale::linear, 100.0f, 200.0f, -3.0f, 100.0f },          // position clamped to 0
        { Scale::linear, 100.0f, 200.0f, 7.0f, 200.0f },           // and to 1
        { Scale::logarithmic, 10.0f, 1000.0f, 0.5f, 100.0f },
        { Scale::logarithmic, 20.0f, 20000.0f, 0.0f, 20.0f },
        { Scale::logarithmic, 1000.0f, 1000.0f, 0.7f, 1000.0f },   // empty axis: the upper end is raised by 1e-6 only
        { Scale::logarithmic, 0.0f, 1000.0f, 0.0f, 1e-6f },        // the low end of a log axis is 1e-6 Hz
        { Scale::hybrid, 20.0f, 20000.0f, 0.0f, 20.0f },
        { Scale::hybrid, 0.0f, 400.0f, 1.0f / 3.0f, 100.0f },      // 0..100 Hz is as wide as an octave
        { Scale::hybrid, 0.0f, 400.0f, 2.0f / 3.0f, 200.0f },
        { Scale::hybrid, 0.0f, 400.0f, 1.0f / 6.0f, 50.0f },
        { Scale::mel, 0.0f, 700.0f, 1.0f, 700.0f },
        { Scale::linear, -50.0f, 100.0f, 0.0f, 0.0f },             // never below 0 Hz
    } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "scale " << (int) c.scale << " " << c.low << ".." << c.high << " at " << c.position);
        const auto f = frequencyAt (c.scale, c.low, c.high, c.position);
        // The tolerance is relative, 1e-4 of the expected value, with a 1e-9 floor. The floor lets
        // the 0 Hz case compare against an absolute bound.
        EXPECT_NEAR (f, c.expectedHz, std::max (1e-4f * c.expectedHz, 1e-9f));
    }
}

TEST (FrequencyScale, HybridAxisHitsExactly100HzWhereItsCoordinateIsZero)
{
    // On 20..20000 Hz u runs from -0.8 to log2(200); u = 0 at t = 0.8 / (0.8 + log2(200)).
    const auto t = (float) (0.8 / (0.8 + std::log2 (200.0)));
    // 20 Hz maps to 20/100 - 1 = -0.8 and 20000 Hz maps to log2 200, about 7.64, so t is about
    // 0.095.
    EXPECT_NEAR (frequencyAt (Scale::hybrid, 20.0f, 20000.0f, t), 100.0f, 1e-3f);
}

TEST (FrequencyScale, MelMidpointHasHalfTheMelValue)
{
    const auto f = frequencyAt (Scale::mel, 0.0f, 700.0f, 0.5f);
    // On 0..700 Hz the frequency at t = 0.5 must carry exactly half of 700 Hz's mel value. That is
    // 2595·log10 2 / 2, about 390.5.
    EXPECT_NEAR (coordinate (Scale::mel, f), coordinate (Scale::mel, 700.0) / 2.0, 1e-3);
}

TEST (FrequencyScale, PositionsAreLinearInTheAxisCoordinateOnEveryScale)
{
    // The inverse check: the coordinate of the frequency at t divides the axis at t.
    for (const auto scale : { Scale::linear, Scale::logarithmic, Scale::hybrid, Scale::mel })
        for (const auto& [low, high] : { std::pair { 20.0f, 20000.0f }, std::pair { 0.0f, 24000.0f }, std::pair { 55.0f, 880.0f } })
            for (int i = 0; i <= 16; ++i)
            {
                const auto t = (float) i / 16.0f;
                SCOPED_TRACE (testing::Message() << "scale " << (int) scale << " " << low << ".." << high << " t " << t);
                const auto f = frequencyAt (scale, low, high, t);
                ASSERT_TRUE (std::isfinite (f));
                const auto u0 = coordinate (scale, low), u1 = coordinate (scale, high);
                // Maps the frequency back to a position with the reference coordinates. On every
                // scale this must give t back, which shows that positions are linear in the axis
                // coordinate.
                const auto back = (coordinate (scale, f) - u0) / (u1 - u0);
                EXPECT_NEAR (back, t, 1e-5);
                // The tolerance is 1e-9 of the coordinate's size, but never below 1e-9 absolute,
                // so coordinates near zero are not held to an impossible relative bound.
                EXPECT_NEAR (axisCoordinate (scale, f), coordinate (scale, f), 1e-9 * std::max (1.0, std::abs (coordinate (scale, f))));
            }
}

TEST (FrequencyScale, ParameterValuesRoundAndClampToTheFourScales)
{
    using wek::frequency_scale::scaleFromParameter;
    using wek::frequency_scale::scaleFromValue;
    // Values round to the nearest scale index: 0.4 gives 0 (linear), 0.6 gives 1 (logarithmic) and
    // 2.6 gives 3 (mel).
    EXPECT_EQ (scaleFromValue (0.4f), Scale::linear);
    EXPECT_EQ (scaleFromValue (0.6f), Scale::logarithmic);
    EXPECT_EQ (scaleFromValue (2.0f), Scale::hybrid);
    EXPECT_EQ (scaleFromValue (2.6f), Scale::mel);
    // Values outside the range clamp to the end scales.
    EXPECT_EQ (scaleFromValue (9.0f), Scale::mel);
    EXPECT_EQ (scaleFromValue (-4.0f), Scale::linear);
    // NaN and a missing parameter both fall back to the hybrid scale.
    EXPECT_EQ (scaleFromValue (std::numeric_limits<float>::quiet_NaN()), Scale::hybrid);
    EXPECT_EQ (scaleFromParameter (nullptr), Scale::hybrid);
    std::atomic<float> value { 1.0f };
    EXPECT_EQ (scaleFromParameter (&value), Scale::logarithmic);
}

TEST (ApproximatelyEqual, UsesTheSmallestNormalAndOneEpsilonOfTheLargerMagnitude)
{
    using wek::dsp::approximatelyEqual;
    constexpr auto eps = std::numeric_limits<float>::epsilon();
    constexpr auto tiny = std::numeric_limits<float>::min();
    constexpr auto inf = std::numeric_limits<float>::infinity();
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();

    struct Case
    {
        float a, b;
        bool equal;
    };
    // Two values count as equal when they differ by at most one epsilon of the larger magnitude,
    // or by the smallest normal float near zero. Infinities equal only themselves, and NaN equals
    // nothing.
    const std::array<Case, 11> cases { {
        { 1.0f, 1.0f + eps, true },
        { 1.0f, 1.0f + 2.0f * eps, false },
        { -1.0f, -1.0f - eps, true },          // the library's rule fails here: it scales by max (a, b), not magnitudes
        { -100.0f, std::nextafter (-100.0f, -200.0f), true },
        { 0.0f, tiny, true },
        { 0.0f, 2.0f * tiny, false },
        { inf, inf, true },
        { inf, -inf, false },
        { inf, 3.0e38f, false },
        { nan, nan, false },
        { 0.0f, -0.0f, true },
    } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.a << " vs " << c.b);
        EXPECT_EQ (approximatelyEqual (c.a, c.b), c.equal);
        // Each case is checked in both argument orders, so the rule must be symmetric.
        EXPECT_EQ (approximatelyEqual (c.b, c.a), c.equal);
    }
    // The double overload uses the double epsilon, so a difference of 1e-12 near 1.0 is already
    // too large.
    EXPECT_TRUE (approximatelyEqual (1.0, 1.0 + std::numeric_limits<double>::epsilon()));
    EXPECT_FALSE (approximatelyEqual (1.0, 1.0 + 1e-12));
}
} // namespace

#include "views/FrequencySmoothing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

namespace
{
using wek::frequency_scale::Scale;
using wek::spectrum_processing::FrequencySmoothing;

constexpr float binHz = 48000.0f / 16384.0f;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

std::vector<double> flat (size_t n, double value) { return std::vector<double> (n, value); }

TEST (FrequencySmoothing, FlatInputStaysFlatOnEveryScaleAndAmount)
{
    for (const auto percent : { 1.0f, 30.0f, 100.0f })
    {
        const FrequencySmoothing smoothing (flat (8193, 0.25), percent);
        ASSERT_TRUE (smoothing.isSmoothing());
        for (const auto value : smoothing.getGrid())
            ASSERT_NEAR (value, 0.25, 1e-9) << percent << " %";

        for (const auto scale : { Scale::linear, Scale::logarithmic, Scale::hybrid, Scale::mel })
            for (const auto value : smoothing.displayColumns (scale, 20.0f, 20000.0f, binHz, 1920))
                ASSERT_NEAR (value, 0.25, 1e-12) << percent << " % scale " << (int) scale;
    }
}

TEST (FrequencySmoothing, GridSizeAndMarginFollowTheWidth)
{
    // 100 %: sigma = 384 / 3 / 2.35482 = 54.36 points, margin ceil (6 sigma) = 327 on each side.
    const FrequencySmoothing full (flat (8193, 1.0), 100.0f);
    EXPECT_DOUBLE_EQ (full.getGridOrigin(), -1.0 - 327.0 / 384.0);
    EXPECT_EQ (full.getGrid().size(), (size_t) (std::ceil ((std::log2 (8192.0) + 1.0) * 384.0) + 2 * 327 + 1));

    // 30 %: sigma = 16.31, margin 98.
    const FrequencySmoothing standard (flat (513, 1.0), 30.0f);
    EXPECT_DOUBLE_EQ (standard.getGridOrigin(), -1.0 - 98.0 / 384.0);
    EXPECT_EQ (standard.getGrid().size(), (size_t) (std::ceil ((std::log2 (512.0) + 1.0) * 384.0) + 2 * 98 + 1));
}

TEST (FrequencySmoothing, OneSpikeAtFullAmountWidensToAboutAThirdOfAnOctave)
{
    // A single bin at 1000 (power 1) among zeros: after smoothing the peak's width at half its
    // height, measured on the grid in octaves, is the blur's 1/3 octave widened a little by the
    // bin's own width (1/1000 of its frequency, negligible here) and the cell averaging.
    std::vector<double> values (8193, 0.0);
    values[1000] = 1.0;
    const FrequencySmoothing smoothing (std::move (values), 100.0f);
    const auto& grid = smoothing.getGrid();

    const auto peak = std::max_element (grid.begin(), grid.end());
    const auto peakIndex = (double) (peak - grid.begin());
    EXPECT_NEAR (smoothing.getGridOrigin() + peakIndex / 384.0, std::log2 (1000.0), 2.0 / 384.0);

    const auto half = *peak / 2.0;
    auto left = peak, right = peak;
    while (left != grid.begin() && *left > half)
        --left;
    while (right + 1 != grid.end() && *right > half)
        ++right;
    // Four forward-backward one-pole passes are a little more peaked than a Gaussian of the same
    // variance, so the half-maximum width comes out somewhat below a third of an octave...
    const auto widthOctaves = (double) (right - left) / 384.0;
    EXPECT_GT (widthOctaves, 0.25);
    EXPECT_LT (widthOctaves, 1.0 / 3.0);

    // ...while the spread is exactly that of a Gaussian 1/3 octave wide at half maximum.
    double mass = 0.0, mean = 0.0, variance = 0.0;
    for (size_t i = 0; i < grid.size(); ++i)
    {
        mass += grid[i];
        mean += grid[i] * (double) i;
    }
    mean /= mass;
    for (size_t i = 0; i < grid.size(); ++i)
        variance += grid[i] * ((double) i - mean) * ((double) i - mean);
    variance /= mass;
    EXPECT_NEAR (std::sqrt (variance) * 2.3548200450309493 / 384.0, 1.0 / 3.0, 0.005);

    // Smoothing spreads but keeps the integral of v (x) / x: the triangle of bin 1000 over 999..1001
    // holds 1001 ln (1001/1000) - 999 ln (1000/999), about 1/1000; each grid cell is ln 2 / 384 wide.
    double sum = 0.0;
    for (const auto value : grid)
        sum += value;
    const auto expected = 1001.0 * std::log (1001.0 / 1000.0) - 999.0 * std::log (1000.0 / 999.0);
    EXPECT_NEAR (sum * std::log (2.0) / 384.0, expected, 1e-3 * expected);
}

TEST (FrequencySmoothing, ZeroOrNonFinitePercentOrTooFewValuesBuildNoGrid)
{
    for (const auto percent : { 0.0f, -10.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
        EXPECT_FALSE (FrequencySmoothing (flat (513, 1.0), percent).isSmoothing()) << percent;
    EXPECT_FALSE (FrequencySmoothing (flat (1, 1.0), 50.0f).isSmoothing());
    EXPECT_TRUE (FrequencySmoothing (flat (2, 1.0), 50.0f).isSmoothing());
}

TEST (FrequencySmoothing, NonFiniteValuesCountAsSilence)
{
    const FrequencySmoothing smoothing ({ 0.0, nan, std::numeric_limits<double>::infinity(), 2.0 }, 0.0f);
    EXPECT_EQ (smoothing.getValues(), (std::vector<double> { 0.0, 0.0, 0.0, 2.0 }));
}

TEST (FrequencySmoothing, WithoutGridEachColumnIsTheMeanOfItsBins)
{
    // 10 Hz bins on a linear 0..100 Hz axis of 5 columns: bins 1..10 at 10..100 Hz fall into
    // columns of 20 Hz; 100 Hz (the top end) goes into the last column.
    std::vector<double> values (16);
    for (size_t k = 0; k < values.size(); ++k)
        values[k] = (double) k;
    const FrequencySmoothing smoothing (std::move (values), 0.0f);
    const auto columns = smoothing.displayColumns (Scale::linear, 0.0f, 100.0f, 10.0f, 5);
    const std::vector<double> expected { 1.0, 2.5, 4.5, 6.5, 9.0 }; // {1}, {2,3}, {4,5}, {6,7}, {8,9,10}
    ASSERT_EQ (columns.size(), expected.size());
    for (size_t j = 0; j < expected.size(); ++j)
        EXPECT_DOUBLE_EQ (columns[j], expected[j]) << j;
}

TEST (FrequencySmoothing, WithoutGridColumnsNarrowerThanABinStayEmpty)
{
    const FrequencySmoothing smoothing (flat (513, 1.0), 0.0f);
    const auto columns = smoothing.displayColumns (Scale::logarithmic, 20.0f, 20000.0f, 93.75f, 400);
    EXPECT_TRUE (std::isnan (columns.front())); // 20 Hz: below the first bin
    EXPECT_EQ (columns.back(), 1.0);
    int empty = 0;
    for (const auto value : columns)
        empty += std::isnan (value) ? 1 : 0;
    EXPECT_GT (empty, 50); // the low octaves, where a bin spans several columns
}

TEST (FrequencySmoothing, WithGridColumnsAboveTheHighestBinStayEmpty)
{
    // 513 bins of 10 Hz reach 5120 Hz; a 0..10240 Hz linear axis of 4 columns has centres at
    // 1280, 3840, 6400 and 8960 Hz.
    const FrequencySmoothing smoothing (flat (513, 3.0), 40.0f);
    const auto columns = smoothing.displayColumns (Scale::linear, 0.0f, 10240.0f, 10.0f, 4);
    EXPECT_NEAR (columns[0], 3.0, 1e-9);
    EXPECT_NEAR (columns[1], 3.0, 1e-9);
    EXPECT_TRUE (std::isnan (columns[2]));
    EXPECT_TRUE (std::isnan (columns[3]));
}

TEST (FrequencySmoothing, InvalidAxisOrBinWidthGivesOnlyEmptyColumns)
{
    const FrequencySmoothing smoothed (flat (513, 1.0), 30.0f);
    const FrequencySmoothing raw (flat (513, 1.0), 0.0f);
    const auto inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float low, high, binHz;
    };
    for (const auto& c : { Case { 100.0f, 100.0f, 10.0f }, Case { 200.0f, 100.0f, 10.0f }, Case { 20.0f, inf, 10.0f },
                           Case { std::nanf (""), 100.0f, 10.0f }, Case { 20.0f, 100.0f, 0.0f }, Case { 20.0f, 100.0f, -1.0f },
                           Case { 20.0f, 100.0f, inf } })
        for (const auto* smoothing : { &smoothed, &raw })
        {
            const auto columns = smoothing->displayColumns (Scale::hybrid, c.low, c.high, c.binHz, 7);
            ASSERT_EQ (columns.size(), 7u);
            for (const auto value : columns)
                EXPECT_TRUE (std::isnan (value)) << c.low << " " << c.high << " " << c.binHz;
        }
    EXPECT_TRUE (smoothed.displayColumns (Scale::hybrid, 20.0f, 100.0f, 10.0f, 0).empty());
    EXPECT_TRUE (std::isnan (FrequencySmoothing (flat (1, 1.0), 0.0f).displayColumns (Scale::linear, 0.0f, 10.0f, 1.0f, 1)[0]));
}
} // namespace

namespace
{
TEST (FrequencySmoothing, AGridIsTheSameWhateverGridsTheThreadBuiltBefore)
{
    // Each case on a fresh thread gives the reference; then all of them one after the other on one
    // thread, where what the earlier grids left behind (size, amount) must not leak into the next.
    struct Case
    {
        int bins;
        float percent, phase;
    };
    const Case cases[] { { 257, 30.0f, 0.0f }, { 257, 30.0f, 1.0f }, { 1025, 30.0f, 2.0f }, { 257, 80.0f, 3.0f },
                         { 257, 30.0f, 4.0f }, { 64, 5.0f, 5.0f }, { 1000, 30.0f, 6.0f }, { 1001, 30.0f, 7.0f } };
    const auto gridOf = [] (const Case& c)
    {
        std::vector<double> values;
        for (int k = 0; k < c.bins; ++k)
            values.push_back (1.0 + 0.5 * std::sin (0.37 * k + c.phase) + (k % 17 == 0 ? 4.0 : 0.0));
        return FrequencySmoothing (std::move (values), c.percent).getGrid();
    };

    std::vector<std::vector<double>> fresh;
    for (const auto& c : cases)
        std::thread ([&] { fresh.push_back (gridOf (c)); }).join();

    for (std::size_t i = 0; i < std::size (cases); ++i)
    {
        SCOPED_TRACE (i);
        const auto grid = gridOf (cases[i]);
        ASSERT_FALSE (grid.empty());
        EXPECT_EQ (grid, fresh[i]);
    }
}
} // namespace

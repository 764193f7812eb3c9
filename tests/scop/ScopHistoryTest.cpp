/*
 * Checks the history's column rebinning, its resize and clear across every stored envelope, and
 * its running wideband extrema. An empty column is marked by FLT_MAX as its minimum and -FLT_MAX
 * as its maximum, which the cases write through none.
 */
#include "engines/ScopHistory.h"

#include <gtest/gtest.h>

#include <cfloat>

using wek::ScopHistory;
using wek::scop::Envelope;

namespace
{
constexpr float none = FLT_MAX;

Envelope envelope (std::vector<float> minima, std::vector<float> maxima)
{
    return { std::move (minima), std::move (maxima) };
}
} // namespace

TEST (ScopHistory, ResizeMergesAndSpreadsColumns)
{
    struct Case
    {
        const char* name;
        Envelope old;
        std::uint64_t columns;
        Envelope expected;
    };
    // Each new column takes the minimum and maximum of every old column it overlaps. Going from 5
    // to 3, column 1 spans old 1.67 to 3.33, covering old columns 1..3, so it gets minimum 2 and
    // maximum 4.
    const std::vector<Case> cases {
        { "4 to 2 merges pairs", envelope ({ 1, -2, 3, 0 }, { 2, 5, 4, 1 }), 2, envelope ({ -2, 0 }, { 5, 4 }) },
        { "2 to 4 copies each column twice", envelope ({ -1, 2 }, { 1, 3 }), 4, envelope ({ -1, -1, 2, 2 }, { 1, 1, 3, 3 }) },
        { "3 to 2 shares the middle column", envelope ({ 0, -5, 1 }, { 1, -4, 2 }), 2, envelope ({ -5, -5 }, { 1, 2 }) },
        { "2 to 3 overlaps in the middle", envelope ({ 0, 10 }, { 1, 11 }), 3, envelope ({ 0, 0, 10 }, { 1, 11, 11 }) },
        { "empty columns stay empty", envelope ({ none, none, 3, none }, { -none, -none, 4, -none }), 2,
          envelope ({ none, 3 }, { -none, 4 }) },
        { "empty columns are skipped when merging", envelope ({ none, 7 }, { -none, 8 }), 1, envelope ({ 7 }, { 8 }) },
        { "from nothing", envelope ({}, {}), 3, envelope ({ none, none, none }, { -none, -none, -none }) },
        { "to nothing", envelope ({ 1, 2 }, { 3, 4 }), 0, envelope ({}, {}) },
        { "unequal lengths start over", envelope ({ 1, 2 }, { 3 }), 2, envelope ({ none, none }, { -none, -none }) },
        { "5 to 3", envelope ({ 1, 2, 3, 4, 5 }, { 1, 2, 3, 4, 5 }), 3, envelope ({ 1, 2, 4 }, { 2, 4, 5 }) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto result = ScopHistory::rebin (c.old, c.columns);
        EXPECT_EQ (result.minima, c.expected.minima);
        EXPECT_EQ (result.maxima, c.expected.maxima);
    }
}

TEST (ScopHistory, ResizeAndClearReachEveryEnvelope)
{
    auto history = std::make_unique<ScopHistory>();
    // Each of the four traces gets four columns, and column 2 is empty.
    for (std::size_t a = 0; a < history->envelopes.size(); ++a)
        for (std::size_t t = 0; t < 4; ++t)
            history->envelopes[a][t] = envelope ({ (float) a, (float) t, none, 1 }, { (float) a + 1, (float) t + 1, -none, 2 });

    // Going to 2 merges columns 0-1 and 2-3. The empty column is skipped, so column 1 keeps 1 and
    // 2.
    history->resize (2);
    for (std::size_t a = 0; a < history->envelopes.size(); ++a)
        for (std::size_t t = 0; t < 4; ++t)
        {
            const auto& e = history->envelopes[a][t];
            EXPECT_EQ (e.minima, (std::vector<float> { std::min ((float) a, (float) t), 1 })) << a << " " << t;
            EXPECT_EQ (e.maxima, (std::vector<float> { std::max ((float) a, (float) t) + 1, 2 })) << a << " " << t;
            EXPECT_TRUE (e.hasData (0));
        }

    // Clearing keeps the two columns but marks every one of them empty.
    history->clearRecordedData();
    for (const auto& traces : history->envelopes)
        for (const auto& e : traces)
        {
            ASSERT_EQ (e.minima.size(), 2u);
            EXPECT_FALSE (e.hasData (0));
            EXPECT_FALSE (e.hasData (1));
        }
}

TEST (ScopHistory, AccumulatesWidebandExtrema)
{
    auto history = std::make_unique<ScopHistory>();
    EXPECT_EQ (history->widebandMinima[0], FLT_MAX);
    EXPECT_EQ (history->widebandMaxima[3], -FLT_MAX);

    const float minimaA[] = { -1, -2, 0.5f, 3 }, maximaA[] = { 1, 2, 0.75f, 4 };
    const float minimaB[] = { -0.5f, -3, 0.25f, 5 }, maximaB[] = { 2, 1, 0.5f, 6 };
    // Each call folds four values per trace into the running extremes, so trace 1's minimum
    // becomes min(-2, -3) = -3.
    history->accumulateWidebandExtrema (minimaA, maximaA);
    history->accumulateWidebandExtrema (minimaB, maximaB);
    EXPECT_EQ (history->widebandMinima, (ScopHistory::Extrema { -1, -3, 0.25f, 3 }));
    EXPECT_EQ (history->widebandMaxima, (ScopHistory::Extrema { 2, 2, 0.75f, 6 }));

    // The reset returns both the wideband and the band extremes to their starting values.
    history->resetRunningExtrema();
    EXPECT_EQ (history->widebandMinima[1], FLT_MAX);
    EXPECT_EQ (history->bandMaxima[5][2], -FLT_MAX);
}

/*
 * Tests for the processor's page and layout state. They check how the module and spec/view
 * parameters combine into a display choice, how the page setters clamp their input and skip writes
 * that change nothing, and how the frequency correlation range is constrained. They also cover how
 * scope band weights, the single-view band and the editor size are kept as properties on the
 * parameter state tree. Values go in through setPlain or direct tree writes, and come back through
 * plain, the getters, or stateChangeCounter, which counts notifications.
 */
#include "state/ProcessorTestAccess.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

using namespace wek::test;

TEST (PageState, DisplayChoiceFollowsModuleAndView)
{
    struct Case { float module, view; int display; };
    // The view only matters on module 0, where it picks display 0 or 1; modules 1, 2 and 3 map to
    // displays 2, 3 and 4 whatever the view.
    const std::array<Case, 8> cases { { { 0, 0, 0 }, { 0, 1, 1 }, { 1, 0, 2 }, { 1, 1, 2 }, { 2, 1, 3 }, { 3, 0, 4 }, { 3, 1, 4 }, { 2, 0, 3 } } };
    for (const auto c : cases)
    {
        PluginProcessor p;
        setPlain (p, "module", c.module);
        setPlain (p, "spec/view", c.view);
        EXPECT_EQ (p.getDisplayChoiceIndex(), c.display) << c.module << " " << c.view;
    }
}

TEST (PageState, SettersChangeOnlyWhatDiffersAndNotifyOnce)
{
    PluginProcessor p;
    auto changes = p.stateChangeCounter.load();
    // Each of these asks for what a fresh processor already holds, and -3 clamps to mode 0, so
    // none of them may notify.
    p.setAnalyzerPageState (wek::AnalyzerPage::spectrum);
    p.setSpecMapView (false);
    p.setCorrMode (0);
    p.setCorrMode (-3);
    EXPECT_EQ (p.stateChangeCounter.load(), changes);

    p.setAnalyzerPageState (wek::AnalyzerPage::levels);
    EXPECT_EQ (plain (p, "module"), 2.0f);
    // One for the parameter change, one for the setter's own notification.
    EXPECT_EQ (p.stateChangeCounter.load(), changes + 2);

    p.setSpecMapView (true);
    EXPECT_EQ (plain (p, "spec/view"), 1.0f);

    struct Case { int requested, selected; };
    // Requests clamp into 0..2: 7 selects 2 and -3 selects 0.
    for (const auto c : std::array<Case, 4> { { { 7, 2 }, { 1, 1 }, { -3, 0 }, { 2, 2 } } })
    {
        p.setCorrMode (c.requested);
        EXPECT_EQ (plain (p, "corr/mode"), (float) c.selected) << c.requested;
    }
}

TEST (PageState, CorrelationRangeIsConstrainedOnlyInFreqMode)
{
    struct Case { float low, high, expectedLow, expectedHigh; };
    // The high end is raised to at least low + 0.01, e.g. 0.5..0.505 becomes 0.5..0.51 and the
    // inverted 0.8..0.3 becomes 0.8..0.81. When low is 1.0, high stays at 1.0 and low drops to
    // 0.99.
    const std::array<Case, 5> cases { {
        { 0.5f, 0.505f, 0.5f, 0.51f },
        { 1.0f, 1.0f, 0.99f, 1.0f },
        { 0.2f, 0.9f, 0.2f, 0.9f },
        { 0.8f, 0.3f, 0.8f, 0.81f },
        { 0.0f, 0.0f, 0.0f, 0.01f },
    } };

    for (const auto c : cases)
    {
        SCOPED_TRACE (juce::String (c.low) + ".." + juce::String (c.high));
        PluginProcessor p;
        setPlain (p, "corr/freq/range-low", c.low);
        setPlain (p, "corr/freq/range-high", c.high);
        // The signed range is set inverted on purpose: mode 2 and constrainCorrRangeForMode (0)
        // must both leave it as it is.
        setPlain (p, "corr/signed/range-low", 0.6f);
        setPlain (p, "corr/signed/range-high", -0.6f);

        p.setCorrMode (2);
        EXPECT_NEAR (plain (p, "corr/signed/range-low"), 0.6f, 1.0e-6f);
        EXPECT_NEAR (plain (p, "corr/signed/range-high"), -0.6f, 1.0e-6f);
        p.constrainCorrRangeForMode (0);
        EXPECT_NEAR (plain (p, "corr/signed/range-high"), -0.6f, 1.0e-6f);

        p.setCorrMode (1);
        EXPECT_NEAR (plain (p, "corr/freq/range-low"), c.expectedLow, 1.0e-6f);
        EXPECT_NEAR (plain (p, "corr/freq/range-high"), c.expectedHigh, 1.0e-6f);
        EXPECT_GE (plain (p, "corr/freq/range-high") - plain (p, "corr/freq/range-low"), 0.01f - 1.0e-6f);
    }
}

TEST (ScopLayout, StoredWeightsReadNormalisedWithInvalidOnesCountingAsOne)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    struct Case { std::array<double, 6> stored; std::array<float, 6> expected; };
    // Zero, negative and NaN stored weights each count as 1, so the second case reads as six ones
    // and gives 1/6 each; the third sums to 20.
    const std::array<Case, 3> cases { {
        { { 2, 2, 2, 2, 2, 2 }, { 1 / 6.f, 1 / 6.f, 1 / 6.f, 1 / 6.f, 1 / 6.f, 1 / 6.f } },
        { { 1, 0, -1, nan, 1, 1 }, { 1 / 6.f, 1 / 6.f, 1 / 6.f, 1 / 6.f, 1 / 6.f, 1 / 6.f } },
        { { 1, 2, 3, 4, 5, 5 }, { 1 / 20.f, 2 / 20.f, 3 / 20.f, 4 / 20.f, 5 / 20.f, 5 / 20.f } },
    } };

    for (const auto& c : cases)
    {
        PluginProcessor p;
        for (int band = 0; band < 6; ++band)
            p.parameters.state.setProperty ("wek.scop.height" + juce::String (band + 1), c.stored[(size_t) band], nullptr);
        const auto weights = p.getScopBandHeightWeights();
        for (size_t band = 0; band < 6; ++band)
            EXPECT_NEAR (weights[band], c.expected[band], 1.0e-7f) << band;
    }

    // A processor with no stored heights reads equal weights.
    PluginProcessor fresh;
    for (const auto weight : fresh.getScopBandHeightWeights())
        EXPECT_NEAR (weight, 1.0f / 6.0f, 1.0e-7f);
}

TEST (ScopLayout, WrittenWeightsAreCleanedAndNormalised)
{
    PluginProcessor p;
    p.setScopBandHeightWeights ({ 1, 1, 1, 1, 1, 0 });
    // The written 0 becomes 0.001, so the five ones and 0.001 sum to 5.001 and each band is stored
    // already normalised.
    const double sum = 5.001;
    for (int band = 0; band < 5; ++band)
        EXPECT_NEAR ((double) p.parameters.state["wek.scop.height" + juce::String (band + 1)], 1.0 / sum, 1.0e-7);
    EXPECT_NEAR ((double) p.parameters.state["wek.scop.height6"], 0.001 / sum, 1.0e-7);

    // Infinity counts as 1 and -4 becomes 0.001, giving the same 5.001 sum as above.
    p.setScopBandHeightWeights ({ std::numeric_limits<float>::infinity(), -4, 1, 1, 1, 1 });
    const auto weights = p.getScopBandHeightWeights();
    EXPECT_NEAR (weights[0], 1.0f / 5.001f, 1.0e-6f);
    EXPECT_NEAR (weights[1], 0.001f / 5.001f, 1.0e-6f);

    // Bands within 1e-5 of what is stored are not written.
    PluginProcessor q;
    q.parameters.state.setProperty ("wek.scop.height1", 5.0, nullptr);
    const auto changes = q.stateChangeCounter.load();
    // The stored 5 with five absent bands reads as {5,1,1,1,1,1}/10, the same as this request once
    // normalised. Nothing is written and the counter does not move.
    q.setScopBandHeightWeights ({ 5, 1, 1, 1, 1, 1 });
    EXPECT_EQ ((double) q.parameters.state["wek.scop.height1"], 5.0);
    EXPECT_FALSE (q.parameters.state.hasProperty ("wek.scop.height2"));
    EXPECT_EQ (q.stateChangeCounter.load(), changes);
}

TEST (ScopLayout, EqualHeightsAndTheFullSourceView)
{
    PluginProcessor p;
    p.setScopBandHeightWeights ({ 1, 2, 3, 4, 5, 6 });
    // Turning equal height on overwrites the stored unequal weights with 1/6 each.
    p.setScopBandsEqualHeight (true);
    EXPECT_EQ (plain (p, "scop/equal-height"), 1.0f);
    for (int band = 1; band <= 6; ++band)
        EXPECT_NEAR ((double) p.parameters.state["wek.scop.height" + juce::String (band)], 1.0 / 6.0, 1.0e-7);

    p.setScopSingleViewBand (3);
    // Switching the full source view off leaves the chosen single band alone; switching it on
    // clears it to -1.
    p.setScopFullSourceView (false);
    EXPECT_EQ (p.getScopSingleViewBand(), 3);
    p.setScopFullSourceView (true);
    EXPECT_EQ (plain (p, "scop/overall-full"), 1.0f);
    EXPECT_EQ (p.getScopSingleViewBand(), -1);
}

TEST (ScopLayout, SingleViewBandIsClamped)
{
    PluginProcessor p;
    EXPECT_EQ (p.getScopSingleViewBand(), -1);
    struct Case { int stored, read; };
    // Stored values clamp into -1..5 on reading (9 reads 5, -7 reads -1), and setting clamps the
    // same way before storing.
    for (const auto c : std::array<Case, 4> { { { 9, 5 }, { -7, -1 }, { 0, 0 }, { 4, 4 } } })
    {
        p.parameters.state.setProperty ("wek.scop.singleView", c.stored, nullptr);
        EXPECT_EQ (p.getScopSingleViewBand(), c.read) << c.stored;
    }
    p.setScopSingleViewBand (12);
    EXPECT_EQ ((int) p.parameters.state["wek.scop.singleView"], 5);
    p.setScopSingleViewBand (-40);
    EXPECT_EQ ((int) p.parameters.state["wek.scop.singleView"], -1);
}

TEST (ScopLayout, CrossoversComeFromTheParameters)
{
    PluginProcessor p;
    // cross-3 is the third crossover, so it lands at index 2.
    const std::array<double, 5> defaults { 134, 523, 2093, 5000, 10000 };
    for (size_t k = 0; k < 5; ++k)
        EXPECT_NEAR (p.getCrossoverFrequencies()[k], defaults[k], 1.0e-3);

    setPlain (p, "scop/cross-3", 1500.0f);
    EXPECT_NEAR (p.getCrossoverFrequencies()[2], 1500.0, 1.0e-3);
}

TEST (EditorSize, WrittenOnlyForAPositiveSizeAndOnlyOnChange)
{
    PluginProcessor p;
    // The atomics follow any size, but a zero width stores no property.
    p.setLastEditorSize (0, 500);
    EXPECT_EQ (p.lastEditorWidth.load(), 0);
    EXPECT_EQ (p.lastEditorHeight.load(), 500);
    EXPECT_FALSE (p.parameters.state.hasProperty ("wek.editor.width"));

    const auto changes = p.stateChangeCounter.load();
    p.setLastEditorSize (800, 600);
    EXPECT_EQ ((int) p.parameters.state["wek.editor.width"], 800);
    EXPECT_EQ ((int) p.parameters.state["wek.editor.height"], 600);
    const auto afterFirst = p.stateChangeCounter.load();
    // Each of the two root properties changed counts once; the same size again writes nothing.
    EXPECT_EQ (afterFirst, changes + 2);
    p.setLastEditorSize (800, 600);
    EXPECT_EQ (p.stateChangeCounter.load(), afterFirst);
}

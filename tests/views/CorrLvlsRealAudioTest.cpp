// Both pages fed with real audio through the real processor, checked as a user reads them.
#include "CorrLvlsTestSupport.h"

#include "views/CorrView.h"
#include "views/LvlsView.h"

#include <gtest/gtest.h>

namespace
{
/** The mean row where the red graph colour (index 0) crosses a pixel column; -1 without it. */
float redRow (const juce::Image& image, int x, int maxRow)
{
    double sum = 0.0, weight = 0.0;
    for (int y = 0; y < maxRow; ++y)
    {
        const auto p = image.getPixelAt (x, y);
        const auto w = std::max (0, p.getRed() - p.getGreen());
        sum += w * (y + 0.5);
        weight += w;
    }
    return weight > 0.0 ? (float) (sum / weight) : -1.0f;
}

TEST (LvlsRealAudio, SineAtMinus20ReadsMinus20InPeakAndTruePeak)
{
    PluginProcessor processor;
    wek::test::setPlainParameter (processor, "module", 2.0f);
    wek::test::feedStereoSine (processor, 2.0, 1000.0, 0.1, false);

    LvlsView view (processor);
    view.setSize (1200, 500);
    std::uint32_t now = 100;
    view.setClock ([&now] { return now; });
    ASSERT_TRUE (view.update());
    using namespace wek::lvls::display;
    EXPECT_EQ (formatPeakBox (view.getReadout (0)[0]), "-020.00") << "L peak readout";
    EXPECT_EQ (formatPeakBox (view.getReadout (0)[1]), "-020.00") << "R peak readout";
    EXPECT_EQ (formatPeakBox (view.getMaximumTruePeak()), "-020.00") << "TP row";
    EXPECT_EQ (view.getCachedText (LvlsView::TextIndex::peakLr), "+000.00");
    EXPECT_EQ (view.getCachedText (LvlsView::TextIndex::peakMs), "+inf") << "no side signal";
    EXPECT_EQ (view.getCachedText (LvlsView::TextIndex::positiveHalfWave), "050.00");

    // A second of the same sine, then one latch: the readout is the interval's true peak.
    wek::test::feedStereoSine (processor, 1.0, 1000.0, 0.1, false);
    now += 1000;
    ASSERT_TRUE (view.update());
    EXPECT_EQ (formatPeakBox (view.getReadout (0)[0]), "-020.00");
    EXPECT_NEAR (view.getLiveValue (LvlsView::LiveIndex::integrated), -20.0f, 0.1f) << "-20 dBFS at 1 kHz in both channels: -20 LUFS";
}

TEST (CorrRealAudio, InPhaseAndAntiPhaseSinesLieOnTheOuterRows)
{
    for (auto [antiPhase, row] : { std::pair { false, 0.0f }, std::pair { true, 300.0f } })
    {
        SCOPED_TRACE (antiPhase ? "anti-phase" : "in phase");
        PluginProcessor processor;
        wek::test::setPlainParameter (processor, "module", 1.0f);
        wek::test::feedStereoSine (processor, 2.0, 1000.0, 0.1, antiPhase);
        CorrView view (processor);
        view.setSize (622, 322);
        wek::test::setPlainParameter (processor, "corr/phase/filled", 0.0f);
        wek::test::setPlainParameter (processor, "corr/phase/graph-1-color", 0.0f);
        ASSERT_TRUE (view.tick());
        const auto image = view.createComponentSnapshot (view.getLocalBounds(), false, 1.0f);
        // Up to a few kHz; far above the tone the bins hold next to no energy.
        for (int x : { 100, 250, 400 })
            EXPECT_NEAR (redRow (image, x, 305), row, 1.0f) << x;
    }
}
} // namespace

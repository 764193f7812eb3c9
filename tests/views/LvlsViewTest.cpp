/*
 * Exercises LvlsView, the levels page with a peak/RMS part, a loudness part and a metrics part,
 * against a real PluginProcessor. The tests cover box text formatting, minimum and shared part
 * widths, readout latching at the readout interval, resets, header buttons bound to parameters,
 * bar placement in pixels, partial repaints and the offline display. The fixture gives the view a
 * clock reading `now`, so tests move time by hand. publish() writes record values and bumps
 * frameCounter as the audio thread would, so the next update() sees a new frame. Parameters are
 * set first and take effect on the following update(), resized() or refreshPersistentViewState().
 */
#include "CorrLvlsTestSupport.h"

#include "ui/Font.h"
#include "ui/Palette.h"
#include "views/LvlsView.h"
#include "support/RepaintCollector.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using namespace wek::lvls::display;
namespace rec = wek::lvls::rec;

// Differences use a sign, three integer digits and two decimals. A level at -119.95 or below
// counts as minus infinity, and two such levels give "---". For example, -6 minus -12.5 gives
// +006.50, and -3.001 minus -3.004 is 0.003, which rounds to +000.00.
TEST (LvlsFormatting, LevelDifferencesAndInfinityThresholds)
{
    struct Case
    {
        float a, b;
        const char* text;
    };
    const Case differences[] = {
        { -3.001f, -3.004f, "+000.00" }, { -120.0f, -10.0f, "-inf" },   { -10.0f, -120.0f, "+inf" },
        { -120.0f, -120.0f, "---" },     { -6.0f, -12.5f, "+006.50" },  { -12.5f, -6.0f, "-006.50" },
        { -119.95f, -3.0f, "-inf" },     { -119.94f, -3.0f, "-116.94" }, { 0.004f, 0.0f, "+000.00" },
    };
    for (const auto& c : differences)
    {
        SCOPED_TRACE (juce::String (c.a) + " - " + juce::String (c.b));
        EXPECT_EQ (formatLevelDifference (c.a, c.b), c.text);
    }

    // Peak, RMS and true-peak boxes switch to "-inf" at -119.95, loudness boxes already at -119.9.
    EXPECT_EQ (formatPeakBox (-119.95f), "-inf");
    EXPECT_EQ (formatPeakBox (-119.94f), "-119.94");
    EXPECT_EQ (formatPeakBox (-20.0f), "-020.00");
    EXPECT_EQ (formatPeakBox (3.5f), "+003.50");
    EXPECT_EQ (formatLoudnessBox (-119.9f), "-inf");
    EXPECT_EQ (formatLoudnessBox (-119.89f), "-119.89");
    EXPECT_EQ (formatLoudnessBox (-23.0f), "-023.00");
}

struct LvlsViewFixture : public ::testing::Test
{
    PluginProcessor processor;
    // Tests add to this value to step through readout intervals. For example, 100 + 400 + 500
    // after the first latch makes one 1000 interval.
    std::uint32_t now = 5000;
    std::unique_ptr<LvlsView> view;

    void SetUp() override
    {
        view = std::make_unique<LvlsView>(processor);
        // The lambda captures the fixture, so the view reads whatever `now` holds at the time of
        // each update.
        view->setClock ([this] { return now; });
    }

    /** Writes fake record values into a meter and counts a frame, as the audio thread would. */
    static void publish (wek::lvls::LvlsProcessor& meter, std::initializer_list<std::pair<int, float>> values)
    {
        for (auto [index, value] : values)
            meter.record[(size_t) index].store (value);
        // Counting a frame marks the stored values as a fresh frame from the audio thread.
        meter.frameCounter.fetch_add (1);
    }
    void setParameter (const char* id, float value) { ASSERT_TRUE (wek::test::setPlainParameter (processor, id, value)); }
};

TEST_F (LvlsViewFixture, MinimumWidthsComeFromTheFixedTexts)
{
    const auto w = [] (const char* t) { return wek::ui::textControlWidth (t); };
    // A value column is at least 108 px wide, or wider if "0000000" needs more.
    const auto col = std::max (w ("0000000"), 108);
    const auto parts = LvlsView::getMinimumPartWidths (32);
    // Part 0 needs the wider of two things: two value columns with an 8 px gap, or its header row.
    // The header row is the given width plus the three button labels plus 16 px. With 1000, as
    // below, the header row wins.
    EXPECT_EQ (parts[0], std::max (2 * col + 8, 32 + w ("PEAK") + w ("RMS") + w ("MS") + 16));
    EXPECT_EQ (parts[1], 3 * col + 16);
    EXPECT_EQ (parts[2], 2 * (w ("PEAK-LR-DIFF") + w ("0000000")) + 24);
    EXPECT_EQ (LvlsView::getMinimumPartWidths (1000)[0], 1000 + w ("PEAK") + w ("RMS") + w ("MS") + 16);
    EXPECT_EQ (metricsLabelWidth(), w ("PEAK-LR-DIFF"));
}

TEST_F (LvlsViewFixture, PartBoundsShareTheWidthOrFallBackToTheMinima)
{
    const auto m = LvlsView::getMinimumPartWidths (0);
    const auto sum = m[0] + m[1] + m[2];
    struct Case
    {
        const char* name;
        int width;
        bool visible[3];
        int expected[3]; // widths; x follows with 8 px gaps between visible parts
    };
    // Narrow case: 600 px minus two 8 px gaps minus the metrics minimum leaves R. R is split
    // between peak/RMS and loudness in proportion to their minimum widths.
    const auto R = 600 - 8 - 8 - m[2];
    const auto p0 = (int) std::lrint ((double) m[0] * R / (m[0] + m[1]));
    // Wide case: the sum of the minima, the two gaps and 900 px spare. Each part gets the larger
    // of its minimum and an equal third of the width without gaps.
    const auto wide = sum + 16 + 900;
    // Wide: the minima hold while an equal share would be smaller, the rest is shared equally.
    const auto share = (wide - 16) / 3;
    // With loudness hidden only one 8 px gap remains, so 1500 px splits into (1500 - 8) / 2 = 746
    // for each visible part.
    const Case cases[] = {
        { "none visible", 800, { false, false, false }, { 0, 0, 0 } },
        { "only metrics", 800, { false, false, true }, { 0, 0, 800 } },
        { "narrow: metrics keeps its minimum", 600, { true, true, true }, { p0, R - p0, m[2] } },
        { "exactly the minima", sum + 16, { true, true, true }, { m[0], m[1], m[2] } },
        { "wide", wide, { true, true, true },
          { std::max (m[0], share), std::max (m[1], share), std::max (m[2], share) } },
        { "loudness hidden", 1500, { true, false, true }, { 746, 0, 746 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setParameter ("lvls/peak-rms/visible", c.visible[0] ? 1.0f : 0.0f);
        setParameter ("lvls/loudness/visible", c.visible[1] ? 1.0f : 0.0f);
        setParameter ("lvls/metrics/visible", c.visible[2] ? 1.0f : 0.0f);
        view->setSize (c.width, 400);
        const auto parts = view->getPartBounds();
        // x advances by a part's width plus 8 only for visible parts, so hidden parts leave no
        // gap.
        int x = 0;
        for (int p = 0; p < 3; ++p)
        {
            if (! c.visible[p])
            {
                EXPECT_TRUE (parts[(size_t) p].isEmpty()) << p;
                continue;
            }
            EXPECT_EQ (parts[(size_t) p], juce::Rectangle<int> (x, 0, c.expected[p], 400)) << p;
            x += c.expected[p] + 8;
        }
    }
}

TEST_F (LvlsViewFixture, WideLayoutSumsToTheViewWidth)
{
    // An odd width that the layout cannot divide evenly. Rounding must still end the last part
    // exactly at the right edge.
    view->setSize (3001, 300);
    const auto parts = view->getPartBounds();
    EXPECT_EQ (parts[2].getRight(), 3001);
    EXPECT_EQ (parts[1].getX(), parts[0].getRight() + 8);
    EXPECT_EQ (parts[2].getX(), parts[1].getRight() + 8);
}

TEST_F (LvlsViewFixture, ReadoutLatchShowsATransientsTruePeakForOneInterval)
{
    setParameter ("lvls/readout-interval", 1000.0f);
    auto& meter = processor.peakRmsMeter;
    publish (meter, { { rec::decayingPeak, -30.0f } });
    // The first update after construction latches the readout at once, without waiting an
    // interval.
    ASSERT_TRUE (view->update()); // first update latches at once
    EXPECT_FLOAT_EQ (view->getReadout (0)[0], -30.0f);
    EXPECT_FALSE (view->update()) << "nothing changed: no update, no repaint";

    // A transient: its true peak (linear 0.5) arrives in the maxima, the decaying peak falls back.
    now += 100;
    // maxTruePeak is published as a linear amplitude, while the readouts are in dB: 0.5 latches as
    // 20·log10 0.5, about -6.02 dB.
    publish (meter, { { rec::decayingPeak, -8.0f }, { rec::maxTruePeak, 0.5f } });
    ASSERT_TRUE (view->update());
    EXPECT_FLOAT_EQ (view->getReadout (0)[0], -30.0f) << "no latch within the interval";
    EXPECT_FLOAT_EQ (view->getLiveValue (LvlsView::LiveIndex::decayingPeak), -8.0f) << "bars follow at once";
    // The view takes the accumulated maximum out of the meter and leaves 0 in the record.
    EXPECT_EQ (meter.record[rec::maxTruePeak].load(), 0.0f) << "the maximum was taken";
    now += 400;
    publish (meter, { { rec::decayingPeak, -30.0f } });
    view->update();

    now += 500; // one interval after the first latch
    ASSERT_TRUE (view->update());
    // At the interval boundary the latched readout is the interval's true-peak maximum, not the
    // decaying peak of -30.
    EXPECT_NEAR (view->getReadout (0)[0], 20.0f * std::log10 (0.5f), 1e-4f);
    EXPECT_NEAR (view->getReadout (0)[1], -120.0f, 1e-4f) << "no true peak on R in the interval";

    // An interval without new frames keeps the readout.
    now += 1000;
    // An update at an interval boundary reports a change even when no frame arrived, and the
    // previous maximum stays shown.
    EXPECT_TRUE (view->update());
    EXPECT_NEAR (view->getReadout (0)[0], 20.0f * std::log10 (0.5f), 1e-4f);
    now += 1000;
    view->update();
    EXPECT_NEAR (view->getReadout (0)[0], 20.0f * std::log10 (0.5f), 1e-4f);

    // The next interval with frames but a smaller true peak latches that one.
    now += 10;
    publish (meter, { { rec::decayingPeak, -40.0f }, { rec::maxTruePeak, 0.1f } });
    view->update();
    now += 1000;
    view->update();
    // The latch uses this interval's own maximum, 0.1, which is -20 dB, not the larger 0.5 seen
    // earlier.
    EXPECT_NEAR (view->getReadout (0)[0], -20.0f, 1e-4f);
}

TEST_F (LvlsViewFixture, IntervalZeroFollowsEveryUpdateAndDiscardsTruePeaks)
{
    setParameter ("lvls/readout-interval", 0.0f);
    auto& meter = processor.peakRmsMeter;
    publish (meter, { { rec::decayingPeak, -12.0f }, { rec::maxTruePeak, 0.9f } });
    ASSERT_TRUE (view->update());
    EXPECT_FLOAT_EQ (view->getReadout (0)[0], -12.0f);
    publish (meter, { { rec::decayingPeak, -14.0f } });
    ASSERT_TRUE (view->update());
    // With interval 0 the readout follows the decaying peak, and the published 0.9 maximum never
    // appears.
    EXPECT_FLOAT_EQ (view->getReadout (0)[0], -14.0f) << "decaying peak, not the discarded 0.9 maximum";

    // Switching to an interval latches at once, with the accumulated maxima cleared.
    publish (meter, { { rec::decayingPeak, -18.0f } });
    setParameter ("lvls/readout-interval", 500.0f);
    ASSERT_TRUE (view->update());
    EXPECT_FLOAT_EQ (view->getReadout (0)[0], -18.0f);
    now += 500;
    publish (meter, { { rec::decayingPeak, -19.0f } });
    view->update();
    // -120 is the readout floor. No true peak was published after the switch latched, so the
    // readout shows the floor.
    EXPECT_FLOAT_EQ (view->getReadout (0)[0], -120.0f) << "no true peak collected since the latch";
}

TEST_F (LvlsViewFixture, PendingResetShowsResetValuesAndTextsFallBack)
{
    auto& metrics = processor.metricsMeter;
    // From these values: peak L -6 minus R -9 gives +3.00, a positive half-wave energy of 60
    // leaves 40 for the negative half, the balance is +20, and the larger of the two maximum peaks
    // is -1.5.
    publish (metrics, { { rec::decayingPeak, -6.0f }, { rec::decayingPeak + 1, -9.0f }, { rec::positiveEnergy, 60.0f },
                        { rec::polarityBalance, 20.0f }, { rec::maxDecayingPeak, -3.0f }, { rec::maxDecayingPeak + 1, -1.5f } });
    ASSERT_TRUE (view->update());
    EXPECT_EQ (view->getCachedText (LvlsView::TextIndex::peakLr), "+003.00");
    EXPECT_EQ (view->getCachedText (LvlsView::TextIndex::positiveHalfWave), "060.00");
    EXPECT_EQ (view->getCachedText (LvlsView::TextIndex::negativeHalfWave), "040.00");
    EXPECT_EQ (view->getCachedText (LvlsView::TextIndex::balance), "+020.00");
    EXPECT_FLOAT_EQ (view->getMaximumTruePeak(), -1.5f);

    metrics.resetRequested.store (true);
    metrics.resetGeneration.fetch_add (1);
    // A reset is signalled by the flag plus a new generation. The texts fall back to "---" and the
    // maximum to the -120 floor.
    ASSERT_TRUE (view->update()) << "a new reset generation latches";
    EXPECT_EQ (view->getCachedText (LvlsView::TextIndex::peakLr), "---");
    EXPECT_EQ (view->getCachedText (LvlsView::TextIndex::positiveHalfWave), "---");
    EXPECT_EQ (view->getCachedText (LvlsView::TextIndex::balance), "---");
    EXPECT_FLOAT_EQ (view->getMaximumTruePeak(), -120.0f);
}

TEST_F (LvlsViewFixture, ButtonsWriteTheModeParametersAndFollowAutomation)
{
    view->setSize (1400, 500);
    // The first three children are taken to be the peak, RMS and M/S header buttons, in that
    // order.
    auto* peak = dynamic_cast<juce::Button*> (view->getChildComponent (0));
    auto* rms = dynamic_cast<juce::Button*> (view->getChildComponent (1));
    auto* ms = dynamic_cast<juce::Button*> (view->getChildComponent (2));
    ASSERT_TRUE (peak && rms && ms);
    rms->triggerClick();
    // Runs the message loop briefly, so the button's parameter change goes through before the
    // parameters are read.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_LT (processor.getRawParameterValue ("lvls/peak-rms/mode")->load(), 0.5f);
    EXPECT_FALSE (view->isPeakMode());
    ms->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_GE (processor.getRawParameterValue ("lvls/peak-rms/ms-mode")->load(), 0.5f);

    setParameter ("lvls/peak-rms/mode", 1.0f);
    setParameter ("lvls/peak-rms/ms-mode", 0.0f);
    // Parameters changed from outside, as by automation, reach the view state and the button
    // toggles only through this refresh.
    view->refreshPersistentViewState();
    EXPECT_TRUE (view->isPeakMode() && peak->getToggleState() && ! rms->getToggleState());
    EXPECT_FALSE (view->isMsMode() || ms->getToggleState());

    // The header buttons sit in the peak/RMS part's top row and vanish with it.
    const auto part = view->getPartBounds()[0];
    EXPECT_TRUE (part.contains (peak->getBounds()) && part.contains (ms->getBounds()));
    EXPECT_EQ (peak->getY(), 0);
    EXPECT_EQ (peak->getHeight(), 24);
    setParameter ("lvls/peak-rms/visible", 0.0f);
    // Visibility is applied to the buttons when the layout runs again.
    view->resized();
    EXPECT_FALSE (peak->isVisible() || rms->isVisible() || ms->isVisible());
}

TEST_F (LvlsViewFixture, ClickOnAPartResetsAllMetersOnlyWhenAllowed)
{
    view->setSize (1400, 500);
    // Sends a mouse-down to the view directly, with `target` as the originating component and `at`
    // as the position. This lets a press on a child button be told apart from a press on the view.
    const auto click = [this] (juce::Component& target, juce::Point<float> at) {
        const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 1.0f, 0.0f, 0.0f,
                                      0.0f, 0.0f, view.get(), &target, juce::Time(), at, juce::Time(), 1, false);
        view->mouseDown (event);
    };
    const auto generations = [this] {
        return std::array { processor.peakRmsMeter.resetGeneration.load(), processor.loudnessMeter.resetGeneration.load(),
                            processor.metricsMeter.resetGeneration.load() };
    };
    setParameter ("lvls/reset-click", 0.0f);
    const auto before = generations();
    click (*view, { 300.0f, 200.0f });
    EXPECT_EQ (generations(), before) << "reset by click off";

    setParameter ("lvls/reset-click", 1.0f);
    // y 12 lies inside the 24 px header row, where button 0 sits.
    click (*view->getChildComponent (0), { 300.0f, 12.0f });
    EXPECT_EQ (generations(), before) << "a press on a header button";

    setParameter ("lvls/metrics/visible", 0.0f);
    // Metrics is hidden, yet one click bumps the reset generation of all three meters.
    click (*view, { 300.0f, 200.0f });
    const auto after = generations();
    for (size_t m = 0; m < 3; ++m)
        EXPECT_EQ (after[m], before[m] + 1) << "every meter, hidden ones too";
    EXPECT_TRUE (processor.metricsMeter.resetRequested.load());
    // Three pixels right of part 0 lies inside the 8 px gap before part 1.
    click (*view, { (float) view->getPartBounds()[0].getRight() + 3.0f, 200.0f });
    EXPECT_EQ (generations(), after) << "in the gap between two parts";
}

/** Colour distance small enough to call two pixels the same palette colour. */
bool near (juce::Colour a, juce::Colour b)
{
    // The summed difference of the three channels must be below 24, which allows for antialiasing
    // at edges.
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue()) < 24;
}

TEST_F (LvlsViewFixture, BarsAndHeldPeakLandOnTheirRows)
{
    setParameter ("lvls/loudness/visible", 0.0f);
    setParameter ("lvls/metrics/visible", 0.0f);
    view->setSize (400, 600);
    publish (processor.peakRmsMeter, { { rec::decayingPeak, -27.0f }, { rec::decayingPeak + 1, -60.0f },
                                       { rec::heldPeak, -5.0f } });
    view->update();
    const auto image = view->createComponentSnapshot (view->getLocalBounds(), false, 1.0f);

    // Rows from the top: header 24 + 8, captions 24 + 8, maxima 24 + 8; the bar is 600 - 96 - 24 - 8 high.
    const auto barTop = 96, barHeight = 472;
    const auto w3 = wek::ui::textControlWidth ("000");
    const auto innerX = w3 + 8, innerW = 400 - 2 * (w3 + 8), colW = (innerW - 8) / 2;
    // Sample x positions 5 px right of each column's centre. The columns sit inside margins of w3
    // + 8 px and are separated by 8 px.
    const auto xL = innerX + colW / 2 + 5, xR = innerX + colW + 8 + colW / 2 + 5;
    // On a -60..0 dB range, -27 dB lies 33/60 = 0.55 of the bar height above its bottom. Pixels 4
    // px below this line are the light level, and pixels 4 px above it are dark.
    const auto levelTop = barTop + barHeight - 0.55f * barHeight; // -27 dB on -60..0
    EXPECT_TRUE (near (image.getPixelAt (xL, (int) levelTop + 4), wek::ui::light));
    EXPECT_TRUE (near (image.getPixelAt (xL, (int) levelTop - 4), wek::ui::dark));
    EXPECT_TRUE (near (image.getPixelAt (xL, barTop + barHeight - 3), wek::ui::light));
    // The held peak of -5 dB is drawn 55/60 of the bar height above the bottom.
    const auto heldRow = barTop + barHeight - (55.0f / 60.0f) * barHeight; // -5 dB
    EXPECT_TRUE (near (image.getPixelAt (xL, (int) heldRow), wek::ui::white));
    EXPECT_TRUE (near (image.getPixelAt (xL, (int) heldRow + 4), wek::ui::dark));
    EXPECT_TRUE (near (image.getPixelAt (xR, barTop + barHeight - 5), wek::ui::dark)) << "-60 dB shows no level";
}

/** An update repaints only the bands the levels moved through and the boxes whose text changed,
    and the picture it leaves is the full paint's, pixel for pixel; a change of scale repaints all. */
TEST_F (LvlsViewFixture, UpdatesRepaintOnlyWhatChangedAndLeaveTheFullPicture)
{
    view->setBounds (0, 0, 1300, 520);
    // The probe collects the areas the view asks to repaint. paintInto then paints only those
    // areas into `shown` and returns their share of the view.
    wek::test::RepaintProbe probe (*view);
    auto* collector = probe.collector;

    const auto publishLevels = [] (PluginProcessor& p, float peak, float rms, float loudness)
    {
        publish (p.peakRmsMeter, { { rec::decayingPeak, peak }, { rec::decayingPeak + 1, peak - 3.0f }, { rec::rms, rms },
                                   { rec::rms + 1, rms - 3.0f }, { rec::heldPeak, peak + 1.0f }, { rec::heldPeak + 1, peak } });
        publish (p.loudnessMeter, { { rec::momentary, loudness }, { rec::shortTerm, loudness - 2.0f }, { rec::integrated, loudness - 4.0f } });
        publish (p.metricsMeter, { { rec::maxDecayingPeak, peak + 1.0f } });
    };
    juce::Image shown (juce::Image::ARGB, 1300, 520, true, juce::SoftwareImageType());
    publishLevels (processor, -20.0f, -26.0f, -23.0f);
    ASSERT_TRUE (view->update());
    collector->paintInto (*view, shown);

    struct Step
    {
        const char* what;
        float peak, rms, loudness, rangeLow;
        double maximumShare;
    };
    // maximumShare is the largest fraction of the view's area a step may repaint. A changed range
    // invalidates every bar, so that step allows 1.0.
    const Step steps[] = {
        { "levels move a little", -19.0f, -25.5f, -22.5f, -60.0f, 0.1 },
        { "levels move far", -6.0f, -12.0f, -10.0f, -60.0f, 0.3 },
        { "the scale changes", -6.0f, -12.0f, -10.0f, -48.0f, 1.0 },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        setParameter ("lvls/peak-rms/range-low", step.rangeLow);
        publishLevels (processor, step.peak, step.rms, step.loudness);
        ASSERT_TRUE (view->update());
        const auto share = collector->paintInto (*view, shown);
        EXPECT_GT (share, 0.0);
        EXPECT_LE (share, step.maximumShare);

        const auto full = view->createComponentSnapshot (view->getLocalBounds(), false, 1.0f);
        // The image built only from partial repaints must equal a full snapshot exactly. This
        // shows every changed pixel lay inside a requested area.
        for (int y = 0; y < 520; ++y)
            for (int x = 0; x < 1300; ++x)
                ASSERT_EQ (shown.getPixelAt (x, y).getARGB(), full.getPixelAt (x, y).getARGB()) << x << "," << y;
    }
}

TEST_F (LvlsViewFixture, NothingButBackgroundWithEveryPartHidden)
{
    for (auto* id : { "lvls/peak-rms/visible", "lvls/loudness/visible", "lvls/metrics/visible" })
        setParameter (id, 0.0f);
    view->setSize (500, 300);
    const auto image = view->createComponentSnapshot (view->getLocalBounds(), false, 1.0f);
    // Samples every 7th pixel in both directions, which is enough to catch any drawn part.
    for (int y = 0; y < 300; y += 7)
        for (int x = 0; x < 500; x += 7)
            ASSERT_EQ (image.getPixelAt (x, y), wek::ui::windowBackground) << x << "," << y;
}
} // namespace

namespace
{
TEST (LvlsViewOffline, ShowsTheRunsMaximaOnlyOnTheLevelsPage)
{
    // Per the session's argument, the correlation page is active, so the levels page is not
    // showing.
    wek::test::OfflineSession session (1.0f); // the correlation page is active
    // Channel c gets a maximum peak of -6 - c and a whole-run RMS of -18 - c. The live values are
    // set elsewhere, so the test can see which values the view shows offline.
    session.answer = [] (std::uint64_t generation) {
        auto result = std::make_shared<wek::offline::AnalysisResult>();
        result->generation = generation;
        result->lvls = std::make_shared<wek::lvls::LvlsProcessor>();
        auto& record = result->lvls->record;
        for (int c = 0; c < 4; ++c)
        {
            record[(size_t) (rec::decayingPeak + c)].store (-40.0f);
            record[(size_t) (rec::maxDecayingPeak + c)].store (-6.0f - (float) c);
            record[(size_t) (rec::wholeRunRms + c)].store (-18.0f - (float) c);
        }
        record[rec::momentary].store (-30.0f);
        record[rec::maxMomentary].store (-12.0f);
        record[rec::integrated].store (-16.0f);
        return result;
    };
    ASSERT_TRUE (session.processor.isOfflineModeActive());
    LvlsView view (session.processor);
    view.setSize (1300, 500);
    EXPECT_FALSE (view.update());
    std::this_thread::sleep_for (std::chrono::milliseconds (50));
    // After 50 ms no analysis run has been asked for while another page shows.
    EXPECT_EQ (session.runs.load(), 0) << "nothing is asked for while another page shows";

    // Module 2 shows the levels page, and the view's updates start asking for an analysis.
    wek::test::setPlainParameter (session.processor, "module", 2.0f);
    bool updated = false;
    // Polls for up to 400 × 5 ms, which is 2 s, until the answer arrives on another thread and an
    // update picks it up.
    for (int i = 0; i < 400 && ! (updated = view.update()); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    ASSERT_TRUE (updated);
    using Live = LvlsView::LiveIndex;
    EXPECT_FLOAT_EQ (view.getLiveValue (Live::decayingPeak), -6.0f) << "bars show the maximum peaks";
    // Channel 1's maximum peak is -7. The held-peak bar shows the same maximum peaks as the
    // decaying-peak bar.
    EXPECT_FLOAT_EQ (view.getLiveValue (Live::heldPeak + 1), -7.0f);
    EXPECT_FLOAT_EQ (view.getLiveValue (Live::rms + 2), -20.0f) << "RMS bars show the whole-run RMS";
    EXPECT_FLOAT_EQ (view.getLiveValue (Live::momentary), -12.0f);
    EXPECT_FLOAT_EQ (view.getReadout (0)[0], -6.0f);
    // Expects -19, the whole-run RMS stored for channel 1.
    EXPECT_FLOAT_EQ (view.getReadout (0)[5], -19.0f);
    EXPECT_FLOAT_EQ (view.getReadout (1)[rec::maxIntegrated], -16.0f);
    // -6 minus -7 from the maximum peaks gives +001.00. For the RMS text, -18 minus -19 from the
    // whole-run RMS also gives +001.00.
    EXPECT_EQ (view.getCachedText (LvlsView::TextIndex::peakLr), "+001.00") << "offline: maximum peaks";
    EXPECT_EQ (view.getCachedText (LvlsView::TextIndex::rmsMs), "+001.00") << "offline: whole-run RMS";

    // No reset by click offline.
    const auto before = session.processor.peakRmsMeter.resetGeneration.load();
    const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), { 100.0f, 200.0f }, {}, 1.0f, 0.0f,
                                  0.0f, 0.0f, 0.0f, &view, &view, juce::Time(), { 100.0f, 200.0f }, juce::Time(), 1, false);
    // Offline, a click leaves the reset generation unchanged, even though reset by click is not
    // switched off here.
    view.mouseDown (event);
    EXPECT_EQ (session.processor.peakRmsMeter.resetGeneration.load(), before);
}
} // namespace

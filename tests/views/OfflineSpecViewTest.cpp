/*
 * Tests the offline spectrum view, in its curve and its map view, against a session on the
 * spectrum page whose analysis the test answers with a fixed result. SpecRig builds the session,
 * picks the view before the view exists, turns both zoom strips on so the default 622 x 322 size
 * leaves a 600 x 300 plot, and records each request; its moveMouse calls mouseMove directly. The
 * tests tick until the editor renderer's result is in the processor, then set parameters and check
 * requests, cursor readouts, the rendered map image and painted pixels, including the fill alpha
 * table and the map's paint at several display scales.
 */
#include "CorrLvlsTestSupport.h"
#include "OfflineViewTestSupport.h"
#include "ui/Palette.h"
#include "views/OfflineSpecView.h"
#include "views/OfflineSpectrogramImage.h"
#include "views/OfflineTimeText.h"
#include "views/SpecView.h"
#include "views/SpecViewParts.h"
#include "ui/SimulatedUiEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{
using wek::offline::AnalysisResult;
using wek::offline::SpectrogramMap;
using wek::spec::OfflineSpecView;
using wek::test::setPlainParameter;

using Request = wek::test::AnalysisCall;
using wek::test::paintOnly;

/** A silent, consistent 16 x 16 map whose left view has one full-scale cell. */
std::shared_ptr<SpectrogramMap> smallMap()
{
    auto map = std::make_shared<SpectrogramMap>();
    map->columns = 16;
    map->rows = 16;
    // An FFT of 512 points gives 512 / 2 + 1 = 257 bins, the count the column spectra below are
    // sized by.
    map->fftSize = 512;
    map->bins = 257;
    map->sampleRate = 48000.0;
    // One frame behind each of the 16 columns, and one time span from 0 to 1 that covers them all.
    map->columnFrameCounts.assign (16, 1);
    map->timeSpans = { { 0.0, 1.0 } };
    // 257 bins for each of the 16 columns, all at the floor, so every curve built from them is
    // silent.
    map->columnSpectra.assign (257 * 16, SpectrogramMap::floorDb);
    // Each of the five channel views holds 16 × 16 = 256 cells, all at the floor.
    for (auto* grid : { &map->stView, &map->leftView, &map->rightView, &map->midView, &map->sideView })
        grid->assign (16 * 16, SpectrogramMap::floorDb);
    // Index 8 × 16 + 8 = 136 of the left view is the only cell above the floor, which gives the
    // rendered map its white pixels.
    map->leftView[8 * 16 + 8] = 24.0f;
    return map;
}

/** The spectrum page in offline mode on a one-region document whose analysis the test answers
    (a flat spectrum at -10 dB in every channel view, the small map, a timeline of 60 s from 10 s),
    and an offline spectrum view that records every request (and passes it on). */
struct SpecRig
{
    // With both zoom strips on, the plot is the size less 22 px each way: 600 x 300 at the
    // default.
    explicit SpecRig (int width = 622, int height = 322, bool map = false)
    {
        // The answer ignores what was asked and returns the same content under each generation, so
        // only the request shapes and the view's settings differ between tests.
        session.answer = [] (std::uint64_t generation)
        {
            auto result = std::make_shared<AnalysisResult>();
            result->generation = generation;
            result->timelineStart = 10.0;
            result->timelineDuration = 60.0;
            result->spec = std::make_shared<wek::spec::SpecProcessor>();
            result->specSampleRate = 48000.0;
            // Every bin, channel and frame reads -10 dB, a flat curve that fills below it when
            // filled.
            result->spec->publishLiveLevels (512, [] (int, bool, int) { return -10.0f; });
            result->map = smallMap();
            return result;
        };
        // The view is picked before the view is built, so the view starts in it without a switch.
        session.processor.setSpecMapView (map);
        for (const auto* id : { "spec/freq/zoom-horiz", "spec/freq/zoom-vert" })
            setPlainParameter (session.processor, id, 1.0f);
        view = std::make_unique<OfflineSpecView> (session.processor, snapshots);
        view->isShowingTest = [] { return true; };
        wek::test::recordAnalysisCalls (*view, requests);
        view->setSize (width, height);
    }

    /** Ticks until the processor holds the result no other will replace (the session has both
        renderers, and the editor renderer's result wins once it is there), then once more. */
    bool tickUntilResult()
    {
        const auto settled = [this]
        {
            const auto result = session.processor.getAnalysisResult();
            return result != nullptr && (result->generation & AnalysisResult::editorOriginBit) != 0;
        };
        // Up to 1000 ticks of at least 2 ms each; one further tick then lets the view take up the
        // settled result before the check.
        for (int i = 0; i < 1000 && ! settled(); ++i)
        {
            view->tick();
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
        view->tick();
        return settled();
    }

    // Fails the test, naming the id, when setPlainParameter refuses the parameter.
    void set (const char* id, float value) { ASSERT_TRUE (setPlainParameter (session.processor, id, value)) << id; }

    void moveMouse (float x, float y)
    {
        // Builds a move event at (x, y) with the view as both event and originating component, and
        // hands it straight to mouseMove without going through the desktop.
        const juce::MouseEvent move (juce::Desktop::getInstance().getMainMouseSource(), { x, y }, {}, 1.0f, 0.0f, 0.0f,
                                     0.0f, 0.0f, view.get(), view.get(), juce::Time(), { x, y }, juce::Time(), 0, false);
        view->mouseMove (move);
    }

    wek::test::OfflineSession session { 0.0f };
    std::vector<wek::spec::SpectrumSnapshot> snapshots;
    std::unique_ptr<OfflineSpecView> view;
    std::vector<Request> requests;
};

} // namespace

TEST (OfflineSpecView, AsksForWhatEachViewShowsOnlyOnTheSpectrumPage)
{
    struct Case
    {
        const char* name;
        bool map;
        int width, height;
        float module;
        bool zoomStrips;
        std::vector<Request> perTick;
    };
    // The map asks for one column per plot pixel and one row per plot pixel: 600 × 300 with
    // strips, 500 × 201 without. Without a plot it falls back to 1 column and 2 rows; on other
    // pages it asks for nothing.
    const Case cases[] = {
        { "curve view", false, 622, 322, 0.0f, true, { { 1, false, false, 2 } } },
        { "map view: one column per pixel of the plot", true, 622, 322, 0.0f, true, { { 600, false, true, 300 } } },
        { "map view without zoom strips", true, 500, 201, 0.0f, false, { { 500, false, true, 201 } } },
        { "map view without a plot", true, 20, 20, 0.0f, true, { { 1, false, true, 2 } } },
        { "curve view on the levels page", false, 622, 322, 2.0f, true, {} },
        { "map view on the scope page", true, 622, 322, 3.0f, true, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SpecRig rig (c.width, c.height, c.map);
        rig.set ("module", c.module);
        for (const auto* id : { "spec/freq/zoom-horiz", "spec/freq/zoom-vert" })
            rig.set (id, c.zoomStrips ? 1.0f : 0.0f);
        // Lays the view out again so the zoom-strip settings just set reach the plot size before
        // the ticks.
        rig.view->resized();
        // Three ticks in a row each repeat the same request.
        for (int i = 0; i < 3; ++i)
        {
            rig.requests.clear();
            rig.view->tick();
            EXPECT_EQ (rig.requests, c.perTick) << "tick " << i;
        }
    }
}

TEST (OfflineSpecView, EnteringTheMapViewAsksAtOnceOnlyOnTheSpectrumPage)
{
    for (const auto module : { 0.0f, 2.0f })
    {
        SCOPED_TRACE (module);
        SpecRig rig;
        rig.set ("module", module);
        // One tick in the curve view first, so the switch below is a change of view.
        rig.view->tick();
        rig.session.processor.setSpecMapView (true);
        rig.requests.clear();
        rig.view->tick();
        EXPECT_TRUE (rig.view->isMapView());
        EXPECT_EQ (rig.view->getName(), "spec-map-graph");
        if (module == 0.0f)
            EXPECT_EQ (rig.requests, (std::vector<Request> (3, { 600, false, true, 300 })))
                << "on entering, from the new layout (no image of the plot's size yet) and from the tick";
        else
        {
            EXPECT_TRUE (rig.requests.empty());
            // Off the spectrum page nothing is asked for; the image is only marked, to be rendered
            // when the page returns.
            EXPECT_TRUE (rig.view->isImageDirty()) << "the image is marked for the page's return";
        }
    }
}

TEST (OfflineSpecView, ASwappedTimeRangeIsUsedInOrder)
{
    SpecRig rig (622, 322, true);
    ASSERT_TRUE (rig.tickUntilResult());
    rig.set ("spec/map/time-range-start", 0.75f);
    rig.set ("spec/map/time-range-end", 0.25f);
    rig.view->tick();
    // The two ends are put in order for use, while the parameters keep the swapped values.
    EXPECT_FLOAT_EQ (rig.view->getTimeRangeStart(), 0.25f);
    EXPECT_FLOAT_EQ (rig.view->getTimeRangeEnd(), 0.75f);
    EXPECT_FLOAT_EQ (rig.view->timeRangeSlider.start, 0.25f);
    EXPECT_FLOAT_EQ (rig.view->timeRangeSlider.end, 0.75f);
    // Fractions of the 60 s timeline from 10 s: 10 + 0.25 × 60 = 25 s and 10 + 0.75 × 60 = 55 s.
    EXPECT_EQ (rig.view->mapStartReadout.getText(), "00:25.000");
    EXPECT_EQ (rig.view->mapEndReadout.getText(), "00:55.000");
    EXPECT_FLOAT_EQ (rig.session.processor.getRawParameterValue ("spec/map/time-range-start")->load(), 0.75f)
        << "syncing the slider writes nothing back";
}

TEST (OfflineSpecView, CursorReadoutTexts)
{
    SpecRig rig;
    ASSERT_TRUE (rig.tickUntilResult());
    rig.set ("spec/freq/freq-scale", 0.0f); // linear
    rig.set ("spec/freq/range-low", -100.0f);
    rig.set ("spec/freq/range-high", 0.0f);
    rig.moveMouse (300.0f, 75.0f); // the middle of the 600 px plot, a quarter down its 300 px
    EXPECT_TRUE (rig.view->isCursorInside());
    // Halfway along a linear 20 Hz to 20 kHz axis, 20 + 0.5 × 19980 = 10010 Hz; a quarter down the
    // -100 to 0 dB range is -25 dB.
    EXPECT_EQ (rig.view->horizontalReadout.getText(), "10010.00");
    EXPECT_EQ (rig.view->verticalReadout.getText(), "-025.00");
    EXPECT_FALSE (rig.view->noteReadout.getText().isEmpty());

    rig.session.processor.setSpecMapView (true);
    rig.view->tick();
    EXPECT_TRUE (rig.view->horizontalReadout.getText().isEmpty()) << "switching views empties the readouts";
    rig.set ("spec/freq/monitor-mode", 1.0f); // LR: two halves of (300 - 1) / 2 px
    // 49.9996 s into the 60 s timeline that starts at 10 s: rounded before the split.
    rig.moveMouse (600.0f * (49.9996f / 60.0f), 150.5f);
    // The time is rounded first, 10 + 49.9996 = 59.9996 s, to 01:00.000, before it is split into
    // minutes and seconds.
    EXPECT_EQ (rig.view->horizontalReadout.getText(), "01:00.000");
    EXPECT_EQ (rig.view->verticalReadout.getText(), "20000.00") << "the top of the lower half";
    // x = 10 is 10 / 600 of 60 s, 1 s into the timeline, shown as 11 s from its 10 s start.
    rig.moveMouse (10.0f, 149.0f);
    EXPECT_EQ (rig.view->horizontalReadout.getText(), "00:11.000");
    EXPECT_LT (rig.view->getCursorFrequency(), 25.0f) << "the bottom of the upper half";

    // x = 605 lies past the 600 px plot, on the strip, so the cursor counts as outside.
    rig.moveMouse (605.0f, 100.0f); // on the vertical zoom strip
    EXPECT_FALSE (rig.view->isCursorInside());
}

TEST (OfflineSpecView, TheLowestOpacityStillFillsWithAlphaThree)
{
    SpecRig rig;
    ASSERT_TRUE (rig.tickUntilResult());
    rig.set ("spec/freq/graph-1-color", 8.0f); // white
    rig.set ("spec/freq/filled", 1.0f);
    rig.set ("spec/freq/range-low", -100.0f);
    rig.set ("spec/freq/range-high", 0.0f);
    // A zero percent setting still fills with the lowest alpha, 3, rather than not at all.
    rig.set ("spec/freq/graph-opacity", 0.0f); // the parameter's minimum, 1 %
    const auto expected = wek::ui::windowBackground.overlaidWith (juce::Colours::white.withAlpha ((juce::uint8) 3));
    // -10 dB lies a tenth down the 300 px plot, at y = 30, so y = 250 is inside the filled area.
    const auto pixel = paintOnly (*rig.view).getPixelAt (300, 250); // under the curve at -10 dB
    EXPECT_NE (pixel, wek::ui::windowBackground);
    // Red and green are compared within 1 to allow for rounding in the blend.
    EXPECT_NEAR (pixel.getRed(), expected.getRed(), 1);
    EXPECT_NEAR (pixel.getGreen(), expected.getGreen(), 1);

    // Percentages scale to 255 and round: 50 % gives 127.5, so 128; 99 % gives 252.45, so 252; 1 %
    // gives 2.55, so 3. Anything lower stays at 3 and anything above 100 % stays at 255.
    const std::pair<float, int> alphas[] = { { 0.0f, 3 }, { 1.0f, 3 }, { 0.5f, 3 }, { 50.0f, 128 }, { 99.0f, 252 },
                                             { 100.0f, 255 }, { 250.0f, 255 }, { -20.0f, 3 } };
    for (const auto& [percent, alpha] : alphas)
        EXPECT_EQ ((int) wek::spec::display::graphFillAlpha (percent), alpha) << percent;
}

TEST (OfflineSpecView, WithoutAPlotOnlyTheBackgroundIsPainted)
{
    for (const auto map : { false, true })
    {
        SCOPED_TRACE (map);
        SpecRig rig (20, 20, map);
        ASSERT_TRUE (rig.tickUntilResult());
        rig.moveMouse (5.0f, 5.0f);
        // Stale text set by hand must be emptied by the update, since there is no plot for the
        // cursor to be in.
        rig.view->horizontalReadout.setText ("STALE", juce::dontSendNotification);
        rig.view->updateCursorReadouts();
        EXPECT_TRUE (rig.view->horizontalReadout.getText().isEmpty());
        const auto image = paintOnly (*rig.view);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                ASSERT_EQ (image.getPixelAt (x, y), wek::ui::windowBackground) << x << "," << y;
    }
}

TEST (OfflineSpecView, TheMapViewRendersTheResultAndSharesItWithTheProcessor)
{
    SpecRig rig (622, 322, true);
    rig.set ("spec/freq/monitor-mode", 2.0f); // L
    ASSERT_TRUE (rig.tickUntilResult());
    const auto& image = rig.view->getSpectrogramImage();
    ASSERT_TRUE (image.isValid());
    // One image pixel per plot pixel: the 600 x 300 plot.
    EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 600, 300));
    // The processor holds the same pixel data, not a second rendering.
    EXPECT_EQ (rig.session.processor.getCachedOfflineSpectrogramImage().getPixelData(), image.getPixelData());
    int white = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 600; ++x)
            white += image.getPixelAt (x, y) == juce::Colours::white ? 1 : 0;
    EXPECT_GT (white, 0) << "the loud cell";

    // Nothing changed: the next ticks keep the image; a setting that shapes it renders anew.
    const auto* before = image.getPixelData();
    rig.view->tick();
    EXPECT_EQ (rig.view->getSpectrogramImage().getPixelData(), before);
    // A palette change shapes the image, so the next tick renders new pixel data.
    rig.set ("spec/map/palette", 1.0f);
    rig.view->tick();
    EXPECT_NE (rig.view->getSpectrogramImage().getPixelData(), before);

    // A view made later (a reopened editor) starts with the processor's image.
    OfflineSpecView reopened (rig.session.processor, rig.snapshots);
    EXPECT_EQ (reopened.getSpectrogramImage().getPixelData(), rig.view->getSpectrogramImage().getPixelData());
}

/** The map's paint at several display scales equals the background filled everywhere and the
    picture, as an ARGB copy, drawn over the plot: neither the background left out under the
    picture nor the picture's RGB storage changes a pixel. */
TEST (OfflineSpecView, TheMapPaintsAsThePictureOverTheBackgroundAtEveryScale)
{
    SpecRig rig (322, 161, true);
    rig.set ("spec/freq/monitor-mode", 2.0f); // L
    ASSERT_TRUE (rig.tickUntilResult());
    const auto plot = rig.view->getPlotBounds();
    // Made ARGB so the expected paint draws the same pixels as the view, whatever format the image
    // is stored in.
    const auto picture = rig.view->getSpectrogramImage().convertedToFormat (juce::Image::ARGB);
    ASSERT_EQ (picture.getBounds(), plot.toNearestInt().withZeroOrigin());

    for (const auto scale : { 1.0f, 1.25f, 2.0f })
    {
        // The target images grow with the scale, 644 x 322 at scale 2, so every device pixel is
        // compared.
        const auto w = juce::roundToInt (322.0f * scale), h = juce::roundToInt (161.0f * scale);
        juce::Image painted (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
        juce::Image expected (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
        {
            juce::Graphics g (painted);
            g.addTransform (juce::AffineTransform::scale (scale));
            rig.view->paint (g);
        }
        {
            juce::Graphics g (expected);
            g.addTransform (juce::AffineTransform::scale (scale));
            g.fillAll (wek::ui::windowBackground);
            wek::spec::parts::paintSpectrogramImage (g, picture, plot, false);
        }
        // Counts every pixel that differs; one is enough to fail at that scale.
        int differing = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                differing += painted.getPixelAt (x, y) != expected.getPixelAt (x, y);
        EXPECT_EQ (differing, 0) << "scale " << scale;
    }
}

TEST (OfflineSpecView, PairModesSplitTheMapWithAWhiteLineAtHalfHeight)
{
    SpecRig rig (622, 322, true);
    rig.set ("spec/freq/monitor-mode", 4.0f); // MS
    ASSERT_TRUE (rig.tickUntilResult());
    const auto image = paintOnly (*rig.view);
    // The white line runs across the whole plot width at y = 150, halfway down its 300 px.
    EXPECT_EQ (image.getPixelAt (5, 150), wek::ui::white);
    EXPECT_EQ (image.getPixelAt (595, 150), wek::ui::white);
    // The line is one pixel high: rows 149 and 151 show the background colour.
    EXPECT_EQ (image.getPixelAt (5, 149), wek::ui::background);
    EXPECT_EQ (image.getPixelAt (5, 151), wek::ui::background);
}

TEST (OfflineSpecView, TheSpectrumPageShowsItInOfflineMode)
{
    wek::test::OfflineSession session (0.0f);
    SpecView page (session.processor);
    page.setSize (640, 400);
    // Visibility is applied by hand after sizing, and the offline view then fills the page.
    page.applyViewVisibility();
    EXPECT_TRUE (page.offlineView.isVisible());
    EXPECT_FALSE (page.realtimeView.isVisible());
    EXPECT_EQ (page.offlineView.getBounds(), page.getLocalBounds());
}

TEST (OfflineSpecView, ReadoutsStayWhileTheMouseIsInTheEditorAndGoWhenItLeaves)
{
    wek::ui::SimulatedUiEnvironment environment;
    SpecRig rig;
    ASSERT_TRUE (rig.tickUntilResult());
    // The simulated mouse and the direct event agree on the position, inside the plot.
    environment.moveMouse ({ 100.0f, 100.0f });
    rig.moveMouse (100.0f, 100.0f);
    ASSERT_FALSE (rig.view->horizontalReadout.getText().isEmpty());

    // Onto the zoom slider: still inside the editor (here the view itself), the texts stay.
    environment.moveMouse ({ 100.0f, 315.0f });
    // y = 315 lies below the 300 px plot, on the 22 px zoom strip.
    rig.view->mouseExit (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 100.0f, 315.0f }, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                              rig.view.get(), rig.view.get(), juce::Time(), { 100.0f, 315.0f }, juce::Time(), 0, false));
    EXPECT_FALSE (rig.view->isCursorInside());
    EXPECT_FALSE (rig.view->horizontalReadout.getText().isEmpty());
    rig.view->tick();
    EXPECT_FALSE (rig.view->horizontalReadout.getText().isEmpty());

    // x = 2000 lies far past the 622 px view and so outside the editor; the next tick sees this
    // and empties all three readouts.
    environment.moveMouse ({ 2000.0f, 100.0f });
    rig.view->tick();
    EXPECT_TRUE (rig.view->horizontalReadout.getText().isEmpty());
    EXPECT_TRUE (rig.view->noteReadout.getText().isEmpty());
    EXPECT_TRUE (rig.view->verticalReadout.getText().isEmpty());
}

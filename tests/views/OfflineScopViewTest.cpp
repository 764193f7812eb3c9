/*
 * Tests the offline scope view against a session on the scope page whose analysis the test answers
 * itself. ScopRig builds the session and the view, serves a 600-column result whose band count,
 * timeline start and length the test sets through atomics, can reshape each result before it is
 * handed out, and records every request the view makes. Each test ticks the view until the editor
 * renderer's result is shown, then drives parameters, text fields or buttons and checks the
 * recorded requests, the parameters or the painted pixels. The last test checks that the scope
 * page swaps between its offline and realtime views.
 */
#include "CorrLvlsTestSupport.h"
#include "OfflineViewTestSupport.h"
#include "ui/Palette.h"
#include "views/OfflineScopView.h"
#include "views/OfflineTimeText.h"
#include "views/ScopView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

namespace
{
using wek::offline::AnalysisResult;
using wek::test::setPlainParameter;

using Request = wek::test::AnalysisCall;
using wek::test::paintOnly;
using wek::test::scopeResult;

/** The scope page in offline mode on a one-region document whose analysis the test answers, and
    an offline scope view that records every request it makes (and passes it on). */
struct ScopRig
{
    // At the default 622 px width the view asks for 600 columns, and at 822 px for 800, so the
    // zoom strip takes 22 px of the width.
    explicit ScopRig (int width = 622, int height = 600)
    {
        // The answer reads the atomics at each call, so values the test stores before a later
        // request reach the next result.
        session.answer = [this] (std::uint64_t generation)
        {
            // The result always has 600 columns, whatever width the request asked for; later tests
            // count on the first 300 of them being the first half of the timeline.
            auto result = scopeResult (generation, 600, bands.load(), start.load(), duration.load());
            // Runs after the result is built and before it is returned, so a test can silence
            // columns of every result.
            if (shape)
                shape (*result);
            return result;
        };
        view = std::make_unique<OfflineScopView> (session.processor);
        view->isShowingTest = [] { return true; };
        // Recording is set up before the size is set, so any request made from the first layout is
        // recorded as well.
        wek::test::recordAnalysisCalls (*view, requests);
        view->setSize (width, height);
    }

    /** Ticks until a result with a new generation is shown that no other will replace: the session
        has both renderers, and the editor renderer's result wins once it is there. */
    bool tickUntilNewResult()
    {
        // Generation 0 stands for nothing shown yet, so any first result counts as new.
        const auto before = view->getShownResult() != nullptr ? view->getShownResult()->generation : 0;
        for (int i = 0; i < 1000; ++i)
        {
            view->tick();
            const auto* shown = view->getShownResult();
            // A new generation alone is not enough: only a result carrying the editor origin bit
            // is final, since the session's other renderer can answer first and be replaced.
            if (shown != nullptr && shown->generation != before && (shown->generation & AnalysisResult::editorOriginBit) != 0)
                return true;
            // With 1000 ticks of at least 2 ms each, the wait gives up after two seconds or more
            // and returns false.
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
        return false;
    }

    // Reads the parameter's plain value, the same scale that setPlainParameter writes, so typed
    // times compare directly with fractions such as 0.75.
    float parameter (const char* id) { return session.processor.getRawParameterValue (id)->load(); }

    /** Changes each result before it is handed out (set before the first tick). */
    std::function<void (AnalysisResult&)> shape;
    // Six bands by default; a test lowers this to make a result with fewer bands than lanes.
    std::atomic<std::uint64_t> bands { 6 };
    // Timeline start and length in seconds: 0 s and 120 s unless a test moves the start.
    std::atomic<double> start { 0.0 }, duration { 120.0 };
    // Module 3 selects the scope page; 0 is the spectrum page, where the scope view asks for
    // nothing.
    wek::test::OfflineSession session { 3.0f };
    std::unique_ptr<OfflineScopView> view;
    std::vector<Request> requests;
};

} // namespace

TEST (OfflineScopView, AsksForTheFirstWidthLessTheZoomStripAndKeepsIt)
{
    ScopRig rig;
    ASSERT_TRUE (rig.session.processor.isOfflineModeActive());
    ASSERT_TRUE (rig.tickUntilNewResult());
    ASSERT_FALSE (rig.requests.empty());
    for (const auto& r : rig.requests)
        EXPECT_EQ (r, (Request { 600, false, false, 2 })) << "every tick repeats the same request";

    // The width grows to 822 px, but the next tick still repeats the 600-column request: a resize
    // alone does not change what is asked for.
    rig.view->setSize (822, 600);
    rig.requests.clear();
    rig.view->tick();
    EXPECT_EQ (rig.requests, (std::vector<Request> { { 600, false, false, 2 } })) << "resizing asks for nothing new";

    rig.requests.clear();
    // refreshWaveform drops the shown result and asks anew from the current width: 822 less the 22
    // px strip gives 800 columns, with the second field now true.
    rig.view->refreshWaveform();
    EXPECT_EQ (rig.view->getShownResult(), nullptr);
    EXPECT_EQ (rig.requests, (std::vector<Request> { { 800, true, false, 2 } }));

    rig.view->setSize (20, 600);
    rig.requests.clear();
    // 20 px less the 22 px strip would leave no columns, so the request is held at one.
    rig.view->refreshWaveform();
    EXPECT_EQ (rig.requests, (std::vector<Request> { { 1, true, false, 2 } })) << "narrower than 24 px: one column";

    // Switching to another page stops both the ticks and refreshWaveform from making requests.
    setPlainParameter (rig.session.processor, "module", 0.0f);
    rig.requests.clear();
    rig.view->tick();
    rig.view->refreshWaveform();
    EXPECT_TRUE (rig.requests.empty()) << "another page asks for nothing";
}

TEST (OfflineScopView, TypedTimesMoveTheBandsRange)
{
    struct Case
    {
        const char* name;
        float startBefore, endBefore;
        bool startField;
        const char* text;
        float start, end;
    };
    // A two-minute timeline from 10 s.
    const Case cases[] = {
        { "minutes and seconds", 0.0f, 1.0f, false, "1:40", 0.0f, 0.75f },
        { "beyond the end", 0.0f, 1.0f, false, "200", 0.0f, 1.0f },
        { "end before the start", 0.5f, 1.0f, false, "0:20", 0.5f, 0.51f },
        { "seconds into the start", 0.0f, 1.0f, true, "40", 0.25f, 1.0f },
        { "start after the end", 0.0f, 0.75f, true, "125", 0.74f, 0.75f },
        { "start before the timeline", 0.5f, 1.0f, true, "5", 0.0f, 1.0f },
        { "more than one colon", 0.0f, 1.0f, false, "1:30:15", 0.0f, 1.0f },
        { "other characters", 0.0f, 1.0f, false, "1m30", 0.0f, 1.0f },
        { "no digit", 0.0f, 1.0f, true, ":.", 0.0f, 1.0f },
    };
    ScopRig rig;
    // Set before the first result so that it carries a timeline from 10 s, which the cases below
    // type against.
    rig.start = 10.0;
    ASSERT_TRUE (rig.tickUntilNewResult());
    // Each text is seconds or minutes:seconds on the timeline, turned into a fraction of its 120 s
    // from 10 s: 1:40 is 100 s, (100 − 10) / 120 = 0.75. An end of 0:20 gives 0.083, below the
    // start 0.5, so it is held at 0.51; a start of 125 s lies past the end 0.75 and is held at
    // 0.74; 5 s lies before the timeline and gives 0. Unparsed texts leave both values as they
    // were.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setPlainParameter (rig.session.processor, "scop/band-1/range-start", c.startBefore);
        setPlainParameter (rig.session.processor, "scop/band-1/range-end", c.endBefore);
        // Brings the view's range slider and fields in line with the parameters just set, so each
        // case types over its own before-values.
        rig.view->refreshBandModeButtons();
        auto& field = c.startField ? rig.view->getStartField (0) : rig.view->getEndField (0);
        // A synchronous notification runs the field's change handling before the checks below read
        // the parameters.
        field.setText (c.text, juce::sendNotificationSync);
        EXPECT_NEAR (rig.parameter ("scop/band-1/range-start"), c.start, 1e-5f);
        EXPECT_NEAR (rig.parameter ("scop/band-1/range-end"), c.end, 1e-5f);
        EXPECT_NEAR (rig.view->getRangeSlider (0).end, c.end, 1e-5f);
        // The fields always show the slider's range afterwards, also after a refused text.
        EXPECT_EQ (rig.view->getStartField (0).getText(), wek::offline::formatTimelineTime (10.0 + 120.0 * c.start));
        EXPECT_EQ (rig.view->getEndField (0).getText(), wek::offline::formatTimelineTime (10.0 + 120.0 * c.end));
    }
}

TEST (OfflineScopView, TypedTimesWithoutAResultAreDiscarded)
{
    ScopRig rig;
    // No tick has run, so the view holds no result and no timeline to place the typed time on.
    rig.view->getEndField (0).setText ("0:30", juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (rig.parameter ("scop/band-1/range-end"), 1.0f);
    EXPECT_EQ (rig.view->getEndField (0).getText(), "00:00.000");
}

TEST (OfflineScopView, ClearBlanksALaneUntilTheNextResult)
{
    ScopRig rig;
    setPlainParameter (rig.session.processor, "scop/cross-count", 1.0f); // two lanes
    setPlainParameter (rig.session.processor, "scop/band-2/normalize", 1.0f);
    ASSERT_TRUE (rig.tickUntilNewResult());
    ASSERT_EQ (rig.view->getShownBandCount(), 2u);

    // Paints the view alone and tests for any ink at x = 300 of the given row.
    const auto inked = [&] (int y) { return paintOnly (*rig.view).getPixelAt (300, y).getAlpha() > 0; };
    const auto lane2 = rig.view->getBandBounds (1, 2);
    const auto probe = (int) (lane2.getY() + lane2.getHeight() * 0.375f); // inside the trace, off the centre line
    EXPECT_TRUE (inked (probe));
    EXPECT_TRUE (rig.view->isBandNormalizationEnabled (1));

    // Clearing the lane also turns off its normalization, both in the view and in the band-2
    // parameter.
    rig.view->getClearButton (1).onClick(); // CLEAR of lane 2
    EXPECT_TRUE (rig.view->isLaneCleared (1));
    EXPECT_FALSE (rig.view->isBandNormalizationEnabled (1));
    EXPECT_FLOAT_EQ (rig.parameter ("scop/band-2/normalize"), 0.0f);
    // Five ticks with the same result do not bring the lane back.
    for (int i = 0; i < 5; ++i)
        rig.view->tick();
    EXPECT_FALSE (inked (probe)) << "a cleared lane stays blank while the result is the same";
    EXPECT_TRUE (inked ((int) (rig.view->getBandBounds (0, 2).getHeight() * 0.375f))) << "the other lane still draws";

    // Only a new result ends the clearing: refreshWaveform asks again, and the new generation
    // draws lane 2 once more.
    rig.view->refreshWaveform();
    ASSERT_TRUE (rig.tickUntilNewResult());
    EXPECT_FALSE (rig.view->isLaneCleared (1));
    EXPECT_TRUE (inked (probe));
}

TEST (OfflineScopView, AResultOfFewerBandsKeepsItsShapeAndItsClearedLanes)
{
    ScopRig rig;
    // Stored before the first tick, so the first answer already carries three bands.
    rig.bands = 3; // six lanes, three bands of data
    ASSERT_TRUE (rig.tickUntilNewResult());
    EXPECT_EQ (rig.view->getShownBandCount(), 3u);
    // Only indices inside the result's three bands give an envelope; the others return null rather
    // than reading past the data.
    EXPECT_NE (rig.view->getBandEnvelope (2, 0), nullptr);
    EXPECT_EQ (rig.view->getBandEnvelope (3, 0), nullptr);
    EXPECT_EQ (rig.view->getBandEnvelope (0, 4), nullptr);
    EXPECT_FALSE (rig.view->isBandNormalizationEnabled (4));

    // Clears lane 0 directly, then ticks with the same result to show the clearing is kept.
    rig.view->clearBandHistory (0);
    for (int i = 0; i < 5; ++i)
        rig.view->tick();
    EXPECT_TRUE (rig.view->isLaneCleared (0)) << "the unchanged result is not taken over again";
}

TEST (OfflineScopView, TheFullSourceLaneUsesBandOnesControls)
{
    ScopRig rig;
    setPlainParameter (rig.session.processor, "scop/band-1/normalize", 1.0f);
    ASSERT_TRUE (rig.tickUntilNewResult());
    // The full-source view is switched on after the result is in, and one tick applies it.
    setPlainParameter (rig.session.processor, "scop/overall-full", 1.0f);
    rig.view->tick();
    ASSERT_TRUE (rig.view->isFullSourceView());
    // In this view lane 0 draws the result's wideband envelopes instead of band envelopes, and
    // only the first lane's time fields stay visible.
    EXPECT_EQ (rig.view->getBandEnvelope (0, 1), &rig.view->getShownResult()->widebandEnvelopes[1]);
    EXPECT_TRUE (rig.view->getStartField (0).isVisible());
    EXPECT_FALSE (rig.view->getStartField (1).isVisible());

    // Here index 0 clears lane 6, the full-source lane, not band lane 0, and it turns off band 1's
    // normalize, the control that lane borrows.
    rig.view->clearBandHistory (0);
    EXPECT_TRUE (rig.view->isLaneCleared (6));
    EXPECT_FALSE (rig.view->isLaneCleared (0));
    EXPECT_FLOAT_EQ (rig.parameter ("scop/band-1/normalize"), 0.0f);
}

TEST (OfflineScopView, PairModesDrawHalvesWithAWhiteCentreLine)
{
    ScopRig rig (622, 400);
    setPlainParameter (rig.session.processor, "scop/cross-count", 0.0f); // one lane over the whole height
    setPlainParameter (rig.session.processor, "scop/band-1/mode", 4.0f); // LR
    ASSERT_TRUE (rig.tickUntilNewResult());
    const auto image = paintOnly (*rig.view);
    // The single lane spans the 400 px height, so y = 200 is the white line between the halves; y
    // = 100 and 300, the middles of the halves, are drawn dark.
    EXPECT_EQ (image.getPixelAt (300, 200), wek::ui::white);
    EXPECT_EQ (image.getPixelAt (300, 100), wek::ui::dark);
    EXPECT_EQ (image.getPixelAt (300, 300), wek::ui::dark);
    EXPECT_GT (image.getPixelAt (300, 80).getAlpha(), 0) << "the left trace in the top half";
    EXPECT_GT (image.getPixelAt (300, 320).getAlpha(), 0) << "the right trace in the bottom half";
    EXPECT_EQ (image.getPixelAt (300, 30).getAlpha(), 0) << "above the trace";
    // x = 610 lies in the 22 px strip right of the 600 px plot, where no trace is drawn.
    EXPECT_EQ (image.getPixelAt (610, 80).getAlpha(), 0) << "the zoom strip stays free";
}

TEST (OfflineScopView, EachLaneStretchesTheColumnsOfItsTimeRangeOverItsWidth)
{
    ScopRig rig (622, 400);
    // Silences columns 0 to 299, the first half of the 600-column result, both in the wideband
    // envelopes and in band 0's.
    rig.shape = [] (AnalysisResult& result)
    {
        // The first half of the timeline is silent, the second loud.
        for (auto& envelope : result.widebandEnvelopes)
            for (std::size_t c = 0; c < 300; ++c)
                envelope.minima[c] = envelope.maxima[c] = 0.0f;
        for (auto& envelope : result.bandEnvelopes[0])
            for (std::size_t c = 0; c < 300; ++c)
                envelope.minima[c] = envelope.maxima[c] = 0.0f;
    };
    setPlainParameter (rig.session.processor, "scop/cross-count", 0.0f);
    ASSERT_TRUE (rig.tickUntilNewResult());
    // Sets band 1's range, ticks once so the lane takes it, and returns which of the 600 plot
    // columns carry ink on row 150.
    const auto inkedColumns = [&] (float start, float end)
    {
        setPlainParameter (rig.session.processor, "scop/band-1/range-start", start);
        setPlainParameter (rig.session.processor, "scop/band-1/range-end", end);
        rig.view->tick();
        const auto image = paintOnly (*rig.view);
        std::vector<bool> inked;
        for (int x = 0; x < 600; ++x)
            inked.push_back (image.getPixelAt (x, 150).getAlpha() > 0); // a quarter above the centre line
        return inked;
    };
    const auto count = [] (const std::vector<bool>& v, int from, int to) { return std::count (v.begin() + from, v.begin() + to, true); };

    // The full range maps the 600 columns onto 600 px one to one; 295 to 305 is left out because
    // the edge between silent and loud may blend over a few pixels.
    const auto whole = inkedColumns (0.0f, 1.0f);
    EXPECT_EQ (count (whole, 0, 295), 0);
    EXPECT_EQ (count (whole, 305, 600), 295);
    // The range 0.5 to 1 stretches columns 300 to 599 over the 600 px, two pixels each, so only
    // loud columns remain.
    const auto secondHalf = inkedColumns (0.5f, 1.0f);
    EXPECT_EQ (count (secondHalf, 5, 600), 595) << "the loud half fills the lane";
    // 0 to 0.25 covers columns 0 to 149, all silent; 0.25 of 120 s from 0 s puts the end field at
    // 30 s.
    const auto firstQuarter = inkedColumns (0.0f, 0.25f);
    EXPECT_EQ (count (firstQuarter, 0, 600), 0);
    EXPECT_EQ (rig.view->getStartField (0).getText(), "00:00.000");
    EXPECT_EQ (rig.view->getEndField (0).getText(), "00:30.000");
}

TEST (OfflineScopView, ThePageShowsTheOfflineViewInOfflineMode)
{
    wek::test::OfflineSession session (3.0f);
    ScopView page (session.processor);
    page.setSize (640, 400);
    // The visibility is applied by hand here, after sizing, rather than waiting for a tick.
    page.updateViewVisibility();
    EXPECT_TRUE (page.getOfflineView().isVisible());
    EXPECT_FALSE (page.getRealtimeView().isVisible());
    EXPECT_EQ (page.getOfflineView().getBounds(), page.getLocalBounds());
    EXPECT_EQ (page.getOfflineView().getName(), "scop-graph");

    // Leaving offline mode hands the page back to the realtime view.
    session.processor.setOfflineMode (false);
    page.updateViewVisibility();
    EXPECT_FALSE (page.getOfflineView().isVisible());
    EXPECT_TRUE (page.getRealtimeView().isVisible());
}

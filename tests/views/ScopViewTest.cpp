/*
 * Tests the realtime scope view end to end: a fixture builds a PluginProcessor, pushes a 100 Hz
 * square wave or noise through processBlock, then calls the view's tick so the view takes the new
 * columns into its history. The tests then read that history's filled columns, the regions the
 * view asks to repaint, or its pixels. The order matters throughout: audio fed since the last tick
 * shows up only after the next tick. Further tests check ScopColumnWriter's batched scroll against
 * a column-by-column rotation, and that the page shows the realtime view at its full size.
 */
#include "processor/PluginProcessor.h"
#include "ui/Palette.h"
#include "views/ScopColumnWriter.h"
#include "views/ScopEnvelopeDrawing.h"
#include "views/ScopView.h"
#include "support/RepaintCollector.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <functional>
#include <random>

namespace
{
/** The realtime view with its on-screen test under the test's control. */
class ShownScopView final : public RealtimeScopView
{
public:
    using RealtimeScopView::RealtimeScopView;
    // Read through isViewShowing; the "hidden and shown" reset case sets it false for one tick and
    // then true again.
    bool showing = true;

protected:
    // Lets each test decide whether the view counts as on screen, with no window involved.
    bool isViewShowing() const override { return showing; }
};

/** Filled columns of one envelope and the extremes they hold. */
struct Coverage
{
    // The start values are beaten by any filled column. For an envelope with no data, first stays
    // SIZE_MAX, last 0 and count 0, so callers check count before trusting the others.
    std::size_t first = SIZE_MAX, last = 0, count = 0;
    float lowest = FLT_MAX, highest = -FLT_MAX;
};

// Walks columns upward and assigns last only on filled ones, so last ends on the highest filled
// index. Empty columns between first and last are not counted, so count can be smaller than last -
// first + 1.
Coverage coverageOf (const wek::scop::Envelope& e)
{
    Coverage c;
    for (std::size_t i = 0; i < e.minima.size(); ++i)
        if (e.hasData (i))
        {
            c.first = std::min (c.first, i);
            c.last = i;
            ++c.count;
            c.lowest = std::min (c.lowest, e.minima[i]);
            c.highest = std::max (c.highest, e.maxima[i]);
        }
    return c;
}

// True only when no trace of any lane has a filled column; it returns at the first filled one it
// finds.
bool isEmpty (const wek::ScopHistory& h)
{
    for (auto& traces : h.envelopes)
        for (auto& e : traces)
            if (coverageOf (e).count != 0)
                return false;
    return true;
}

class RealtimeScope : public testing::Test
{
protected:
    PluginProcessor processor;
    std::unique_ptr<ShownScopView> view;
    double squarePhase = 0.0;

    // Sets "module" before prepareToPlay and before the view exists, so the view is built with it
    // already in place. At 522 pixels wide the later tests find 500 history columns and a
    // 500-pixel plot, with the remaining 22 pixels beside it.
    void SetUp() override
    {
        set ("module", 3.0f);
        processor.prepareToPlay (48000.0, 480);
        view = std::make_unique<ShownScopView> (processor);
        view->setSize (522, 300);
        view->tick(); // adopts the direction
    }
    // Converts the plain value with the parameter's own range, so callers pass values as the user
    // sees them. The ASSERT only leaves this helper, not the calling test.
    void set (const char* id, float plain)
    {
        auto* parameter = processor.parameters.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
    }
    float get (const char* id) { return processor.getRawParameterValue (id)->load(); }

    /** A 100 Hz square wave of the given amplitude through the processor. */
    void feed (int samples, float amplitude = 0.5f)
    {
        // Allocated once at 480 samples; setSize with avoidReallocating true shrinks it for a
        // short last block without reallocating.
        juce::AudioBuffer<float> block (2, 480);
        juce::MidiBuffer midi;
        for (int done = 0; done < samples; done += 480)
        {
            // Every block is 480 samples except a shorter last one, so any sample count is fed
            // exactly.
            const auto n = std::min (480, samples - done);
            block.setSize (2, n, false, false, true);
            // The phase steps by 100/48000 per sample, giving a 480-sample period. It persists in
            // the fixture, so consecutive feeds continue the wave without a jump.
            for (int i = 0; i < n; ++i, squarePhase += 100.0 / 48000.0)
            {
                const auto s = std::fmod (squarePhase, 1.0) < 0.5 ? amplitude : -amplitude;
                block.setSample (0, i, s);
                block.setSample (1, i, s);
            }
            processor.processBlock (block, midi);
        }
    }
    const wek::ScopHistory& history() { return view->getHistory(); }
};

/** A tick that writes new columns repaints the lanes' plot and not the zoom strip beside it. */
TEST_F (RealtimeScope, NewColumnsRepaintOnlyThePlot)
{
    // The collector gathers the regions the view asks to repaint. Clearing it drops whatever SetUp
    // and the probe itself caused, so only this tick's repaints count.
    wek::test::RepaintProbe probe (*view);
    auto* collector = probe.collector;
    collector->region.clear();

    // 9600 samples are 960 per column at the default span, which is 10 columns. The expected
    // bounds are the 500-pixel plot at x 0, not the 22 pixels to its right.
    feed (9600);
    view->tick();
    EXPECT_EQ (collector->region.getBounds(), juce::Rectangle<int> (0, 0, 500, 300));
}

/** A tick repaints only the rows where the trace was or is, and what it repaints over the last
    picture gives the full picture, pixel for pixel, also when the trace shrinks and its old rows
    must go back to the background. */
TEST_F (RealtimeScope, TicksRepaintTheTracesRowsAndLeaveTheFullPicture)
{
    // At 100 ms over 500 columns a column takes 9.6 samples, so the 1600 samples of each step
    // write about 166 columns. Three steps therefore move the whole plot on.
    set ("scop/cross-count", 0.0f);
    set ("scop/time", 100.0f); // the whole plot moves on within a few ticks
    wek::test::RepaintProbe probe (*view);
    auto* collector = probe.collector;
    // Collects every incremental repaint. It starts transparent and must match a full snapshot
    // after each tick.
    juce::Image shown (juce::Image::ARGB, 522, 300, true, juce::SoftwareImageType());
    std::mt19937 random (17);
    // Fills both channels with independent uniform noise in ±amplitude. Each block is a full 400
    // samples, so the counts used here (4800, 1600) are multiples of 400.
    const auto feedNoise = [&] (int samples, float amplitude)
    {
        std::uniform_real_distribution<float> noise (-amplitude, amplitude);
        juce::AudioBuffer<float> block (2, 400);
        juce::MidiBuffer midi;
        for (int done = 0; done < samples; done += 400)
        {
            for (int i = 0; i < 400; ++i)
                block.setSample (0, i, noise (random)), block.setSample (1, i, noise (random));
            processor.processBlock (block, midi);
        }
    };
    view->tick();
    feedNoise (4800, 0.5f);
    view->tick();
    // Marks the whole view dirty once, so shown starts as a complete picture before incremental
    // repaints are compared with it.
    collector->region.add (view->getLocalBounds());
    collector->paintInto (*view, shown);

    struct Step
    {
        const char* what;
        float amplitude;
        // Upper bound for the share paintInto reports for one tick.
        double maximumShare;
    };
    // The step right after loud must still clear the loud rows, so it may repaint up to 0.6. Once
    // quiet has held for a step, only the quiet trace's rows change, so the bound drops to 0.2.
    const Step steps[] = {
        { "loud", 0.5f, 0.6 },          { "falls quiet: the loud rows are cleared", 0.1f, 0.6 },
        { "quiet", 0.1f, 0.6 },         { "quiet, only its own rows", 0.1f, 0.2 },
        { "loud again", 0.45f, 0.6 },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        for (int i = 0; i < 3; ++i)
        {
            feedNoise (1600, step.amplitude);
            view->tick();
            const auto share = collector->paintInto (*view, shown);
            EXPECT_GT (share, 0.0);
            EXPECT_LE (share, step.maximumShare);
            // A fresh full render; any pixel the incremental repaints missed or left stale differs
            // here.
            const auto full = view->createComponentSnapshot (view->getLocalBounds(), false, 1.0f);
            for (int y = 0; y < 300; ++y)
                for (int x = 0; x < 522; ++x)
                    ASSERT_EQ (shown.getPixelAt (x, y).getARGB(), full.getPixelAt (x, y).getARGB()) << x << "," << y;
        }
    }
    // Counts plot renders across setup and the 15 ticks, so the picture was really re-rendered
    // rather than reused.
    EXPECT_GT (view->getPlotImage().getRenderCount(), 10u);
}

/** The view paints every pixel of its area itself (it is opaque): nothing underneath shows. */
TEST_F (RealtimeScope, PaintsEveryPixelOverWhatIsUnderneath)
{
    EXPECT_TRUE (view->isOpaque());
    feed (48000, 0.3f);
    view->tick();
    juce::Image image (juce::Image::ARGB, 522, 300, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (juce::Colours::red);
    // The red fill stands underneath. Any red pixel left afterwards would be one the opaque view
    // did not paint.
    view->paintEntireComponent (g, true);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 522; ++x)
            ASSERT_NE (image.getPixelAt (x, y), juce::Colour (juce::Colours::red)) << x << "," << y;
}

// Ten seconds at 48 kHz is 480000 samples. Spread over 500 columns, that gives 960 samples per
// column.
TEST_F (RealtimeScope, TenSecondsAt522PixelsFoldsNineHundredSixtySamplesPerColumn)
{
    for (bool full : { false, true })
    {
        SCOPED_TRACE (full ? "full source" : "bands");
        set ("scop/overall-full", full ? 1.0f : 0.0f);
        view->tick();
        EXPECT_EQ (view->isPeakMode(), full);
        ASSERT_EQ (history().envelopes[0][0].minima.size(), 500u);

        // A ±0.5 square wave, so every column's extremes lie near ±0.5.
        feed (24000); // 25 columns of 960 samples
        view->tick();
        const auto wide = coverageOf (history().envelopes[wek::ScopHistory::widebandIndex][0]);
        EXPECT_EQ (wide.count, 25u);
        // Scroll mode writes the newest column at the right edge, so 25 columns fill 475..499.
        EXPECT_EQ (wide.first, 475u) << "scroll mode enters at the right edge";
        EXPECT_EQ (wide.last, 499u);
        EXPECT_NEAR (wide.lowest, -0.5f, 0.05f);
        EXPECT_NEAR (wide.highest, 0.5f, 0.05f);
        for (std::size_t i = wide.first; i <= wide.last; ++i)
        {
            EXPECT_LT (history().envelopes[6][0].minima[i], -0.4f) << i;
            EXPECT_GT (history().envelopes[6][0].maxima[i], 0.4f) << i;
        }
        // The lowest band carries the 100 Hz fundamental only when bands are folded.
        const auto low = coverageOf (history().envelopes[0][0]);
        EXPECT_EQ (low.count, full ? 0u : 25u);
        // Empties the history so the second pass starts clean, and is not counted on to clear it
        // by itself.
        view->resetHistory();
    }
}

TEST_F (RealtimeScope, SweepGrowsFromTheLeftAndWrapsOntoAnEmptyPlot)
{
    // In sweep mode columns fill from index 0, and the write column points at the next one to
    // fill.
    set ("scop/left-to-right", 1.0f);
    view->tick();
    EXPECT_EQ (view->getDirection(), 1);
    feed (24000);
    view->tick();
    const auto wide = coverageOf (history().envelopes[6][0]);
    EXPECT_EQ (wide.first, 0u);
    EXPECT_EQ (wide.last, 24u);
    EXPECT_EQ (view->getWriteColumn(), 25u);

    // 500 columns fill the plot; the 501st starts a new sweep on an empty plot.
    feed (475 * 960 + 960);
    view->tick();
    const auto wrapped = coverageOf (history().envelopes[6][0]);
    EXPECT_EQ (wrapped.count, 1u);
    EXPECT_EQ (wrapped.first, 0u);
}

TEST_F (RealtimeScope, SpanAndSamplesPerColumn)
{
    struct Case
    {
        const char* name;
        std::function<void()> settings;
        double spanMs;
        int samples;
        std::size_t columns;
    };
    // Worked numbers at 48 kHz and 500 columns. A 1/16 note at 120 BPM lasts 125 ms, 6000 samples,
    // so 12 per column and 1200 samples give 100 columns. 1/1 lasts 2000 ms, 192 per column, so
    // 1920 give 10. 100 ms is 9.6 per column, so 960 give 100.
    const std::vector<Case> cases {
        { "120 BPM, 1/16", [&] { set ("scop/time-base", 1.0f); set ("scop/note-length", 0.0f); }, 125.0, 1200, 100 },
        { "120 BPM, 1/1", [&] { set ("scop/time-base", 1.0f); set ("scop/note-length", 4.0f); }, 2000.0, 1920, 10 },
        { "100 ms", [&] { set ("scop/time-base", 0.0f); set ("scop/time", 100.0f); }, 100.0, 960, 100 },
        // 10 ms over 500 columns: 0.96 samples per column, so 48 samples write 50 columns.
        { "10 ms", [&] { set ("scop/time", 10.0f); }, 10.0, 48, 50 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.settings();
        EXPECT_NEAR (view->currentSpanMs(), c.spanMs, 1e-9);
        // Without this tick the fed columns would mix with the old span's history, and the counts
        // would not match.
        view->tick(); // the new span restarts the history
        feed (c.samples);
        view->tick();
        EXPECT_EQ (coverageOf (history().envelopes[6][0]).count, c.columns);
    }
}

TEST_F (RealtimeScope, EachResetTriggerEmptiesThePlot)
{
    struct Case
    {
        const char* name;
        std::function<void()> action;
    };
    // Each case starts from a history just filled by 9600 samples and checks that one tick after
    // the action leaves it empty.
    const std::vector<Case> cases {
        { "scope clear", [&] { set ("scop/clear", 1.0f); processor.handleUpdateNowIfNeeded(); } },
        { "full source on", [&] { set ("scop/overall-full", 1.0f); } },
        { "full source off", [&] { set ("scop/overall-full", 0.0f); } },
        { "direction", [&] { set ("scop/left-to-right", 1.0f); } },
        { "span", [&] { set ("scop/time", 5000.0f); } },
        { "crossover count", [&] { set ("scop/cross-count", 2.0f); } },
        { "store restart", [&] { processor.scopeStore.restart(); } },
        { "new tilt kernel",
          [&]
          {
              const auto generation = processor.scopeStore.getKernelGeneration();
              set ("scop/slope", 6.0f);
              // The kernel generation changes asynchronously after the slope change. The loop
              // waits up to 300 rounds of 10 ms, feeding a block each time, and the ASSERT fails
              // if it never changes.
              for (int i = 0; i < 300 && processor.scopeStore.getKernelGeneration() == generation; ++i)
              {
                  juce::Thread::sleep (10);
                  feed (480);
              }
              ASSERT_NE (processor.scopeStore.getKernelGeneration(), generation);
          } },
        { "hidden and shown", [&] { view->showing = false; view->tick(); view->showing = true; } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        feed (9600);
        view->tick();
        ASSERT_FALSE (isEmpty (history()));
        c.action();
        view->tick();
        EXPECT_TRUE (isEmpty (history()));
    }
}

TEST_F (RealtimeScope, ScopeClearSwitchesEveryNormaliseOff)
{
    for (const auto* id : PluginProcessor::scopNormalizeParameterIds)
        set (id, 1.0f);
    set ("scop/clear", 1.0f);
    // Runs the processor's pending update now rather than waiting for the message loop, so the
    // clear takes effect before the tick.
    processor.handleUpdateNowIfNeeded();
    view->tick();
    for (const auto* id : PluginProcessor::scopNormalizeParameterIds)
        EXPECT_EQ (get (id), 0.0f) << id;
}

TEST_F (RealtimeScope, ResizeKeepsThePictureRebinned)
{
    feed (48000);
    view->tick();
    // Halving the width halves the columns. The 50 columns from one second fold into about 25,
    // still ending at the right edge (249).
    view->setSize (272, 300); // 250 columns
    const auto wide = coverageOf (history().envelopes[6][0]);
    EXPECT_EQ (history().envelopes[6][0].minima.size(), 250u);
    EXPECT_EQ (wide.last, 249u);
    EXPECT_NEAR ((double) wide.count, 25.0, 1.0);
}

TEST_F (RealtimeScope, UnfreezingSkipsWhatWasWrittenWhileFrozen)
{
    feed (24000, 0.25f);
    view->tick();
    view->setFrozen (true);
    const auto before = history().envelopes[6][0];
    // Louder audio while frozen, so any leak into the history would raise its maxima.
    feed (48000, 0.9f);
    view->tick();
    EXPECT_EQ (history().envelopes[6][0].maxima, before.maxima) << "a frozen view stands still";
    view->setFrozen (false);
    feed (24000, 0.25f);
    view->tick();
    const auto wide = coverageOf (history().envelopes[6][0]);
    // 25 columns from before the freeze plus 25 from after it. A highest under 0.3 shows none of
    // the 0.9 audio from the frozen time was written.
    EXPECT_EQ (wide.count, 50u);
    EXPECT_LT (wide.highest, 0.3f);
}

TEST_F (RealtimeScope, ClearEmptiesOneBandAndSwitchesItsNormaliseOff)
{
    // The "band-2" parameter belongs to lane index 1, the lane the clear button below empties.
    set ("scop/band-2/normalize", 1.0f);
    feed (9600);
    view->tick();
    view->getClearButton (1).triggerClick();
    // Lets the click's queued work run on the message loop for up to 5 ms before the history is
    // read.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    for (auto& e : history().envelopes[1])
        EXPECT_EQ (coverageOf (e).count, 0u);
    EXPECT_GT (coverageOf (history().envelopes[0][0]).count, 0u);
    EXPECT_GT (coverageOf (history().envelopes[6][0]).count, 0u);
    EXPECT_EQ (get ("scop/band-2/normalize"), 0.0f);
    EXPECT_EQ (view->getBandEnvelope (1, 0), &history().envelopes[1][0]);
    // Each lane has traces 0 to 3, so trace 4 yields nullptr.
    EXPECT_EQ (view->getBandEnvelope (1, 4), nullptr);

    // In the full-source view lane 1's CLEAR empties the whole signal.
    set ("scop/overall-full", 1.0f);
    view->tick();
    feed (9600);
    view->tick();
    view->clearBandHistory (0);
    EXPECT_EQ (coverageOf (history().envelopes[6][0]).count, 0u);
    EXPECT_EQ (view->getBandEnvelope (0, 0), &history().envelopes[6][0]);
}

TEST_F (RealtimeScope, NewestColumnsAreDrawnAtTheRightOfTheLane)
{
    set ("scop/cross-count", 0.0f);
    view->tick();
    // One second is 50 columns at 960 samples, so ink fills x 450 to 499 of the plot. Row 100 is
    // empty at x 200, while row 150, the middle of 300 rows, carries the centre line there.
    feed (48000);
    view->tick();
    const auto image = view->createComponentSnapshot (view->getLocalBounds(), false);
    const auto inkAt = [&] (int x, int y) { return image.getPixelAt (x, y) != wek::ui::windowBackground; };
    EXPECT_TRUE (inkAt (490, 100));
    EXPECT_FALSE (inkAt (200, 100));
    EXPECT_TRUE (inkAt (200, 150)) << "centre line";
}

//==============================================================================
/** Column-by-column scroll: every column moves the arrays by one. */
void referenceScroll (wek::ScopHistory& h, const wek::scop::ScopColumnWriter::Mask& folded, std::uint64_t count)
{
    // Each written column rotates every folded lane's four traces left by one and puts the current
    // running extreme at the end. The extremes do not change within a call, so all count columns
    // get the same values. Lanes 0 to 5 take the band arrays and lane 6 the wideband ones;
    // unfolded lanes are left untouched.
    for (std::uint64_t n = 0; n < count; ++n)
        for (std::size_t a = 0; a < folded.size(); ++a)
        {
            if (! folded[a])
                continue;
            const auto& mn = a < 6 ? h.bandMinima[a] : h.widebandMinima;
            const auto& mx = a < 6 ? h.bandMaxima[a] : h.widebandMaxima;
            for (std::size_t c = 0; c < 4; ++c)
            {
                auto& e = h.envelopes[a][c];
                std::rotate (e.minima.begin(), e.minima.begin() + 1, e.minima.end());
                std::rotate (e.maxima.begin(), e.maxima.begin() + 1, e.maxima.end());
                e.minima.back() = mn[c];
                e.maxima.back() = mx[c];
            }
        }
}

juce::Image render (const wek::ScopHistory& h)
{
    // One 20-pixel row per lane and trace: 7 lanes of 4 traces give 560 rows, 300 pixels wide for
    // 240 columns.
    juce::Image image (juce::Image::ARGB, 300, 7 * 4 * 20, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    for (std::size_t a = 0; a < 7; ++a)
        for (std::size_t c = 0; c < 4; ++c)
            wek::scop::display::drawWaveformEnvelope (g, h.envelopes[a][c].minima, h.envelopes[a][c].maxima,
                                                      { 0.0f, (float) ((a * 4 + c) * 20), 300.0f, 20.0f }, 0.0f, 1.0f,
                                                      0.0f, (a + c) % 2 == 0);
    return image;
}

TEST (ScopColumnWriter, BatchedScrollMatchesColumnByColumnPixelForPixel)
{
    std::mt19937 random (31);
    std::uniform_real_distribution<float> value (-1.0f, 1.0f);
    std::uniform_int_distribution<int> columnsPerStep (0, 7);
    constexpr std::size_t columns = 240;

    wek::ScopHistory batched, reference;
    for (auto* h : { &batched, &reference })
        for (auto& traces : h->envelopes)
            for (auto& e : traces)
                e.reset (columns);
    wek::scop::ScopColumnWriter writer;
    // Lanes 2, 4 and 5 are not folded, so those envelopes must stay as reset in both histories.
    wek::scop::ScopColumnWriter::Mask folded { true, true, false, true, false, false, true };

    for (int tick = 0; tick < 60; ++tick)
    {
        // Some ticks bring more columns than the plot is wide.
        const auto steps = tick % 13 == 5 ? 90 : 6;
        for (int step = 0; step < steps; ++step)
        {
            // Zero to seven columns per step, so steps that write nothing are also exercised.
            auto count = (std::uint64_t) columnsPerStep (random);
            if (tick % 17 == 3 && step == 0)
                count = columns + 11;
            for (auto* h : { &batched, &reference })
                h->resetRunningExtrema();
            // Otherwise the columns carry whatever resetRunningExtrema left, standing for columns
            // without data. Both histories get identical draws, so any difference comes from the
            // writer.
            if (count % 5 != 4) // now and then a column without data
                for (std::size_t a = 0; a < 7; ++a)
                    for (std::size_t c = 0; c < 4; ++c)
                    {
                        const auto x = value (random), y = value (random);
                        auto& bmn = a < 6 ? batched.bandMinima[a] : batched.widebandMinima;
                        auto& bmx = a < 6 ? batched.bandMaxima[a] : batched.widebandMaxima;
                        auto& rmn = a < 6 ? reference.bandMinima[a] : reference.widebandMinima;
                        auto& rmx = a < 6 ? reference.bandMaxima[a] : reference.widebandMaxima;
                        bmn[c] = rmn[c] = std::min (x, y);
                        bmx[c] = rmx[c] = std::max (x, y);
                    }
            writer.write (batched, folded, count);
            referenceScroll (reference, folded, count);
        }
        // The batched history is compared only after flush, so writes may be held back until then.
        writer.flush (batched, folded);
        for (std::size_t a = 0; a < 7; ++a)
            for (std::size_t c = 0; c < 4; ++c)
            {
                ASSERT_EQ (batched.envelopes[a][c].minima, reference.envelopes[a][c].minima) << tick << " " << a << " " << c;
                ASSERT_EQ (batched.envelopes[a][c].maxima, reference.envelopes[a][c].maxima) << tick << " " << a << " " << c;
            }
    }
    const auto a = render (batched), b = render (reference);
    int inked = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            ASSERT_EQ (a.getPixelAt (x, y).getARGB(), b.getPixelAt (x, y).getARGB()) << x << "," << y;
            inked += a.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
        }
    // Guards against a pass where both pictures are empty and match trivially.
    EXPECT_GT (inked, 1000);
}

TEST (ScopViewPage, ShowsTheRealtimeViewAtFullSizeOutsideOfflineMode)
{
    PluginProcessor processor;
    ScopView page (processor);
    page.setSize (640, 400);
    // Outside offline mode the page shows the realtime view and gives it all of its own 640 × 400
    // area.
    EXPECT_TRUE (page.getRealtimeView().isVisible());
    EXPECT_EQ (page.getRealtimeView().getBounds(), page.getLocalBounds());
    EXPECT_EQ (page.getRealtimeView().getName(), "scop-graph");
}
} // namespace

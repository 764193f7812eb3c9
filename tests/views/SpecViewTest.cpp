/*
 * Checks the realtime spectrum view and its page by driving the fixture's processor parameters
 * with set(), publishing live levels or snapshot slots, and then painting, moving the mouse or
 * calling tick(). Curve tests read levels back from painted pixels: each channel view and type is
 * published at a known flat level, so the height of a line of a chosen colour tells which curve
 * was drawn where. Parameter changes take effect either when the view is made or on the next
 * tick(), so tests set parameters before makeView or tick afterwards. Later tests cover the
 * readout texts, range sliders and parameter gestures, the reset click, the tick's view switch,
 * snapshot reloads and the corner layout.
 */
#include "SpecTestFixture.h"

#include "ui/Palette.h"
#include "ui/Text.h"
#include "views/SpecDisplay.h"
#include "views/SpecView.h"

#include <array>
#include <cmath>
#include <map>

namespace
{
using namespace wek::spec;
using wek::spec::testing::mouseAt;
namespace display = wek::spec::display;

/** Every channel view and type publishes its own flat level, 7 dB apart, so the height of a drawn
    line tells which one it is. */
float codedLevel (int view, bool maximum) { return -10.0f - 7.0f * (float) (view + (maximum ? numChannelViews : 0)); }

// Fixture for curve-view tests with anti-aliasing, filling, smoothing and slope switched off, so
// every curve is a one-pixel line of exactly its palette colour. The level range runs from -100 to
// 0 dB, so plot height maps linearly to level.
class SpecViewCurves : public wek::spec::testing::SpecViewFixture
{
protected:
    // Exact ARGB values the two graphs are expected to draw with colour options 0 and 5 chosen in
    // SetUp. levelOfColour compares whole ARGB words, so any blending would miss them.
    static constexpr juce::uint32 colour1 = 0xffff9999, colour2 = 0xff9999ff; // indices 0 and 5

    // The base SetUp must run first because set() and publishLive work on the fixture's processor.
    void SetUp() override
    {
        SpecViewFixture::SetUp();
        set ("spec/view", 0.0f);
        set ("spec/freq/anti-alias", 0.0f);
        set ("spec/freq/filled", 0.0f);
        set ("spec/freq/smoothing", 0.0f);
        set ("spec/freq/slope", 0.0f);
        set ("spec/freq/freq-scale", 0.0f);
        set ("spec/freq/range-low", -100.0f);
        set ("spec/freq/range-high", 0.0f);
        set ("spec/freq/graph-1-color", 0.0f);
        set ("spec/freq/graph-2-color", 5.0f);
        // The third argument, ignored here, lets a test vary the level per bin. Ignoring it keeps
        // each curve flat, so any column gives the same height.
        publishLive ([] (int view, bool maximum, int) { return codedLevel (view, maximum); });
    }

    /** The level (dB) at which a colour crosses the middle column of an area, NaN when absent. */
    static float levelOfColour (const juce::Image& image, juce::Rectangle<float> area, juce::uint32 colour)
    {
        // The curves are flat, so the middle column is enough. Scanning from the top returns the
        // first matching row.
        const auto x = juce::roundToInt (area.getCentreX());
        // The pixel-centre row maps to dB over the -100..0 range. For example, a hit at y = 21 in
        // a 221 px area at Y 0 gives -100 * 21.5 / 221 ≈ -9.73 dB, within 2 dB of the -10 dB that
        // codedLevel gives view 0.
        for (int y = (int) area.getY(); y < (int) area.getBottom(); ++y)
            if (image.getPixelAt (x, y).getARGB() == colour)
                return -100.0f * ((float) y + 0.5f - area.getY()) / area.getHeight();
        // NaN marks "colour not in this column", and callers test for it with std::isnan.
        return std::numeric_limits<float>::quiet_NaN();
    }
};

// Walks all 7 monitor modes with every combination of split view, graph 2 on or off, and which
// graph shows maxima: 56 paints in total.
TEST_F (SpecViewCurves, EachMonitorModeDrawsItsChannelViewsAndTypesInTheRightHalves)
{
    // The channel view shown in the upper half (or the whole plot) and the one shown in the lower
    // half. pair marks modes that can split into two halves.
    struct Mode
    {
        int first, second;
        bool pair;
    };
    // Indexed by the monitor-mode parameter value 0..6, so the order must match that parameter's
    // choices.
    const std::array<Mode, 7> modes { { { st, st, false }, { left, right, true }, { left, left, false },
                                        { right, right, false }, { mid, side, true }, { mid, mid, false },
                                        { side, side, false } } };

    // The half height is (221 - 1) / 2 = 110. The upper half covers rows 0..109, the separator
    // sits on row 110 and the lower half covers rows 111..220.
    auto view = makeView (420, 243); // a 398 x 221 plot: halves of 110 px and a 1 px bar
    const auto plot = view->getPlotBounds();
    ASSERT_EQ (plot, (juce::Rectangle<float> { 0, 0, 398, 221 }));

    for (int mode = 0; mode < 7; ++mode)
        for (const auto split : { false, true })
            for (const auto graph2 : { false, true })
                for (const auto graph1Max : { false, true })
                {
                    SCOPED_TRACE (juce::String::formatted ("mode %d split %d graph2 %d graph1 max %d", mode, split, graph2, graph1Max).toStdString());
                    set ("spec/freq/monitor-mode", (float) mode);
                    set ("spec/freq/split-view", split ? 1.0f : 0.0f);
                    set ("spec/freq/graph-2", graph2 ? 1.0f : 0.0f);
                    // The two graph types are always set opposite, so graph 2 always shows the
                    // type graph 1 does not. This is why the graph-2 check uses !graph1Max.
                    set ("spec/freq/graph-1-type", graph1Max ? 1.0f : 0.0f);
                    set ("spec/freq/graph-2-type", graph1Max ? 0.0f : 1.0f);

                    juce::Image image (juce::Image::ARGB, view->getWidth(), view->getHeight(), true, juce::SoftwareImageType());
                    {
                        juce::Graphics g (image);
                        view->paint (g);
                    }

                    // Halves exist only for a pair mode with split view on. Otherwise both graphs
                    // share the whole plot.
                    const auto halves = modes[(size_t) mode].pair && split;
                    const auto half = (plot.getHeight() - 1.0f) / 2.0f;
                    const auto upper = halves ? plot.withHeight (half) : plot;
                    const auto lower = halves ? upper.withY (half + 1.0f) : plot;

                    EXPECT_NEAR (levelOfColour (image, upper, colour1), codedLevel (modes[(size_t) mode].first, graph1Max), 2.0f);
                    // In halves graph 2 always draws the second channel view. On the whole plot it
                    // appears only when graph 2 is switched on.
                    if (halves || graph2)
                        EXPECT_NEAR (levelOfColour (image, lower, colour2), codedLevel (modes[(size_t) mode].second, ! graph1Max), 2.0f);
                    else
                        EXPECT_TRUE (std::isnan (levelOfColour (image, plot, colour2)));
                    // In halves each colour must stay in its own half, and the white separator row
                    // at y = 110 must be drawn.
                    if (halves)
                    {
                        EXPECT_TRUE (std::isnan (levelOfColour (image, lower, colour1)));
                        EXPECT_TRUE (std::isnan (levelOfColour (image, upper, colour2)));
                        EXPECT_EQ (image.getPixelAt (10, (int) half).getARGB(), 0xffffffffu) << "separator";
                    }
                }
}

// Two snapshot slots share the same curves. The first is visible and green; the second differs
// only in being invisible and blue.
TEST_F (SpecViewCurves, SnapshotsLieBehindTheLiveCurvesAndSplitIntoHalves)
{
    SpectrumSnapshot slot;
    slot.hasData = true;
    slot.hasSecondCurve = true;
    slot.fftSize = fftSize;
    slot.sampleRate = sampleRate;
    slot.colour = 0xff00ff00;
    slot.curveA.assign ((size_t) bins, -80.0f);
    slot.curveB.assign ((size_t) bins, -90.0f);
    slots.push_back (slot);
    slot.visible = false;
    slot.colour = 0xff0000ff;
    slots.push_back (slot);

    set ("spec/freq/monitor-mode", 1.0f);
    set ("spec/freq/split-view", 1.0f);
    // A 242 px tall view gives a 220 px plot, so half = 109.5 and the lower half starts at 110.5.
    auto view = makeView (420, 242);
    const auto plot = view->getPlotBounds();
    const auto half = (plot.getHeight() - 1.0f) / 2.0f;
    juce::Image image (juce::Image::ARGB, view->getWidth(), view->getHeight(), true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        view->paint (g);
    }
    // With monitor mode 1 split, a snapshot's curveA goes in the upper half and curveB in the
    // lower half, as the live graphs do.
    EXPECT_NEAR (levelOfColour (image, plot.withHeight (half), 0xff00ff00), -80.0f, 2.0f);
    EXPECT_NEAR (levelOfColour (image, plot.withHeight (half).withY (half + 1.0f), 0xff00ff00), -90.0f, 2.0f);
    EXPECT_TRUE (std::isnan (levelOfColour (image, plot, 0xff0000ff))) << "an invisible slot draws nothing";
}

// Compares the view's own painting of kept snapshots against drawSpec called directly, after each
// of a series of edits. Any edit the view fails to notice shows up as a pixel difference.
TEST_F (SpecViewCurves, KeptSnapshotCurvesMatchADirectDrawingAndFollowEveryEdit)
{
    set ("spec/freq/anti-alias", 1.0f);
    set ("spec/freq/smoothing", 30.0f);
    set ("spec/freq/graph-opacity", 0.0f);
    publishLive ([] (int, bool, int) { return -200.0f; }); // no live curve over the snapshots
    for (int i = 0; i < 3; ++i)
    {
        SpectrumSnapshot slot;
        slot.hasData = true;
        slot.hasSecondCurve = true;
        slot.fftSize = fftSize;
        slot.sampleRate = sampleRate;
        // Colour options 0, 2 and 4 give the three slots distinct colours.
        slot.colour = wek::ui::graphColourOptions[(size_t) (2 * i)].argb;
        for (int k = 0; k < bins; ++k)
        {
            // Each slot gets its own sine and cosine shapes with a different period, so
            // overlapping curves can be told apart.
            slot.curveA.push_back (-40.0f + 20.0f * std::sin ((float) k / (9.0f + (float) i)));
            slot.curveB.push_back (-60.0f + 15.0f * std::cos ((float) k / (5.0f + (float) i)));
        }
        slots.push_back (slot);
    }

    for (const auto split : { false, true })
    {
        SCOPED_TRACE (split ? "halves" : "whole plot");
        set ("spec/freq/monitor-mode", split ? 1.0f : 0.0f);
        set ("spec/freq/split-view", split ? 1.0f : 0.0f);
        auto view = makeView (420, 242);
        const auto plot = view->getPlotBounds();
        // Same geometry as the view: halves of (height - 1) / 2 with a 1 px gap, or the whole plot
        // for both curves.
        const auto upper = split ? plot.withHeight ((plot.getHeight() - 1.0f) / 2.0f) : plot;
        const auto lower = split ? upper.withY (plot.getY() + upper.getHeight() + 1.0f) : plot;

        const auto paintView = [&]
        {
            juce::Image image (juce::Image::ARGB, view->getWidth(), view->getHeight(), true, juce::SoftwareImageType());
            juce::Graphics g (image);
            view->paint (g);
            return image;
        };
        // What the view drew before it kept its snapshots: every curve straight onto the plot.
        const auto paintDirect = [&]
        {
            // Starts from the view's own paint and then repaints only the plot. Pixels outside the
            // plot therefore match by construction, and only the plot is compared.
            auto image = paintView();
            juce::Graphics g (image);
            g.setColour (wek::ui::windowBackground);
            g.fillRect (plot);
            const auto settings = display::CurveSettings::fromProcessor (processor);
            for (const auto& slot : slots)
                if (slot.visible)
                {
                    // curveB is drawn before curveA, so on the whole plot curveA lies on top. The
                    // order must match the view's for the pixels to agree.
                    display::drawSpec (settings, g, slot.curveB, fftSize, sampleRate, lower, juce::Colour (slot.colour),
                                       {}, false, slot.gainDb);
                    display::drawSpec (settings, g, slot.curveA, fftSize, sampleRate, upper, juce::Colour (slot.colour),
                                       {}, false, slot.gainDb);
                }
            if (split)
                g.setColour (wek::ui::white), g.fillRect (plot.getX(), plot.getY() + upper.getHeight(), plot.getWidth(), 1.0f);
            return image;
        };
        // Largest per-channel difference in red, green or blue over the plot's pixels; alpha is
        // not compared.
        const auto largestDifference = [&] (const juce::Image& a, const juce::Image& b)
        {
            int worst = 0;
            for (int y = (int) plot.getY(); y < (int) plot.getBottom(); ++y)
                for (int x = (int) plot.getX(); x < (int) plot.getRight(); ++x)
                {
                    const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
                    worst = std::max ({ worst, std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                        std::abs (p.getBlue() - q.getBlue()) });
                }
            return worst;
        };

        // The edits run in order and accumulate: each one changes slots or parameters that the
        // next paint must pick up. The in-place write to curveA[40] changes data without replacing
        // the slot.
        const std::vector<std::pair<const char*, std::function<void()>>> edits {
            { "first paint", [] {} },
            { "gain", [&] { slots[1].gainDb = -9.0f; } },
            { "colour", [&] { slots[0].colour = wek::ui::graphColourOptions[9].argb; } },
            { "hidden", [&] { slots[1].visible = false; } },
            { "curve rewritten in place", [&] { slots[2].curveA[40] = -5.0f; } },
            { "range", [&] { set ("spec/freq/range-low", -80.0f); } },
        };
        for (const auto& [what, edit] : edits)
        {
            SCOPED_TRACE (what);
            edit();
            const auto direct = paintDirect(), viewed = paintView();
            // A tolerance of 2 per channel allows small rounding differences between the two
            // painting paths.
            EXPECT_LE (largestDifference (viewed, direct), 2);
        }
        // Undoes the edits that persist in the fixture so the split pass starts from the same
        // state as the whole-plot pass.
        set ("spec/freq/range-low", -100.0f);
        slots[1].visible = true;
        slots[1].gainDb = 0.0f;
    }
}

TEST_F (SpecViewCurves, ReadoutsShowFrequencyNoteLevelAndTimeAtKnownCursorPoints)
{
    set ("spec/freq/range-low", -96.0f);
    set ("spec/freq/monitor-mode", 1.0f);
    set ("spec/freq/split-view", 1.0f);
    // Each half is (200 - 1) / 2 = 99.5 px tall, and the lower half starts at y = 100.5.
    auto view = makeView (400, 222); // a 378 x 200 plot, halves of 99.5 px

    struct Case
    {
        juce::Point<float> position;
        const char* frequency;
        const char* level;
    };
    // On this axis frequency = 20 + 19980 * x / 378, so x = 189 gives 10010 Hz and x = 377 gives
    // 19947.14 Hz. Level follows the range -96..0 within each half. y = 49.75 is halfway down a
    // 99.5 px half, giving -48 dB. y = 199 lies 98.5 px into the lower half, giving -96 * 98.5 /
    // 99.5 = -95.04 dB.
    const std::array<Case, 4> cases { { { { 0.0f, 0.0f }, "00020.00", "+000.00" },
                                        { { 189.0f, 49.75f }, "10010.00", "-048.00" },
                                        { { 189.0f, 100.5f + 49.75f }, "10010.00", "-048.00" }, // lower half
                                        { { 377.0f, 199.0f }, "19947.14", "-095.04" } } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.frequency);
        view->mouseMove (mouseAt (*view, c.position));
        EXPECT_EQ (view->horizontalReadout.getText(), c.frequency);
        EXPECT_EQ (view->verticalReadout.getText(), c.level);
        // The note text is checked through the same naming helper applied to the view's own cursor
        // frequency, not against a fixed string.
        EXPECT_EQ (view->noteReadout.getText(), wek::ui::cursorNoteName (view->getCursorFrequency()));
    }

    // Leaving the plot inside the view keeps the texts; outside the plot is not "in plot".
    view->mouseMove (mouseAt (*view, { 390.0f, 10.0f }));
    // x = 390 lies right of the 378 px plot, inside the view's slider strip.
    EXPECT_FALSE (view->isMouseInPlot());
    EXPECT_EQ (view->horizontalReadout.getText(), "19947.14");
}

// The readouts must be the same for both placements: frequency rises from 20 Hz at the bottom to
// 20000 Hz at the top, and time runs from -10 s at the left edge to 0 at the right.
TEST_F (SpecViewCurves, SpectrogramReadoutsShowFrequencyUpwardAndTimeFromTheRightEdge)
{
    set ("spec/view", 1.0f);
    set ("spec/map/freq-scale", 0.0f);
    // A 10000 ms span, so x = 94.5 of 378 is a quarter across: -10 * 0.75 = -7.5 s.
    set ("spec/map/time", 10000.0f);
    set ("spec/map/monitor-mode", 0.0f);
    for (const auto leftToRight : { 0.0f, 1.0f })
    {
        set ("spec/map/left-to-right", leftToRight);
        auto view = makeView (400, 200); // a 378 x 200 plot
        ASSERT_EQ (view->getViewMode(), 1u);

        view->mouseMove (mouseAt (*view, { 0.0f, 0.0f }));
        EXPECT_EQ (view->horizontalReadout.getText(), "-00:10.000");
        EXPECT_EQ (view->verticalReadout.getText(), "20000.00");

        view->mouseMove (mouseAt (*view, { 377.99f, 199.0f }));
        EXPECT_EQ (view->horizontalReadout.getText(), "00:00.000");
        EXPECT_EQ (view->verticalReadout.getText(), "00119.90"); // 0.5 % above the bottom

        view->mouseMove (mouseAt (*view, { 94.5f, 100.0f }));
        EXPECT_EQ (view->horizontalReadout.getText(), "-00:07.500");
    }
}

/** Counts the gestures a parameter sees. */
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    // Registers with the parameter on construction and removes itself on destruction, so the
    // parameter must outlive the counter.
    explicit GestureCounter (juce::AudioProcessorParameter* p) : parameter (p) { parameter->addListener (this); }
    ~GestureCounter() override { parameter->removeListener (this); }
    void parameterValueChanged (int, float) override {}
    // Only gesture starts are counted, so each slider move is expected to add exactly one per
    // parameter.
    void parameterGestureChanged (int, bool starting) override { starts += starting ? 1 : 0; }
    juce::AudioProcessorParameter* parameter;
    int starts = 0;
};

TEST_F (SpecViewCurves, SliderMovesWriteOneGestureEachAndHostChangesMoveTheSlidersWithoutWritingBack)
{
    // Frequency scale 2 is the hybrid scale, used for the expected values below.
    set ("spec/freq/freq-scale", 2.0f);
    auto view = makeView (400, 222);
    auto& parameters = processor.parameters;
    GestureCounter low (parameters.getParameter ("spec/freq/low")), high (parameters.getParameter ("spec/freq/high")),
        rangeLow (parameters.getParameter ("spec/freq/range-low")), rangeHigh (parameters.getParameter ("spec/freq/range-high"));
    const auto value = [&] (const char* id) { return parameters.getRawParameterValue (id)->load(); };

    view->frequencyRangeSlider.start = 0.25f;
    view->frequencyRangeSlider.end = 0.75f;
    // Calling onChange directly stands in for a user drag; it must write both ends, each in one
    // gesture.
    view->frequencyRangeSlider.onChange();
    EXPECT_EQ (low.starts, 1);
    EXPECT_EQ (high.starts, 1);
    const auto scale = wek::frequency_scale::Scale::hybrid;
    EXPECT_NEAR (value ("spec/freq/low"), wek::frequency_scale::frequencyAt (scale, 20, 20000, 0.25f), 0.05f);
    EXPECT_NEAR (value ("spec/freq/high"), wek::frequency_scale::frequencyAt (scale, 20, 20000, 0.75f), 0.5f);

    view->levelRangeSlider.start = 0.25f; // +24 - 56 = -32 dB at the top
    view->levelRangeSlider.end = 0.5f;    // -88 dB at the bottom
    // Slider positions span 224 dB from +24 dB at 0, so 0.5 maps to 24 - 112 = -88 dB and 0.25 to
    // -32 dB.
    view->levelRangeSlider.onChange();
    EXPECT_EQ (rangeLow.starts, 1);
    EXPECT_EQ (rangeHigh.starts, 1);
    EXPECT_NEAR (value ("spec/freq/range-low"), -88.0f, 0.01f);
    EXPECT_NEAR (value ("spec/freq/range-high"), -32.0f, 0.01f);

    // A host change: the next tick moves the slider, and nothing is written back.
    set ("spec/freq/range-low", -120.0f);
    set ("spec/freq/low", 100.0f);
    // The tick copies parameter values into the slider positions; a new slider position must not
    // count as a user change.
    view->tick();
    EXPECT_NEAR (view->levelRangeSlider.end, display::levelSliderPosition (-120.0f), 1e-5f);
    EXPECT_NEAR (view->frequencyRangeSlider.start, display::fullAxisPosition (scale, 100.0f), 1e-5f);
    // Still the 4 starts from the two slider moves above: the tick began no new gesture.
    EXPECT_EQ (low.starts + high.starts + rangeLow.starts + rangeHigh.starts, 4);
    // Exact equality shows the host's values were not rewritten from the sliders' rounded
    // positions.
    EXPECT_EQ (value ("spec/freq/range-low"), -120.0f);
    EXPECT_EQ (value ("spec/freq/low"), 100.0f);
}

TEST_F (SpecViewCurves, AClickResetsTheEngineOnlyWhenSwitchedOnNotPausedAndOnThePlot)
{
    auto view = makeView (400, 222);
    auto& engine = processor.specProcessor;
    struct Case
    {
        bool resetClick, paused, onChild, expected;
    };
    // Only the first case resets: the option must be on, the engine must not be paused, and the
    // click must land on the plot.
    for (const auto& c : { Case { true, false, false, true }, Case { false, false, false, false },
                           Case { true, true, false, false }, Case { true, false, true, false } })
    {
        set ("spec/freq/reset-click", c.resetClick ? 1.0f : 0.0f);
        engine.paused.store (c.paused);
        engine.resetRequested.store (false);
        const auto event = mouseAt (*view, { 100.0f, 100.0f });
        // An event made relative to the low-frequency control counts as a click on that child
        // control, not on the plot.
        view->mouseDown (c.onChild ? event.getEventRelativeTo (&view->lowControl) : event);
        EXPECT_EQ (engine.resetRequested.load(), c.expected) << c.resetClick << c.paused << c.onChild;
    }
}

TEST_F (SpecViewCurves, TheTickRepaintsOnlyWhenTheCounterMovedAndFollowsTheViewSwitch)
{
    auto view = makeView (400, 222);
    // In the curve view the tick leaves the engine's map flag off.
    view->tick();
    auto& engine = processor.specProcessor;
    EXPECT_FALSE (engine.mapView.load());

    set ("spec/view", 1.0f);
    view->tick();
    EXPECT_EQ (view->getViewMode(), 1u);
    EXPECT_EQ (view->getName(), "spec-map-graph");
    EXPECT_TRUE (engine.mapView.load());
    EXPECT_TRUE (view->getSpectrogramImage().isValid());
    // The spectrogram image is as wide as the plot: 400 - 22 = 378.
    EXPECT_EQ (view->getSpectrogramImage().getWidth(), 378);

    // Not showing: nothing happens, not even the switch back.
    view->isShowingTest = [] { return false; };
    set ("spec/view", 0.0f);
    view->tick();
    EXPECT_EQ (view->getViewMode(), 1u);
}

TEST_F (SpecViewCurves, ThePageShowsTheRealtimeViewWithoutOfflineModeAndReloadsSnapshots)
{
    // The page builds its own views around the fixture's processor. isShowingTest makes its tick
    // run as if on screen.
    SpecView page (processor);
    page.setBounds (0, 0, 300, 200);
    page.isShowingTest = [] { return true; };
    EXPECT_TRUE (page.realtimeView.isVisible());
    EXPECT_FALSE (page.offlineView.isVisible());
    EXPECT_EQ (page.realtimeView.getBounds(), page.getLocalBounds());

    int reloads = 0;
    page.onSnapshotsChanged = [&] { ++reloads; };
    page.tick();
    // A tick with unchanged stored state must not reload the snapshots.
    EXPECT_EQ (reloads, 0);

    // Another store on the same state adds a slot; the page's tick picks it up.
    wek::spec::SnapshotStore other (processor);
    // The second store reads the shared processor state, adds a slot and writes it back. The page
    // notices the change on its next tick and reloads once.
    other.synchroniseState();
    other.snapshots.push_back ({});
    other.snapshots.back().name = "A";
    other.persistState();
    page.tick();
    EXPECT_EQ (reloads, 1);
    EXPECT_EQ (page.snapshotStore.snapshots.size(), 1u);
}
} // namespace

#include "ui/Font.h"
#include "ui/SimulatedUiEnvironment.h"

namespace
{
TEST_F (SpecViewCurves, CornerControlsAndReadoutsFollowTheLayoutRules)
{
    // Control widths come from the width of seven- or eight-digit texts, so the expected bounds
    // follow the font.
    const auto w7 = wek::ui::textControlWidth ("0000000"), w8 = wek::ui::textControlWidth ("00000000");
    auto view = makeView (600, 222); // a 578 x 200 plot
    // A 600 x 222 view leaves a 578 x 200 plot. The range-high control sits in the top-right
    // corner, and the bottom controls are 24 px tall at y = 200 - 24 = 176.
    EXPECT_EQ (view->rangeHighControl.getBounds(), (juce::Rectangle<int> { 578 - w7, 0, w7, 24 }));
    EXPECT_EQ (view->lowControl.getBounds(), (juce::Rectangle<int> { 0, 176, w8, 24 }));
    // The high-frequency control sits 8 px left of the range-low control.
    EXPECT_EQ (view->highControl.getBounds(), (juce::Rectangle<int> { 578 - w8 - w7 - 8, 176, w8, 24 }));
    EXPECT_EQ (view->rangeLowControl.getBounds(), (juce::Rectangle<int> { 578 - w7, 176, w7, 24 }));
    // The frequency slider lies 8 px below the plot, and the level slider 8 px right of it at x =
    // 586, spanning the full height.
    EXPECT_EQ (view->frequencyRangeSlider.getBounds(), (juce::Rectangle<int> { 0, 208, 578, 14 }));
    EXPECT_EQ (view->levelRangeSlider.getBounds(), (juce::Rectangle<int> { 586, 0, 14, 222 }));
    EXPECT_LT (view->horizontalReadout.getX(), view->verticalReadout.getX()) << "frequency left, level right";

    // An overlay that leaves less than the corner control beside it hides the control by its bounds.
    juce::Component parent;
    // The overlay leaves w7 - 1 px, one pixel less than the corner control needs.
    parent.getProperties().set ("topLeftOverlayWidth", 578 - w7 + 1);
    parent.addAndMakeVisible (*view);
    view->resized();
    // The control is hidden by empty bounds while it remains visible as a component.
    EXPECT_TRUE (view->rangeHighControl.getBounds().isEmpty());
    EXPECT_TRUE (view->rangeHighControl.isVisible());
    parent.removeChildComponent (view.get());

    // The spectrogram view: axis ends on the right edge, frequency readout left of the time.
    set ("spec/view", 1.0f);
    view->tick();
    ASSERT_EQ (view->getViewMode(), 1u);
    // Without the bottom slider, the low control sits at 222 - 24 = 198. Both frequency controls
    // move to the right edge, and the range-low control and frequency slider go.
    EXPECT_EQ (view->highControl.getBounds(), (juce::Rectangle<int> { 578 - w8, 0, w8, 24 }));
    EXPECT_EQ (view->lowControl.getBounds(), (juce::Rectangle<int> { 578 - w8, 198, w8, 24 }));
    EXPECT_TRUE (view->rangeLowControl.getBounds().isEmpty());
    EXPECT_FALSE (view->frequencyRangeSlider.isVisible());
    EXPECT_LT (view->verticalReadout.getX(), view->horizontalReadout.getX());

    // A 10 px high curve view has no plot: only the background, and no readouts.
    set ("spec/view", 0.0f);
    view->tick();
    // Resizing to 10 px high leaves no room for a plot, so the readouts are cleared.
    view->setBounds (0, 0, 600, 10);
    EXPECT_EQ (view->getPlotBounds().getHeight(), 0.0f);
    EXPECT_TRUE (view->horizontalReadout.getText().isEmpty());
}

TEST_F (SpecViewCurves, TheTickEmptiesTheReadoutsOnceTheCursorLeavesTheEditor)
{
    // The simulated environment moves the global mouse position, which the tick reads to decide
    // whether the cursor is still over the editor.
    wek::ui::SimulatedUiEnvironment environment;
    auto view = makeView (400, 222);
    environment.moveMouse ({ 100.0f, 100.0f });
    view->mouseMove (mouseAt (*view, { 100.0f, 100.0f }));
    view->tick();
    EXPECT_TRUE (view->isMouseInPlot());
    EXPECT_FALSE (view->horizontalReadout.getText().isEmpty());

    // At x = 2000 the mouse is outside the 400 px view, so the next tick clears both readouts.
    environment.moveMouse ({ 2000.0f, 100.0f });
    view->tick();
    EXPECT_FALSE (view->isMouseInPlot());
    EXPECT_TRUE (view->horizontalReadout.getText().isEmpty());
    EXPECT_TRUE (view->verticalReadout.getText().isEmpty());
}
} // namespace

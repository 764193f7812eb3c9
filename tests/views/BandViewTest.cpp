/*
 * Tests BandView through FixedBandView, which replaces live envelopes with fixed ones and records
 * clear requests, so lane layout, separator drags, normalisation, mode buttons and zoom entry can
 * be checked against the processor's parameters and state. BandViewTest builds a processor and a
 * view, then creates the band controls, sizes the view and refreshes its buttons before each test.
 * WriteLog listens to every parameter and to the state tree, so tests can count value writes per
 * parameter ID, check that each came inside a begin/end gesture, and count writes of the height
 * properties. Tests drive the view with direct mouse calls and triggered button clicks.
 */
#include "processor/PluginProcessor.h"
#include "ui/UiTestSupport.h"
#include "views/BandView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace
{
namespace display = wek::scop::display;

/** A band view with fixed envelopes: every band's four channels hold one column of +-peak. */
class FixedBandView final : public wek::scop::BandView
{
public:
    explicit FixedBandView (PluginProcessor& p) : BandView (p)
    {
        // Every envelope starts with four columns, so getBandEnvelope never hands out an empty
        // one.
        for (auto& band : envelopes)
            for (auto& e : band)
                e.reset (4);
    }

    // Gives each of the band's four channels one column (index 1) reaching +peak and -peak/2, so
    // the band measures exactly peak.
    void setPeak (std::size_t band, float peak)
    {
        for (auto& e : envelopes[band])
        {
            e.reset (4);
            e.minima[1] = -peak * 0.5f;
            e.maxima[1] = peak;
        }
    }
    void setWeights (std::array<float, 6> w) { bandHeightWeights = w; }

    int minimumHeight = 40;
    std::vector<std::size_t> cleared;
    std::array<std::array<wek::scop::Envelope, 4>, 6> envelopes;

    // Returns a value tests can change; the layout cases below assume 40.
    int minimumBandHeight() const override { return minimumHeight; }
    void clearBandHistory (std::size_t band) override { cleared.push_back (band); }
    const wek::scop::Envelope* getBandEnvelope (std::size_t band, std::size_t channel) const override
    {
        // An out-of-range band or channel returns nullptr rather than indexing past the arrays.
        return band < 6 && channel < 4 ? &envelopes[band][channel] : nullptr;
    }
};

/** Counts gestures and value changes of every parameter, and state property writes. */
struct WriteLog : juce::AudioProcessorParameter::Listener, juce::ValueTree::Listener
{
    std::map<juce::String, int> begins, ends, values;
    int heightWrites = 0;
    std::vector<juce::AudioProcessorParameter*> watched;
    juce::ValueTree state;

    // A copied ValueTree refers to the same shared state, so this listener sees property writes
    // made through the processor's tree.
    explicit WriteLog (PluginProcessor& p) : state (p.parameters.state)
    {
        for (auto* parameter : p.getParameters())
        {
            // Listeners are kept in watched so the destructor can remove every one of them.
            parameter->addListener (this);
            watched.push_back (parameter);
        }
        state.addListener (this);
    }
    ~WriteLog() override
    {
        for (auto* parameter : watched)
            parameter->removeListener (this);
        state.removeListener (this);
    }
    // Maps a listener index to the parameter ID through watched, which holds getParameters() in
    // order; a parameter without an ID is counted under the empty string.
    static juce::String idOf (int index, const std::vector<juce::AudioProcessorParameter*>& all)
    {
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (all[(size_t) index]))
            return withId->paramID;
        return {};
    }
    void parameterValueChanged (int index, float) override { ++values[idOf (index, watched)]; }
    // Each gesture start or end is counted per ID in begins or ends.
    void parameterGestureChanged (int index, bool starting) override { ++(starting ? begins : ends)[idOf (index, watched)]; }
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override
    {
        // Only properties whose names start with wek.scop.height are counted, so other state
        // writes leave heightWrites alone.
        if (property.toString().startsWith ("wek.scop.height"))
            ++heightWrites;
    }
    int totalValues() const
    {
        int n = 0;
        for (auto& [id, count] : values)
            n += count;
        return n;
    }
    /** Every write came in its own gesture. */
    void expectEveryWriteInAGesture() const
    {
        for (auto& [id, count] : values)
        {
            SCOPED_TRACE (id);
            // Begins and ends must each equal the write count, so two writes inside one gesture
            // fail just like a write with no gesture.
            EXPECT_EQ (begins.count (id) ? begins.at (id) : 0, count);
            EXPECT_EQ (ends.count (id) ? ends.at (id) : 0, count);
        }
    }
};

class BandViewTest : public testing::Test
{
protected:
    PluginProcessor processor;
    FixedBandView view { processor };

    // Controls must exist before setSize lays them out and refreshBandModeButtons sets their
    // visibility and toggle states.
    void SetUp() override
    {
        view.createBandControls();
        view.setSize (600, 300);
        view.refreshBandModeButtons();
    }
    void set (const char* id, float plain)
    {
        auto* parameter = processor.parameters.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        // Takes a plain value and converts it to the 0..1 form that setValueNotifyingHost expects,
        // so host listeners and WriteLog see the write.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
    }
    float get (const char* id) { return processor.getRawParameterValue (id)->load(); }
    // triggerClick delivers the click asynchronously, so the message loop runs briefly for onClick
    // to fire before the test checks its effects.
    void click (juce::Button& button) { button.triggerClick(); juce::MessageManager::getInstance()->runDispatchLoopUntil (5); }
};

TEST_F (BandViewTest, LaneRectanglesFollowWeightsAndMinimumHeight)
{
    struct Case
    {
        const char* name;
        int height;
        std::size_t count;
        std::array<float, 6> weights;
        std::vector<std::pair<float, float>> lanes; // top, bottom
    };
    // With a 40 px minimum: three lanes in 300 px leave 180 px beyond the minima, split
    // 0.5/0.25/0.25 as 90/45/45, giving lanes of 130, 85 and 85. Six lanes need 240 px but only
    // 100 exist, so each gets 100/6 whatever the weights. A zero weight counts as 0.001, so the
    // 180 px is split 0.001/0.5/0.5 over a total of 1.001.
    const float sixth = 100.0f / 6.0f;
    const std::vector<Case> cases {
        { "weighted thirds", 300, 3, { 0.5f, 0.25f, 0.25f, 1, 1, 1 }, { { 0, 130 }, { 130, 215 }, { 215, 300 } } },
        { "six below minimum", 100, 6, { 0.7f, 0.01f, 0.1f, 0.1f, 0.05f, 0.04f },
          { { 0, sixth }, { sixth, 2 * sixth }, { 2 * sixth, 3 * sixth }, { 3 * sixth, 4 * sixth }, { 4 * sixth, 5 * sixth }, { 5 * sixth, 100 } } },
        { "zero weight keeps the minimum", 300, 3, { 0.0f, 0.5f, 0.5f, 1, 1, 1 },
          { { 0, 40 + 180 * 0.001f / 1.001f }, { 40 + 180 * 0.001f / 1.001f, 80 + 180 * 0.501f / 1.001f }, { 80 + 180 * 0.501f / 1.001f, 300 } } },
        { "one band", 300, 1, { 1, 1, 1, 1, 1, 1 }, { { 0, 300 } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        view.setSize (300, c.height);
        view.setWeights (c.weights);
        for (std::size_t b = 0; b < c.count; ++b)
        {
            const auto r = view.getBandBounds (b, c.count);
            EXPECT_NEAR (r.getY(), c.lanes[b].first, 1e-3) << b;
            EXPECT_NEAR (r.getBottom(), c.lanes[b].second, 1e-3) << b;
            // Lanes span the full width less one pixel: 299 of 300.
            EXPECT_EQ (r.getX(), 0.0f);
            EXPECT_EQ (r.getWidth(), 299.0f);
        }
        // A band index equal to the count is out of range and gives an empty rectangle.
        EXPECT_TRUE (view.getBandBounds (c.count, c.count).isEmpty());
    }
}

TEST_F (BandViewTest, SingleBandAndFullSourceTakeTheWholeHeight)
{
    // Band 2 shown alone takes the whole 600 x 300 view, less one pixel of width, while the other
    // lanes are empty and only its normalise button is visible.
    processor.setScopSingleViewBand (2);
    view.refreshBandModeButtons();
    EXPECT_EQ (view.getBandBounds (2, 6), juce::Rectangle<float> (0, 0, 599, 300));
    EXPECT_TRUE (view.getBandBounds (0, 6).isEmpty());
    EXPECT_TRUE (view.getNormalizeButton (2).isVisible());
    EXPECT_FALSE (view.getNormalizeButton (0).isVisible());

    // Shrinking the band count below the band shown alone shows every lane and stores -1.
    set ("scop/cross-count", 1.0f);
    // cross-count 1 leaves too few bands for index 2, so the view and the processor both fall back
    // to -1, all lanes.
    view.refreshBandModeButtons();
    EXPECT_EQ (view.getSingleViewBand(), -1);
    EXPECT_EQ (processor.getScopSingleViewBand(), -1);

    // Pressing a lane's toggle twice returns to all lanes.
    click (view.getFullButton (1));
    EXPECT_EQ (processor.getScopSingleViewBand(), 1);
    // A second press on the same lane's toggle clears the single-band choice.
    click (view.getFullButton (1));
    EXPECT_EQ (processor.getScopSingleViewBand(), -1);
}

TEST_F (BandViewTest, SingleBandToggleLeavesTheFullSourceViewInOneGesture)
{
    // overall-full is set before this second view is created and refreshed, so it starts in
    // full-source mode.
    set ("scop/overall-full", 1.0f);
    FixedBandView full (processor);
    full.createBandControls();
    full.setSize (600, 300);
    full.refreshBandModeButtons();
    EXPECT_TRUE (full.isFullSourceView());
    EXPECT_FALSE (full.getModeButton (0, 0).isVisible()) << "the full-source lane has no mode buttons";
    // The log starts after set-up, so only writes caused by the click are counted.
    WriteLog log (processor);
    click (full.getFullButton (0));
    EXPECT_FALSE (full.isFullSourceView());
    EXPECT_EQ (get ("scop/overall-full"), 0.0f);
    EXPECT_EQ (processor.getScopSingleViewBand(), 0);
    // Leaving full-source view writes overall-full exactly once, inside a gesture, and selects
    // band 0 alone.
    EXPECT_EQ (log.values["scop/overall-full"], 1);
    log.expectEveryWriteInAGesture();
}

TEST_F (BandViewTest, SeparatorDragMovesTwoLanesAndCommitsOnceOnRelease)
{
    set ("scop/cross-count", 2.0f);
    // Weights 0.5/0.25/0.25 for the three lanes in use; the trailing zeros belong to lanes beyond
    // the count.
    processor.setScopBandHeightWeights ({ 0.5f, 0.25f, 0.25f, 0.0f, 0.0f, 0.0f });
    view.refreshBandLayout();
    const auto stored = processor.getScopBandHeightWeights();
    const auto lane2Before = view.getBandBounds (2, 3);
    // The top of lane 1 is the separator between lanes 0 and 1.
    const auto separator = view.getBandBounds (1, 3).getY();
    WriteLog log (processor);

    // At 5 px below the separator the resize cursor shows and at 6 px it does not, which marks the
    // edge of the grab zone below the line.
    view.mouseMove (wek::test::mouseEventAt (view, { 100.0f, separator + 5.0f }));
    EXPECT_TRUE (view.getMouseCursor() == juce::MouseCursor::UpDownResizeCursor);
    view.mouseMove (wek::test::mouseEventAt (view, { 100.0f, separator + 6.0f }));
    EXPECT_TRUE (view.getMouseCursor() == juce::MouseCursor::NormalCursor);
    view.mouseDown (wek::test::mouseEventAt (view, { 100.0f, separator + 4.0f }));
    EXPECT_EQ (view.getDraggedSeparator(), 0);
    // Dragging far above the view empties lane 0: its weight drops to 0 and lane 1 takes the sum
    // of both, while lane 0 keeps its 40 px minimum.
    view.mouseDrag (wek::test::mouseEventAt (view, { 100.0f, -50.0f }));
    EXPECT_EQ (view.getBandHeightWeights()[0], 0.0f);
    EXPECT_NEAR (view.getBandHeightWeights()[1], stored[0] + stored[1], 1e-6);
    EXPECT_NEAR (view.getBandBounds (0, 3).getHeight(), 40.0f, 0.5f);
    // The third lane moves only by the 0.001 floor of the emptied weight.
    EXPECT_NEAR (view.getBandBounds (2, 3).getY(), lane2Before.getY(), 0.1f);
    // Lane 2's bottom is the view's bottom and does not move at all.
    EXPECT_EQ (view.getBandBounds (2, 3).getBottom(), lane2Before.getBottom());
    EXPECT_EQ (log.heightWrites, 0) << "nothing is stored while dragging";

    // Release commits the dragged weights to the processor's state; the stored set sums to 1 and
    // lane 0's share stays near empty.
    view.mouseUp (wek::test::mouseEventAt (view, { 100.0f, -50.0f }));
    EXPECT_EQ (view.getDraggedSeparator(), -1);
    EXPECT_GT (log.heightWrites, 0);
    const auto committed = processor.getScopBandHeightWeights();
    float sum = 0.0f;
    for (auto w : committed)
        sum += w;
    EXPECT_NEAR (sum, 1.0f, 1e-5);
    EXPECT_LT (committed[0], 0.01f);
    const auto writesAfterRelease = log.heightWrites;
    // A second mouseUp with no separator dragged commits nothing.
    view.mouseUp (wek::test::mouseEventAt (view, { 100.0f, 10.0f }));
    EXPECT_EQ (log.heightWrites, writesAfterRelease) << "a second release commits nothing";
    EXPECT_EQ (log.totalValues(), 0) << "weights are state, not parameters";
}

TEST_F (BandViewTest, NoDragWithEqualHeightsOrAwayFromSeparators)
{
    const auto weights = view.getBandHeightWeights();
    // y 25 is inside lane 0, away from every separator, so no drag starts.
    view.mouseDown (wek::test::mouseEventAt (view, { 100.0f, 25.0f }));
    EXPECT_EQ (view.getDraggedSeparator(), -1);

    // With equal-height on, even a press exactly on a separator starts no drag, and a later drag
    // leaves the weights unchanged.
    set ("scop/equal-height", 1.0f);
    const auto separator = view.getBandBounds (1, 6).getY();
    view.mouseDown (wek::test::mouseEventAt (view, { 100.0f, separator }));
    EXPECT_EQ (view.getDraggedSeparator(), -1);
    view.mouseDrag (wek::test::mouseEventAt (view, { 100.0f, 0.0f }));
    EXPECT_EQ (view.getBandHeightWeights(), weights);
}

TEST_F (BandViewTest, NormaliseWritesTheGainForThePeakAndASecondPressReturnsToZero)
{
    struct Case
    {
        float peak;
        std::optional<float> zoom;
    };
    // Peaks 0.5 and 2 give +6 and -6 dB; 1e-5 would need 100 dB and is held at 96; a zero peak
    // gives no gain, so nothing is written and normalize stays off.
    for (const auto& c : { Case { 0.5f, 6.0f }, Case { 2.0f, -6.0f }, Case { 1e-5f, 96.0f }, Case { 0.0f, std::nullopt } })
    {
        SCOPED_TRACE (c.peak);
        // Each case reloads band 0's envelopes and creates its own log, so counts never mix
        // between cases.
        view.setPeak (0, c.peak);
        WriteLog log (processor);
        click (view.getNormalizeButton (0));
        if (! c.zoom)
        {
            EXPECT_EQ (log.totalValues(), 0);
            EXPECT_EQ (get ("scop/band-1/normalize"), 0.0f);
            continue;
        }
        EXPECT_NEAR (get ("scop/band-1/zoom"), *c.zoom, 1e-4);
        EXPECT_EQ (get ("scop/band-1/normalize"), 1.0f);
        EXPECT_TRUE (view.getNormalizeButton (0).getToggleState());
        EXPECT_EQ (view.getZoomLabel (0).getText(), display::formatZoomValue (*c.zoom));
        // A second press turns normalisation off and returns the zoom to 0, again inside gestures.
        click (view.getNormalizeButton (0));
        EXPECT_EQ (get ("scop/band-1/zoom"), 0.0f);
        EXPECT_EQ (get ("scop/band-1/normalize"), 0.0f);
        log.expectEveryWriteInAGesture();
    }
}

TEST_F (BandViewTest, NormalisingGainTable)
{
    // The expected values fit -20 * log10(peak), rounded to the nearest 0.5 dB and held within
    // -48..+96: 0.3 gives 10.457, rounded to 10.5, and 1000 gives -60, held at -48. Peaks of 1e-6
    // and 0 give no value.
    EXPECT_FALSE (display::normalisingGain (1e-6f));
    EXPECT_FALSE (display::normalisingGain (0.0f));
    EXPECT_NEAR (*display::normalisingGain (0.5f), 6.0f, 1e-5);
    EXPECT_NEAR (*display::normalisingGain (2.0f), -6.0f, 1e-5);
    EXPECT_NEAR (*display::normalisingGain (1e-5f), 96.0f, 1e-5);
    EXPECT_NEAR (*display::normalisingGain (1000.0f), -48.0f, 1e-5);
    EXPECT_NEAR (*display::normalisingGain (0.3f), 10.5f, 1e-5); // 10.457 rounds to 10.5
}

TEST_F (BandViewTest, PeakFollowsTheChannelsOfTheMode)
{
    // Only the side channel of band 0 is loud.
    view.setPeak (0, 0.1f);
    // Channel 3 of band 0 reaches -0.9 in column 2, so any mode that reads it measures 0.9, the
    // magnitude of the minimum.
    view.envelopes[0][3].maxima[2] = 0.8f;
    view.envelopes[0][3].minima[2] = -0.9f;
    // Channel 0 gets an infinite maximum; the 0.1 expected for modes 0, 6 and 4 shows it does not
    // become the peak there.
    view.envelopes[0][0].maxima[3] = std::numeric_limits<float>::infinity();
    view.envelopes[0][0].minima[3] = 0.0f;
    // Modes 3 and 5 take in the loud channel 3; modes 0, 6 and 4 do not.
    for (auto [mode, expected] : { std::pair { 0.0f, 0.1f }, { 3.0f, 0.9f }, { 5.0f, 0.9f }, { 6.0f, 0.1f }, { 4.0f, 0.1f } })
    {
        set ("scop/band-1/mode", mode);
        EXPECT_FLOAT_EQ (view.measureBandPeak (0), expected) << mode;
    }
    view.envelopes[0][1].maxima.pop_back(); // unequal lengths contribute nothing
    set ("scop/band-1/mode", 1.0f);
    EXPECT_EQ (view.measureBandPeak (0), 0.0f);
}

TEST_F (BandViewTest, ModeButtonsWriteInOneGestureAndTheCurrentModeWritesNothing)
{
    // Mode 6 with normalize on: button 0 of lane 1 is the current mode and is toggled on after the
    // refresh.
    set ("scop/band-2/mode", 6.0f);
    set ("scop/band-2/normalize", 1.0f);
    view.refreshBandModeButtons();
    EXPECT_TRUE (view.getModeButton (1, 0).getToggleState());
    {
        // Clicking the current mode writes no value and begins no gesture.
        WriteLog log (processor);
        click (view.getModeButton (1, 0)); // ST, the current mode
        EXPECT_EQ (log.totalValues(), 0);
        EXPECT_EQ (log.begins.size(), 0u);
    }
    WriteLog log (processor);
    click (view.getModeButton (1, 4)); // MS
    // Button 4 sets mode 5 and also turns normalize off for the band, each write in its own
    // gesture; the toggle moves from button 0 to button 4.
    EXPECT_EQ (get ("scop/band-2/mode"), 5.0f);
    EXPECT_EQ (get ("scop/band-2/normalize"), 0.0f);
    EXPECT_EQ (log.values["scop/band-2/mode"], 1);
    log.expectEveryWriteInAGesture();
    EXPECT_TRUE (view.getModeButton (1, 4).getToggleState());
    EXPECT_FALSE (view.getModeButton (1, 0).getToggleState());
}

TEST_F (BandViewTest, TypedAndDraggedZoom)
{
    // Both normalise flags start on so the test can see that typing a zoom turns them off.
    set ("scop/normalize-all", 1.0f);
    set ("scop/band-1/normalize", 1.0f);
    struct Case
    {
        const char* text;
        float zoom;
    };
    // 200 is held at the 96 maximum; the unparsable and empty entries leave the zoom at the 96
    // from the case before, so the order matters; surrounding spaces are ignored and -7.25 lands
    // within 0.051 of -7.2.
    for (const auto& c : { Case { "12", 12.0f }, Case { "200", 96.0f }, Case { "abc", 96.0f }, Case { "", 96.0f },
                           Case { " -7.25 ", -7.2f } })
    {
        SCOPED_TRACE (c.text);
        WriteLog log (processor);
        view.getZoomLabel (0).setText (c.text, juce::sendNotificationSync);
        EXPECT_NEAR (get ("scop/band-1/zoom"), c.zoom, 0.051f);
        // After each entry the label shows the stored zoom reformatted, not the typed text.
        EXPECT_EQ (view.getZoomLabel (0).getText(), display::formatZoomValue (get ("scop/band-1/zoom")));
        log.expectEveryWriteInAGesture();
    }
    EXPECT_EQ (get ("scop/band-1/normalize"), 0.0f);
    EXPECT_EQ (get ("scop/normalize-all"), 0.0f);

    // A refresh moves the slider without writing anything.
    set ("scop/band-1/zoom", 3.0f);
    WriteLog log (processor);
    // refreshBandModeButtons copies the parameter into the slider without writing it back.
    view.refreshBandModeButtons();
    EXPECT_NEAR (view.getZoomSlider (0).getValue(), 3.0, 1e-6);
    EXPECT_EQ (log.totalValues(), 0);
}

TEST_F (BandViewTest, ClearCallsTheSubclassForItsLane)
{
    click (view.getClearButton (3));
    // The clear button of lane 3 calls clearBandHistory with 3, once.
    EXPECT_EQ (view.cleared, std::vector<std::size_t> { 3 });
}

TEST_F (BandViewTest, LinkedNormalisationUsesTheLoudestBand)
{
    // Three lanes with peaks 0.25, 0.5 and 0.1: the loudest, 0.5, sets +6 dB on every zoom
    // parameter, including lanes beyond the count, and the band's own normalize flag is switched
    // off.
    set ("scop/cross-count", 2.0f);
    view.setPeak (0, 0.25f);
    view.setPeak (1, 0.5f);
    view.setPeak (2, 0.1f);
    set ("scop/band-2/normalize", 1.0f);
    WriteLog log (processor);
    view.applyLinkedNormalization (true);
    EXPECT_EQ (get ("scop/normalize-all"), 1.0f);
    EXPECT_EQ (get ("scop/band-2/normalize"), 0.0f);
    for (const auto* id : PluginProcessor::scopVerticalZoomParameterIds)
        EXPECT_NEAR (get (id), 6.0f, 1e-4) << id;

    // Dropping band 1 to 0.25 makes 0.25 the loudest peak, so refreshing moves the active zooms to
    // +12 dB while band 4 keeps its earlier 6.
    view.setPeak (1, 0.25f);
    view.refreshActiveBandNormalizations();
    EXPECT_NEAR (get ("scop/band-1/zoom"), 12.0f, 1e-4);
    EXPECT_NEAR (get ("scop/band-4/zoom"), 6.0f, 1e-4) << "bands beyond the count keep their zoom";

    // Turning linked normalisation off resets every zoom to 0 and clears normalize-all.
    view.applyLinkedNormalization (false);
    EXPECT_EQ (get ("scop/normalize-all"), 0.0f);
    for (const auto* id : PluginProcessor::scopVerticalZoomParameterIds)
        EXPECT_EQ (get (id), 0.0f) << id;
    log.expectEveryWriteInAGesture();

    // In full-source view, linked normalisation leaves every zoom at 0 even with a 0.5 peak.
    set ("scop/overall-full", 1.0f);
    FixedBandView full (processor);
    full.createBandControls();
    full.setPeak (0, 0.5f);
    full.applyLinkedNormalization (true);
    for (const auto* id : PluginProcessor::scopVerticalZoomParameterIds)
        EXPECT_EQ (get (id), 0.0f) << id;
}

TEST (BandViewFormat, ZoomValueText)
{
    // Two decimals with an explicit sign; -0.04 rounds to zero and prints +0.00, never -0.00.
    for (auto [value, text] : { std::pair { 0.04f, "+0.00" }, { -0.04f, "+0.00" }, { -0.05f, "-0.05" }, { 12.3f, "+12.30" },
                                { 96.0f, "+96.00" }, { -48.0f, "-48.00" } })
        EXPECT_EQ (display::formatZoomValue (value), juce::String (text)) << value;
}

TEST_F (BandViewTest, ControlsAreLaidOutInRowsThatClearTheCornerOverlay)
{
    // The corner overlay reserves 32 x 32 px at the top left, read from the view's properties.
    view.getProperties().set ("topLeftOverlayWidth", 32);
    view.getProperties().set ("topLeftOverlayBottom", 32);
    // cross-count 1 gives two lanes of 150 px in the 300 px view.
    set ("scop/cross-count", 1.0f);
    view.refreshBandModeButtons();
    const auto& st = view.getModeButton (0, 0);
    // Lane 0's first mode button starts right of the overlay at x 32, 8 px down.
    EXPECT_EQ (st.getBounds().getPosition(), juce::Point<int> (32, 8));
    EXPECT_EQ (view.getModeButton (1, 0).getX(), 0) << "the second lane starts below the overlay";
    // The zoom slider is 14 px wide against the right edge (586 + 14 = 600), with 8 px above and
    // below it inside the 150 px lane; the label and the normalise button follow leftwards with 8
    // px gaps.
    EXPECT_EQ (view.getZoomSlider (0).getBounds(), juce::Rectangle<int> (586, 8, 14, 150 - 16));
    EXPECT_EQ (view.getZoomLabel (0).getRight(), 586 - 8);
    EXPECT_EQ (view.getNormalizeButton (0).getRight(), view.getZoomLabel (0).getX() - 8);
    // Mode buttons may wrap onto new rows; within a row they sit 8 px apart, and none reaches past
    // the normalise button.
    for (std::size_t j = 1; j < 6; ++j)
    {
        const auto& previous = view.getModeButton (0, j - 1);
        const auto& button = view.getModeButton (0, j);
        if (button.getY() == previous.getY())
            EXPECT_EQ (button.getX(), previous.getRight() + 8);
        EXPECT_LE (button.getRight(), view.getNormalizeButton (0).getX());
    }
    EXPECT_FALSE (view.getModeButton (2, 0).isVisible()) << "lanes beyond the count are hidden";

    // Turning tools off hides the clear and normalise buttons.
    set ("scop/tools", 0.0f);
    view.refreshBandModeButtons();
    EXPECT_FALSE (view.getClearButton (0).isVisible());
    EXPECT_FALSE (view.getNormalizeButton (0).isVisible());
}
} // namespace

/*
 * Checks three slider pieces by calling their mouse handlers directly with events from
 * mouseEventAt, and by reading pixels from snapshots. ClickArmedSlider and RangeSlider are
 * expected to ignore the wheel until a left click arms them and again after the pointer leaves; in
 * those cases they pass it to the parent, and WheelParent counts what arrives. RangeSlider is also
 * checked for handle and span drags and for its painting. SliderLookAndFeel is checked for where
 * it draws bar bands, thumbs, text, frames and scrollbar thumbs, and for the layout and text box
 * it gives a slider.
 */
#include "ui/ClickArmedSlider.h"
#include "ui/Palette.h"
#include "ui/RangeSlider.h"
#include "ui/SliderLookAndFeel.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using wek::test::mouseEventAt;
using wek::test::rgbAt;
namespace ui = wek::ui;

// Press modifiers for a left-button click; a press must carry these to arm the wheel.
const juce::ModifierKeys leftButton (juce::ModifierKeys::leftButtonModifier);

// Builds wheel details with only deltaY and isSmooth set. Value-initialisation leaves every other
// field, including isInertial, zero or false.
juce::MouseWheelDetails notch (float deltaY, bool smooth = false)
{
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = deltaY;
    wheel.isSmooth = smooth;
    return wheel;
}

/** A parent that records wheel events handed on to it. */
struct WheelParent : juce::Component
{
    // Each call is one event the child did not keep, so wheels tells whether a slider consumed the
    // wheel or passed it on.
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheels; }
    int wheels = 0;
};

juce::Image render (juce::Component& component)
{
    // Snapshot of the whole component, children included, at scale 1, so pixel coordinates match
    // component coordinates.
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

//==============================================================================
TEST (ClickArmedSlider, WheelIsIgnoredUntilClickedAndAfterLeaving)
{
    WheelParent parent;
    ui::ClickArmedSlider slider;
    slider.setRange (0.0, 100.0);
    slider.setValue (50.0);
    parent.setBounds (0, 0, 200, 40);
    parent.addAndMakeVisible (slider);
    slider.setBounds (0, 0, 200, 20);
    const auto at = juce::Point<float> (100.0f, 10.0f);

    // Not yet armed: the notch leaves 50 alone and goes to the parent.
    slider.mouseWheelMove (mouseEventAt (slider, at), notch (1.0f));
    EXPECT_EQ (slider.getValue(), 50.0);
    EXPECT_EQ (parent.wheels, 1);

    // A right-button press does not arm it.
    slider.mouseDown (mouseEventAt (slider, at, juce::ModifierKeys::rightButtonModifier));
    slider.mouseUp (mouseEventAt (slider, at));
    EXPECT_FALSE (slider.isWheelArmed());

    // A left click arms the wheel. The click may itself set the value, so the wheel check is
    // measured from afterClick.
    slider.mouseDown (mouseEventAt (slider, at, leftButton));
    slider.mouseUp (mouseEventAt (slider, at));
    const auto afterClick = slider.getValue();
    ASSERT_TRUE (slider.isWheelArmed());
    // Once armed, one notch adds 10 on the 0..100 range, and the parent receives nothing.
    slider.mouseWheelMove (mouseEventAt (slider, at), notch (1.0f));
    EXPECT_NEAR (slider.getValue(), afterClick + 10.0, 1e-9);
    EXPECT_EQ (parent.wheels, 1);

    // Leaving disarms: the value stays put and the parent gets its second event.
    slider.mouseExit (mouseEventAt (slider, { 300.0f, 10.0f }));
    slider.mouseWheelMove (mouseEventAt (slider, at), notch (1.0f));
    EXPECT_NEAR (slider.getValue(), afterClick + 10.0, 1e-9);
    EXPECT_EQ (parent.wheels, 2);
}

TEST (ClickArmedSlider, NotchStepsCarrySnappingRemainderAndFormOneGestureEach)
{
    struct Case
    {
        double interval;
        bool shift;
        bool changeBetween;
        double first, second;
    };
    // Range 0..100, starting at 0: a notch is 10 (1 with Shift); snapping to 3 keeps back 1 of
    // the first notch (9) and gives it to the second (21, not 18), unless the value changed between.
    const Case cases[] = {
        { 0.0, false, false, 10.0, 20.0 },
        { 0.0, true, false, 1.0, 2.0 },
        { 3.0, false, false, 9.0, 21.0 },
        { 3.0, false, true, 9.0, 39.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.interval) + (c.shift ? " shift" : "") + (c.changeBetween ? " changed" : ""));
        ui::ClickArmedSlider slider;
        slider.setBounds (0, 0, 200, 20);
        slider.setRange (0.0, 100.0, c.interval);
        int begins = 0, ends = 0;
        slider.onDragStart = [&] { ++begins; };
        slider.onDragEnd = [&] { ++ends; };
        // A left click at x 0 arms the wheel. The value it leaves and the callbacks it raised are
        // both reset before counting starts.
        slider.mouseDown (mouseEventAt (slider, { 0.0f, 10.0f }, leftButton));
        slider.mouseUp (mouseEventAt (slider, { 0.0f, 10.0f }));
        slider.setValue (0.0);
        begins = ends = 0;

        const juce::ModifierKeys mods = c.shift ? juce::ModifierKeys::shiftModifier : 0;
        // deltaY 0.3 still moves a full notch of 10 (1 with Shift), so the step is not scaled by
        // the size of the delta.
        slider.mouseWheelMove (mouseEventAt (slider, { 50.0f, 10.0f }, mods), notch (0.3f));
        EXPECT_NEAR (slider.getValue(), c.first, 1e-9);
        // With interval 3, the target 10 snaps to 9 and carries 1; the next target, 9 + 10 + 1 =
        // 20, snaps to 21. After setValue (30) the carry is dropped: 30 + 10 = 40 snaps to 39.
        if (c.changeBetween)
            slider.setValue (30.0);
        slider.mouseWheelMove (mouseEventAt (slider, { 50.0f, 10.0f }, mods), notch (0.3f));
        EXPECT_NEAR (slider.getValue(), c.second, 1e-9);
        // Each notch is its own pair of drag start and drag end, so two notches give two of each.
        EXPECT_EQ (begins, 2);
        EXPECT_EQ (ends, 2);

        // Inertial and negligible events change nothing and open no gesture.
        auto inertial = notch (1.0f);
        inertial.isInertial = true;
        slider.mouseWheelMove (mouseEventAt (slider, { 50.0f, 10.0f }), inertial);
        // A delta of 1e-7 is too small to count as a step, so it neither moves the value nor opens
        // a gesture.
        slider.mouseWheelMove (mouseEventAt (slider, { 50.0f, 10.0f }), notch (1.0e-7f));
        EXPECT_NEAR (slider.getValue(), c.second, 1e-9);
        EXPECT_EQ (begins, 2);
    }
}

//==============================================================================
struct RangeRig
{
    // A slider 101 px long and 10 px thick, with start and end given as fractions of its length.
    // The callbacks count onChange and onChangeEnd.
    explicit RangeRig (bool vertical, float s, float e)
    {
        slider.vertical = vertical;
        slider.setBounds (0, 0, vertical ? 10 : 101, vertical ? 101 : 10);
        slider.start = s;
        slider.end = e;
        slider.onChange = [this] { ++changes; };
        slider.onChangeEnd = [this] { ++changeEnds; };
    }

    // The point at position p along the slider's axis, on the centre line of its 10 px thickness.
    juce::Point<float> along (float p) const { return slider.vertical ? juce::Point<float> (5.0f, p) : juce::Point<float> (p, 5.0f); }

    // Press, drag only if the position changes, then release. The release is flagged as dragged
    // only when the pointer moved, and the drag and release events both carry the press point.
    void drag (float from, float to)
    {
        const auto down = along (from);
        slider.mouseDown (mouseEventAt (slider, down, leftButton));
        if (to != from)
            slider.mouseDrag (mouseEventAt (slider, along (to), leftButton, 1, true, down));
        slider.mouseUp (mouseEventAt (slider, along (to), {}, 1, to != from, down));
    }

    ui::RangeSlider slider;
    int changes = 0, changeEnds = 0;
};

TEST (RangeSlider, DragsKeepMinimumSpanAndSpanWidth)
{
    struct Case
    {
        const char* name;
        float start, end, from, to;
        float expectedStart, expectedEnd;
        int changes, changeEnds;
    };
    // Length 101 px, so 100 px per unit.
    const Case cases[] = {
        { "start handle left, stops at 0", 0.2f, 0.6f, 20, -30, 0.0f, 0.6f, 1, 1 },
        { "start handle right, stops 0.01 short of end", 0.2f, 0.6f, 20, 100, 0.59f, 0.6f, 1, 1 },
        { "end handle left, stops 0.01 past start", 0.2f, 0.6f, 60, 0, 0.2f, 0.21f, 1, 1 },
        { "end handle right, stops at 1", 0.2f, 0.6f, 60, 100, 0.2f, 1.0f, 1, 1 },
        { "handle within 8 px", 0.2f, 0.6f, 27, 37, 0.3f, 0.6f, 1, 1 },
        { "span right, stops at 1", 0.2f, 0.6f, 40, 100, 0.6f, 1.0f, 1, 1 },
        { "span left, stops at 0", 0.2f, 0.6f, 40, 0, 0.0f, 0.4f, 1, 1 },
        { "both handles close: start wins", 0.5f, 0.55f, 52, 42, 0.4f, 0.55f, 1, 1 },
        { "outside the span grabs nothing", 0.2f, 0.6f, 90, 50, 0.2f, 0.6f, 0, 0 },
        { "still press on a handle ends only", 0.2f, 0.6f, 60, 60, 0.2f, 0.6f, 0, 1 },
    };
    // Start 0.2 sits at 20 px and end 0.6 at 60 px. A press within 8 px of a handle grabs it: 27
    // grabs start, and moving +10 px gives 0.3. At 52 both start (50) and end (55) are close, and
    // start is taken, so 52 to 42 gives 0.4. A press between the handles drags the span: from 40
    // to 100 would put end at 1.2, so it stops at 1 and keeps width 0.4.
    for (bool vertical : { false, true })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.name) + (vertical ? " (vertical)" : ""));
            RangeRig rig (vertical, c.start, c.end);
            // Each case runs in both orientations. After release dragMode must be back at 0, so no
            // grab carries into the next press.
            rig.drag (c.from, c.to);
            EXPECT_NEAR (rig.slider.start, c.expectedStart, 1e-6);
            EXPECT_NEAR (rig.slider.end, c.expectedEnd, 1e-6);
            EXPECT_EQ (rig.changes, c.changes);
            EXPECT_EQ (rig.changeEnds, c.changeEnds);
            EXPECT_EQ (rig.slider.dragMode, 0);
        }
}

TEST (RangeSlider, WheelShiftsArmedSpanOnly)
{
    struct Case
    {
        float start, end, deltaY, expectedStart;
        int callbacks;
    };
    const Case cases[] = {
        { 0.0f, 1.0f, 1.0f, 0.0f, 0 },     // full span: consumed, nothing moves
        { 0.5f, 0.51f, 1.0f, 0.498f, 1 },  // narrower than 0.02: 0.002 per unit
        { 0.4f, 0.8f, 0.5f, 0.38f, 1 },    // a tenth of the span per unit, wheel up towards 0
        { 0.4f, 0.8f, -2.0f, 0.48f, 1 },
        { 0.1f, 0.5f, 5.0f, 0.0f, 1 },     // stops at 0
        { 0.0f, 0.5f, 1.0f, 0.0f, 0 },     // already at 0
        { 0.5f, 0.9f, -5.0f, 0.6f, 1 },    // stops at 1 - span
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.start) + ".." + juce::String (c.end) + " by " + juce::String (c.deltaY));
        WheelParent parent;
        RangeRig rig (false, c.start, c.end);
        parent.addAndMakeVisible (rig.slider);
        const auto span = c.end - c.start;

        // Unarmed: the wheel must leave start alone and pass the event to the parent.
        rig.slider.mouseWheelMove (mouseEventAt (rig.slider, rig.along (50)), notch (c.deltaY));
        EXPECT_EQ (rig.slider.start, c.start);
        EXPECT_EQ (parent.wheels, 1);

        // A press and release at 95 px with no movement arms the wheel; the callback counts it
        // caused are then cleared.
        rig.slider.mouseDown (mouseEventAt (rig.slider, rig.along (95), leftButton));
        rig.slider.mouseUp (mouseEventAt (rig.slider, rig.along (95)));
        rig.changes = rig.changeEnds = 0;
        // Armed, start moves by the case's step while the span width is kept; 0.4..0.8 by 0.5
        // moves 0.04 x 0.5 = 0.02 towards 0, to 0.38. Each move raises onChange and onChangeEnd
        // once. The parent gets nothing, even when nothing can move.
        rig.slider.mouseWheelMove (mouseEventAt (rig.slider, rig.along (50)), notch (c.deltaY));
        EXPECT_NEAR (rig.slider.start, c.expectedStart, 1e-6);
        EXPECT_NEAR (rig.slider.end - rig.slider.start, span, 1e-6);
        EXPECT_EQ (rig.changes, c.callbacks);
        EXPECT_EQ (rig.changeEnds, c.callbacks);
        EXPECT_EQ (parent.wheels, 1);

        // Leaving disarms, so the next wheel event goes to the parent.
        rig.slider.mouseExit (mouseEventAt (rig.slider, rig.along (200)));
        rig.slider.mouseWheelMove (mouseEventAt (rig.slider, rig.along (50)), notch (c.deltaY));
        EXPECT_EQ (parent.wheels, 2);
    }
}

TEST (RangeSlider, PaintsSpanHandlesAndFrame)
{
    for (bool vertical : { false, true })
    {
        SCOPED_TRACE (vertical ? "vertical" : "horizontal");
        ui::RangeSlider slider;
        slider.vertical = vertical;
        slider.setBounds (0, 0, vertical ? 10 : 102, vertical ? 102 : 10);
        slider.start = 0.25f;
        slider.end = 0.75f;
        const auto image = render (slider);
        // Inner length 100: a = 25, b = 75; span from 26 for 50 px; handles 22..29 and 72..79.
        const auto at = [&] (int p) { return vertical ? rgbAt (image, 5, p) : rgbAt (image, p, 5); };
        const auto across = [&] (int p) { return vertical ? rgbAt (image, p, 50) : rgbAt (image, 50, p); };
        const auto rgb = [] (juce::Colour c) { return c.getARGB() & 0x00ffffffu; };
        // Along the axis: frame at 0 and 101, dark track outside the span, white handles, light
        // span. Across the middle, the frame edges 0 and 9 are light, and so is position 1, which
        // crosses the span.
        EXPECT_EQ (at (0), rgb (ui::light));
        EXPECT_EQ (at (10), rgb (ui::dark));
        EXPECT_EQ (at (21), rgb (ui::dark));
        for (int p : { 22, 25, 29, 72, 79 })
            EXPECT_EQ (at (p), rgb (ui::white)) << p;
        for (int p : { 30, 50, 71 })
            EXPECT_EQ (at (p), rgb (ui::light)) << p;
        EXPECT_EQ (at (80), rgb (ui::dark));
        EXPECT_EQ (at (101), rgb (ui::light));
        EXPECT_EQ (across (0), rgb (ui::light));
        EXPECT_EQ (across (9), rgb (ui::light));
        EXPECT_EQ (across (1), rgb (ui::light));
    }
}

//==============================================================================
TEST (SliderLookAndFeel, VerticalBarGrowsFromNearestEdgeToZero)
{
    ui::SliderLookAndFeel lookAndFeel;
    struct Case
    {
        double minimum, maximum, value;
        int bandTop, bandBottom; // inclusive pixel rows in light, clear of the thumb
        int darkRow;
    };
    // 20 x 101 px: a value sits at y = 101 * (1 - proportion), 0 at 101 - 101 * proportion of 0
    // (not clamped); the thumb spans 4 px either side of the value.
    const Case cases[] = {
        { -10.0, 10.0, 5.0, 31, 48, 15 },   // value at 25.25, zero at 50.5: band above the zero line
        { -10.0, 10.0, -5.0, 52, 70, 85 },  // value at 75.75: band below it
        { 10.0, 20.0, 15.0, 56, 99, 40 },   // range above 0: band from the bottom edge
        { -20.0, -10.0, -15.0, 1, 44, 60 }, // range below 0: band from the top edge
    };
    // For 10..20 the proportion of 0 is -1, so zero would sit at 202, below the bar, and the band
    // runs up from the bottom edge. Value 15 sits at 50.5 with the thumb over 46.5..54.5, so rows
    // 56..99 are light and row 40, above the value, is dark. For -20..-10 the band runs down from
    // the top edge.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.minimum) + ".." + juce::String (c.maximum));
        juce::Slider slider (juce::Slider::LinearBarVertical, juce::Slider::NoTextBox);
        slider.setLookAndFeel (&lookAndFeel);
        slider.setRange (c.minimum, c.maximum);
        slider.setValue (c.value);
        slider.setBounds (0, 0, 20, 101);
        const auto image = render (slider);
        const auto lightRgb = ui::light.getARGB() & 0x00ffffffu;
        const auto darkRgb = ui::dark.getARGB() & 0x00ffffffu;
        EXPECT_EQ (rgbAt (image, 10, c.bandTop), lightRgb);
        EXPECT_EQ (rgbAt (image, 10, c.bandBottom), lightRgb);
        EXPECT_EQ (rgbAt (image, 10, c.darkRow), darkRgb);
        // Thumb centred on the value.
        const auto pos = juce::roundToInt (101.0 * (1.0 - slider.valueToProportionOfLength (c.value)));
        EXPECT_EQ (rgbAt (image, 10, pos), ui::white.getARGB() & 0x00ffffffu);
        EXPECT_EQ (rgbAt (image, 0, 20), lightRgb); // frame

        // Disabled, the band is drawn dark and the thumb light.
        slider.setEnabled (false);
        const auto disabled = render (slider);
        EXPECT_EQ (rgbAt (disabled, 10, (c.bandTop + c.bandBottom) / 2), darkRgb);
        EXPECT_EQ (rgbAt (disabled, 10, pos), lightRgb);
        slider.setLookAndFeel (nullptr);
    }
}

TEST (SliderLookAndFeel, HorizontalBarDrawsBandThumbAndElidedText)
{
    ui::SliderLookAndFeel lookAndFeel;
    juce::Slider slider (juce::Slider::LinearBar, juce::Slider::NoTextBox);
    slider.setLookAndFeel (&lookAndFeel);
    slider.setRange (-100.0, 100.0);
    slider.setValue (-50.0);
    slider.setBounds (0, 0, 200, 20);
    const auto plain = [] (juce::Colour c) { return c.getARGB() & 0x00ffffffu; };

    // No text for the band check.
    slider.textFromValueFunction = [] (double) { return juce::String(); };
    auto image = render (slider);
    // Zero at x = 100, value at x = 50: band 50..100, thumb 46..53.
    EXPECT_EQ (rgbAt (image, 75, 10), plain (ui::light));
    EXPECT_EQ (rgbAt (image, 50, 10), plain (ui::white));
    EXPECT_EQ (rgbAt (image, 120, 10), plain (ui::dark));
    EXPECT_EQ (rgbAt (image, 30, 10), plain (ui::dark));

    // Counts the columns from x0 up to x1 that hold any pixel, in rows 2..17, differing from
    // background; that is, the columns with text ink.
    const auto inkColumns = [&] (const juce::Image& img, juce::Colour background, int x0, int x1)
    {
        int columns = 0;
        for (int x = x0; x < x1; ++x)
            for (int y = 2; y < 18; ++y)
                if (wek::test::isInk (img, x, y, background))
                {
                    ++columns;
                    break;
                }
        return columns;
    };

    // A text far too long is cut short with an ellipsis, inside x + 8 .. x + w - 8.
    slider.setValue (100.0);
    // Eighty Ws cannot fit in 200 px, so the text has to be shortened.
    slider.textFromValueFunction = [] (double) { return juce::String::repeatedString ("W", 80); };
    image = render (slider);
    // Thumb at the right end, the band covers 100..200: the text sits on the light band and dark.
    EXPECT_GT (inkColumns (image, ui::dark, 8, 96), 20);
    EXPECT_EQ (inkColumns (image, ui::dark, 2, 7), 0);

    // Disabling is expected to drop the text, the band and the thumb, leaving only the dark fill
    // inside the frame.
    slider.setEnabled (false);
    image = render (slider);
    // The bar sits 1 px inside the component: its frame at columns 1 and 198, nothing between.
    EXPECT_EQ (inkColumns (image, ui::dark, 2, 198), 0);
    EXPECT_EQ (rgbAt (image, 1, 10), plain (ui::light));
    EXPECT_EQ (rgbAt (image, 198, 10), plain (ui::light));
    slider.setLookAndFeel (nullptr);
}

TEST (SliderLookAndFeel, LayoutThumbRadiusTextBoxAndScrollbar)
{
    ui::SliderLookAndFeel lookAndFeel;
    juce::Slider bar (juce::Slider::LinearBarVertical, juce::Slider::TextBoxBelow);
    bar.setBounds (0, 0, 30, 90);
    // A vertical bar slider gets its whole bounds for the bar and no text box area, even though
    // TextBoxBelow is requested, and a thumb radius of 0.
    EXPECT_EQ (lookAndFeel.getSliderLayout (bar).sliderBounds, bar.getLocalBounds());
    EXPECT_TRUE (lookAndFeel.getSliderLayout (bar).textBoxBounds.isEmpty());
    EXPECT_EQ (lookAndFeel.getSliderThumbRadius (bar), 0);

    // The look-and-feel returns a new Label; the unique_ptr owns it so it is deleted at the end of
    // the test.
    std::unique_ptr<juce::Label> box (lookAndFeel.createSliderTextBox (bar));
    EXPECT_EQ (box->getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (box->findColour (juce::Label::backgroundColourId), ui::dark);
    EXPECT_EQ (box->findColour (juce::Label::outlineColourId), ui::light);
    EXPECT_EQ (box->findColour (juce::Label::textColourId), ui::white);
    EXPECT_EQ (box->findColour (juce::Label::textWhenEditingColourId), ui::white);

    // A vertical scrollbar drawn onto a black 10 x 100 image. Thumb start 30 and size 20 should
    // fill rows 30..49 white and leave rows 29 and 50 black.
    juce::ScrollBar scrollBar (true);
    auto image = wek::test::filledImage (10, 100, ui::black);
    {
        juce::Graphics g (image);
        lookAndFeel.drawScrollbar (g, scrollBar, 0, 0, 10, 100, true, 30, 20, false, false);
    }
    EXPECT_EQ (rgbAt (image, 5, 29), 0u);
    EXPECT_EQ (rgbAt (image, 5, 30), 0xffffffu);
    EXPECT_EQ (rgbAt (image, 5, 49), 0xffffffu);
    EXPECT_EQ (rgbAt (image, 5, 50), 0u);
}
} // namespace

/*
 * Exercises the value boxes' adjustment paths: Ctrl+wheel stepping, Ctrl+drag of the value marker
 * drawn just above a box, and the guards that switch both off under a modal component or outside a
 * viewport. PlainFixture puts one NumericValueBox on the simulated screen, bound to parameter
 * "other" through a slider attachment, so the rig can count host gestures in every test. Free
 * tests then call ValueRange's helpers directly for range mapping, wheel residuals and marker
 * zones, and check that a drag whose slider is deleted mid-gesture leaves nothing pending.
 */
#include "GestureTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace wek::test;
using wek::test::mouseEventAt;

/** A plain box at (20, 40) with a neighbour above it, over "other" (0..1). */
struct PlainFixture : TileFixture
{
    juce::Slider plainSlider;
    std::unique_ptr<juce::SliderParameterAttachment> plainAttachment;
    std::unique_ptr<wek::ui::NumericValueBox> plain;
    juce::Component neighbour;

    PlainFixture()
    {
        // Binding the slider to "other" makes its edits reach the rig's parameter, which is where
        // gestureBegins and gestureEnds are counted.
        plainAttachment = std::make_unique<juce::SliderParameterAttachment> (rig.parameter ("other"), plainSlider);
        plain = std::make_unique<wek::ui::NumericValueBox> (plainSlider);
        plain->onClick = [this] { ++clicks; };
        // The neighbour's bottom edge at y 240 meets the box's top edge, so the marker zone that
        // starts 4 px above the box overlaps the neighbour.
        screen.add (neighbour, { 0, 200, 300, 40 });
        screen.add (*plain, { 20, 240, 104, 30 });
        plainSlider.setValue (0.5, juce::sendNotificationSync);
        // The value starts mid-range at 0.5, and counts are reset afterwards so this set-up write
        // is not mistaken for a gesture.
        rig.resetCounts();
    }
    ~PlainFixture() override { plain.reset(); }
};

using PlainBox = PlainFixture;

TEST_F (PlainBox, CtrlWheelStepsATwentiethPerNotchAsOneGesture)
{
    juce::MouseWheelDetails wheel {};
    // A deltaY of 0.25 counts as one notch here: with Ctrl it moves a twentieth of the 0..1 range,
    // 0.05, so 0.5 becomes 0.55.
    wheel.deltaY = 0.25f;
    const auto ctrl = mouseEventAt (*plain, { 50, 15 }, Mods (Mods::ctrlModifier));
    plain->mouseWheelMove (ctrl, wheel);
    EXPECT_NEAR (plainSlider.getValue(), 0.55, 1.0e-6);
    expectOneGesture();
    // Adding Shift takes a tenth of that step, 0.005, giving 0.555; the downward notch that
    // follows without Shift subtracts the full 0.05 to reach 0.505.
    const auto shift = mouseEventAt (*plain, { 50, 15 }, Mods (Mods::ctrlModifier | Mods::shiftModifier));
    plain->mouseWheelMove (shift, wheel);
    EXPECT_NEAR (plainSlider.getValue(), 0.555, 1.0e-6);
    wheel.deltaY = -0.25f;
    plain->mouseWheelMove (ctrl, wheel);
    EXPECT_NEAR (plainSlider.getValue(), 0.505, 1.0e-6);

    // Counts are reset so only the unmodified wheel event is checked.
    rig.resetCounts();
    plain->mouseWheelMove (mouseEventAt (*plain, { 50, 15 }), wheel);   // no Ctrl: the parent scrolls
    EXPECT_EQ (rig.gestureBegins, 0);
    EXPECT_NEAR (plainSlider.getValue(), 0.505, 1.0e-6);
}

TEST_F (PlainBox, CtrlPressAboveTheBoxGrabsTheMarkerThroughTheExternalListener)
{
    // The marker of value 0.5 sits at x = nearest(0.5 * 100) = 50, from 4 px above the box.
    const auto marker = wek::ui::ValueRange::markerZone (plain->getLocalBounds(), plainSlider);
    // The zone is 4 px wide and 8 px tall, from y -4 to 4, so it straddles the box's top edge.
    EXPECT_EQ (marker, juce::Rectangle<int> (50, -4, 4, 8));

    // Over the neighbour, 2 px above the box: the neighbour receives the events.
    const auto onNeighbour = neighbour.getLocalPoint (plain.get(), juce::Point<float> (51, -2));
    const auto down = mouseEventAt (neighbour, onNeighbour, Mods (Mods::leftButtonModifier | Mods::ctrlModifier), 1, false, onNeighbour);
    // The box hears presses on the neighbour only through externalListener, which starts a marker
    // gesture here because Ctrl is held and the point lies in the marker zone.
    plain->externalListener.mouseDown (down);
    EXPECT_TRUE (plain->markerGesture.isLive());
    // Moving the whole travel (100 px) right covers the range: +0.5 saturates at 1.
    const auto moved = mouseEventAt (neighbour, onNeighbour + juce::Point<float> (25, 0),
                                     Mods (Mods::leftButtonModifier | Mods::ctrlModifier), 1, true, onNeighbour);
    // 25 px of the 100 px travel adds 0.25, taking 0.5 to 0.75.
    plain->externalListener.mouseDrag (moved);
    EXPECT_NEAR (plainSlider.getValue(), 0.75, 1.0e-6);
    plain->externalListener.mouseUp (moved);
    EXPECT_FALSE (plain->markerGesture.isLive());
    expectOneGesture();
    // A marker drag must not also fire onClick.
    EXPECT_EQ (clicks, 0);

    // Ctrl+click beside the marker: nothing at all.
    rig.resetCounts();
    Pointer pointer (environment, *plain);
    // (10, 15) lies inside the box but left of the marker at x 50, so a Ctrl+click there neither
    // starts a gesture nor counts as a click.
    pointer.click ({ 10, 15 }, Mods::leftButtonModifier | Mods::ctrlModifier);
    EXPECT_EQ (clicks, 0);
    EXPECT_EQ (rig.gestureBegins, 0);
    // A plain click opens the click action; one that moved does not.
    pointer.click ({ 10, 15 });
    EXPECT_EQ (clicks, 1);
    // This press moves 20 px before release, so it is a drag rather than a click and clicks stays
    // at 1.
    pointer.press ({ 10, 15 });
    pointer.dragTo ({ 30, 15 });
    pointer.release ({ 30, 15 });
    EXPECT_EQ (clicks, 1);
}

TEST_F (PlainBox, ReleasingCtrlDuringAMarkerDragEndsTheGesture)
{
    const Mods ctrl (Mods::leftButtonModifier | Mods::ctrlModifier), left (Mods::leftButtonModifier);
    const juce::Point<float> down (51, 2);   // on the marker of 0.5
    // Ctrl with the left button on the marker starts the gesture through the box's own mouse
    // handlers.
    plain->mouseDown (mouseEventAt (*plain, down, ctrl, 1, false, down));
    ASSERT_TRUE (plain->markerGesture.isLive());
    // 10 px right is 0.1 of the range, so 0.5 becomes 0.6.
    plain->mouseDrag (mouseEventAt (*plain, down + juce::Point<float> (10, 0), ctrl, 1, true, down));
    EXPECT_NEAR (plainSlider.getValue(), 0.6, 1.0e-6);
    ASSERT_EQ (rig.gestureBegins, 1);

    // Ctrl let go while the button is still down: the gesture is over.
    plain->mouseDrag (mouseEventAt (*plain, down + juce::Point<float> (20, 0), left, 1, true, down));
    EXPECT_FALSE (plain->markerGesture.isLive());
    EXPECT_EQ (rig.gestureEnds, 1);
    // The position reached without Ctrl is not applied; the value stays where the gesture ended.
    EXPECT_NEAR (plainSlider.getValue(), 0.6, 1.0e-6);

    // Pressing Ctrl again in the same drag neither moves the value nor opens another gesture.
    plain->mouseDrag (mouseEventAt (*plain, down + juce::Point<float> (30, 0), ctrl, 1, true, down));
    plain->mouseUp (mouseEventAt (*plain, down + juce::Point<float> (30, 0), {}, 1, true, down));
    EXPECT_NEAR (plainSlider.getValue(), 0.6, 1.0e-6);
    // The whole drag, including the second Ctrl press, produced exactly one begin and one end.
    expectOneGesture();
    EXPECT_EQ (clicks, 0);
}

TEST_F (PlainBox, NoAdjustingUnderAModalComponentOrWhenScrolledOutOfItsViewport)
{
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 0.25f;
    // Sends one Ctrl+wheel notch to the given box, which moves it by 0.05 only when the box can
    // adjust.
    auto ctrlWheel = [&] (wek::ui::NumericValueBox& box) {
        box.mouseWheelMove (mouseEventAt (box, { 50, 15 }, Mods (Mods::ctrlModifier)), wheel);
    };
    ASSERT_TRUE (plain->canAdjust());

    {
        juce::Component modal;
        screen.add (modal, { 300, 0, 50, 50 });
        // The modal component does not overlap the box, yet its presence alone turns adjustment
        // off.
        modal.enterModalState (false);
        EXPECT_FALSE (plain->canAdjust());
        ctrlWheel (*plain);
        const juce::Point<float> marker (51, 2);
        // A Ctrl press on the marker is refused as well: no live marker and no gesture.
        plain->mouseDown (mouseEventAt (*plain, marker, Mods (Mods::leftButtonModifier | Mods::ctrlModifier), 1, false, marker));
        EXPECT_FALSE (plain->markerGesture.isLive());
        EXPECT_EQ (rig.gestureBegins, 0);
        EXPECT_DOUBLE_EQ (plainSlider.getValue(), 0.5);
        // Leaving the modal state lets the check below see canAdjust return to true.
        modal.exitModalState (0);
    }
    EXPECT_TRUE (plain->canAdjust());

    // A box in a scrolled list: adjustable only while its top lies inside the viewport.
    juce::Viewport viewport;
    juce::Component content;
    juce::Slider listSlider;
    // listSlider has no parameter attachment, so the cases below compare the value itself rather
    // than gesture counts.
    listSlider.setRange (0.0, 1.0);
    wek::ui::NumericValueBox listed (listSlider);
    content.setSize (200, 400);
    listed.setBounds (10, 100, 104, 30);
    content.addAndMakeVisible (listed);
    // Passing false leaves ownership of content with this test.
    viewport.setViewedComponent (&content, false);
    screen.add (viewport, { 150, 0, 200, 100 });

    struct Case
    {
        int viewY;
        bool adjustable;
    };
    // The box sits at y 100 in content and the viewport shows 100 px: at view 0 its top is at 100,
    // just past the bottom edge; at 1 it is at 99; at 100 it is at 0; at 101 it is at -1. Only
    // tops from 0 to 99 allow adjusting.
    for (const auto c : { Case { 0, false }, Case { 1, true }, Case { 100, true }, Case { 101, false }, Case { 300, false } })
    {
        SCOPED_TRACE (c.viewY);
        viewport.setViewPosition (0, c.viewY);
        EXPECT_EQ (listed.canAdjust(), c.adjustable);
        // Resetting without notification makes each case start from 0.5, so any change comes from
        // the wheel alone.
        listSlider.setValue (0.5, juce::dontSendNotification);
        ctrlWheel (listed);
        EXPECT_EQ (listSlider.getValue() != 0.5, c.adjustable);
    }
}

TEST (ValueRangeMapping, LinearLogarithmicAndSymmetricRanges)
{
    juce::Slider linear;
    linear.setRange (-60.0, 12.0);
    linear.setValue (-24.0);
    // -24 is 36 of the 72 units above -60, so position 0.5; position 0.25 is -60 + 18 = -42, and
    // position 3.0 clamps to the top, 12.
    EXPECT_DOUBLE_EQ (wek::ui::ValueRange::rangePosition (linear), 0.5);
    EXPECT_DOUBLE_EQ (wek::ui::ValueRange::valueAt (linear, 0.25), -42.0);
    EXPECT_DOUBLE_EQ (wek::ui::ValueRange::valueAt (linear, 3.0), 12.0);

    // Any positive skewed range is logarithmic, whatever the skew: 20..20000 Hz has 1 kHz at 2/3
    // of the way (log(50) / log(1000)) and 632.46 Hz at the middle.
    juce::Slider frequency;
    frequency.setRange (20.0, 20000.0);
    frequency.setSkewFactor (0.3);
    frequency.setValue (1000.0);
    EXPECT_NEAR (wek::ui::ValueRange::rangePosition (frequency), std::log (50.0) / std::log (1000.0), 1.0e-12);
    EXPECT_NEAR (wek::ui::ValueRange::valueAt (frequency, 0.5), std::sqrt (20.0 * 20000.0), 1.0e-6);
    // Both ends map back exactly, with no drift from the logarithm.
    EXPECT_DOUBLE_EQ (wek::ui::ValueRange::valueAt (frequency, 0.0), 20.0);
    EXPECT_DOUBLE_EQ (wek::ui::ValueRange::valueAt (frequency, 1.0), 20000.0);

    // A symmetric skew stays with the slider's own mapping.
    juce::Slider symmetric;
    symmetric.setRange (1.0, 3.0);
    // The second argument makes the skew symmetric about the middle, so 2.0, the midpoint of 1..3,
    // sits at position 0.5.
    symmetric.setSkewFactor (0.5, true);
    symmetric.setValue (2.0);
    EXPECT_NEAR (wek::ui::ValueRange::rangePosition (symmetric), 0.5, 1.0e-12);
}

TEST (ValueRangeWheel, ResidualAccumulatesBelowTheIntervalAndDropsOnOutsideChange)
{
    juce::Slider slider;
    // An interval of 1 allows only whole numbers, so moves smaller than one unit are kept in
    // residual until they add up.
    slider.setRange (0.0, 100.0, 1.0);
    slider.setValue (0.0);
    // residual and last are caller-held state that applyWheel reads and updates between calls.
    double residual = 0.0, last = 0.0;
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 0.1f;
    juce::Component c;
    const auto event = mouseEventAt (c, {});
    // 250 notches per range: each notch is 0.4 of the slider's interval.
    for (int i = 0; i < 5; ++i)
        wek::ui::ValueRange::applyWheel (slider, event, wheel, residual, last, 250.0);
    EXPECT_DOUBLE_EQ (slider.getValue(), 2.0);

    slider.setValue (50.0);   // automation moved it
    // The value no longer matches last, so the old residual is dropped and only this notch is
    // applied.
    wek::ui::ValueRange::applyWheel (slider, event, wheel, residual, last, 250.0);
    EXPECT_DOUBLE_EQ (slider.getValue(), 50.0);   // 50.4 snaps back; no stale residual added
    // The residual is kept as a fraction of the range: 0.4 of 100 units is 0.004.
    EXPECT_NEAR (residual, 0.004, 1.0e-12);

    wheel.isInertial = true;
    // An inertial event leaves the value at 50.
    wek::ui::ValueRange::applyWheel (slider, event, wheel, residual, last, 250.0);
    EXPECT_DOUBLE_EQ (slider.getValue(), 50.0);
}
TEST (ValueRangeMarker, ZoneOfTilesAndPlainBoxes)
{
    juce::Slider slider;
    slider.setRange (0.0, 1.0);
    struct Case
    {
        double value;
        juce::Rectangle<int> bounds, zone;
    };
    // Tile rows (80 x 80): a 12 x 12 zone inset 4 px, with x from 4 to 64 as the value goes from 0
    // to 1, a 60 px travel shifted by the bounds' origin. Plain-box rows: a 4 x 8 zone from y -4,
    // with x = value times (width - 4), so 0.25 of 100 gives 25 and 0.125 of 16 gives 2; a 3 px
    // box has no room and yields an empty rectangle.
    const std::array<Case, 6> cases { {
        { 0.0, { 0, 0, 80, 80 }, { 4, 4, 12, 12 } },
        { 1.0, { 0, 0, 80, 80 }, { 64, 4, 12, 12 } },
        { 0.5, { 10, 20, 80, 80 }, { 44, 24, 12, 12 } },       // 30 exactly
        { 0.25, { 0, 0, 104, 30 }, { 25, -4, 4, 8 } },
        { 0.125, { 0, 0, 20, 30 }, { 2, -4, 4, 8 } },          // 2 exactly
        { 0.5, { 0, 0, 3, 30 }, {} },                          // too narrow
    } };
    for (const auto& c : cases)
    {
        slider.setValue (c.value);
        EXPECT_EQ (wek::ui::ValueRange::markerZone (c.bounds, slider), c.zone) << c.value;
    }
}

TEST (ValueGestureLifetime, SliderDeletedMidGestureLeavesNothingDangling)
{
    // This test uses no fixture, so it builds its own simulated environment and window.
    wek::ui::SimulatedUiEnvironment environment;
    wek::test::SimulatedWindow screen (environment);
    juce::Component surface;
    screen.add (surface, { 0, 0, 200, 100 });

    {
        auto slider = std::make_unique<juce::Slider>();
        slider->setRange (0.0, 1.0);
        wek::ui::square::Drag drag;
        // The slider is owned only by the unique_ptr, so reset() below deletes it in the middle of
        // the drag.
        drag.begin (*slider, 0, 0.0, 1.0);
        Pointer pointer (environment, surface);
        pointer.press ({ 10, 10 });
        // After these moves dragNotification is set, which is what has to be cleared once the
        // slider is gone.
        drag.drag (pointer.event ({ 13, 10 }), 61);
        drag.drag (pointer.event ({ 30, 10 }), 61);
        ASSERT_NE (drag.dragNotification, nullptr);
        // Deleting the slider ends the live state by itself, before end() is called.
        slider.reset();
        EXPECT_FALSE (drag.isLive());
        drag.drag (pointer.event ({ 60, 10 }), 61);   // does nothing
        drag.end (true);                              // only cleans up
        // Advancing the simulated clock lets timed work run before the count is checked.
        environment.advance (60);
        EXPECT_EQ (wek::ui::hiddenValueDrags, 0);
    }
    {
        auto slider = std::make_unique<juce::Slider>();
        slider->setRange (0.0, 1.0);
        wek::ui::ValueRange marker;
        const auto down = wek::test::mouseEventAt (surface, { 2, 12 }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1,
                                                   false, { 2, 12 });
        // The slider is at 0, so its marker is at the left edge; for bounds starting at y 10 the
        // zone spans x 0..4 and y 6..14, which contains (2, 12).
        ASSERT_TRUE (marker.begin (down, { 0, 10, 104, 30 }, *slider));
        marker.drag (wek::test::mouseEventAt (surface, { 12, 12 }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1,
                                              true, { 2, 12 }));
        ASSERT_NE (marker.dragNotification, nullptr);
        slider.reset();
        // A drag after deletion, with no buttons held, must not touch the freed slider.
        marker.drag (wek::test::mouseEventAt (surface, { 40, 12 }, {}, 1, true, { 2, 12 }));
        marker.end();
        // end() clears the notification left over from the deleted slider.
        EXPECT_EQ (marker.dragNotification, nullptr);
    }
}
} // namespace

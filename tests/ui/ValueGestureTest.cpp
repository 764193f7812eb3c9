/*
 * Drives NumericValueBox through simulated pointer, wheel and hold input, and checks the resulting
 * slider values, parameter gestures, callbacks and cursor hiding. Pointer calls a component's
 * mouseDown, mouseDrag and mouseUp directly, after moving the SimulatedUiEnvironment's mouse and
 * button state, so the box sees a consistent environment. TileFixture binds a slider to the rig's
 * "gain" parameter and places a square tile in a simulated window. Its destructor checks that no
 * hidden-cursor drag is still counted in the shared wek::ui::hiddenValueDrags. Other tests
 * exercise ValueRange's mapping, wheel and marker helpers and square::Drag on its own, including a
 * slider deleted mid-gesture. Time moves only through environment.advance, which is what arms hold
 * timers and ends the cursor-reveal grace.
 */
#include "ui/NumericValueBox.h"
#include "ui/Palette.h"
#include "ui/ValueRange.h"

#include "ParameterRig.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using wek::test::mouseEventAt;
using Mods = juce::ModifierKeys;

/** Presses, drags and releases on a component as the framework would deliver them. */
struct Pointer
{
    Pointer (wek::ui::SimulatedUiEnvironment& env, juce::Component& c) : environment (env), component (c) {}

    // Stores the press point and the buttons for the events that follow and clears moved. It then
    // moves the simulated mouse to the global point and marks the button down before calling
    // mouseDown.
    void press (juce::Point<float> at, int mods = Mods::leftButtonModifier)
    {
        down = at;
        buttons = mods;
        moved = false;
        environment.moveMouse (component.localPointToGlobal (at));
        environment.setButtonDown (true);
        component.mouseDown (event (at));
    }
    void dragTo (juce::Point<float> at)
    {
        // Once set, moved stays true for the rest of the press, even if the pointer comes back to
        // the press point, so every later event reports a drag.
        moved = moved || at.getDistanceFrom (down) >= 1.0f;   // beyond the framework's drag threshold
        environment.moveMouse (component.localPointToGlobal (at));
        component.mouseDrag (event (at));
    }
    void release (juce::Point<float> at)
    {
        environment.moveMouse (component.localPointToGlobal (at));
        // The button is marked up before mouseUp is delivered, as it would be when a real release
        // arrives.
        environment.setButtonDown (false);
        component.mouseUp (event (at));
    }
    // A press and release at the same point with no drag in between, so the release event reports
    // dragged as false.
    void click (juce::Point<float> at, int mods = Mods::leftButtonModifier)
    {
        press (at, mods);
        release (at);
    }
    // Each event carries the stored buttons, the moved flag as the dragged flag, the press point
    // and a click count of one.
    juce::MouseEvent event (juce::Point<float> at) const
    {
        return mouseEventAt (component, at, Mods (buttons), 1, moved, down);
    }

    wek::ui::SimulatedUiEnvironment& environment;
    juce::Component& component;
    juce::Point<float> down;
    int buttons = 0;
    bool moved = false;
};

/** A square tile at (20, 20) of a simulated window over the rig's "gain" parameter. */
struct TileFixture : ::testing::Test
{
    wek::ui::SimulatedUiEnvironment environment;
    wek::test::ParameterRig rig;
    juce::Slider slider;
    std::unique_ptr<juce::SliderParameterAttachment> attachment;
    // SimulatedWindow registers itself with the environment, so it must be declared after
    // environment: members are destroyed in reverse order, so the window unregisters before the
    // environment goes away.
    wek::test::SimulatedWindow screen { environment };
    std::unique_ptr<wek::ui::NumericValueBox> box;
    int resets = 0, clicks = 0, marks = 0;
    std::vector<int> steps;

    TileFixture()
    {
        attachment = std::make_unique<juce::SliderParameterAttachment> (rig.parameter ("gain"), slider);
        box = std::make_unique<wek::ui::NumericValueBox> (slider);
        box->setSquareStyle ([] { return juce::String ("GAIN"); });
        box->onReset = [this] { ++resets; };
        box->onClick = [this] { ++clicks; };
        box->onToggleMark = [this] { ++marks; };
        box->onStep = [this] (int step) { steps.push_back (step); };
        screen.add (*box, { 20, 20, 80, 80 });
        // Counts are cleared after setup, so that attaching the slider and adding the box are not
        // counted by the checks.
        rig.resetCounts();
    }
    ~TileFixture() override
    {
        // The box is destroyed before the counter is read, so the check sees what remains once the
        // box is gone. The counter is a shared global, so it is zeroed afterwards to keep one
        // failure from spilling into the next test.
        box.reset();
        EXPECT_EQ (wek::ui::hiddenValueDrags, 0);
        wek::ui::hiddenValueDrags = 0;
    }

    // The slider's value as a proportion from 0 to 1 of its range, by ValueRange's mapping.
    double proportion() { return wek::ui::ValueRange::rangePosition (slider); }
    // Exactly one begin and one end, and no parameter change outside that gesture.
    void expectOneGesture()
    {
        EXPECT_EQ (rig.gestureBegins, 1);
        EXPECT_EQ (rig.gestureEnds, 1);
        EXPECT_FALSE (rig.changeOutsideGesture);
    }
};

/** An 11-step tile over the rig's "choice" parameter beside the fixture's tile. */
struct ChoiceTile
{
    // The member order matters: slider is constructed first because both the attachment and the
    // tile take it.
    explicit ChoiceTile (TileFixture& fixture) : attachment (fixture.rig.parameter ("choice"), slider), tile (slider)
    {
        tile.setSquareStyle ([] { return juce::String ("CHOICE"); });
        // 11 steps are the values 0..10, so one step is a tenth of the proportion.
        tile.setStepCount (11);
        fixture.screen.add (tile, { 120, 20, 80, 80 });
    }
    juce::Slider slider;
    juce::SliderParameterAttachment attachment;
    wek::ui::NumericValueBox tile;
};

using SquareTileDrag = TileFixture;

TEST_F (SquareTileDrag, TwiceTheTravelCoversTheRangeInOneGesture)
{
    Pointer pointer (environment, *box);
    slider.setValue (slider.getMinimum(), juce::sendNotificationSync);
    rig.resetCounts();

    // Pressed on the rail strip, outside the hold zone (where 4 px would be needed to leave the
    // pending hold first).
    pointer.press ({ 10, 10 });
    // 2.9 px is below the 3 px threshold, so no gesture starts and the cursor is not hidden.
    pointer.dragTo ({ 12.9f, 10 });   // below the 3 px threshold: nothing
    EXPECT_EQ (rig.gestureBegins, 0);
    EXPECT_EQ (wek::ui::hiddenValueDrags, 0);
    pointer.dragTo ({ 13, 10 });   // locks the axis; this movement does not count
    EXPECT_EQ (rig.gestureBegins, 1);
    EXPECT_EQ (wek::ui::hiddenValueDrags, 1);
    EXPECT_TRUE (environment.isCursorHidden());
    EXPECT_DOUBLE_EQ (proportion(), 0.0);
    // An 80 px tile has a travel of 61 px, and a proportional drag covers the full range in twice
    // that, 122 px. So 61 px beyond the lock point gives 0.5; the y offset of 2 px plays no part
    // once the axis is horizontal.
    pointer.dragTo ({ 13 + 61, 12 });   // travel 61 px: half the range
    EXPECT_NEAR (proportion(), 0.5, 1.0e-6);
    // The attached parameter's normalised value follows the slider within the same gesture.
    EXPECT_NEAR (rig.parameter ("gain").getValue(), 0.5f, 1.0e-6f);
    pointer.dragTo ({ 13 + 122, 10 });
    EXPECT_NEAR (proportion(), 1.0, 1.0e-6);
    pointer.release ({ 13 + 122, 10 });
    expectOneGesture();
    EXPECT_EQ (clicks, 0);

    // The pointer goes back to the press point and the cursor shows again after the grace.
    EXPECT_EQ (environment.mousePosition(), box->localPointToGlobal (juce::Point<int> (10, 10)));
    // 60 ms is enough for the reveal grace to run out, after which the cursor shows and the
    // hidden-drag count drops.
    environment.advance (60);
    EXPECT_FALSE (environment.isCursorHidden());
    EXPECT_EQ (wek::ui::hiddenValueDrags, 0);
}

TEST_F (SquareTileDrag, AxisLockTiesAndDirections)
{
    struct Case
    {
        juce::Point<float> lockAt, then;
        int shift;
        double expectedChange;
    };
    // Proportional drag at scale 1 on a travel of 61: d = delta / 122.
    const std::array<Case, 5> cases { {
        { { 3, 3 }, { 3 + 12.2f, 3 }, 0, 12.2 / 122.0 },        // |dx| == |dy|: horizontal
        { { 0, -3 }, { 40, -3 - 12.2f }, 0, 12.2 / 122.0 },     // vertical: up increases, x ignored
        { { 0, 3 }, { 0, 3 + 12.2f }, 0, -12.2 / 122.0 },       // vertical down decreases
        { { -3, 0 }, { -3 - 24.4f, 0 }, 0, -24.4 / 122.0 },
        { { 3, 0 }, { 3 + 61.0f, 0 }, Mods::shiftModifier, 6.1 / 122.0 },   // Shift: ten times finer
    } };
    // Each case starts fresh at 0 dB. The first drag, to lockAt, picks the axis and is not
    // counted; the second is measured from lockAt. Worked example for the Shift case: (64 − 3) px
    // / 122 × 0.1 = 0.05, which is 6.1/122.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.then.toString());
        slider.setValue (0.0, juce::sendNotificationSync);   // the middle of -60..12 is -24; use 0 dB
        const auto start = proportion();
        rig.resetCounts();
        Pointer pointer (environment, *box);
        const juce::Point<float> origin { 40, 10 };
        pointer.press (origin, Mods::leftButtonModifier | c.shift);
        pointer.dragTo (origin + c.lockAt);
        pointer.dragTo (origin + c.then);
        EXPECT_NEAR (proportion() - start, c.expectedChange, 1.0e-6);
        pointer.release (origin + c.then);
        expectOneGesture();
        // Lets the previous drag's reveal grace run out before the next case presses again.
        environment.advance (100);
    }
}

TEST_F (SquareTileDrag, SteppedTilesWrapAndSnapOnRelease)
{
    ChoiceTile choiceTile (*this);
    auto& choice = choiceTile.slider;
    auto& tile = choiceTile.tile;
    int stepDragEnds = 0;
    tile.onStepDragEnd = [&] { ++stepDragEnds; };
    // Value 10 is the last of the 11 steps.
    choice.setValue (10.0, juce::sendNotificationSync);   // the last step
    rig.resetCounts();

    Pointer pointer (environment, tile);
    pointer.press ({ 40, 40 });
    // This 3 px move locks the axis, and the steps below are measured from x = 43.
    pointer.dragTo ({ 43, 40 });
    // One step is 1/10 of the proportion, 12.2 px; half a step more passes the last one and wraps.
    pointer.dragTo ({ 43 + 12.2f * 0.6f, 40 });
    // Going 0.6 of a step past step 10 wraps round to step 0.
    EXPECT_DOUBLE_EQ (choice.getValue(), 0.0);
    pointer.dragTo ({ 43 - 12.2f * 0.6f, 40 });   // and back
    // Coming back 1.2 steps from that point, to 0.6 of a step below step 10 (9.4 steps), shows
    // step 9.
    EXPECT_DOUBLE_EQ (choice.getValue(), 9.0);
    pointer.release ({ 43 - 12.2f * 0.6f, 40 });
    EXPECT_DOUBLE_EQ (choice.getValue(), 9.0);   // snapped to the step under the proportion
    EXPECT_EQ (rig.gestureBegins, 1);
    EXPECT_EQ (rig.gestureEnds, 1);
    EXPECT_EQ (stepDragEnds, 1);
    // The stored parameter, converted back from 0..1, holds the step value itself.
    EXPECT_EQ (rig.parameter ("choice").convertFrom0to1 (rig.parameter ("choice").getValue()), 9.0f);
    environment.advance (100);
}

TEST_F (SquareTileDrag, PerPixelModeAddsValueUnitsFromThePressValue)
{
    // Each pixel now adds 0.01 value units, not a share of the range.
    box->setDragValuePerPixel (0.01);
    slider.setValue (-10.0, juce::sendNotificationSync);
    Pointer pointer (environment, *box);
    pointer.press ({ 10, 10 });
    pointer.dragTo ({ 13, 10 });
    // 100 px beyond the lock point at 0.01 per px adds 1.0, so −10 becomes −9.
    pointer.dragTo ({ 113, 10 });
    EXPECT_NEAR (slider.getValue(), -9.0, 1.0e-5);
    pointer.release ({ 113, 10 });
    environment.advance (100);

    Pointer fine (environment, *box);
    fine.press ({ 10, 10 }, Mods::leftButtonModifier | Mods::shiftModifier);
    fine.dragTo ({ 13, 10 });
    fine.dragTo ({ 113, 10 });
    // Shift makes the drag ten times finer, so 100 px × 0.001 = 0.1 is added to the new press
    // value of −9, giving −8.9.
    EXPECT_NEAR (slider.getValue(), -8.9, 1.0e-5);
    fine.release ({ 113, 10 });
}

TEST_F (SquareTileDrag, CancelledOrDisabledGestureEndsWithoutSnappingAndRestoresTheCursor)
{
    ChoiceTile choiceTile (*this);
    auto& choice = choiceTile.slider;
    auto& tile = choiceTile.tile;
    choice.setValue (0.0, juce::sendNotificationSync);
    rig.resetCounts();

    Pointer pointer (environment, tile);
    pointer.press ({ 40, 40 });
    pointer.dragTo ({ 43, 40 });
    pointer.dragTo ({ 43 + 12.2f * 1.4f, 40 });   // proportion 0.14: shows step 1
    EXPECT_DOUBLE_EQ (choice.getValue(), 1.0);
    EXPECT_EQ (wek::ui::hiddenValueDrags, 1);
    // Disabling interaction while the drag is live ends the parameter gesture at once, returns the
    // pointer to the press point and starts the reveal grace, all without waiting for a release.
    tile.setInteractionEnabled (false);
    EXPECT_EQ (rig.gestureBegins, 1);
    EXPECT_EQ (rig.gestureEnds, 1);
    EXPECT_FALSE (tile.drag.isLive());
    EXPECT_EQ (environment.mousePosition(), tile.localPointToGlobal (juce::Point<int> (40, 40)));
    environment.advance (60);
    EXPECT_EQ (wek::ui::hiddenValueDrags, 0);
    EXPECT_FALSE (environment.isCursorHidden());
    // The release that follows does nothing more.
    pointer.release ({ 60, 40 });
    EXPECT_EQ (rig.gestureBegins, 1);
    EXPECT_DOUBLE_EQ (choice.getValue(), 1.0);
}

using SquareTileClick = TileFixture;

TEST_F (SquareTileClick, HoldArmsAfter500msAndResetsOnReleaseInTheZone)
{
    // The hold zone is the square caption's area; the press is made at its centre.
    const auto zone = box->squareCaptionBounds();
    const auto inZone = zone.getCentre().toFloat();
    {
        Pointer pointer (environment, *box);
        pointer.press (inZone);
        // One millisecond short of the 500 ms hold, the hold is not yet armed.
        environment.advance (499);
        EXPECT_FALSE (box->holdTimer.armed);
        environment.advance (1);
        EXPECT_TRUE (box->holdTimer.armed);
        pointer.dragTo (inZone + juce::Point<float> (30, 0));   // drags change nothing while armed
        EXPECT_EQ (rig.gestureBegins, 0);
        // Once armed, a release back inside the zone calls onReset instead of onClick.
        pointer.release (inZone);
        EXPECT_EQ (resets, 1);
        EXPECT_EQ (clicks, 0);
    }
    {
        Pointer pointer (environment, *box);   // released outside the zone: nothing
        pointer.press (inZone);
        environment.advance (500);
        pointer.release ({ 40, 5 });
        EXPECT_EQ (resets, 1);
        EXPECT_EQ (clicks, 0);
    }
    {
        Pointer pointer (environment, *box);   // 3 px keeps the hold pending, 4 px cancels it
        pointer.press (inZone);
        pointer.dragTo (inZone + juce::Point<float> (3, 0));
        EXPECT_TRUE (box->holdTimer.isPending());
        // A 4 px move cancels the pending hold and, being past the 3 px threshold, locks the axis
        // and starts an ordinary drag.
        pointer.dragTo (inZone + juce::Point<float> (4, 0));
        EXPECT_FALSE (box->holdTimer.isPending());
        EXPECT_EQ (rig.gestureBegins, 1);   // the drag proceeded
        // Even 600 ms later the cancelled hold never arms.
        environment.advance (600);
        EXPECT_FALSE (box->holdTimer.armed);
        pointer.release (inZone + juce::Point<float> (4, 0));
        EXPECT_EQ (resets, 1);
        environment.advance (100);
    }
}

TEST_F (SquareTileClick, ClicksStepOrClickAndTheRightButtonMarks)
{
    Pointer pointer (environment, *box);
    // A still left click on a box without steps calls onClick only. It starts no gesture and
    // changes no value.
    pointer.click ({ 40, 40 });
    EXPECT_EQ (clicks, 1);
    EXPECT_EQ (rig.gestureBegins, 0);   // a press that never moved is no gesture
    EXPECT_EQ (rig.valueChanges, 0);

    // With steps set, a click reports +1 through onStep and Shift+click reports −1, and onClick is
    // no longer called.
    box->setStepCount (4);
    pointer.click ({ 40, 40 });
    pointer.click ({ 40, 40 }, Mods::leftButtonModifier | Mods::shiftModifier);
    EXPECT_EQ (steps, (std::vector<int> { 1, -1 }));
    EXPECT_EQ (clicks, 1);

    // The right button neither steps nor clicks: its still release inside toggles the mark.
    pointer.click ({ 40, 40 }, Mods::rightButtonModifier);
    EXPECT_EQ (steps.size(), 2u);
    EXPECT_EQ (clicks, 1);
    EXPECT_EQ (marks, 1);
    // The same through the slot strip's alternate press.
    box->slotIndicator.mouseDown (mouseEventAt (box->slotIndicator, { 5, 5 }, Mods (Mods::rightButtonModifier)));
    box->slotIndicator.mouseUp (mouseEventAt (box->slotIndicator, { 5, 5 }, Mods (Mods::rightButtonModifier)));
    EXPECT_EQ (marks, 2);
    // One step of a stepped box never opens an editor; neither does a box with one step.
    EXPECT_EQ (box->getEditor(), nullptr);
}

TEST_F (SquareTileClick, SwitchTileRunsItsActionAndStaysOff)
{
    int actions = 0;
    // A discrete action makes the tile a switch, and its slot strip is hidden.
    box->setDiscreteAction ("CLEAR", [&] { ++actions; });
    EXPECT_FALSE (box->slotIndicator.isVisible());
    Pointer pointer (environment, *box);
    pointer.click ({ 40, 40 });
    EXPECT_EQ (actions, 1);
    EXPECT_DOUBLE_EQ (slider.getValue(), 0.0);
    // After the action runs, the value is back at 0 and shows as OFF.
    EXPECT_EQ (box->valueText(), "OFF");

    // Past the middle and back before the release: no action.
    pointer.press ({ 10, 10 });
    pointer.dragTo ({ 13, 10 });
    pointer.dragTo ({ 13 + 70, 10 });   // 70 px of a 122 px range: past the middle
    EXPECT_DOUBLE_EQ (slider.getValue(), 1.0);
    // Back to 1 px past the lock point, below the middle, so the release that follows runs no
    // action.
    pointer.dragTo ({ 14, 10 });
    pointer.release ({ 14, 10 });
    EXPECT_EQ (actions, 1);
    environment.advance (100);
    // Released past the middle: one action, and back to 0.
    pointer.press ({ 10, 10 });
    pointer.dragTo ({ 13, 10 });
    pointer.dragTo ({ 13 + 70, 10 });
    // Released past the middle, the action runs once and the switch returns to 0.
    pointer.release ({ 13 + 70, 10 });
    EXPECT_EQ (actions, 2);
    EXPECT_DOUBLE_EQ (slider.getValue(), 0.0);
    environment.advance (100);
}

/** A plain box at (20, 40) with a neighbour above it, over "other" (0..1). */
struct PlainFixture : TileFixture
{
    juce::Slider plainSlider;
    std::unique_ptr<juce::SliderParameterAttachment> plainAttachment;
    std::unique_ptr<wek::ui::NumericValueBox> plain;
    juce::Component neighbour;

    // The neighbour spans y 200..240 and the box starts at y 240, so points a few pixels above the
    // box fall on the neighbour.
    PlainFixture()
    {
        plainAttachment = std::make_unique<juce::SliderParameterAttachment> (rig.parameter ("other"), plainSlider);
        plain = std::make_unique<wek::ui::NumericValueBox> (plainSlider);
        plain->onClick = [this] { ++clicks; };
        screen.add (neighbour, { 0, 200, 300, 40 });
        screen.add (*plain, { 20, 240, 104, 30 });
        plainSlider.setValue (0.5, juce::sendNotificationSync);
        rig.resetCounts();
    }
    ~PlainFixture() override { plain.reset(); }
};

using PlainBox = PlainFixture;

TEST_F (PlainBox, CtrlWheelStepsATwentiethPerNotchAsOneGesture)
{
    juce::MouseWheelDetails wheel {};
    // A deltaY of 0.25 with Ctrl moves 0.05, a twentieth of 0..1: 0.5 becomes 0.55, as one
    // gesture.
    wheel.deltaY = 0.25f;
    const auto ctrl = mouseEventAt (*plain, { 50, 15 }, Mods (Mods::ctrlModifier));
    plain->mouseWheelMove (ctrl, wheel);
    EXPECT_NEAR (plainSlider.getValue(), 0.55, 1.0e-6);
    expectOneGesture();
    const auto shift = mouseEventAt (*plain, { 50, 15 }, Mods (Mods::ctrlModifier | Mods::shiftModifier));
    // Shift makes it ten times finer, adding 0.005.
    plain->mouseWheelMove (shift, wheel);
    EXPECT_NEAR (plainSlider.getValue(), 0.555, 1.0e-6);
    wheel.deltaY = -0.25f;
    // The opposite direction takes away a full 0.05, so 0.555 becomes 0.505.
    plain->mouseWheelMove (ctrl, wheel);
    EXPECT_NEAR (plainSlider.getValue(), 0.505, 1.0e-6);

    rig.resetCounts();
    plain->mouseWheelMove (mouseEventAt (*plain, { 50, 15 }), wheel);   // no Ctrl: the parent scrolls
    EXPECT_EQ (rig.gestureBegins, 0);
    EXPECT_NEAR (plainSlider.getValue(), 0.505, 1.0e-6);
}

TEST_F (PlainBox, CtrlPressAboveTheBoxGrabsTheMarkerThroughTheExternalListener)
{
    // The marker of value 0.5 sits at x = nearest(0.5 * 100) = 50, from 4 px above the box.
    const auto marker = wek::ui::ValueRange::markerZone (plain->getLocalBounds(), plainSlider);
    EXPECT_EQ (marker, juce::Rectangle<int> (50, -4, 4, 8));

    // Over the neighbour, 2 px above the box: the neighbour receives the events.
    const auto onNeighbour = neighbour.getLocalPoint (plain.get(), juce::Point<float> (51, -2));
    // The event is built in the neighbour's coordinates, because the neighbour receives it. The
    // box only sees it through externalListener.
    const auto down = mouseEventAt (neighbour, onNeighbour, Mods (Mods::leftButtonModifier | Mods::ctrlModifier), 1, false, onNeighbour);
    plain->externalListener.mouseDown (down);
    EXPECT_TRUE (plain->markerGesture.isLive());
    // Moving the whole travel (100 px) right covers the range: +0.5 saturates at 1.
    const auto moved = mouseEventAt (neighbour, onNeighbour + juce::Point<float> (25, 0),
                                     Mods (Mods::leftButtonModifier | Mods::ctrlModifier), 1, true, onNeighbour);
    plain->externalListener.mouseDrag (moved);
    // 25 px of the 100 px travel adds 0.25, so 0.5 becomes 0.75.
    EXPECT_NEAR (plainSlider.getValue(), 0.75, 1.0e-6);
    plain->externalListener.mouseUp (moved);
    EXPECT_FALSE (plain->markerGesture.isLive());
    expectOneGesture();
    EXPECT_EQ (clicks, 0);

    // Ctrl+click beside the marker: nothing at all.
    rig.resetCounts();
    Pointer pointer (environment, *plain);
    // Ctrl+click at x = 10, away from the marker zone at x = 50.
    pointer.click ({ 10, 15 }, Mods::leftButtonModifier | Mods::ctrlModifier);
    EXPECT_EQ (clicks, 0);
    EXPECT_EQ (rig.gestureBegins, 0);
    // A plain click opens the click action; one that moved does not.
    pointer.click ({ 10, 15 });
    EXPECT_EQ (clicks, 1);
    // A press that moved 20 px before its release is not a click.
    pointer.press ({ 10, 15 });
    pointer.dragTo ({ 30, 15 });
    pointer.release ({ 30, 15 });
    EXPECT_EQ (clicks, 1);
}

TEST (ValueRangeMapping, LinearLogarithmicAndSymmetricRanges)
{
    juce::Slider linear;
    linear.setRange (-60.0, 12.0);
    linear.setValue (-24.0);
    // −24 lies halfway along −60..12.
    EXPECT_DOUBLE_EQ (wek::ui::ValueRange::rangePosition (linear), 0.5);
    // Proportion 0.25 gives −60 + 0.25 × 72 = −42.
    EXPECT_DOUBLE_EQ (wek::ui::ValueRange::valueAt (linear, 0.25), -42.0);
    // A proportion beyond 1 is clamped to the maximum.
    EXPECT_DOUBLE_EQ (wek::ui::ValueRange::valueAt (linear, 3.0), 12.0);

    // Any positive skewed range is logarithmic, whatever the skew: 20..20000 Hz has 1 kHz at 2/3
    // of the way (log(50) / log(1000)) and 632.46 Hz at the middle.
    juce::Slider frequency;
    frequency.setRange (20.0, 20000.0);
    frequency.setSkewFactor (0.3);
    frequency.setValue (1000.0);
    EXPECT_NEAR (wek::ui::ValueRange::rangePosition (frequency), std::log (50.0) / std::log (1000.0), 1.0e-12);
    // The middle of a logarithmic range is the geometric mean, √(20 × 20000) ≈ 632.46 Hz.
    EXPECT_NEAR (wek::ui::ValueRange::valueAt (frequency, 0.5), std::sqrt (20.0 * 20000.0), 1.0e-6);
    EXPECT_DOUBLE_EQ (wek::ui::ValueRange::valueAt (frequency, 0.0), 20.0);
    EXPECT_DOUBLE_EQ (wek::ui::ValueRange::valueAt (frequency, 1.0), 20000.0);

    // A symmetric skew stays with the slider's own mapping.
    juce::Slider symmetric;
    symmetric.setRange (1.0, 3.0);
    symmetric.setSkewFactor (0.5, true);
    symmetric.setValue (2.0);
    // With the symmetric skew, the slider's own mapping still puts 2 at the centre of 1..3.
    EXPECT_NEAR (wek::ui::ValueRange::rangePosition (symmetric), 0.5, 1.0e-12);
}

TEST (ValueRangeWheel, ResidualAccumulatesBelowTheIntervalAndDropsOnOutsideChange)
{
    juce::Slider slider;
    slider.setRange (0.0, 100.0, 1.0);
    slider.setValue (0.0);
    double residual = 0.0, last = 0.0;
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 0.1f;
    juce::Component c;
    const auto event = mouseEventAt (c, {});
    // 250 notches per range: each notch is 0.4 of the slider's interval.
    for (int i = 0; i < 5; ++i)
        wek::ui::ValueRange::applyWheel (slider, event, wheel, residual, last, 250.0);
    // Five notches of 0.4 add up to 2.0. The fractions below the interval of 1 are carried in
    // residual, so the value reaches 2.0 instead of staying at 0.
    EXPECT_DOUBLE_EQ (slider.getValue(), 2.0);

    slider.setValue (50.0);   // automation moved it
    wek::ui::ValueRange::applyWheel (slider, event, wheel, residual, last, 250.0);
    EXPECT_DOUBLE_EQ (slider.getValue(), 50.0);   // 50.4 snaps back; no stale residual added
    // The residual is kept as a share of the range: 0.4 units out of 100 is 0.004.
    EXPECT_NEAR (residual, 0.004, 1.0e-12);

    wheel.isInertial = true;
    // An inertial wheel event leaves the value where it is.
    wek::ui::ValueRange::applyWheel (slider, event, wheel, residual, last, 250.0);
    EXPECT_DOUBLE_EQ (slider.getValue(), 50.0);
}
} // namespace

namespace
{
using wek::test::mouseEventAt;

TEST_F (SquareTileDrag, TwoStepsRoundHalfDownAndScrollTilesRunBackwardsAtHalfSpeed)
{
    // A 2-step tile: proportion exactly 0.5 shows the lower step (ties to even).
    juce::Slider toggle;
    toggle.setRange (0.0, 1.0, 1.0);
    wek::ui::square::Drag drag;
    // A two-step drag from value 0.0, run directly on square::Drag without a box.
    drag.begin (toggle, 2, 0.0, 1.0);
    Pointer pointer (environment, *box);
    pointer.press ({ 10, 10 });
    // The first call locks the axis and is not counted.
    drag.drag (pointer.event ({ 13, 10 }), 61);
    // 61 px over a 61 px travel (122 px of span) gives exactly 0.5.
    drag.drag (pointer.event ({ 13 + 61, 10 }), 61);
    EXPECT_DOUBLE_EQ (drag.proportion, 0.5);
    EXPECT_DOUBLE_EQ (toggle.getValue(), 0.0);
    // One more pixel moves just past 0.5 and shows the upper step.
    drag.drag (pointer.event ({ 13 + 62, 10 }), 61);
    EXPECT_DOUBLE_EQ (toggle.getValue(), 1.0);
    drag.end (true);
    environment.advance (100);

    // A scroll tile: scale -0.5 moves the other way at half speed.
    box->setDragScale (-0.5);
    slider.setValue (0.0, juce::sendNotificationSync);
    const auto start = proportion();
    Pointer scroll (environment, *box);
    scroll.press ({ 10, 10 });
    scroll.dragTo ({ 13, 10 });
    scroll.dragTo ({ 13 + 24.4f, 10 });
    // Scale −0.5 turns 24.4 / 122 = 0.2 into −0.1.
    EXPECT_NEAR (proportion() - start, -0.5 * 24.4 / 122.0, 1.0e-6);
    scroll.release ({ 13 + 24.4f, 10 });
    environment.advance (100);
}

TEST_F (SquareTileDrag, HidingTheTileMidDragEndsItAndShowsTheCursor)
{
    Pointer pointer (environment, *box);
    pointer.press ({ 10, 10 });
    pointer.dragTo ({ 13, 10 });
    pointer.dragTo ({ 40, 10 });
    ASSERT_EQ (wek::ui::hiddenValueDrags, 1);
    // Hiding the box mid-drag ends the parameter gesture and the drag at once.
    box->setVisible (false);
    EXPECT_EQ (rig.gestureEnds, 1);
    EXPECT_FALSE (box->drag.isLive());
    environment.advance (60);
    EXPECT_EQ (wek::ui::hiddenValueDrags, 0);
    // Every hide of the cursor has been matched by a reveal.
    EXPECT_EQ (environment.cursorRevealCount(), environment.cursorHideCount());
}

/** A type-in editor stand-in installed through the box's editor factory. */
struct FactoryScope
{
    FactoryScope()
    {
        // The factory is global to NumericValueBox, so it is set here and cleared in the
        // destructor. This keeps later tests from opening editors.
        wek::ui::NumericValueBox::editorFactory() = [this] (wek::ui::NumericValueBox&) {
            ++created;
            return std::make_unique<juce::TextEditor>();
        };
    }
    ~FactoryScope() { wek::ui::NumericValueBox::editorFactory() = nullptr; }
    int created = 0;
};

TEST_F (SquareTileClick, ClickOpensThePluggedInEditorExceptOnBoxesWithSteps)
{
    FactoryScope factory;
    std::vector<bool> shown;
    // With onClick cleared, a still click opens the editor from the factory.
    box->onClick = nullptr;
    box->onEditorVisibilityChanged = [&] (bool visible) { shown.push_back (visible); };
    Pointer pointer (environment, *box);
    pointer.click ({ 40, 40 });
    ASSERT_NE (box->getEditor(), nullptr);
    EXPECT_EQ (box->getEditor()->getBounds(), box->getLocalBounds());
    // While the editor is open the box takes no adjustments.
    EXPECT_FALSE (box->canAdjust());
    pointer.click ({ 40, 40 });   // presses are ignored while it is open
    EXPECT_EQ (factory.created, 1);
    box->hideEditor (true);
    EXPECT_EQ (box->getEditor(), nullptr);
    EXPECT_EQ (shown, (std::vector<bool> { true, false }));

    // One step: drags continuously, never opens the editor.
    box->setStepCount (1);
    // With one step, a click opens no editor.
    pointer.click ({ 40, 40 });
    EXPECT_EQ (factory.created, 1);
    const auto start = proportion();
    pointer.press ({ 10, 10 });
    pointer.dragTo ({ 13, 10 });
    pointer.dragTo ({ 13 + 12.2f, 10 });
    // One step drags continuously: 12.2 / 122 = 0.1.
    EXPECT_NEAR (proportion() - start, 0.1, 1.0e-6);
    pointer.release ({ 13 + 12.2f, 10 });
    environment.advance (100);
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
    // On square tiles the zone is a 12 × 12 square, 4 px in, with left = x + 4 + value × (width −
    // 20); for example 10 + 4 + 0.5 × 60 = 44. On plain boxes it is 4 × 8 starting 4 px above the
    // top, with left = round(value × (width − 4)); for example 0.25 × 100 = 25.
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

TEST_F (SquareTileDrag, WheelOverASlotStripScrollsItsViewportNotTheTile)
{
    juce::Viewport viewport;
    juce::Component content;
    content.setSize (300, 1000);
    viewport.setViewedComponent (&content, false);
    screen.add (viewport, { 200, 0, 150, 200 });
    juce::Slider other;
    wek::ui::NumericValueBox tile (other);
    tile.setSquareStyle ([] { return juce::String ("IN PANEL"); });
    // Binding the slot strip to the rig's slots makes it visible.
    tile.slotIndicator.bind (&rig.slots, [] { return juce::String ("gain"); });
    content.addAndMakeVisible (tile);
    tile.setBounds (0, 0, 80, 80);
    ASSERT_TRUE (tile.slotIndicator.isVisible());

    juce::MouseWheelDetails wheel {};
    wheel.deltaY = -1.0f;
    const auto before = other.getValue();
    // A negative deltaY over the strip scrolls the enclosing viewport down, and the tile's slider
    // keeps its value.
    tile.slotIndicator.mouseWheelMove (mouseEventAt (tile.slotIndicator, { 10, 5 }), wheel);
    EXPECT_GT (viewport.getViewPositionY(), 0);
    EXPECT_DOUBLE_EQ (other.getValue(), before);
}
} // namespace

namespace
{
TEST (ValueGestureLifetime, SliderDeletedMidGestureLeavesNothingDangling)
{
    wek::ui::SimulatedUiEnvironment environment;
    wek::test::SimulatedWindow screen (environment);
    juce::Component surface;
    screen.add (surface, { 0, 0, 200, 100 });

    {
        auto slider = std::make_unique<juce::Slider>();
        slider->setRange (0.0, 1.0);
        wek::ui::square::Drag drag;
        // Zero steps, so the drag is continuous.
        drag.begin (*slider, 0, 0.0, 1.0);
        Pointer pointer (environment, surface);
        pointer.press ({ 10, 10 });
        drag.drag (pointer.event ({ 13, 10 }), 61);
        // This move changes the value, which creates the drag notification.
        drag.drag (pointer.event ({ 30, 10 }), 61);
        ASSERT_NE (drag.dragNotification, nullptr);
        // Deleting the slider mid-drag ends the drag without any call on it.
        slider.reset();
        EXPECT_FALSE (drag.isLive());
        drag.drag (pointer.event ({ 60, 10 }), 61);   // does nothing
        drag.end (true);                              // only cleans up
        // The reveal grace still runs out, so the hidden-drag count returns to zero.
        environment.advance (60);
        EXPECT_EQ (wek::ui::hiddenValueDrags, 0);
    }
    {
        auto slider = std::make_unique<juce::Slider>();
        slider->setRange (0.0, 1.0);
        wek::ui::ValueRange marker;
        const auto down = wek::test::mouseEventAt (surface, { 2, 12 }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1,
                                                   false, { 2, 12 });
        // At value 0, the marker zone of bounds {0, 10, 104, 30} is x 0..4 and y 6..14, so the
        // press at (2, 12) falls inside it.
        ASSERT_TRUE (marker.begin (down, { 0, 10, 104, 30 }, *slider));
        marker.drag (wek::test::mouseEventAt (surface, { 12, 12 }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1,
                                              true, { 2, 12 }));
        ASSERT_NE (marker.dragNotification, nullptr);
        slider.reset();
        // After the slider is gone, further drags are ignored, and end clears the notification.
        marker.drag (wek::test::mouseEventAt (surface, { 40, 12 }, {}, 1, true, { 2, 12 }));
        marker.end();
        EXPECT_EQ (marker.dragNotification, nullptr);
    }
}
} // namespace

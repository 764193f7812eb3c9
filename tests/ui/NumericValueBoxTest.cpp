#include "GestureTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace wek::test;
using wek::test::mouseEventAt;

using SquareTileDrag = TileFixture;

TEST_F (SquareTileDrag, TwiceTheTravelCoversTheRangeInOneGesture)
{
    Pointer pointer (environment, *box);
    slider.setValue (slider.getMinimum(), juce::sendNotificationSync);
    rig.resetCounts();

    // Pressed on the rail strip, outside the hold zone (where 4 px would be needed to leave the
    // pending hold first).
    pointer.press ({ 10, 10 });
    pointer.dragTo ({ 12.9f, 10 });   // below the 3 px threshold: nothing
    EXPECT_EQ (rig.gestureBegins, 0);
    EXPECT_EQ (wek::ui::hiddenValueDrags, 0);
    pointer.dragTo ({ 13, 10 });   // locks the axis; this movement does not count
    EXPECT_EQ (rig.gestureBegins, 1);
    EXPECT_EQ (wek::ui::hiddenValueDrags, 1);
    EXPECT_TRUE (environment.isCursorHidden());
    EXPECT_DOUBLE_EQ (proportion(), 0.0);
    pointer.dragTo ({ 13 + 61, 12 });   // travel 61 px: half the range
    EXPECT_NEAR (proportion(), 0.5, 1.0e-6);
    EXPECT_NEAR (rig.parameter ("gain").getValue(), 0.5f, 1.0e-6f);
    pointer.dragTo ({ 13 + 122, 10 });
    EXPECT_NEAR (proportion(), 1.0, 1.0e-6);
    pointer.release ({ 13 + 122, 10 });
    expectOneGesture();
    EXPECT_EQ (clicks, 0);

    // The pointer goes back to the press point and the cursor shows again after the grace.
    EXPECT_EQ (environment.mousePosition(), box->localPointToGlobal (juce::Point<int> (10, 10)));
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
    choice.setValue (10.0, juce::sendNotificationSync);   // the last step
    rig.resetCounts();

    Pointer pointer (environment, tile);
    pointer.press ({ 40, 40 });
    pointer.dragTo ({ 43, 40 });
    // One step is 1/10 of the proportion, 12.2 px; half a step more passes the last one and wraps.
    pointer.dragTo ({ 43 + 12.2f * 0.6f, 40 });
    EXPECT_DOUBLE_EQ (choice.getValue(), 0.0);
    pointer.dragTo ({ 43 - 12.2f * 0.6f, 40 });   // and back
    EXPECT_DOUBLE_EQ (choice.getValue(), 9.0);
    pointer.release ({ 43 - 12.2f * 0.6f, 40 });
    EXPECT_DOUBLE_EQ (choice.getValue(), 9.0);   // snapped to the step under the proportion
    EXPECT_EQ (rig.gestureBegins, 1);
    EXPECT_EQ (rig.gestureEnds, 1);
    EXPECT_EQ (stepDragEnds, 1);
    EXPECT_EQ (rig.parameter ("choice").convertFrom0to1 (rig.parameter ("choice").getValue()), 9.0f);
    environment.advance (100);
}

TEST_F (SquareTileDrag, PerPixelModeAddsValueUnitsFromThePressValue)
{
    box->setDragValuePerPixel (0.01);
    slider.setValue (-10.0, juce::sendNotificationSync);
    Pointer pointer (environment, *box);
    pointer.press ({ 10, 10 });
    pointer.dragTo ({ 13, 10 });
    pointer.dragTo ({ 113, 10 });
    EXPECT_NEAR (slider.getValue(), -9.0, 1.0e-5);
    pointer.release ({ 113, 10 });
    environment.advance (100);

    Pointer fine (environment, *box);
    fine.press ({ 10, 10 }, Mods::leftButtonModifier | Mods::shiftModifier);
    fine.dragTo ({ 13, 10 });
    fine.dragTo ({ 113, 10 });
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
    const auto zone = box->squareCaptionBounds();
    const auto inZone = zone.getCentre().toFloat();
    {
        Pointer pointer (environment, *box);
        pointer.press (inZone);
        environment.advance (499);
        EXPECT_FALSE (box->holdTimer.armed);
        environment.advance (1);
        EXPECT_TRUE (box->holdTimer.armed);
        pointer.dragTo (inZone + juce::Point<float> (30, 0));   // drags change nothing while armed
        EXPECT_EQ (rig.gestureBegins, 0);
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
        pointer.dragTo (inZone + juce::Point<float> (4, 0));
        EXPECT_FALSE (box->holdTimer.isPending());
        EXPECT_EQ (rig.gestureBegins, 1);   // the drag proceeded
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
    pointer.click ({ 40, 40 });
    EXPECT_EQ (clicks, 1);
    EXPECT_EQ (rig.gestureBegins, 0);   // a press that never moved is no gesture
    EXPECT_EQ (rig.valueChanges, 0);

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
    box->setDiscreteAction ("CLEAR", [&] { ++actions; });
    EXPECT_FALSE (box->slotIndicator.isVisible());
    Pointer pointer (environment, *box);
    pointer.click ({ 40, 40 });
    EXPECT_EQ (actions, 1);
    EXPECT_DOUBLE_EQ (slider.getValue(), 0.0);
    EXPECT_EQ (box->valueText(), "OFF");

    // Past the middle and back before the release: no action.
    pointer.press ({ 10, 10 });
    pointer.dragTo ({ 13, 10 });
    pointer.dragTo ({ 13 + 70, 10 });   // 70 px of a 122 px range: past the middle
    EXPECT_DOUBLE_EQ (slider.getValue(), 1.0);
    pointer.dragTo ({ 14, 10 });
    pointer.release ({ 14, 10 });
    EXPECT_EQ (actions, 1);
    environment.advance (100);
    // Released past the middle: one action, and back to 0.
    pointer.press ({ 10, 10 });
    pointer.dragTo ({ 13, 10 });
    pointer.dragTo ({ 13 + 70, 10 });
    pointer.release ({ 13 + 70, 10 });
    EXPECT_EQ (actions, 2);
    EXPECT_DOUBLE_EQ (slider.getValue(), 0.0);
    environment.advance (100);
}

TEST_F (SquareTileDrag, TwoStepsRoundHalfDownAndScrollTilesRunBackwardsAtHalfSpeed)
{
    // A 2-step tile: proportion exactly 0.5 shows the lower step (ties to even).
    juce::Slider toggle;
    toggle.setRange (0.0, 1.0, 1.0);
    wek::ui::square::Drag drag;
    drag.begin (toggle, 2, 0.0, 1.0);
    Pointer pointer (environment, *box);
    pointer.press ({ 10, 10 });
    drag.drag (pointer.event ({ 13, 10 }), 61);
    drag.drag (pointer.event ({ 13 + 61, 10 }), 61);
    EXPECT_DOUBLE_EQ (drag.proportion, 0.5);
    EXPECT_DOUBLE_EQ (toggle.getValue(), 0.0);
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
    box->setVisible (false);
    EXPECT_EQ (rig.gestureEnds, 1);
    EXPECT_FALSE (box->drag.isLive());
    environment.advance (60);
    EXPECT_EQ (wek::ui::hiddenValueDrags, 0);
    EXPECT_EQ (environment.cursorRevealCount(), environment.cursorHideCount());
}

TEST_F (SquareTileDrag, ReleaseThatNeverArrivesEndsTheGestureWhenTheCursorComesBack)
{
    // A stepped tile, so that the end also snaps to the step as a release would.
    ChoiceTile choiceTile (*this);
    auto& tile = choiceTile.tile;
    choiceTile.slider.setValue (0.0, juce::sendNotificationSync);
    rig.resetCounts();
    Pointer pointer (environment, tile);
    pointer.press ({ 40, 40 });
    pointer.dragTo ({ 43, 40 });
    pointer.dragTo ({ 43 + 12.2f * 1.4f, 40 });   // step 1
    ASSERT_EQ (wek::ui::hiddenValueDrags, 1);
    ASSERT_EQ (rig.gestureBegins, 1);

    environment.setButtonDown (false);   // released where the tile never saw it (capture lost)
    environment.advance (60);            // the cursor's 50 ms check notices
    EXPECT_EQ (rig.gestureEnds, 1);
    EXPECT_FALSE (rig.changeOutsideGesture);
    EXPECT_FALSE (tile.drag.isLive());
    EXPECT_FALSE (tile.pressed);
    EXPECT_DOUBLE_EQ (choiceTile.slider.getValue(), 1.0);
    environment.advance (60);
    EXPECT_EQ (wek::ui::hiddenValueDrags, 0);

    // A later stray release neither clicks nor opens another gesture.
    pointer.release ({ 60, 40 });
    EXPECT_EQ (rig.gestureBegins, 1);
    EXPECT_DOUBLE_EQ (choiceTile.slider.getValue(), 1.0);
}

/** A type-in editor stand-in installed through the box's editor factory. */
struct FactoryScope
{
    FactoryScope()
    {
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
    box->onClick = nullptr;
    box->onEditorVisibilityChanged = [&] (bool visible) { shown.push_back (visible); };
    Pointer pointer (environment, *box);
    pointer.click ({ 40, 40 });
    ASSERT_NE (box->getEditor(), nullptr);
    EXPECT_EQ (box->getEditor()->getBounds(), box->getLocalBounds());
    EXPECT_FALSE (box->canAdjust());
    pointer.click ({ 40, 40 });   // presses are ignored while it is open
    EXPECT_EQ (factory.created, 1);
    box->hideEditor (true);
    EXPECT_EQ (box->getEditor(), nullptr);
    EXPECT_EQ (shown, (std::vector<bool> { true, false }));

    // One step: drags continuously, never opens the editor.
    box->setStepCount (1);
    pointer.click ({ 40, 40 });
    EXPECT_EQ (factory.created, 1);
    const auto start = proportion();
    pointer.press ({ 10, 10 });
    pointer.dragTo ({ 13, 10 });
    pointer.dragTo ({ 13 + 12.2f, 10 });
    EXPECT_NEAR (proportion() - start, 0.1, 1.0e-6);
    pointer.release ({ 13 + 12.2f, 10 });
    environment.advance (100);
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
    tile.slotIndicator.bind (&rig.slots, [] { return juce::String ("gain"); });
    content.addAndMakeVisible (tile);
    tile.setBounds (0, 0, 80, 80);
    ASSERT_TRUE (tile.slotIndicator.isVisible());

    juce::MouseWheelDetails wheel {};
    wheel.deltaY = -1.0f;
    const auto before = other.getValue();
    tile.slotIndicator.mouseWheelMove (mouseEventAt (tile.slotIndicator, { 10, 5 }), wheel);
    EXPECT_GT (viewport.getViewPositionY(), 0);
    EXPECT_DOUBLE_EQ (other.getValue(), before);
}
} // namespace

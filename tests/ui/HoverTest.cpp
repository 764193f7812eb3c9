/*
 * Tests the hover rules in simulated time: isMouseHovering, square::Hover's 50 ms rest before
 * showing and its optional hold on exit, DisclosureAnimation's timing, and HoverAnimation's delay,
 * 20 ms fade, pinning and pop-up handling. Each fixture places two 80 px tiles in a
 * SimulatedWindow. Tests move the environment's mouse, add extra pointers or raise the global
 * hiddenValueDrags counter, then advance the environment's clock so timed evaluations run. Each
 * test that raises hiddenValueDrags sets it back to 0 before it ends, since every test shares it.
 */
#include "ui/DisclosureAnimation.h"
#include "ui/HoverAnimation.h"
#include "ui/MouseHover.h"
#include "ui/Palette.h"
#include "ui/SquareHover.h"

#include "UiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using wek::test::mouseEventAt;

/** A window with two neighbouring tiles at (10, 10) and (98, 10), 80 px square. */
struct HoverFixture : ::testing::Test
{
    wek::ui::SimulatedUiEnvironment environment;
    wek::test::SimulatedWindow screen { environment };
    juce::Component tile, neighbour;

    // The cases use these positions directly as screen points: the tile covers x 10 to 89 and the
    // neighbour starts at 98, so x 90 lies in the gap.
    HoverFixture()
    {
        screen.add (tile, { 10, 10, 80, 80 });
        screen.add (neighbour, { 98, 10, 80, 80 });
    }

    void moveTo (juce::Point<float> p) { environment.moveMouse (p); }
};

using IsMouseHovering = HoverFixture;

TEST_F (IsMouseHovering, FollowsTheAreaAndTheTopmostComponent)
{
    // Offset by the tile's position (10, 10), the local thumb (3, 3, 13, 13) covers screen 13 up
    // to just below 26, so (25.9, 25.9) is inside and (26, 20) is past its right edge.
    const juce::Rectangle<int> thumb { 3, 3, 13, 13 };
    struct Case
    {
        juce::Point<float> screen;
        bool overTile, overThumb;
    };
    const std::array<Case, 6> cases { {
        { { 50, 50 }, true, false },
        { { 13, 13 }, true, true },      // thumb's top-left pixel
        { { 25.9f, 25.9f }, true, true },
        { { 26, 20 }, true, false },     // right edge is open
        { { 90, 50 }, false, false },    // the gap between the tiles
        { { 9, 50 }, false, false },
    } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.screen.toString());
        moveTo (c.screen);
        EXPECT_EQ (wek::ui::isMouseHovering (tile, tile.getLocalBounds()), c.overTile);
        EXPECT_EQ (wek::ui::isMouseHovering (tile, thumb), c.overThumb);
    }

    // Something on top of the tile takes the hover.
    juce::Component cover;
    // The cover spans screen 40 to 59, so (50, 50) is over it, while (30, 30) is over the tile
    // alone.
    screen.add (cover, { 40, 40, 20, 20 });
    moveTo ({ 50, 50 });
    EXPECT_FALSE (wek::ui::isMouseHovering (tile, tile.getLocalBounds()));
    moveTo ({ 30, 30 });
    EXPECT_TRUE (wek::ui::isMouseHovering (tile, tile.getLocalBounds()));
}

TEST_F (IsMouseHovering, RefusedWhileHiddenDragOrNotShowingOrTouch)
{
    moveTo ({ 50, 50 });
    ASSERT_TRUE (wek::ui::isMouseHovering (tile, tile.getLocalBounds()));

    // A non-zero hiddenValueDrags refuses hover even with the mouse inside. It is reset at once so
    // later checks see 0.
    wek::ui::hiddenValueDrags = 1;
    EXPECT_FALSE (wek::ui::isMouseHovering (tile, tile.getLocalBounds()));
    wek::ui::hiddenValueDrags = 0;

    tile.setVisible (false);
    EXPECT_FALSE (wek::ui::isMouseHovering (tile, tile.getLocalBounds()));
    tile.setVisible (true);

    // Only a touch pointer over the tile: no hover.
    moveTo ({ -500, -500 });
    // The main mouse was just moved far outside, so only this extra pointer can be over the tile.
    wek::ui::PointerState touch;
    touch.isMouse = false;
    touch.screenPosition = { 50, 50 };
    environment.setExtraPointers ({ touch });
    EXPECT_FALSE (wek::ui::isMouseHovering (tile, tile.getLocalBounds()));
    // A second mouse over it hovers.
    touch.isMouse = true;
    environment.setExtraPointers ({ touch });
    EXPECT_TRUE (wek::ui::isMouseHovering (tile, tile.getLocalBounds()));
}

TEST_F (IsMouseHovering, ADragFromAnotherControlHoversOnlyItsOrigin)
{
    // Press on the tile, drag across the neighbour: the mouse's component stays the tile.
    struct DragOrigin : juce::Component
    {
    };
    moveTo ({ 50, 50 });
    environment.setButtonDown (true);
    environment.setDraggedBeyondThreshold (true);
    wek::ui::PointerState drag;
    drag.screenPosition = { 120, 50 };
    drag.isButtonDown = true;
    drag.hasDraggedBeyondThreshold = true;
    // The drag's component is the tile, its origin, although the pointer sits over the neighbour
    // at (120, 50).
    drag.componentUnderPointer = &tile;
    // Moving the main mouse away leaves the extra drag pointer as the one that decides hover.
    moveTo ({ -500, -500 });
    environment.setExtraPointers ({ drag });

    // The drag is past the threshold and began on the tile, so the neighbour under the pointer is
    // not hovered.
    EXPECT_FALSE (wek::ui::isMouseHovering (neighbour, neighbour.getLocalBounds()));
    drag.screenPosition = { 50, 50 };
    environment.setExtraPointers ({ drag });
    EXPECT_TRUE (wek::ui::isMouseHovering (tile, tile.getLocalBounds()));

    // Below the drag threshold the neighbour may still hover.
    drag.screenPosition = { 120, 50 };
    drag.hasDraggedBeyondThreshold = false;
    environment.setExtraPointers ({ drag });
    EXPECT_TRUE (wek::ui::isMouseHovering (neighbour, neighbour.getLocalBounds()));
}

using SquareHover = HoverFixture;

TEST_F (SquareHover, ShowsOnlyAfterTheMouseRests50ms)
{
    wek::ui::square::Hover hover (tile, false);
    hover.active = true;
    hover.area = tile.getLocalBounds();

    moveTo ({ 50, 50 });
    // After this one update, hovered turns true through advance alone, so the rest delay runs on
    // the environment's clock.
    hover.update();
    EXPECT_FALSE (hover.hovered);
    environment.advance (49);
    EXPECT_FALSE (hover.hovered);
    environment.advance (1);
    EXPECT_TRUE (hover.hovered);

    // Without holdOnExit, leaving ends hover at the first evaluation.
    moveTo ({ 200, 200 });
    hover.update();
    EXPECT_FALSE (hover.hovered);

    // Passing over in less than 50 ms never shows hover.
    moveTo ({ 50, 50 });
    hover.update();
    environment.advance (30);
    moveTo ({ 200, 200 });
    hover.update();
    environment.advance (100);
    EXPECT_FALSE (hover.hovered);
}

TEST_F (SquareHover, HoldOnExitBridgesAShortAbsence)
{
    wek::ui::square::Hover hover (tile, true);
    hover.active = true;
    hover.area = tile.getLocalBounds();
    moveTo ({ 50, 50 });
    hover.update();
    environment.advance (50);
    ASSERT_TRUE (hover.hovered);

    moveTo ({ 200, 200 });
    // With holdOnExit, hovered stays true for a while after leaving. Returning after 30 ms cancels
    // the exit, so hovered holds through the next 100 ms.
    hover.update();
    environment.advance (30);
    EXPECT_TRUE (hover.hovered);
    moveTo ({ 50, 50 });
    hover.update();
    environment.advance (100);
    EXPECT_TRUE (hover.hovered);

    moveTo ({ 200, 200 });
    hover.update();
    // The hold ends 50 ms after the leave: still true at 49 ms, false at 50 ms.
    environment.advance (49);
    EXPECT_TRUE (hover.hovered);
    environment.advance (1);
    EXPECT_FALSE (hover.hovered);
}

TEST_F (SquareHover, MouseEventsOfTheOwnerDecideWhileTheMouseStandsStill)
{
    wek::ui::square::Hover hover (tile, false);
    hover.active = true;
    hover.area = { 0, 0, 40, 80 };   // the left half
    // Screen (30, 50) is tile-local (20, 40), the same point the enter event carries, inside the
    // left-half area.
    moveTo ({ 30, 50 });
    hover.mouseEnter (mouseEventAt (tile, { 20, 40 }));
    EXPECT_TRUE (hover.mouseOver);
    EXPECT_EQ (hover.lastLocalPosition, juce::Point<float> (20, 40));
    environment.advance (50);
    EXPECT_TRUE (hover.hovered);

    hover.mouseUp (mouseEventAt (tile, { 20, 40 }));
    EXPECT_FALSE (hover.mouseOver);
    EXPECT_TRUE (hover.hovered);   // the hover test still finds the pointer in the area
}

TEST_F (SquareHover, BlockedStatesForceRest)
{
    wek::ui::square::Hover hover (tile, true);
    hover.area = tile.getLocalBounds();
    moveTo ({ 50, 50 });

    // Evaluates, waits past the 50 ms rest and evaluates again, so any state that allows hover has
    // time to show it.
    auto settle = [&] {
        hover.update();
        environment.advance (60);
        hover.update();
    };

    // Inactive: hover does not show, however long the mouse rests.
    hover.active = false;
    settle();
    EXPECT_FALSE (hover.hovered);
    hover.active = true;
    settle();
    ASSERT_TRUE (hover.hovered);

    screen.window.setEnabled (false);   // a disabled ancestor
    settle();
    EXPECT_FALSE (hover.hovered);
    screen.window.setEnabled (true);
    settle();
    ASSERT_TRUE (hover.hovered);

    wek::ui::hiddenValueDrags = 1;
    // A single update clears both hovered and rawHovered at once, with no wait.
    hover.update();
    EXPECT_FALSE (hover.hovered);
    EXPECT_FALSE (hover.rawHovered);
    wek::ui::hiddenValueDrags = 0;
    settle();
    ASSERT_TRUE (hover.hovered);

    // A modal component elsewhere that refuses the tile's events.
    juce::Component modal;
    screen.add (modal, { 300, 200, 50, 50 });
    // false keeps keyboard focus where it is. While this component away from the tile is modal,
    // the tile shows no hover, and hover returns after exitModalState.
    modal.enterModalState (false);
    settle();
    EXPECT_FALSE (hover.hovered);
    modal.exitModalState (0);
    settle();
    EXPECT_TRUE (hover.hovered);
}

TEST (DisclosureAnimationTest, SmoothstepOverTheDistanceLeft)
{
    wek::ui::SimulatedUiEnvironment environment;
    wek::ui::DisclosureAnimation fade;
    // A full 0-to-1 change lasts 80 ms, and a partial one lasts the remaining distance times 80
    // ms.
    fade.fullTransitionMs = 80.0;
    int changes = 0;
    fade.onChange = [&] { ++changes; };

    fade.setExpanded (true, environment.nowMs());
    ASSERT_TRUE (fade.running);
    EXPECT_DOUBLE_EQ (fade.duration, 80.0);
    environment.advance (40);
    EXPECT_NEAR (fade.value, 0.5, 0.08);   // the tick nearest 40 ms; smoothstep(0.5) = 0.5
    const auto restartTime = fade.startTime;
    fade.setExpanded (true, environment.nowMs());   // same end: not restarted
    EXPECT_EQ (fade.startTime, restartTime);
    environment.advance (80);
    EXPECT_DOUBLE_EQ (fade.value, 1.0);
    EXPECT_FALSE (fade.running);
    // At the 120 Hz tick rate, 80 ms gives about ten ticks, so onChange is called more than five
    // times.
    EXPECT_GT (changes, 5);

    // Reversing at 0.25 on the way down takes 0.75 of the full time to reach 1.
    fade.setExpanded (false, environment.nowMs());
    const auto start = environment.nowMs();
    // Stepping 1 ms at a time stops at the first tick value at or below 0.25. That measured value,
    // not 0.25 itself, sets the expected duration.
    while (fade.value > 0.25)
        environment.advance (1);
    const auto reverseValue = fade.value;
    fade.setExpanded (true, environment.nowMs());
    // Reversing at value v lasts (1 - v) * 80 ms; for v = 0.25 that is 60 ms.
    EXPECT_NEAR (fade.duration, (1.0 - reverseValue) * 80.0, 1.0e-9);
    EXPECT_NEAR (reverseValue, 0.25, 0.05);
    const auto reverseAt = environment.nowMs();
    while (fade.running)
        environment.advance (1);
    EXPECT_NEAR (environment.nowMs() - reverseAt, (1.0 - reverseValue) * 80.0, 9.0);   // within one 120 Hz tick
    EXPECT_GT (reverseAt, start);
}

using HoverAnimationTest = HoverFixture;

TEST_F (HoverAnimationTest, FullAfterTheEntryDelayAndFadesOutIn20ms)
{
    wek::ui::HoverAnimation hover (tile, true);
    moveTo ({ 50, 50 });
    // mouseEnter only arms the 50 ms delay; the amount stays 0 until then and jumps straight to 1.
    hover.mouseEnter (mouseEventAt (tile, { 40, 40 }));
    EXPECT_TRUE (hover.pendingIn);
    EXPECT_FLOAT_EQ (hover.amount (true), 0.0f);
    environment.advance (49);
    EXPECT_FLOAT_EQ (hover.amount (true), 0.0f);
    environment.advance (1);
    EXPECT_FLOAT_EQ (hover.amount (true), 1.0f);   // no fade-in

    moveTo ({ 200, 200 });
    hover.mouseExit (mouseEventAt (tile, { 190, 190 }));
    // mouseExit starts a fade from 1 that is partway at 10 ms and at 0 by 30 ms.
    EXPECT_FLOAT_EQ (hover.amount (false), 1.0f);   // the fade starts now
    environment.advance (10);
    const auto half = hover.amount (false);
    EXPECT_GT (half, 0.0f);
    EXPECT_LT (half, 1.0f);
    environment.advance (20);
    EXPECT_FLOAT_EQ (hover.amount (false), 0.0f);
}

TEST_F (HoverAnimationTest, HiddenValueDragSilencesAndSnapPins)
{
    wek::ui::HoverAnimation hover (tile, true);
    moveTo ({ 50, 50 });
    // With the mouse inside, amount(true) arms the entry delay, just as mouseEnter did in the test
    // above.
    hover.amount (true);
    environment.advance (50);
    ASSERT_FLOAT_EQ (hover.amount (true), 1.0f);

    wek::ui::hiddenValueDrags = 1;
    EXPECT_FLOAT_EQ (hover.amount (true), 0.0f);
    wek::ui::hiddenValueDrags = 0;
    EXPECT_FLOAT_EQ (hover.amount (false), 0.0f);

    // Pinned: 1 while the mouse stands still, even when the owner does not want hover.
    hover.snapTo (true);
    EXPECT_FLOAT_EQ (hover.amount (false), 1.0f);
    environment.advance (100);
    EXPECT_FLOAT_EQ (hover.amount (false), 1.0f);
    // A 1 px move ends the pin, and the amount fades from 1 to 0 within 30 ms.
    moveTo ({ 51, 50 });
    EXPECT_FLOAT_EQ (hover.amount (false), 1.0f);   // fade-out starts from 1
    environment.advance (30);
    EXPECT_FLOAT_EQ (hover.amount (false), 0.0f);

    // Unpinning snaps the amount to 0 at once.
    hover.snapTo (false);
    EXPECT_FLOAT_EQ (hover.amount (false), 0.0f);
}

TEST_F (HoverAnimationTest, APopUpOverTheOwnerPreservesItsHover)
{
    wek::ui::HoverAnimation hover (tile, false);
    moveTo ({ 50, 50 });
    hover.amount (true);
    environment.advance (50);
    ASSERT_FLOAT_EQ (hover.amount (true), 1.0f);

    juce::Component popUp;
    // With this property set on the covering component, the tile keeps its amount of 1 while the
    // mouse stays still under the pop-up.
    popUp.getProperties().set ("preserveUnderlyingHover", true);
    screen.add (popUp, { 30, 30, 60, 60 });
    EXPECT_FLOAT_EQ (hover.amount (false), 1.0f);
    environment.advance (100);
    EXPECT_FLOAT_EQ (hover.amount (false), 1.0f);

    moveTo ({ 52, 50 });   // the mouse moved: the hover fades
    hover.amount (false);
    environment.advance (30);
    EXPECT_FLOAT_EQ (hover.amount (false), 0.0f);
}

TEST_F (HoverAnimationTest, ADisabledOwnerNeverEntersHover)
{
    wek::ui::HoverAnimation hover (tile, true);
    // The owner is disabled before the mouse enters, so mouseEnter does not arm the delay, and no
    // hover shows even after 100 ms.
    tile.setEnabled (false);
    moveTo ({ 50, 50 });
    hover.mouseEnter (mouseEventAt (tile, { 40, 40 }));
    EXPECT_FALSE (hover.pendingIn);
    environment.advance (100);
    EXPECT_FLOAT_EQ (hover.amount (false), 0.0f);
}
} // namespace

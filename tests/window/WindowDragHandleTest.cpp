/*
 * Tests the handle that moves a plug-in's own top-level window with the mouse, and the helper that
 * starts such drags from empty background. The fixture attaches a 400 x 300 component to a fake
 * host window at 100, 100 and adds another program's window at 900, 100 to snap against. Tests
 * drive beginDragAt, dragTo and endDragAt, or raw mouse events. They then read the window's bounds
 * and the desktop's cursor counter, which must be back where it started however the drag ends.
 */
#include "WindowTestSupport.h"

#include "editor/AuxiliaryBackgroundDrag.h"
#include "editor/WindowDragHandle.h"

namespace wg = wek::window_geometry;

namespace
{
struct WindowDrag : wek::test::FakeDesktopTest
{
    WindowDrag()
    {
        settings.setBounds (0, 0, 400, 300);
        window = addHostWindow ({ 100, 100, 400, 330 });
        desktop.attach (settings, window);
        // Its rows 100 to 400 overlap the host window's, so its left edge at 900 can take the
        // host's right edge.
        desktop.addWindow ({ { 900, 100, 300, 300 } }); // another program's window
    }
    juce::Rectangle<int> windowBounds() { return desktop.window (window).bounds; }

    juce::Component settings; // a window of the plug-in's own
    wg::WindowHandle window = nullptr;
};

TEST_F (WindowDrag, MovesTheWindowWithTheMouseAndHidesTheCursorOnlyWhileActive)
{
    // Starting from 0 gives a known value for checking that the counter drops during the drag and
    // is restored after it.
    wek::test::FakeDesktopTest::desktop.cursorCounter = 0;
    // The second argument turns snapping on; the test that passes false moves freely.
    wek::WindowDragHandle handle (settings, true);
    EXPECT_EQ (handle.getName(), "window-drag-area");
    EXPECT_FALSE (handle.getWantsKeyboardFocus());

    handle.beginDragAt ({ 300, 110 });
    EXPECT_TRUE (handle.isDragActive());
    EXPECT_LT (desktop.cursorCounter, 0);

    // The window follows the mouse's offset from the press: +50, +70 takes it to 150, 170, and the
    // release at +60, +90 also moves it, to 160, 190.
    handle.dragTo ({ 350, 180 });
    EXPECT_EQ (windowBounds().getPosition(), juce::Point<int> (150, 170));
    handle.endDragAt ({ 360, 200 });
    EXPECT_EQ (windowBounds(), juce::Rectangle<int> (160, 190, 400, 330));
    EXPECT_FALSE (handle.isDragActive());
    EXPECT_EQ (desktop.cursorCounter, 0);
    EXPECT_EQ (wg::getDragCursorHideCalls(), 0);

    handle.dragTo ({ 0, 0 }); // no drag: nothing moves
    EXPECT_EQ (windowBounds().getPosition(), juce::Point<int> (160, 190));
}

TEST_F (WindowDrag, SnapsToWorkAreasAndWindowsOnceTheMouseHasMoved)
{
    wek::WindowDragHandle handle (settings, true);
    handle.beginDragAt ({ 300, 110 });
    handle.dragTo ({ 205, 110 }); // left edge 5 px from the work area
    // A move of -95 leaves x at 5, which snaps to 0; y stays at 100, far from any edge.
    EXPECT_EQ (windowBounds().getPosition(), juce::Point<int> (0, 100));
    handle.dragTo ({ 192, 110 }); // 8 px outside: pulled back to the edge
    EXPECT_EQ (windowBounds().getX(), 0);
    handle.dragTo ({ 191, 110 }); // 9 px: free
    EXPECT_EQ (windowBounds().getX(), -9);
    // x 495 puts the right edge at 895, 5 px before the other window's 900, so the window lands at
    // 500.
    handle.dragTo ({ 695, 110 }); // right edge 5 px from the other window's left edge
    EXPECT_EQ (windowBounds().getX(), 500);
    handle.endDragAt ({ 695, 110 });
    EXPECT_EQ (windowBounds().getX(), 500);
}

TEST_F (WindowDrag, APressWithoutMovementLeavesAnUnsnappedWindowWhereItIs)
{
    desktop.window (window).bounds.setPosition (5, 100); // within reach of the work area edge
    wek::WindowDragHandle handle (settings, true);
    handle.beginDragAt ({ 300, 110 });
    // The window starts within reach of the edge, but without mouse movement nothing snaps.
    handle.dragTo ({ 300, 110 });
    handle.endDragAt ({ 300, 110 });
    EXPECT_EQ (windowBounds().getPosition(), juce::Point<int> (5, 100));
}

TEST_F (WindowDrag, SnappingOffMovesFreely)
{
    wek::WindowDragHandle handle (settings, false);
    handle.beginDragAt ({ 300, 110 });
    // Releasing 95 px left gives x 5, where snapping would have given 0.
    handle.endDragAt ({ 205, 110 });
    EXPECT_EQ (windowBounds().getX(), 5);
}

TEST_F (WindowDrag, ADockedEditorNeverDragsTheHostWindow)
{
    wek::test::BareProcessor processor;
    // The 640 px editor fills 64 % of this 1000 px host, so the host window is not its own, no
    // drag starts, and the cursor is never touched.
    const auto host = addHostWindow ({ 100, 100, 1000, 700 });
    wek::test::BareEditor docked (processor, { 100, 130, 640, 480 });
    desktop.attach (docked, host);

    wek::WindowDragHandle handle (docked, true);
    handle.beginDragAt ({ 300, 200 });
    handle.dragTo ({ 400, 300 });
    handle.endDragAt ({ 400, 300 });
    EXPECT_FALSE (handle.isDragActive());
    EXPECT_EQ (desktop.window (host).bounds.getPosition(), juce::Point<int> (100, 100));
    EXPECT_EQ (desktop.showCursorCalls, 0);

    docked.setSize (900, 600); // now it fills the host window: its own window
    handle.beginDragAt ({ 300, 200 });
    handle.endDragAt ({ 400, 300 });
    // At 900 x 600 the same press and release moves the host window by the mouse offset, 100, 100,
    // with no dragTo in between.
    EXPECT_EQ (desktop.window (host).bounds.getPosition(), juce::Point<int> (200, 200));
}

TEST_F (WindowDrag, LosingTheTargetOrTheHandleEndsTheDragAndGivesTheCursorBack)
{
    auto target = std::make_unique<juce::Component>();
    desktop.attach (*target, window);
    wek::WindowDragHandle handle (*target, true);
    handle.beginDragAt ({ 300, 110 });
    // After the target is destroyed mid-drag, the next dragTo ends the drag and restores the
    // counter.
    target.reset();
    handle.dragTo ({ 320, 120 });
    EXPECT_FALSE (handle.isDragActive());
    EXPECT_EQ (desktop.cursorCounter, 0);

    {
        wek::WindowDragHandle second (settings, true);
        second.beginDragAt ({ 300, 110 });
        second.beginDragAt ({ 310, 110 }); // a new press ends the old drag first
        // Still one: the old drag's hide was undone before the new one's.
        EXPECT_EQ (wg::getDragCursorHideCalls(), 1);
    }
    // Destroying the handle mid-drag ends the drag and gives the cursor back.
    EXPECT_EQ (desktop.cursorCounter, 0);
    EXPECT_EQ (wg::getDragCursorHideCalls(), 0);
}

TEST_F (WindowDrag, ADragEventWithoutTheLeftButtonEndsTheDragWithoutMoving)
{
    wek::WindowDragHandle handle (settings, true);
    // Builds a mouse event on the handle with only the given buttons held; the position and times
    // are left at their defaults.
    const auto event = [&] (juce::ModifierKeys mods) {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &handle, &handle, juce::Time(), {}, juce::Time(), 1, true);
    };
    handle.beginDragAt ({ 300, 110 });
    // A drag event with the right button instead of the left ends the drag at once, and the window
    // stays at 100, 100.
    handle.mouseDrag (event (juce::ModifierKeys::rightButtonModifier));
    EXPECT_FALSE (handle.isDragActive());
    EXPECT_EQ (windowBounds().getPosition(), juce::Point<int> (100, 100));
    EXPECT_EQ (desktop.cursorCounter, 0);

    handle.mouseDown (event (juce::ModifierKeys::rightButtonModifier)); // only the left button starts one
    EXPECT_FALSE (handle.isDragActive());
    handle.mouseDown (event (juce::ModifierKeys::leftButtonModifier));
    EXPECT_TRUE (handle.isDragActive());
    handle.mouseUp (event ({}));
    EXPECT_FALSE (handle.isDragActive());
    EXPECT_EQ (desktop.cursorCounter, 0);
}

TEST_F (WindowDrag, BackgroundPressesStartADragOnlyOnEmptyBackgroundAndInTheTopGap)
{
    juce::Component content, background, control;
    content.setBounds (0, 0, 400, 300);
    content.addAndMakeVisible (background);
    content.addAndMakeVisible (control);
    // Only the flagged child counts as empty background; the unflagged control at the same point
    // does not.
    background.getProperties().set (wek::AuxiliaryBackgroundDrag::emptyBackgroundProperty, true);

    wek::AuxiliaryBackgroundDrag drag (settings);
    drag.watch (&content);
    EXPECT_TRUE (drag.pressStartsDrag (background, { 50.0f, 200.0f }));
    EXPECT_FALSE (drag.pressStartsDrag (control, { 50.0f, 200.0f }));

    // With the top-gap flag on the watched content, a background press starts a drag only in a
    // thin band at the top. The cases bracket each border: 1.4 is out, 1.6 is in, 15.4 is in and
    // 16.0 is out.
    content.getProperties().set (wek::AuxiliaryBackgroundDrag::topGapOnlyProperty, true);
    const std::pair<float, bool> cases[] { { 1.4f, false }, { 1.6f, true }, { 2.0f, true }, { 15.0f, true },
                                           { 15.4f, true }, { 16.0f, false }, { 200.0f, false } };
    for (auto [y, expected] : cases)
    {
        SCOPED_TRACE (y);
        EXPECT_EQ (drag.pressStartsDrag (background, { 50.0f, y }), expected);
    }

    // Its handle moves the owning window without snapping.
    drag.getDragHandle().beginDragAt ({ 300, 110 });
    // A release 95 px left leaves x at 5, which a snapping handle would have moved to 0.
    drag.getDragHandle().endDragAt ({ 205, 110 });
    EXPECT_EQ (windowBounds().getX(), 5);
}
} // namespace

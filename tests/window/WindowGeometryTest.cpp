/*
 * Tests the window geometry helpers: snapping a rectangle to target edges, gathering snap targets,
 * reading and moving a component's top-level window, the rule for when an editor's host window
 * counts as its own, topmost pins, hiding the cursor for a drag, finding a work area, and placing
 * a stored rectangle on the displays. The pure functions get plain values. The rest run on the
 * fake desktop fixture, which starts with one display whose work area is 1920 x 1040, and each
 * test adds windows or displays before calling the helper.
 */
#include "WindowTestSupport.h"

namespace wg = wek::window_geometry;

namespace
{
// One snapping case: the moving rectangle, the edges it may snap to and the top-left it should end
// at.
struct SnapCase
{
    const char* name;
    wg::SnapBounds bounds;
    std::vector<wg::SnapTarget> targets;
    juce::Point<int> expected;
};

// A limit target, as work areas are: its edges are met only from inside, as the 1925 case shows.
const wg::SnapTarget workArea { 0, 0, 1920, 1040, true };

TEST (SnapPosition, MovesEachAxisToTheClosestEdgeWithinReach)
{
    // Snap reach is 8 px: x 8 still goes to 0, while 9 stays. 1514 + 400 = 1914 goes to 1520,
    // putting the right edge on 1920. 735 + 300 = 1035 goes to 740 against 1040. A window's right
    // edge at 300 + 400 = 700 pulls x 708 to 700.
    const std::vector<SnapCase> cases {
        { "left edge 5 px inside the work area snaps to it", { 5, 300, 400, 300 }, { workArea }, { 0, 300 } },
        { "left edge 8 px away still snaps", { 8, 300, 400, 300 }, { workArea }, { 0, 300 } },
        { "9 px away stays", { 9, 300, 400, 300 }, { workArea }, { 9, 300 } },
        { "right edge 6 px inside the right side", { 1514, 300, 400, 300 }, { workArea }, { 1520, 300 } },
        { "bottom edge near the task bar", { 500, 735, 400, 300 }, { workArea }, { 500, 740 } },
        { "both axes into the top-left corner", { -3, 4, 400, 300 }, { workArea }, { 0, 0 } },
        { "a work area is not met from outside", { 1925, 300, 400, 300 }, { workArea }, { 1925, 300 } },
        { "another window's right edge 8 px from the left edge: flush beside it",
          { 708, 300, 400, 300 }, { { 300, 250, 400, 400, false } }, { 700, 300 } },
        { "another window's left edge met by the right edge", { 500, 300, 395, 300 },
          { { 900, 200, 300, 300, false } }, { 505, 300 } },
        { "a window's top met by the bottom edge", { 300, 195, 300, 300 },
          { { 300, 500, 300, 300, false } }, { 300, 200 } },
        { "no vertical overlap within 8 px: no horizontal snap", { 708, 100, 400, 100 },
          { { 300, 209, 400, 400, false } }, { 708, 100 } },
        { "8 px vertical gap still counts as near", { 708, 100, 400, 100 },
          { { 300, 208, 400, 400, false } }, { 700, 108 } },
        { "closer target wins over an earlier one", { 6, 300, 400, 300 },
          { workArea, { 410, 0, 50, 1000, false } }, { 10, 300 } },
        { "no targets: unchanged", { 17, 23, 10, 10 }, {}, { 17, 23 } },
    };
    // A window target must also be within 8 px on the other axis. Rows 100 to 200 against a top at
    // 209 leave a 9 px gap and no snap; at 208, x and y both snap, to 700 and 108. Where x 6 is 6
    // px from the work area but its right edge at 406 is 4 px from 410, it ends at 10.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (wg::snapPosition (c.bounds, c.targets), c.expected);
    }
}

TEST (SnapPosition, TiesGoToTheEarlierTargetAndTheEarlierCandidate)
{
    // Work area left edge 4 px to the left, a window's right edge 4 px to the right: the work
    // area comes first in the list and wins.
    const wg::SnapTarget window { -400, 0, 408, 1000, false };
    EXPECT_EQ (wg::snapPosition ({ 4, 300, 400, 300 }, { workArea, window }).x, 0);
    // Swapping the list order swaps the winner: 0 with the work area first, 8 with the window
    // first.
    EXPECT_EQ (wg::snapPosition ({ 4, 300, 400, 300 }, { window, workArea }).x, 8);

    // A target exactly as wide as the window 3 px off: left-left (-3) comes before right-right (-3);
    // with a 2 px narrower window the right-right candidate (-1) is strictly closer and wins.
    const wg::SnapTarget sameWidth { 100, 0, 400, 1000, false };
    EXPECT_EQ (wg::snapPosition ({ 103, 300, 400, 300 }, { sameWidth }).x, 100);
    const wg::SnapTarget tie { 100, 0, 402, 1000, false }; // left -3, right -1
    EXPECT_EQ (wg::snapPosition ({ 103, 300, 400, 300 }, { tie }).x, 102);
}

using WindowGeometry = wek::test::FakeDesktopTest;

TEST_F (WindowGeometry, SnapTargetsAreWorkAreasThenOtherVisibleWindowsFrontToBack)
{
    // A second display whose work area starts 24 px down.
    desktop.displays.push_back ({ { 1920, 0, 1280, 1024 }, { 1920, 24, 1280, 1000 } });
    juce::Component content;
    content.setBounds (0, 0, 100, 100);
    const auto own = addHostWindow ({ 50, 50, 400, 300 });
    desktop.attach (content, own);
    const auto front = addHostWindow ({ 600, 100, 300, 200 });
    // The hidden window, the minimised one, the zero-width one and the window holding content
    // itself are all left out, leaving four targets.
    wg::FakeDesktop::Window hidden { { 10, 10, 50, 50 } };
    hidden.visible = false;
    desktop.addWindow (hidden);
    wg::FakeDesktop::Window minimised { { 10, 10, 50, 50 } };
    minimised.minimised = true;
    desktop.addWindow (minimised);
    desktop.addWindow ({ { 20, 20, 0, 40 } }); // empty
    const auto back = addHostWindow ({ 1000, 500, 200, 200 });

    // Expected order: both work areas in display order, then the visible windows, front before
    // back.
    const auto targets = wg::getSnapTargets (content);
    ASSERT_EQ (targets.size(), 4u);
    EXPECT_TRUE (targets[0].limit && targets[0].height == 1040);
    EXPECT_TRUE (targets[1].limit && targets[1].x == 1920 && targets[1].y == 24);
    EXPECT_FALSE (targets[2].limit);
    EXPECT_EQ (juce::Rectangle<int> (targets[2].x, targets[2].y, targets[2].width, targets[2].height), desktop.window (front).bounds);
    EXPECT_EQ (targets[3].x, desktop.window (back).bounds.getX());
}

TEST_F (WindowGeometry, BoundsAndPositionUseTheTopLevelWindowOrFallBackToTheComponentTree)
{
    juce::Component parent, child;
    parent.setBounds (30, 40, 500, 400);
    parent.addAndMakeVisible (child);
    child.setBounds (10, 10, 50, 50);

    // Without a host window, the fallback is the top-level component's screen bounds, here the
    // parent's 30, 40, 500, 400.
    EXPECT_EQ (wg::getBounds (child), parent.getScreenBounds());
    wg::setPosition (child, { 5, 5 }); // no window: nothing happens
    EXPECT_EQ (parent.getPosition(), juce::Point<int> (30, 40));

    const auto host = addHostWindow ({ 200, 100, 640, 510 });
    desktop.attach (parent, host);
    // Once attached, the bounds are the host window's, and setPosition moves that window.
    EXPECT_EQ (wg::getBounds (child), juce::Rectangle<int> (200, 100, 640, 510));
    wg::setPosition (child, { 300, 120 });
    EXPECT_EQ (desktop.window (host).bounds, juce::Rectangle<int> (300, 120, 640, 510));

    // When the window's rectangle cannot be read, the component-tree fallback is used again.
    desktop.window (host).rectUnreadable = true;
    EXPECT_EQ (wg::getBounds (child), parent.getScreenBounds());
}

TEST_F (WindowGeometry, CanResizeOnlyAHostWindowTheEditorFillsToSixtyFivePercent)
{
    wek::test::BareProcessor processor;
    struct Case
    {
        const char* name;
        int clientWidth, editorWidth;
        bool maximised;
        bool expected;
    };
    // Both width and height must reach 65 % of the client. Heights here fill the 480 px client, so
    // width decides: 640 falls short of 650, while 660 and exactly 650 pass. A maximised window
    // never counts.
    const Case cases[] {
        { "1000 px client around a 640 px editor: 650 > 640", 1000, 640, false, false },
        { "around a 660 px editor", 1000, 660, false, true },
        { "exactly 65 %", 1000, 650, false, true },
        { "editor fills the window", 640, 640, false, true },
        { "maximised host window", 640, 640, true, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        wek::test::BareEditor editor (processor, { 100, 130, c.editorWidth, 480 });
        const auto host = addHostWindow ({ 100, 100, c.clientWidth, 510 });
        desktop.window (host).maximised = c.maximised;
        desktop.attach (editor, host);
        EXPECT_EQ (wg::canResizeNativeWindow (editor), c.expected);
        desktop.destroyWindow (host);
    }

    // Height alone decides too: 480 px editor in a 1000 px tall client.
    wek::test::BareEditor tall (processor, { 100, 130, 640, 480 });
    // The client is 1030 - 30 = 1000 px tall, and 65 % of it is 650, above the 480 px editor, so a
    // filled width does not help.
    const auto host = addHostWindow ({ 100, 100, 640, 1030 });
    desktop.attach (tall, host);
    EXPECT_FALSE (wg::canResizeNativeWindow (tall));

    desktop.window (host).rectUnreadable = true;
    EXPECT_FALSE (wg::canResizeNativeWindow (tall));

    wek::test::BareEditor noWindow (processor, { 0, 0, 640, 480 });
    // With no window at all, the answer is false.
    EXPECT_FALSE (wg::canResizeNativeWindow (noWindow));

    juce::Component settingsWindow; // not an editor: always its own window
    EXPECT_TRUE (wg::canResizeNativeWindow (settingsWindow));
}

TEST_F (WindowGeometry, PinsAreCountedAndOnlyTheLastReleaseClearsTopmost)
{
    wek::test::BareProcessor processor;
    const auto host = addHostWindow ({ 100, 100, 640, 510 });
    wek::test::BareEditor first (processor, { 100, 130, 640, 480 }), second (processor, { 100, 130, 640, 480 });
    desktop.attach (first, host);
    desktop.attach (second, host);

    // Two pins on one window: the first sets topmost, and it is cleared only when neither pin
    // holds it.
    wg::MainWindowPin pinA, pinB;
    pinA.update (first, false);
    EXPECT_EQ (pinA.getPinnedWindow(), nullptr);
    // An update with false pins nothing.
    EXPECT_FALSE (desktop.window (host).topmost);

    pinA.update (first, true);
    pinB.update (second, true);
    EXPECT_EQ (pinA.getPinnedWindow(), host);
    EXPECT_TRUE (desktop.window (host).topmost);

    // Something else takes topmost away: the next tick puts it back.
    desktop.window (host).topmost = false;
    // Each update with true puts topmost back if something else cleared it.
    pinA.update (first, true);
    EXPECT_TRUE (desktop.window (host).topmost);

    pinA.update (first, false); // one editor lets go
    EXPECT_EQ (pinA.getPinnedWindow(), nullptr);
    // pinB still holds the window, so topmost stays.
    EXPECT_TRUE (desktop.window (host).topmost);
    pinB.reset(); // the last one
    EXPECT_FALSE (desktop.window (host).topmost);
}

TEST_F (WindowGeometry, APinNeverClearsTopmostItDidNotSet)
{
    wek::test::BareProcessor processor;
    const auto host = addHostWindow ({ 100, 100, 640, 510 });
    // The window is topmost before any pin touches it.
    desktop.window (host).topmost = true;
    wek::test::BareEditor editor (processor, { 100, 130, 640, 480 });
    desktop.attach (editor, host);
    {
        wg::MainWindowPin pin;
        pin.update (editor, true);
        EXPECT_EQ (pin.getPinnedWindow(), host);
    } // destruction releases
    EXPECT_TRUE (desktop.window (host).topmost);

    // A refused topmost request is not remembered as made here either.
    desktop.window (host).topmost = false;
    // The desktop refuses the request, so the pin does not count as its setter, and a topmost set
    // later by someone else survives reset.
    desktop.window (host).refuseTopmost = true;
    wg::MainWindowPin pin;
    pin.update (editor, true);
    desktop.window (host).refuseTopmost = false;
    desktop.window (host).topmost = true; // the user made it topmost meanwhile
    pin.reset();
    EXPECT_TRUE (desktop.window (host).topmost);
}

TEST_F (WindowGeometry, PinFollowsShowingAndTheResizeRule)
{
    wek::test::BareProcessor processor;
    const auto host = addHostWindow ({ 100, 100, 1000, 510 });
    wek::test::BareEditor editor (processor, { 100, 130, 640, 480 }); // 64 % of the client width
    desktop.attach (editor, host);
    wg::MainWindowPin pin;
    pin.update (editor, true);
    // 640 of 1000 px is 64 %, so the window is not the editor's own and is not pinned.
    EXPECT_EQ (pin.getPinnedWindow(), nullptr);
    EXPECT_FALSE (desktop.window (host).topmost);

    // At 700 px, 70 %, the next update pins it.
    editor.setSize (700, 480);
    pin.update (editor, true);
    EXPECT_TRUE (desktop.window (host).topmost);

    desktop.window (host).minimised = true; // no longer showing
    // A minimised window is no longer showing, so the pin lets go and clears topmost.
    pin.update (editor, true);
    EXPECT_EQ (pin.getPinnedWindow(), nullptr);
    EXPECT_FALSE (desktop.window (host).topmost);

    // A window destroyed while pinned is not touched on release.
    desktop.window (host).minimised = false;
    pin.update (editor, true);
    // Counting setTopmost calls shows that reset makes none on a window that no longer exists.
    const int calls = desktop.setTopmostCalls;
    desktop.destroyWindow (host);
    pin.reset();
    EXPECT_EQ (desktop.setTopmostCalls, calls);
}

TEST_F (WindowGeometry, DragCursorIsHiddenUntilTheCounterIsNegativeAndRestoredExactly)
{
    juce::Component c;
    desktop.cursorCounter = 2; // something else raised the counter twice
    // Hiding lowers the counter until it is negative: 2, 1, 0, -1 takes three calls, all counted
    // as drag hides.
    wg::setWindowDragActive (c, true);
    EXPECT_EQ (desktop.cursorCounter, -1);
    EXPECT_EQ (wg::getDragCursorHideCalls(), 3);

    wg::setWindowDragActive (c, true); // already hidden: no more calls
    EXPECT_EQ (desktop.showCursorCalls, 3);

    // Releasing raises it by exactly those three hides, back to 2, using three more calls.
    wg::setWindowDragActive (c, false);
    EXPECT_EQ (desktop.cursorCounter, 2);
    EXPECT_EQ (wg::getDragCursorHideCalls(), 0);
    EXPECT_EQ (desktop.showCursorCalls, 6);

    wg::setWindowDragActive (c, false); // nothing to give back
    EXPECT_EQ (desktop.showCursorCalls, 6);
}

TEST_F (WindowGeometry, WorkAreaIsThatOfTheDisplayOverlappedMostTheLastOnTies)
{
    desktop.displays.push_back ({ { 1920, 0, 1920, 1080 }, { 1920, 0, 1920, 1050 } });
    EXPECT_EQ (wg::workAreaFor ({ 1800, 100, 400, 300 }).getX(), 1920); // 280 px on the second
    // 1700 to 2100 puts 220 px on the first display against 180 on the second.
    EXPECT_EQ (wg::workAreaFor ({ 1700, 100, 400, 300 }).getX(), 0);
    EXPECT_EQ (wg::workAreaFor ({ 1720, 100, 400, 300 }).getX(), 1920); // 200 px each: the last
    desktop.displays.clear();
    // With no display, the rectangle is its own work area.
    EXPECT_EQ (wg::workAreaFor ({ 5, 6, 7, 8 }), juce::Rectangle<int> (5, 6, 7, 8));
}
} // namespace

TEST (PlaceOnDisplays, KeepsAStoredRectangleOnTheDisplayItOverlapsMost)
{
    // The first display's work area stops at 1040, short of the display's 1080; the second's is
    // the whole display.
    const std::vector<wg::DisplayArea> displays { { { 0, 0, 1920, 1080 }, { 0, 0, 1920, 1040 } },
                                                  { { 1920, 0, 1920, 1080 }, { 1920, 0, 1920, 1080 } } };
    const juce::Rectangle<int> fallback { 10, 20, 300, 200 };
    const struct
    {
        const char* name;
        juce::Rectangle<int> bounds;
        juce::Rectangle<int> expected;
    } cases[] {
        { "inside the first display: unchanged", { 100, 100, 300, 200 }, { 100, 100, 300, 200 } },
        { "over the task bar: moved up into the work area", { 100, 1000, 300, 200 }, { 100, 840, 300, 200 } },
        { "mostly on the second display: moved fully onto it", { 1800, 100, 300, 200 }, { 1920, 100, 300, 200 } },
        { "equal overlap: the first display", { 1770, 100, 300, 200 }, { 1620, 100, 300, 200 } },
        { "taller than the work area: shrunk to it", { 100, -50, 300, 2000 }, { 100, 0, 300, 1040 } },
        { "beyond every display: the fallback", { 5000, 100, 300, 200 }, fallback },
        { "touching an edge only: the fallback", { -300, 0, 300, 200 }, fallback },
    };
    // Over the task bar, a bottom of 1200 moves up to 1040, giving y 840. 1800 to 2100 overlaps
    // 120 and 180 px, so it moves onto the second display at 1920. 1770 to 2070 overlaps 150 px of
    // each; unlike workAreaFor, the first display wins here, and x is pulled back to 1920 - 300 =
    // 1620. A 2000 px height is cut to 1040 at y 0. No overlap, including bare edge contact, gives
    // the fallback.
    for (const auto& c : cases)
        EXPECT_EQ (wg::placeOnDisplays (c.bounds, displays, fallback), c.expected) << c.name;
    // With no displays, the result is the fallback.
    EXPECT_EQ (wg::placeOnDisplays ({ 1, 2, 3, 4 }, {}, fallback), fallback);
}

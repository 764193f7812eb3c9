/*
 * Exercises the editor's invisible edge and corner resize handles on a fake desktop, together with
 * a handle on a plain component and the editor size constrainer. The EditorResize fixture builds a
 * host window with a 30 px title bar, a 640 x 480 editor in its client area, and a FakeHost
 * listener that resizes the host window whenever the editor is resized. A test presses, drags and
 * releases a handle, then reads both the editor's size and the host window's bounds. place() must
 * run before any handle is built, since it creates everything the handle acts on.
 */
#include "WindowTestSupport.h"

#include "editor/EdgeResizeHandle.h"
#include "editor/EditorSizeConstrainer.h"

namespace wg = wek::window_geometry;

namespace
{
/** A host that answers an editor resize by resizing its window around it, keeping the window's
    top-left (or, for a centring host, its centre). */
struct FakeHost : juce::ComponentListener
{
    FakeHost (wg::FakeDesktop& d, wg::WindowHandle w, juce::Component& e) : desktop (d), window (w), editor (e)
    {
        editor.addComponentListener (this);
    }
    ~FakeHost() override { editor.removeComponentListener (this); }
    void componentMovedOrResized (juce::Component& editor, bool, bool wasResized) override
    {
        // Only resizes are answered, and nothing is done once the fake desktop no longer knows the
        // window.
        if (! wasResized || ! desktop.isWindow (window))
            return;
        auto& w = desktop.window (window);
        // The centre is taken before setSize, which keeps the top-left, so a centring host can put
        // the old centre back.
        const auto centre = w.bounds.getCentre();
        // Window height is the editor's height plus the title bar: 480 + 30 gives 510.
        w.bounds.setSize (editor.getWidth(), editor.getHeight() + w.frame.getTop());
        if (centring)
            w.bounds.setCentre (centre);
    }
    wg::FakeDesktop& desktop;
    wg::WindowHandle window;
    juce::Component& editor;
    bool centring = false;
};

struct EditorResize : wek::test::FakeDesktopTest
{
    /** Editor of 640 x 480 inside a host window with a 30 px title bar at a screen position. */
    void place (juce::Point<int> windowTopLeft, int clientWidth = 640)
    {
        // The 510 px height leaves exactly 480 px below the title bar for the editor; a
        // clientWidth above 640 gives a window the editor only partly fills.
        host = addHostWindow ({ windowTopLeft.x, windowTopLeft.y, clientWidth, 510 });
        editor = std::make_unique<wek::test::BareEditor> (processor, juce::Rectangle<int> (windowTopLeft.x, windowTopLeft.y + 30, 640, 480));
        constrainer.setSizeLimits (200, 150, 4000, 3000);
        editor->setConstrainer (&constrainer);
        desktop.attach (*editor, host);
        // Created last, so the listener hears only resizes made after set-up.
        hostBehaviour = std::make_unique<FakeHost> (desktop, host, *editor);
    }
    juce::Rectangle<int> hostBounds() { return desktop.window (host).bounds; }

    wek::test::BareProcessor processor;
    wek::EditorSizeConstrainer constrainer;
    std::unique_ptr<wek::test::BareEditor> editor;
    // Declared after editor, so it is destroyed first and still unregisters from a live editor.
    std::unique_ptr<FakeHost> hostBehaviour;
    wg::WindowHandle host = nullptr;
};

TEST_F (EditorResize, LeftEdgeGrowsTheEditorAndMovesTheHostWindowKeepingItsRightEdge)
{
    place ({ 300, 100 });
    wek::InvisibleResizableEdgeComponent left (*editor, 0);
    // The press is 1 px inside the left edge at 300; moving 50 px left makes the width 690, and
    // the window moves to x 250 so its right edge stays at 300 + 640 = 940.
    left.press ({ 301, 300 });
    EXPECT_TRUE (left.canMoveHostWindow());
    left.drag ({ 251, 300 });
    EXPECT_EQ (editor->getWidth(), 690);
    EXPECT_EQ (editor->getHeight(), 480);
    EXPECT_EQ (hostBounds(), juce::Rectangle<int> (250, 100, 690, 510));
    left.release();
    EXPECT_EQ (hostBounds().getRight(), 940);
}

TEST_F (EditorResize, RightEdgeSnapsToTheWorkAreaAndNeverCrossesIt)
{
    place ({ 1200, 100 }); // host window right edge at 1840, work area right edge at 1920
    wek::InvisibleResizableEdgeComponent right (*editor, 1);
    right.press ({ 1839, 300 });
    // The press is 1 px inside the right edge, so +74 puts the edge at 1914; within snap reach it
    // goes to 1920, and the width becomes 640 + 80 = 720.
    right.drag ({ 1839 + 74, 300 }); // right edge 6 px short of the work area edge
    EXPECT_EQ (hostBounds().getRight(), 1920);
    EXPECT_EQ (editor->getWidth(), 720);
    right.drag ({ 1839 + 70, 300 }); // 10 px short: free
    EXPECT_EQ (hostBounds().getRight(), 1910);
    right.drag ({ 1839 + 400, 300 }); // far past it: held at the edge
    EXPECT_EQ (hostBounds().getRight(), 1920);
    // Past the edge, the proposal also stops at the width that puts the right edge on the work
    // area's edge.
    EXPECT_EQ (right.getProposedBounds ({ 1839 + 400, 300 }).getWidth(), 720);
    right.release();
}

TEST_F (EditorResize, BottomEdgeMeetsAnotherWindowsTopExactly)
{
    place ({ 300, 100 }); // bottom at 610
    desktop.addWindow ({ { 350, 700, 400, 200 } });
    wek::InvisibleResizableEdgeComponent bottom (*editor, 3);
    bottom.press ({ 500, 609 });
    // The other window spans x 350 to 750, overlapping this one's 300 to 940, so its top at 700 is
    // a snap edge: the bottom goes from 695 to 700 and the editor from 480 to 570.
    bottom.drag ({ 500, 609 + 85 }); // bottom would be at 695
    EXPECT_EQ (hostBounds().getBottom(), 700);
    EXPECT_EQ (editor->getHeight(), 570);
    bottom.drag ({ 500, 609 + 110 }); // 20 px past the top: it may cross another window
    // Another window is no limit: once out of snap reach, the bottom follows the mouse.
    EXPECT_EQ (hostBounds().getBottom(), 720);
    bottom.release();
}

TEST_F (EditorResize, TopEdgeMovesTheWindowDownWhenShrinkingToTheMinimum)
{
    place ({ 300, 100 });
    wek::InvisibleResizableEdgeComponent top (*editor, 2);
    top.press ({ 500, 100 });
    // The 150 px minimum holds, and the window moves down to keep its bottom at 610: 150 + 30 =
    // 180 tall, so y = 430.
    top.drag ({ 500, 900 });
    EXPECT_EQ (editor->getHeight(), 150);
    EXPECT_EQ (hostBounds(), juce::Rectangle<int> (300, 430, 640, 180));
    top.release();
}

TEST_F (EditorResize, SquareModeCornerKeepsTheEditorSquareAndWithinItsMaximum)
{
    place ({ 100, 100 });
    constrainer.setSizeLimits (200, 200, 1000, 1000);
    constrainer.setFixedAspectRatio (1.0);
    wek::InvisibleResizableCornerComponent corner (*editor);
    const std::array<juce::Point<int>, 4> moves { { { 500, 100 }, { 100, 500 }, { 900, 900 }, { -300, -250 } } };
    for (auto move : moves)
    {
        SCOPED_TRACE (move.toString());
        // The same press point is used on every pass, so each move is taken from it whatever size
        // the last pass left, including moves beyond the maximum and below the minimum.
        corner.press ({ 739, 609 });
        corner.drag (juce::Point<int> (739, 609) + move);
        corner.release();
        EXPECT_EQ (editor->getWidth(), editor->getHeight());
        EXPECT_LE (editor->getWidth(), 1000);
        EXPECT_GE (editor->getWidth(), 200);
    }
}

TEST_F (EditorResize, ACentringHostIsPutBackSoTheKeptEdgesStay)
{
    place ({ 300, 100 });
    hostBehaviour->centring = true;
    wek::InvisibleResizableCornerComponent corner (*editor);
    corner.press ({ 939, 609 });
    // A 50 x 40 drag makes the editor 690 x 520 and the window 690 x 550; FakeHost recentres it,
    // yet the window is expected back at 300, 100.
    corner.drag ({ 989, 649 });
    EXPECT_EQ (hostBounds(), juce::Rectangle<int> (300, 100, 690, 550));
    corner.release();
    EXPECT_EQ (hostBounds().getPosition(), juce::Point<int> (300, 100));
}

TEST_F (EditorResize, AMaximisedOrDockingHostWindowIsNeverMovedOnlyTheEditorResizes)
{
    for (bool maximised : { true, false })
    {
        SCOPED_TRACE (maximised ? "maximised" : "editor fills 64 % of the client");
        // Cleared before place() replaces the editor, because the old listener still refers to the
        // editor being destroyed.
        hostBehaviour.reset();
        place ({ 300, 100 }, maximised ? 640 : 1000);
        desktop.window (host).maximised = maximised;
        hostBehaviour.reset(); // the host keeps its window as it is
        const auto before = hostBounds();
        wek::InvisibleResizableEdgeComponent left (*editor, 0);
        left.press ({ 301, 300 });
        EXPECT_FALSE (left.canMoveHostWindow());
        // With the window not movable, the limit is the display's work area.
        EXPECT_EQ (left.getLimitArea(), juce::Rectangle<int> (0, 0, 1920, 1040));
        left.drag ({ 251, 300 });
        left.release();
        EXPECT_EQ (editor->getWidth(), 690);
        EXPECT_EQ (editor->getX(), 300); // only the size changed
        EXPECT_EQ (hostBounds(), before);
        // Destroyed so the next pass starts with only its own host window.
        desktop.destroyWindow (host);
    }
}

TEST_F (EditorResize, WithoutADisplayTheLimitIsTheWindowItselfAndATrailingEdgeCannotGrow)
{
    // With no display there is no work area, so the limit falls back to the host window's bounds.
    desktop.displays.clear();
    place ({ 300, 100 });
    wek::InvisibleResizableEdgeComponent right (*editor, 1);
    right.press ({ 939, 300 });
    EXPECT_EQ (right.getLimitArea(), hostBounds());
    // Growing would cross that limit, so the width stays 640; shrinking by 100 px gives 540.
    right.drag ({ 989, 300 });
    EXPECT_EQ (editor->getWidth(), 640);
    right.drag ({ 839, 300 }); // shrinking still works
    EXPECT_EQ (editor->getWidth(), 540);
    right.release();
}

TEST (EdgeResizeHandleProposal, APlainComponentUsesTheHandlesOwnLimits)
{
    wg::FakeDesktop desktop;
    desktop.displays.push_back ({ { 0, 0, 1000, 800 }, { 0, 0, 1000, 800 } });
    wg::ScopedWindowSystem installed { desktop };
    juce::Component panel;
    panel.setBounds (100, 100, 300, 200);
    // Axis both gives the corner cursor; 50 and 400 are the handle's own limits on width and
    // height alike.
    wek::EdgeResizeHandle handle (panel, wek::EdgeResizeHandle::Axis::both, 50, 400, false, true);
    EXPECT_EQ (handle.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::BottomRightCornerResizeCursor));
    // The press is at the panel's bottom-right corner, (400, 300). A move of 50, 30 proposes 350 x
    // 230. The point 900, 900 would give 800 x 800, which is cut to 400. The point 0, 0 would give
    // a negative size, which is raised to 50.
    handle.beginResizeAt ({ 400, 300 });
    EXPECT_EQ (handle.getProposedBounds ({ 450, 330 }), juce::Rectangle<int> (100, 100, 350, 230));
    EXPECT_EQ (handle.getProposedBounds ({ 900, 900 }), juce::Rectangle<int> (100, 100, 400, 400)); // handle maximum
    EXPECT_EQ (handle.getProposedBounds ({ 0, 0 }), juce::Rectangle<int> (100, 100, 50, 50));       // handle minimum
    handle.resizeTo ({ 450, 330 });
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (100, 100, 350, 230));
}

TEST (EditorSizeConstrainer, NeverMovesTheEditor)
{
    juce::Component host, editor;
    host.setBounds (0, 0, 1000, 800);
    host.addAndMakeVisible (editor);
    editor.setBounds (12, 34, 400, 300);
    wek::EditorSizeConstrainer constrainer;
    constrainer.setSizeLimits (200, 100, 900, 700);
    // The requested position 300, 200 is dropped; only the 500 x 350 size, inside the limits, is
    // taken.
    constrainer.setBoundsForComponent (&editor, { 300, 200, 500, 350 }, false, false, false, false);
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (12, 34, 500, 350));
    // Stretching bottom and right with 5000 x 50 clamps to the 900 px maximum width and the 100 px
    // minimum height, still at 12, 34.
    constrainer.setBoundsForComponent (&editor, { 0, 0, 5000, 50 }, false, false, true, true);
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (12, 34, 900, 100));
}
} // namespace

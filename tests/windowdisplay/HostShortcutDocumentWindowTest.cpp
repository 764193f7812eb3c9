/*
 * Tests of the host-shortcut document window on X11: its fixed style (no border, key presses
 * refused by style) and size limits, edge snapping while dragged through the native window
 * geometry, and how keyboard input is routed to it. ShownWindow puts one such window on the
 * desktop around a plain content component and waits until the server shows it. The focus tests
 * grab the focus again on each loop round until it holds, then wait for the window's
 * ignoresKeyPresses state to follow. The last test checks that the peer's native handle survives
 * hiding and showing.
 */
#include "../editors/DisplayTestSupport.h"
#include "../window/WindowTestSupport.h"

#include "editor/HostShortcutDocumentWindow.h"

namespace wg = wek::window_geometry;

namespace
{
// Fixture whose destructor takes the window off the desktop, so each test leaves no native window
// behind.
struct ShownWindow
{
    explicit ShownWindow (juce::Rectangle<int> bounds)
    {
        // The content is not owned, so the window never deletes it. The false keeps the window's
        // size from following the content, so the bounds set next decide it.
        window.setContentNonOwned (&content, false);
        window.setBounds (bounds);
        window.addToDesktop();
        window.setVisible (true);
        // Mapping on X is asynchronous, so the loop runs until the window is really showing.
        wek::test::pumpUntil ([this] { return window.isShowing(); });
    }
    ~ShownWindow() { window.removeFromDesktop(); }

    wek::HostShortcutDocumentWindow window { "settings" };
    juce::Component content;
};

TEST (HostShortcutDocumentWindowOnX11, IsBorderlessAndLeavesKeysToTheHost)
{
    wek::HostShortcutDocumentWindow window ("settings");
    EXPECT_FALSE (window.isOnDesktop());
    EXPECT_TRUE (window.getBorderThickness().isEmpty());
    EXPECT_TRUE (window.getContentComponentBorder().isEmpty());
    // The refusal of keys is part of the style flags before the window has any peer.
    EXPECT_NE (window.getDesktopWindowStyleFlags() & juce::ComponentPeer::windowIgnoresKeyPresses, 0);
    EXPECT_EQ (window.getConstrainer()->getMinimumWidth(), 128);
    EXPECT_EQ (window.getConstrainer()->getMaximumHeight(), 32768);
}

TEST (HostShortcutDocumentWindowOnX11, SnapsToTheDisplayEdgeThroughTheLinuxSide)
{
    WEK_REQUIRE_DISPLAY();
    ShownWindow shown ({ 40, 200, 300, 200 });
    auto& system = wg::nativeWindowSystem();
    // The content's top-level window is the document window itself, seen through its handle.
    ASSERT_EQ (system.getTopLevelWindow (shown.content), static_cast<wg::WindowHandle> (&shown.window));
    ASSERT_EQ (wg::getBounds (shown.content), juce::Rectangle<int> (40, 200, 300, 200));

    wek::WindowDragHandle drag (shown.content, true);
    drag.beginDragAt ({ 100, 210 });
    // The drag moves by 66 - 100 = -34, so the left edge would be 40 - 34 = 6, close enough to the
    // edge to snap to 0.
    drag.dragTo ({ 66, 210 }); // left edge 6 px from the display's left edge
    EXPECT_TRUE (wek::test::pumpUntil ([&] { return shown.window.getScreenX() == 0; }));
    // Released at +60 from the start, the left edge lands at 40 + 60 = 100, too far to snap.
    drag.endDragAt ({ 160, 210 });
    EXPECT_TRUE (wek::test::pumpUntil ([&] { return shown.window.getScreenX() == 100; }));
    EXPECT_EQ (wg::getDragCursorHideCalls(), 0);
}

TEST (HostShortcutDocumentWindowOnX11, AnEditorHasNoTopLevelWindowOfItsOwn)
{
    WEK_REQUIRE_DISPLAY();
    wek::test::BareProcessor processor;
    wek::test::BareEditor editor (processor, { 100, 100, 400, 300 });
    editor.addToDesktop (0);
    wek::test::pumpUntil ([&] { return editor.isShowing(); });
    // An editor put on the desktop on its own is not reported as a top-level window, so nothing
    // may resize it natively.
    EXPECT_EQ (wg::nativeWindowSystem().getTopLevelWindow (editor), nullptr);
    EXPECT_FALSE (wg::canResizeNativeWindow (editor));
    editor.removeFromDesktop();
}

TEST (HostShortcutDocumentWindowOnX11, KeysGoToItsTextEditorOnlyWhileItHasTheFocus)
{
    WEK_REQUIRE_DISPLAY();
    ShownWindow shown ({ 100, 100, 300, 200 });
    juce::TextEditor text;
    juce::Component other;
    shown.content.addAndMakeVisible (text);
    shown.content.addAndMakeVisible (other);
    text.setBounds (10, 10, 200, 24);
    other.setBounds (10, 50, 50, 50);
    other.setWantsKeyboardFocus (true);
    shown.window.toFront (true);

    // A grab may not hold until the window has the server's focus, so it is retried each round.
    ASSERT_TRUE (wek::test::pumpUntil ([&] {
        if (! text.hasKeyboardFocus (false))
            text.grabKeyboardFocus();
        return text.hasKeyboardFocus (false);
    }));
    EXPECT_TRUE (wek::test::pumpUntil ([&] { return ! shown.window.ignoresKeyPresses(); }));
    // On X11 the keys are routed by moving the server's focus, never by the window's style: the
    // style keeps refusing them, so that the native window is never made anew for the routing.
    EXPECT_NE (shown.window.getDesktopWindowStyleFlags() & juce::ComponentPeer::windowIgnoresKeyPresses, 0);

    ASSERT_TRUE (wek::test::pumpUntil ([&] {
        if (! other.hasKeyboardFocus (false))
            other.grabKeyboardFocus();
        return other.hasKeyboardFocus (false);
    }));
    // With the focus on a component that is no text field, the window refuses keys again but stays
    // on the desktop.
    EXPECT_TRUE (wek::test::pumpUntil ([&] { return shown.window.ignoresKeyPresses(); }));
    EXPECT_TRUE (shown.window.isOnDesktop());
}

// Hidden while one of its text editors has the focus and shown again, the window keeps its native
// window: one made anew would take the server's keyboard focus down with the old one, leaving it
// on the root window, where no key reaches anyone.
TEST (HostShortcutDocumentWindowOnX11, KeepsItsNativeWindowWhenHiddenAndShownAroundATypeIn)
{
    WEK_REQUIRE_DISPLAY();
    ShownWindow shown ({ 100, 100, 300, 200 });
    juce::TextEditor text;
    shown.content.addAndMakeVisible (text);
    text.setBounds (10, 10, 200, 24);
    const auto* native = shown.window.getPeer() != nullptr ? shown.window.getPeer()->getNativeHandle() : nullptr;
    ASSERT_NE (native, nullptr);
    // The peer is looked up again on each call, so a peer made anew would show up as a different
    // handle.
    const auto nativeNow = [&] { return shown.window.getPeer() != nullptr ? shown.window.getPeer()->getNativeHandle() : nullptr; };

    ASSERT_TRUE (wek::test::pumpUntil ([&] {
        if (! text.hasKeyboardFocus (false))
            text.grabKeyboardFocus();
        return text.hasKeyboardFocus (false);
    }));
    // The hide must happen while the text field is taking keys, which is the case the test is
    // about.
    ASSERT_TRUE (wek::test::pumpUntil ([&] { return ! shown.window.ignoresKeyPresses(); }));
    shown.window.setVisible (false);
    EXPECT_TRUE (wek::test::pumpUntil ([&] { return ! shown.window.isShowing(); }));
    EXPECT_EQ (nativeNow(), native) << "hiding the window made its native window anew";
    shown.window.setVisible (true);
    EXPECT_TRUE (wek::test::pumpUntil ([&] { return shown.window.isShowing(); }));
    EXPECT_EQ (nativeNow(), native) << "showing the window made its native window anew";
}
} // namespace

// The settings window on a real X display: placement beside the editor, stored positions, drags
// through the window layer, always-on-top across peer re-creation, and where key presses go.
#include "../settings/SettingsWindowRig.h"
#include "XHostSupport.h"

#include "settings/SlotsPanel.h"
#include "editor/InlineResetPrompt.h"
#include "ui/ChoicePopup.h"
#include "ui/ParameterControl.h"

#include <X11/Xatom.h>

#include <iostream>
#include <memory>
#include <optional>

namespace
{
using wek::test::pump;
using wek::test::pumpUntil;
using wek::test::SettingsWindowRig;

/** An editor stand-in: a top-level component the host has placed at a screen rectangle. */
struct PlacedEditor
{
    explicit PlacedEditor (juce::Rectangle<int> bounds, bool place = true)
    {
        editor.setBounds (bounds);
        if (place)
            show();
    }
    ~PlacedEditor() { editor.removeFromDesktop(); }
    void show()
    {
        editor.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor.setVisible (true);
        pumpUntil ([this] { return editor.isShowing(); });
    }
    juce::Component editor;
};

bool shownAt (SettingsWindow& window, juce::Point<int> topLeft)
{
    return pumpUntil ([&] { return window.isShowing() && window.getScreenPosition() == topLeft; });
}

juce::Point<int> storedExpanded (SettingsWindowRig& rig)
{
    return { (int) rig.state()["wek.settings.expanded.x"], (int) rig.state()["wek.settings.expanded.y"] };
}

/** Whether the X window carries _NET_WM_STATE_ABOVE, read from the server. */
bool xWindowIsAbove (void* handle)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr || handle == nullptr)
        return false;
    const auto stateAtom = XInternAtom (display, "_NET_WM_STATE", True);
    const auto aboveAtom = XInternAtom (display, "_NET_WM_STATE_ABOVE", True);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    bool above = false;
    if (stateAtom != None
        && XGetWindowProperty (display, (Window) (juce::pointer_sized_uint) handle, stateAtom, 0, 64, False, XA_ATOM, &type, &format,
                               &count, &remaining, &data)
               == Success
        && data != nullptr)
    {
        const auto* atoms = reinterpret_cast<const Atom*> (data);
        for (unsigned long i = 0; i < count; ++i)
            above = above || atoms[i] == aboveAtom;
    }
    if (data != nullptr)
        XFree (data);
    XCloseDisplay (display);
    return above;
}

TEST (SettingsWindowOnX11, OpensBesideTheEditorAndStoresWhereItOpened)
{
    WEK_REQUIRE_DISPLAY();
    PlacedEditor placed ({ 100, 100, 400, 300 });
    SettingsWindowRig rig;
    auto& window = rig.make();
    EXPECT_TRUE (window.isOnDesktop());
    EXPECT_FALSE (window.isVisible());

    window.showFor (placed.editor);
    ASSERT_TRUE (shownAt (window, { 508, 100 }));
    EXPECT_EQ (window.getWidth(), 536);
    EXPECT_EQ (window.getHeight(), 272);
    EXPECT_EQ (storedExpanded (rig), juce::Point<int> (508, 100));

    // Later showings keep the window where it is, even when the editor moved.
    window.hideWindow();
    placed.editor.setTopLeftPosition (300, 300);
    window.showFor (placed.editor);
    EXPECT_TRUE (shownAt (window, { 508, 100 }));

    // Near the display's right edge: moved left into the display.
    PlacedEditor nearEdge ({ 1000, 100, 200, 200 });
    SettingsWindowRig other;
    other.make().showFor (nearEdge.editor);
    EXPECT_TRUE (shownAt (*other.window, { 1280 - 536, 100 }));
}

TEST (SettingsWindowOnX11, AFirstShowBeforeTheHostPlacedTheEditorWaitsForIt)
{
    WEK_REQUIRE_DISPLAY();
    PlacedEditor placed ({ 0, 0, 400, 300 }, false); // the editor's constructor: no peer yet
    SettingsWindowRig rig;
    auto& window = rig.make();
    window.showFor (placed.editor);
    pump (100);
    EXPECT_FALSE (window.isVisible());
    EXPECT_FALSE (rig.state().hasProperty ("wek.settings.expanded.x"));

    placed.editor.setTopLeftPosition (200, 150);
    placed.show();
    EXPECT_TRUE (shownAt (window, { 608, 150 }));
    EXPECT_EQ (storedExpanded (rig), juce::Point<int> (608, 150));
}

TEST (SettingsWindowOnX11, RestoresItsStoredPositionAndComesBackFromBeyondEveryDisplay)
{
    WEK_REQUIRE_DISPLAY();
    PlacedEditor placed ({ 100, 100, 400, 300 });
    struct Case
    {
        bool dockOnly;
        juce::Point<int> stored, expected;
    };
    const Case cases[] = {
        { false, { 300, 400 }, { 300, 400 } },
        { false, { 1000, 900 }, { 1280 - 536, 1024 - 272 } }, // partly off the display
        { false, { 5000, 5000 }, { 508, 100 } },              // on no display: beside the editor
        { false, { -3000, 200 }, { 508, 100 } },
        { true, { 40, 50 }, { 40, 50 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored.toString() + (c.dockOnly ? " dock" : " expanded"));
        SettingsWindowRig rig;
        const char* prefix = c.dockOnly ? "wek.settings.dock." : "wek.settings.expanded.";
        rig.state().setProperty ("wek.dock.only", c.dockOnly, nullptr);
        rig.state().setProperty (juce::String (prefix) + "x", c.stored.x, nullptr);
        rig.state().setProperty (juce::String (prefix) + "y", c.stored.y, nullptr);
        auto& window = rig.make();
        window.showFor (placed.editor);
        EXPECT_TRUE (shownAt (window, c.expected));
        EXPECT_EQ ((int) rig.state()[juce::String (prefix) + "x"], c.expected.x);
    }

    // Only one of the two keys stored: placed beside the editor.
    SettingsWindowRig half;
    half.state().setProperty ("wek.settings.expanded.x", 300, nullptr);
    half.make().showFor (placed.editor);
    EXPECT_TRUE (shownAt (*half.window, { 508, 100 }));
}

TEST (SettingsWindowOnX11, DragsThroughTheWindowLayerSnapOnlyInDockOnlyModeAndStoreThePosition)
{
    WEK_REQUIRE_DISPLAY();
    PlacedEditor placed ({ 100, 100, 400, 300 });
    SettingsWindowRig rig;
    auto& window = rig.make();
    window.showFor (placed.editor);
    ASSERT_TRUE (shownAt (window, { 508, 100 }));

    auto& drag = window.getBackgroundDrag().getDragHandle();
    drag.beginDragAt ({ 600, 105 });
    drag.dragTo ({ 94, 155 }); // left edge 2 px from the display's edge; expanded mode does not snap
    EXPECT_TRUE (pumpUntil ([&] { return window.getScreenPosition() == juce::Point<int> (2, 150); }));
    drag.endDragAt ({ 94, 155 });
    EXPECT_TRUE (pumpUntil ([&] { return storedExpanded (rig) == juce::Point<int> (2, 150); }));

    rig.state().setProperty ("wek.dock.only", true, nullptr);
    window.applyDockMode();
    drag.beginDragAt ({ 10, 160 });
    drag.dragTo ({ 50, 160 }); // 40 px right of the edge: no snap
    EXPECT_TRUE (pumpUntil ([&] { return window.getScreenX() == 42; }));
    drag.dragTo ({ 14, 160 }); // 6 px from the edge: snaps onto it
    EXPECT_TRUE (pumpUntil ([&] { return window.getScreenX() == 0; }));
    drag.endDragAt ({ 14, 160 });
    EXPECT_TRUE (pumpUntil ([&] { return (int) rig.state()["wek.settings.dock.x"] == 0; }));
    EXPECT_EQ (storedExpanded (rig), juce::Point<int> (2, 150)) << "the expanded position stays";
}

TEST (SettingsWindowOnX11, ATwoSecondDragIsOneChangeOfTheStateForTheHost)
{
    WEK_REQUIRE_DISPLAY();
    PlacedEditor placed ({ 100, 100, 400, 300 });
    SettingsWindowRig rig;
    struct HostChanges : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override { ++count; }
        int count = 0;
    } host;
    rig.processor.addListener (&host);
    auto& window = rig.make();
    window.showFor (placed.editor);
    ASSERT_TRUE (shownAt (window, { 508, 100 }));
    pump (200);

    // 60 mouse moves a second for 2 s, 2 px each way per move.
    const auto before = rig.processor.stateChangeCounter.load();
    const auto hostBefore = host.count;
    auto& drag = window.getBackgroundDrag().getDragHandle();
    drag.beginDragAt ({ 600, 105 });
    constexpr int moves = 120;
    for (int i = 1; i <= moves; ++i)
    {
        drag.dragTo ({ 600 + 2 * i, 105 + i });
        pump (16);
    }
    EXPECT_TRUE (pumpUntil ([&] { return window.getScreenPosition() == juce::Point<int> (508 + 2 * moves, 100 + moves); }));
    EXPECT_EQ (storedExpanded (rig), juce::Point<int> (508, 100)) << "nothing is written while the drag runs";
    drag.endDragAt ({ 600 + 2 * moves, 105 + moves });
    ASSERT_TRUE (pumpUntil ([&] { return storedExpanded (rig) == juce::Point<int> (508 + 2 * moves, 100 + moves); }));
    pump (100);
    const auto changes = rig.processor.stateChangeCounter.load() - before;
    std::cout << "[ MEASURE  ] a 2 s drag of " << moves << " moves: " << changes << " state changes, "
              << host.count - hostBefore << " host-visible change notifications" << std::endl;
    // The position is written once, when the drag ends: a drag is one change for the host.
    EXPECT_EQ (changes, 2u);
    EXPECT_EQ (host.count - hostBefore, 1);
    rig.processor.removeListener (&host);
}

TEST (SettingsWindowOnX11, StaysAlwaysOnTopAcrossPeerRecreation)
{
    WEK_REQUIRE_DISPLAY();
    PlacedEditor placed ({ 100, 100, 400, 300 });
    SettingsWindowRig rig;
    rig.state().setProperty ("wek.settings.alwaysOnTop", true, nullptr);
    auto& window = rig.make();
    window.showFor (placed.editor);
    ASSERT_TRUE (shownAt (window, { 508, 100 }));
    EXPECT_TRUE (window.isAlwaysOnTop());
    EXPECT_TRUE (xWindowIsAbove (window.getWindowHandle()));

    // Focusing a text editor inside recreates the peer with the other key-press style.
    auto* field = dynamic_cast<juce::TextEditor*> (rig.panel.searchBox.getChildComponent (0));
    ASSERT_NE (field, nullptr);
    window.toFront (true);
    ASSERT_TRUE (window.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    ASSERT_TRUE (pumpUntil ([&] { return ! window.ignoresKeyPresses(); }));
    pump (100);
    EXPECT_TRUE (window.isAlwaysOnTop());
    EXPECT_TRUE (xWindowIsAbove (window.getWindowHandle()));

    SettingsWindowRig plain;
    plain.make().showFor (placed.editor);
    ASSERT_TRUE (pumpUntil ([&] { return plain.window->isShowing(); }));
    EXPECT_FALSE (plain.window->isAlwaysOnTop());
    EXPECT_FALSE (xWindowIsAbove (plain.window->getWindowHandle()));
}

/** A window shown beside an editor, with a host's window (a plain X window of another client)
    that has the keyboard focus, the user's pointer resting on the settings window, and helpers to
    move the keyboard focus inside it. */
struct FocusRig
{
    FocusRig()
    {
        rig.make().showFor (placed.editor);
        pumpUntil ([this] { return rig.window->isShowing(); });
        rig.window->toFront (true);
        pluginKeys.emplace (*rig.window, placed.editor);
        host.takeFocus();
        pointerOnWindow = user.moveOnto (rig.window->getContent(), { 40, rig.window->getContent().getHeight() - 8 });
    }
    bool focus (juce::Component& c)
    {
        return pumpUntil ([&] {
            if (! c.hasKeyboardFocus (false))
                c.grabKeyboardFocus();
            return c.hasKeyboardFocus (false);
        });
    }
    /** The window's record says the keys go to the host, and a typed key lands there. */
    ::testing::AssertionResult keysGoToHost()
    {
        if (! (pumpUntil ([this] { return rig.window->ignoresKeyPresses(); }) && rig.window->getTextEditorFocusCount() == 0
               && (rig.window->getDesktopWindowStyleFlags() & juce::ComponentPeer::windowIgnoresKeyPresses) != 0))
            return ::testing::AssertionFailure() << "the window keeps the keys";
        return wek::test::hostGetsTypedKey (user, host, *pluginKeys, XK_h);
    }
    /** The window's record says it keeps the keys, and a typed digit lands in the focused field. */
    ::testing::AssertionResult keysStayIn (juce::TextEditor& field)
    {
        if (! pumpUntil ([this] { return ! rig.window->ignoresKeyPresses(); }))
            return ::testing::AssertionFailure() << "the window leaves the keys to the host";
        return wek::test::fieldGetsTypedDigit (user, host, field, 7);
    }
    PlacedEditor placed { { 100, 100, 400, 300 } };
    SettingsWindowRig rig;
    wek::test::XHostWindow host { { 40, 560, 300, 200 } };
    wek::test::XTestUser user;
    std::optional<wek::test::FrameworkKeys> pluginKeys; // made with the window
    bool pointerOnWindow = false;
};

// Where typed keys land on X11, typed through the server while the host's window has the focus,
// and the window's own record of it (the focus count and whether the keys go to the host; on X11
// the native window's style refuses keys throughout, the server's focus being moved instead).
TEST (SettingsWindowOnX11, KeysGoToTheHostExceptWhileATextEditorInsideHasTheFocus)
{
    WEK_REQUIRE_DISPLAY();
    FocusRig f;
    ASSERT_TRUE (f.user.available) << "the X server has no XTest";
    ASSERT_TRUE (f.pointerOnWindow);
    auto& window = *f.rig.window;
    EXPECT_TRUE (f.keysGoToHost());

    // Reports of editing that do not match the real focus change nothing.
    f.rig.panel.onTextEditorFocus (true);
    f.rig.panel.onTextEditorFocus (true);
    EXPECT_TRUE (f.keysGoToHost());

    // Search: Return begins it with the field focused; leaving the field gives the keys back.
    auto* field = dynamic_cast<juce::TextEditor*> (f.rig.panel.searchBox.getChildComponent (0));
    ASSERT_NE (field, nullptr);
    EXPECT_FALSE (window.keyPressed (juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier, 0)));
    ASSERT_TRUE (window.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (f.rig.panel.searchBox.isEditing());
    EXPECT_TRUE (f.keysStayIn (*field));
    EXPECT_FALSE (window.keyPressed (juce::KeyPress (juce::KeyPress::returnKey))) << "the field has the focus already";
    f.rig.panel.searchBox.finishEdit();
    field->giveAwayKeyboardFocus();
    EXPECT_TRUE (f.keysGoToHost());

    // A value editor of a tile: open, then closed.
    wek::ui::NumericValueBox* box = nullptr;
    std::function<void (juce::Component&)> find = [&] (juce::Component& c) {
        for (auto* child : c.getChildren())
        {
            if (box != nullptr)
                return;
            if (auto* b = dynamic_cast<wek::ui::NumericValueBox*> (child); b != nullptr && b->isShowing() && ! b->isStepped())
            {
                b->showEditor();
                if (b->getEditor() != nullptr)
                    box = b;
                continue;
            }
            find (*child);
        }
    };
    find (f.rig.panel);
    ASSERT_NE (box, nullptr);
    auto* valueEditor = dynamic_cast<juce::TextEditor*> (box->getEditor());
    ASSERT_NE (valueEditor, nullptr);
    ASSERT_TRUE (f.focus (*valueEditor));
    EXPECT_TRUE (f.keysStayIn (*valueEditor));
    box->hideEditor (true);
    EXPECT_TRUE (f.keysGoToHost());

    // A text editor deleted while it has the focus.
    auto doomed = std::make_unique<juce::TextEditor>();
    window.getContent().addAndMakeVisible (*doomed);
    doomed->setBounds (20, 20, 200, 24);
    doomed->toFront (false);
    ASSERT_TRUE (f.focus (*doomed));
    EXPECT_TRUE (f.keysStayIn (*doomed));
    doomed.reset();
    EXPECT_TRUE (f.keysGoToHost());

    // Return is not taken while a modal component runs.
    juce::Component modal;
    modal.enterModalState (false);
    EXPECT_FALSE (window.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    modal.exitModalState (0);
}

TEST (SettingsWindowOnX11, TheChoicePromptCoversTheContentAndAppliesOnlyIndicesInRange)
{
    WEK_REQUIRE_DISPLAY();
    FocusRig f;
    auto& content = f.rig.window->getContent();
    auto& tile = f.rig.panel.modeControl;
    auto* choice = dynamic_cast<juce::AudioParameterChoice*> (tile.getParameter());
    ASSERT_NE (choice, nullptr);

    content.showChoicePrompt (tile);
    auto* popup = content.getChoicePopup();
    ASSERT_NE (popup, nullptr);
    EXPECT_EQ (popup->getBounds(), content.getLocalBounds());
    EXPECT_TRUE (content.getLocalBounds().contains (popup->getPanelBounds()));
    EXPECT_EQ ((int) popup->getRows().size(), choice->choices.size());

    // A square tile has no caption area to hold: no reset prompt, the pop-up stays.
    content.showResetPrompt (f.rig.panel.compensationControl);
    EXPECT_EQ (content.getResetPrompt(), nullptr);
    EXPECT_EQ (content.getChoicePopup(), popup);

    // A compact tile's caption gets the prompt, which replaces the pop-up; a page closes both.
    ParameterControl plain (f.rig.processor.parameters, "unit/compensation", "COMPEN\nSATION", [] (double v) { return juce::String (v); });
    content.addAndMakeVisible (plain);
    plain.setBounds (20, 20, 200, 24);
    ASSERT_FALSE (plain.getCaptionBounds().isEmpty());
    content.showResetPrompt (plain);
    ASSERT_NE (content.getResetPrompt(), nullptr);
    EXPECT_EQ (content.getChoicePopup(), nullptr);
    EXPECT_EQ (content.getResetPrompt()->getBounds(), content.getLocalBounds());
    EXPECT_EQ (content.getResetPrompt()->getButton().getBounds(), content.getLocalArea (&plain, plain.getCaptionBounds()));
    content.showChoicePrompt (tile);
    EXPECT_EQ (content.getResetPrompt(), nullptr);
    f.rig.panel.onShowSlots();
    EXPECT_EQ (content.getChoicePopup(), nullptr);
    content.removeChildComponent (&plain);

    const auto n = choice->choices.size();
    const auto start = choice->getIndex();
    for (const auto index : { -1, n, n + 5 })
    {
        SettingsWindowContent::applyChosenIndex (tile, index);
        EXPECT_EQ (choice->getIndex(), start) << index;
    }
    SettingsWindowContent::applyChosenIndex (tile, (start + 1) % n);
    EXPECT_EQ (choice->getIndex(), (start + 1) % n);
}
} // namespace

namespace
{
juce::MouseEvent pressOn (juce::Component& target)
{
    const juce::Point<float> at (10.0f, 1.0f);
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f,
                             0.0f, 0.0f, 0.0f, &target, &target, juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), 1, false);
}

/** Runs the message loop until every delivery of the mouse-region syncs scheduled so far has come
    (each is posted at once and again 120 ms later): a marker timer set after them, with a longer
    delay, fires after their own timers. */
bool waitForScheduledMouseRegionSyncs()
{
    auto delivered = std::make_shared<bool> (false);
    juce::Timer::callAfterDelay (400, [delivered] { *delivered = true; });
    return pumpUntil ([delivered] { return *delivered; });
}

TEST (SettingsWindowOnX11, OnlyTheNewestMouseRegionSyncRunsAndAHeightEdgeStoresItsHeightOnRelease)
{
    WEK_REQUIRE_DISPLAY();
    FocusRig f;
    auto& window = *f.rig.window;
    ASSERT_TRUE (waitForScheduledMouseRegionSyncs()); // the ones the window's showing scheduled
    const auto before = window.getMouseRegionSyncCount();
    window.scheduleDockMouseRegionSync();
    window.scheduleDockMouseRegionSync();
    ASSERT_TRUE (waitForScheduledMouseRegionSyncs());
    EXPECT_EQ (window.getMouseRegionSyncCount() - before, 2) << "the later request's two deliveries only";

    // A hidden window does no sync.
    window.hideWindow();
    window.scheduleDockMouseRegionSync();
    ASSERT_TRUE (waitForScheduledMouseRegionSyncs());
    EXPECT_EQ (window.getMouseRegionSyncCount() - before, 2);

    // refreshFor shows it again where it was, in front.
    window.refreshFor (f.placed.editor);
    EXPECT_TRUE (shownAt (window, { 508, 100 }));

    // An edge press and release that changed the height stores it, in expanded mode only.
    auto& edge = window.getBottomEdge();
    edge.mouseDown (pressOn (edge));
    window.setSize (window.getWidth(), 400);
    edge.mouseUp (pressOn (edge));
    EXPECT_EQ ((int) f.rig.state()["wek.settings.expanded.height"], 400);
    window.fitToContent();
    EXPECT_EQ (window.getHeight(), 400);

    edge.mouseDown (pressOn (edge));
    edge.mouseUp (pressOn (edge));
    EXPECT_EQ ((int) f.rig.state()["wek.settings.expanded.height"], 400);
}
} // namespace

// The real editor embedded in a host's window (an X window of another client): where the keys a
// user types through the X server land after a click in the editor and with the pointer left over
// it, with and without a window manager, for a host that keeps its keys in a focus window of its
// own and for one that focuses its top-level window (the server then delivers a key typed over the
// editor to the editor's window, which passes it on up to the host's only when it takes no key
// events). The editor leaves every key to the host; a text field keeps the keys while it is typed
// in, and the square-resize shortcut is typed there.
#include "AnalyzerPages.h"
#include "EditorInHostRig.h"

#include <X11/Xatom.h>
#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

namespace
{
using namespace wek::test;

bool isValueBox (juce::Component& c) { return dynamic_cast<wek::ui::NumericValueBox*> (&c) != nullptr; }

/** Clicks each kind of control on each page of an editor in a host's window and types after each,
    with the pointer left where it clicked. */
void clickEverywhereAndType (HostFocus how)
{
    EditorInHostRig f (how);
    ASSERT_TRUE (f.user.available) << "the X server has no XTest";
    auto& editor = *f.editor;
    int valueBoxes = 0, sliders = 0;

    if (how == HostFocus::focusWindow)
    {
        // A window manager gave the host's top-level window the focus (keys typed over the editor
        // then reach the editor's window) after the host had it in its focus window: a click in
        // the editor gives the keys back to that window.
        SCOPED_TRACE ("the host's top-level focused by a window manager");
        const auto background = findBackground (editor);
        ASSERT_NE (background.component, nullptr);
        ASSERT_TRUE (f.hostTakesFocus());
        ASSERT_TRUE (f.moveOnto (background.point));
        f.host->focusTopLevel();
        ASSERT_TRUE (f.moveOnto (background.point + juce::Point<int> { 3, 3 }));
        ASSERT_TRUE (f.clickOn (*background.component));
        ASSERT_TRUE (f.hostGetsSpace());
    }

    for (const auto& page : wek::test::analyzerPages)
    {
        SCOPED_TRACE (page.name);
        editor.showAnalyzerPage (page.page, false);
        ASSERT_TRUE (f.user.settle ([&] { return editor.getCurrentPage() == page.page; })) << f.seen();

        // A value box types in on a click: the type-in has the keys until Return or Escape.
        const auto box = findTarget (editor, isValueBox);
        if (box.component != nullptr)
            ++valueBoxes;
        for (const auto closing : box.component != nullptr ? std::vector<KeySym> { XK_Return, XK_Escape } : std::vector<KeySym> {})
        {
            SCOPED_TRACE (juce::String ("value box, closed with ") + (closing == XK_Return ? "Return" : "Escape") + ": "
                          + describe (*box.component));
            ASSERT_TRUE (f.hostTakesFocus());
            ASSERT_TRUE (f.moveOnto (box.point));
            juce::TextEditor* field = nullptr;
            ASSERT_TRUE (f.clickOpensTypeIn (*box.component, field));
            const auto hostKeys = f.host->keys().size();
            f.keys->follow();
            f.user.type ({ XK_1, XK_2 });
            EXPECT_TRUE (f.user.settle ([&] { return EditorInHostRig::typeInOpen() && field->getText() == "12"; }))
                << "the field shows \"" << (EditorInHostRig::typeInOpen() ? field->getText() : juce::String ("(closed)")) << "\""
                << f.seen();
            EXPECT_EQ (f.host->keys().size(), hostKeys) << "the host got a key typed into the field" << f.seen();
            f.user.type ({ (KeySym) closing });
            ASSERT_TRUE (f.user.settle ([&] { return ! EditorInHostRig::typeInOpen(); })) << "the type-in stays open" << f.seen();
            ASSERT_TRUE (f.hostGetsSpace()) << "once the type-in is closed";
        }

        const struct
        {
            const char* name;
            std::function<bool (juce::Component&)> picks;
        } kinds[] = {
            { "button", [&] (juce::Component& c) { return dynamic_cast<juce::Button*> (&c) != nullptr && &c != &editor.getSettingsButton(); } },
            { "slider", [] (juce::Component& c) { return dynamic_cast<juce::Slider*> (&c) != nullptr || dynamic_cast<wek::ui::RangeSlider*> (&c) != nullptr; } },
        };
        for (const auto& kind : kinds)
        {
            const auto target = findTarget (editor, kind.picks);
            if (target.component == nullptr)
                continue; // not on this page
            SCOPED_TRACE (juce::String (kind.name) + ": " + describe (*target.component));
            sliders += juce::String (kind.name) == "slider" ? 1 : 0;
            ASSERT_TRUE (f.hostTakesFocus());
            ASSERT_TRUE (f.moveOnto (target.point));
            ASSERT_TRUE (f.clickOn (*target.component));
            EXPECT_FALSE (EditorInHostRig::typeInOpen()) << f.seen();
            ASSERT_TRUE (f.hostGetsSpace());
        }

        {
            const auto background = findBackground (editor);
            ASSERT_NE (background.component, nullptr) << "no background on the page";
            SCOPED_TRACE ("background: " + describe (*background.component));
            ASSERT_TRUE (f.hostTakesFocus());
            ASSERT_TRUE (f.moveOnto (background.point));
            ASSERT_TRUE (f.clickOn (*background.component));
            ASSERT_TRUE (f.hostGetsSpace());
        }

        // The settings button opens the settings window (a window manager focuses it) and
        // closes it again.
        for (const bool opens : { true, false })
        {
            SCOPED_TRACE (opens ? "settings button, opening" : "settings button, closing");
            ASSERT_TRUE (f.hostTakesFocus());
            ASSERT_TRUE (f.clickSettingsButton (opens));
            ASSERT_TRUE (f.hostGetsSpace());
        }
    }
    EXPECT_GT (valueBoxes, 0) << "no page showed a value box";
    EXPECT_GT (sliders, 0) << "no page showed a slider";
}

// Each page, without and with a window manager, for a host that keeps its keys in a focus window
// and for one that focuses its top-level window: after a click on the settings button (opening and
// closing the settings window), on a button, a slider and the background, a space typed with the
// pointer left over the editor reaches the host's window and not the plug-in. A click on a value
// box opens its type-in: the typed digits go there and not to the host, and once Return or Escape
// closed it a space reaches the host again. A window manager that gave the host's top-level window
// the focus meanwhile does not make the editor hand the keys there when the host keeps them in a
// focus window.
TEST (EditorKeysInHost, AClickInTheEditorLeavesTheKeysWithTheHostExceptWhileATextFieldIsTypedIn)
{
    WEK_REQUIRE_DISPLAY();
    forEachDisplayAndHost (clickEverywhereAndType);
}

// The host closes the editor while a value box's type-in has the keys (it deletes the editor with
// its window): the keys go back to the host's focus window, not to whatever the server picks once
// the editor's window is gone (its parent, the host's top-level).
TEST (EditorKeysInHost, ClosingTheEditorWhileATextFieldHasTheKeysGivesThemBackToTheHost)
{
    WEK_REQUIRE_DISPLAY();
    EditorInHostRig f;
    ASSERT_TRUE (f.user.available) << "the X server has no XTest";
    f.editor->showAnalyzerPage (wek::AnalyzerPage::correlation, false);
    const auto box = findTarget (*f.editor, isValueBox);
    ASSERT_NE (box.component, nullptr);
    ASSERT_TRUE (f.hostTakesFocus());
    ASSERT_TRUE (f.moveOnto (box.point));
    juce::TextEditor* field = nullptr;
    ASSERT_TRUE (f.clickOpensTypeIn (*box.component, field));
    f.keys.reset();
    f.editor.reset();
    ASSERT_TRUE (f.user.settle ([&] { return f.host->hasFocus(); }));
    const auto before = f.host->keys().size();
    f.user.type ({ XK_space });
    ASSERT_TRUE (f.user.settle ([&] { return f.host->keys().size() > before; }));
    EXPECT_EQ (f.host->keys().back(), (KeySym) XK_space);
}

// A host that focuses its own top-level window gets every key typed over the editor, the
// square-resize shortcut too, before and after a click in the editor; the editor gets that shortcut
// while a text field of it has the keys (a value box's type-in, which shows nothing of it).
TEST (EditorKeysInHost, TheSquareResizeShortcutReachesTheEditorWhileATextFieldOfItHasTheKeys)
{
    WEK_REQUIRE_DISPLAY();
    EditorInHostRig f (HostFocus::topLevel);
    ASSERT_TRUE (f.user.available) << "the X server has no XTest";
    auto& editor = *f.editor;
    editor.showAnalyzerPage (wek::AnalyzerPage::correlation, false);
    ASSERT_TRUE (f.user.settle ([&] { return editor.getCurrentPage() == wek::AnalyzerPage::correlation; }));
    const bool initial = editor.isSquareResize();
    ASSERT_TRUE (f.hostTakesFocus());
    const auto background = findBackground (editor);
    ASSERT_NE (background.component, nullptr);
    ASSERT_TRUE (f.moveOnto (background.point));
    for (const bool clickFirst : { false, true })
    {
        SCOPED_TRACE (clickFirst ? "after a click on the background" : "before any click");
        if (clickFirst)
            ASSERT_TRUE (f.clickOn (*background.component));
        ASSERT_TRUE (f.user.settle ([&] { return f.host->hasFocus(); })) << f.seen();
        const auto before = f.host->keys().size();
        f.typeSquareResizeShortcut();
        ASSERT_TRUE (f.user.settle ([&] {
            const auto& keys = f.host->keys();
            return std::find (keys.begin() + (std::ptrdiff_t) before, keys.end(), (KeySym) XK_r) != keys.end();
        })) << "the host did not get the shortcut" << f.seen();
        EXPECT_EQ (editor.isSquareResize(), initial) << f.seen();
    }

    const auto box = findTarget (editor, isValueBox);
    ASSERT_NE (box.component, nullptr);
    ASSERT_TRUE (f.moveOnto (box.point));
    juce::TextEditor* field = nullptr;
    ASSERT_TRUE (f.clickOpensTypeIn (*box.component, field));
    const auto text = field->getText();
    for (const bool square : { ! initial, initial })
    {
        f.typeSquareResizeShortcut();
        EXPECT_TRUE (f.user.settle ([&] { return editor.isSquareResize() == square; })) << f.seen();
        EXPECT_EQ ((bool) f.processor.parameters.state.getProperty ("ui.square-resize"), square);
    }
    ASSERT_TRUE (EditorInHostRig::typeInOpen()) << f.seen();
    EXPECT_EQ (field->getText(), text);
    f.user.type ({ XK_Escape });
    ASSERT_TRUE (f.user.settle ([&] { return ! EditorInHostRig::typeInOpen(); })) << f.seen();
}

// A host hides its plug-in window (unmaps it) with the pointer over the editor: the editor stops
// watching the pointer through the desktop, whose watch polls the pointer's position (a round trip
// to the server each time) while any listener is there; it watches again once the pointer moves
// over the window shown again, and the keys typed after a click there still reach the host. A
// pointer that leaves the editor ends the watch as well.
TEST (EditorKeysInHost, TheEditorWatchesThePointerOnlyWhileItMayBeOverItsViewableWindow)
{
    WEK_REQUIRE_DISPLAY();
    EditorInHostRig f (HostFocus::topLevel);
    ASSERT_TRUE (f.user.available) << "the X server has no XTest";
    using wek::platform::HostKeyFocus;
    const auto background = findBackground (*f.editor);
    ASSERT_NE (background.component, nullptr);
    ASSERT_TRUE (f.hostTakesFocus());
    ASSERT_TRUE (f.moveOnto (background.point));
    ASSERT_TRUE (f.user.settle ([] { return HostKeyFocus::pointerWatchCount() == 1; })) << f.seen();

    ASSERT_TRUE (f.host->setVisible (false));
    EXPECT_TRUE (f.user.settle ([] { return HostKeyFocus::pointerWatchCount() == 0; })) << "hidden" << f.seen();
    f.user.settle ([] { return false; }, 50); // nothing brings it back while hidden
    EXPECT_EQ (HostKeyFocus::pointerWatchCount(), 0) << "hidden" << f.seen();

    ASSERT_TRUE (f.host->setVisible (true));
    ASSERT_TRUE (f.hostTakesFocus());
    ASSERT_TRUE (f.moveOnto (background.point + juce::Point<int> { 3, 3 }));
    EXPECT_TRUE (f.user.settle ([] { return HostKeyFocus::pointerWatchCount() == 1; })) << "shown again" << f.seen();
    ASSERT_TRUE (f.clickOn (*background.component));
    ASSERT_TRUE (f.hostGetsSpace());

    // Off the host's window, where no window of the plug-in is.
    const auto hostArea = f.editor->getScreenBounds();
    XTestFakeMotionEvent (f.user.display, -1, hostArea.getRight() + 20, hostArea.getBottom() + 20, CurrentTime);
    XSync (f.user.display, False);
    EXPECT_TRUE (f.user.settle ([] { return HostKeyFocus::pointerWatchCount() == 0; })) << "the pointer left" << f.seen();
}

/** The window a running window manager names as its check window on the root window, or 0. */
Window windowManagerCheckWindow (Display* display)
{
    const auto property = XInternAtom (display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    Window check = 0;
    if (XGetWindowProperty (display, DefaultRootWindow (display), property, 0, 1, False, XA_WINDOW, &type, &format, &count, &remaining, &data)
            == Success
        && data != nullptr && type == XA_WINDOW && count == 1)
        check = *reinterpret_cast<Window*> (data);
    if (data != nullptr)
        XFree (data);
    return check;
}

// Under a window manager the keyboard focus passes through places between clients, such as
// openbox's 1 x 1 check window, where openbox parks it while it focuses no client (on its way from
// a window that went, the settings window hidden, to the next). The settings window shown while
// the focus is there (as when the host shows the editor again, the settings window with it) does
// not take it for where the host keeps its keys: once openbox has focused the new window, the keys
// go back to the host. (The window under the pointer, the other such place, holds the focus only
// until openbox answers, so a test cannot keep it there.)
TEST (EditorKeysInHost, AFocusBetweenClientsIsNotTakenForTheHosts)
{
    WEK_REQUIRE_DISPLAY();
    XWindowManager manager;
    ASSERT_TRUE (manager.started()) << "openbox did not take over the display (scripts/deps.sh --tests installs it)";
    for (const auto how : { HostFocus::focusWindow, HostFocus::topLevel })
    {
        SCOPED_TRACE (how == HostFocus::topLevel ? "the host focuses its top-level window" : "the host keeps its keys in a focus window");
        EditorInHostRig f (how);
        ASSERT_TRUE (f.user.available) << "the X server has no XTest";
        const auto check = windowManagerCheckWindow (f.user.display);
        ASSERT_NE (check, 0u) << "openbox names no check window";
        const auto background = findBackground (*f.editor);
        ASSERT_NE (background.component, nullptr);
        // Twice: the second show finds the window made already.
        for (int show = 1; show <= 2; ++show)
        {
            SCOPED_TRACE ("show " + std::to_string (show));
            ASSERT_TRUE (f.hostTakesFocus());
            ASSERT_TRUE (f.moveOnto (background.point + juce::Point<int> { show, show }));
            XSetInputFocus (f.user.display, check, RevertToPointerRoot, CurrentTime);
            XSync (f.user.display, False);
            f.editor->showAnalyzerSettings (true);
            ASSERT_TRUE (f.user.settle ([&] { return f.editor->getSettingsWindow() != nullptr && f.editor->getSettingsWindow()->isShowing(); }))
                << "the settings window does not show" << f.seen();
            ASSERT_TRUE (f.hostGetsSpace());
            f.editor->showAnalyzerSettings (false);
            ASSERT_TRUE (f.user.settle ([&] { return ! f.editor->getSettingsWindow()->isShowing(); })) << "the settings window stays" << f.seen();
        }
    }
}

/** Lets the framework run for a while (at least the given time). */
void runFor (wek::test::XTestUser& user, double ms)
{
    const auto until = juce::Time::getMillisecondCounterHiRes() + ms;
    user.settle ([&] { return juce::Time::getMillisecondCounterHiRes() >= until; });
}

/** On each display for each host kind: opens the settings window with its button while the host
    has the keys, runs a check with the window's X window, then closes it; the keys are with the
    host after the opening and after the closing. */
void withSettingsWindowOpen (const std::function<void (EditorInHostRig&, Window settingsWindow)>& check)
{
    forEachDisplayAndHost ([&] (HostFocus how) {
        EditorInHostRig f (how);
        ASSERT_TRUE (f.user.available) << "the X server has no XTest";
        ASSERT_TRUE (f.hostTakesFocus());
        ASSERT_TRUE (f.clickSettingsButton (true));
        ASSERT_TRUE (f.hostGetsSpace());
        const auto settingsWindow = EditorInHostRig::windowOf (*f.editor->getSettingsWindow());
        ASSERT_NE (settingsWindow, 0u);
        check (f, settingsWindow);
        if (::testing::Test::HasFatalFailure())
            return;
        ASSERT_TRUE (f.clickSettingsButton (false));
        ASSERT_TRUE (f.hostGetsSpace());
    });
}

// A window manager focuses a window it maps in its own time: a busy one may do it seconds after
// the settings window was shown, and may focus it again later (after a raise, when a window above
// goes). The test gives the settings window the focus long after the show, as such a manager would,
// and again after that: nothing in the window takes it, and the keys go back to the host each time.
TEST (EditorKeysInHost, TheSettingsWindowFocusedLongAfterItsShowHandsTheKeysBack)
{
    WEK_REQUIRE_DISPLAY();
    withSettingsWindowOpen ([] (EditorInHostRig& f, Window settingsWindow) {
        for (int late = 1; late <= 2; ++late)
        {
            SCOPED_TRACE ("focused late, " + std::to_string (late));
            runFor (f.user, 3000.0);
            XSetInputFocus (f.user.display, settingsWindow, RevertToParent, CurrentTime);
            XSync (f.user.display, False);
            ASSERT_TRUE (f.hostGetsSpace());
        }
    });
}

// A window manager may focus a window twice in a row (for its map, then for the raise's activation
// request). When the second comes right after the keys went back to the host, before the framework
// has read that its window lost the focus, the framework takes the window for focused all along and
// reports no new focus. The test focuses the settings window well after its show, lets the
// framework run one round at a time until the keys are back with the host, and focuses the settings
// window again at once: the keys still go back to the host.
TEST (EditorKeysInHost, TheSettingsWindowFocusedAgainAsTheKeysGoBackHandsThemBackAgain)
{
    WEK_REQUIRE_DISPLAY();
    withSettingsWindowOpen ([] (EditorInHostRig& f, Window settingsWindow) {
        const auto focusNow = [&] {
            ::Window focus = None;
            int revert = 0;
            XGetInputFocus (f.user.display, &focus, &revert);
            return focus;
        };
        for (int round = 1; round <= 3; ++round)
        {
            SCOPED_TRACE ("focused again, " + std::to_string (round));
            runFor (f.user, 3000.0);
            XSetInputFocus (f.user.display, settingsWindow, RevertToParent, CurrentTime);
            XSync (f.user.display, False);
            const auto deadline = juce::Time::getMillisecondCounterHiRes() + 20000.0;
            bool handedBack = false;
            while (! handedBack && juce::Time::getMillisecondCounterHiRes() < deadline)
            {
                juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
                const auto focus = focusNow();
                handedBack = focus != settingsWindow && focus != None && focus != PointerRoot;
            }
            ASSERT_TRUE (handedBack) << "the keys never went back to the host" << f.seen();
            XSetInputFocus (f.user.display, settingsWindow, RevertToParent, CurrentTime);
            XSync (f.user.display, False);
            ASSERT_TRUE (f.hostGetsSpace());
        }
    });
}
} // namespace

// The real editor embedded in a host's window (an X window of another client): where the keys a
// user types through the X server land after a click in the editor, with and without a window
// manager. The editor leaves every key but its square-resize shortcut to the host, and nothing
// passes a key on from the editor's own window, so a click must leave the server's focus with the
// host; a text field keeps the keys while it is typed in.
#include "AnalyzerPages.h"
#include "XHostSupport.h"

#include "editor/PluginEditor.h"
#include "ui/NumericValueBox.h"
#include "ui/RangeSlider.h"

#include <functional>
#include <optional>
#include <typeinfo>
#include <vector>

namespace
{
using wek::test::XTestUser;

/** Generous for a busy machine: rounds of the test user's settle (about 20 ms each, and more when
    the machine is slow), about twenty seconds. */
constexpr int deadlineRounds = 1000;

/** How a host's window takes the keyboard focus. */
enum class HostFocus
{
    /** In a small focus window of its own, as GTK does (Ardour's toolkit): when a window manager
        offers the top-level the focus (at a click in it, with the click's time), the focus moves
        on to that window, where keys arrive wherever the pointer is. */
    focusWindow,
    /** On the top-level window itself: the server delivers a key to the window under the pointer
        when that lies inside, so the editor's window gets the keys typed over it. */
    topLevel
};

/** A host's top-level window (an X window of another client, no framework) that records the keys
    delivered to it. */
struct ToolkitHostWindow
{
    ToolkitHostWindow (juce::Rectangle<int> area, HostFocus how) : display (XOpenDisplay (nullptr)), mode (how)
    {
        window = XCreateSimpleWindow (display, DefaultRootWindow (display), area.getX(), area.getY(), (unsigned) area.getWidth(),
                                      (unsigned) area.getHeight(), 0, 0, 0);
        XSelectInput (display, window, StructureNotifyMask | (how == HostFocus::topLevel ? KeyPressMask : NoEventMask));
        if (how == HostFocus::focusWindow)
        {
            focusWindow = XCreateSimpleWindow (display, window, -1, -1, 1, 1, 0, 0, 0);
            XSelectInput (display, focusWindow, KeyPressMask);
            XMapWindow (display, focusWindow);
        }
        wmProtocols = XInternAtom (display, "WM_PROTOCOLS", False);
        wmTakeFocus = XInternAtom (display, "WM_TAKE_FOCUS", False);
        XSetWMProtocols (display, window, &wmTakeFocus, 1);
        XWMHints hints {};
        hints.flags = InputHint;
        hints.input = True;
        XSetWMHints (display, window, &hints);
        XMapWindow (display, window);
        XSync (display, False);
        wek::test::pumpUntil ([this] {
            drain();
            XWindowAttributes attributes {};
            return XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable;
        });
    }
    ~ToolkitHostWindow()
    {
        XDestroyWindow (display, window);
        XCloseDisplay (display);
    }
    /** The host takes the keyboard focus, as after a click on one of its own widgets. */
    void takeFocus()
    {
        XSetInputFocus (display, focusTarget(), RevertToParent, CurrentTime);
        XSync (display, False);
    }
    /** The top-level window itself gets the focus, as a window manager gives it when a window above
        goes (openbox's focus fallback), whatever the toolkit keeps its keys in. */
    void focusTopLevel()
    {
        XSetInputFocus (display, window, RevertToParent, CurrentTime);
        XSync (display, False);
    }
    /** Whether the server's keyboard focus is on the host's focus window. */
    bool hasFocus()
    {
        drain();
        Window focus = 0;
        int revert = 0;
        XGetInputFocus (display, &focus, &revert);
        return focus == focusTarget();
    }
    const std::vector<KeySym>& keys()
    {
        drain();
        return received;
    }
    void* handle() const { return (void*) (juce::pointer_sized_uint) window; }

    Display* display;
    HostFocus mode;
    Window window = 0, focusWindow = 0;

private:
    Window focusTarget() const { return mode == HostFocus::focusWindow ? focusWindow : window; }
    void drain()
    {
        XSync (display, False);
        while (XPending (display) > 0)
        {
            XEvent event {};
            XNextEvent (display, &event);
            if (event.type == wek::test::xKeyPressEvent)
                received.push_back (XLookupKeysym (&event.xkey, 0));
            else if (event.type == ClientMessage && mode == HostFocus::focusWindow && event.xclient.message_type == wmProtocols
                     && (Atom) event.xclient.data.l[0] == wmTakeFocus)
            {
                XSetInputFocus (display, focusWindow, RevertToParent, (Time) event.xclient.data.l[1]);
                XSync (display, False);
            }
        }
    }
    Atom wmProtocols = None, wmTakeFocus = None;
    std::vector<KeySym> received;
};

/** Counts the keys the framework hands to the editor or its settings window (a key goes to the
    focused component or the window, then up the parents). */
struct PluginKeys final : juce::KeyListener
{
    explicit PluginKeys (PluginEditor& e) : editor (e) { editor.addKeyListener (this); }
    ~PluginKeys() override
    {
        editor.removeKeyListener (this);
        if (settings != nullptr)
            settings->removeKeyListener (this);
    }
    /** Listens to the settings window too once the editor made it. */
    void follow()
    {
        if (settings == nullptr && editor.getSettingsWindow() != nullptr)
        {
            settings = editor.getSettingsWindow();
            settings->addKeyListener (this);
        }
    }
    bool keyPressed (const juce::KeyPress&, juce::Component*) override
    {
        ++count;
        return false;
    }
    PluginEditor& editor;
    juce::Component* settings = nullptr;
    int count = 0;
};

/** A component of the editor and a point of the editor where a press lands on it. */
struct Target
{
    juce::Component* component = nullptr;
    juce::Point<int> point;
};

bool isControl (juce::Component& c)
{
    return dynamic_cast<juce::Button*> (&c) != nullptr || dynamic_cast<juce::Slider*> (&c) != nullptr
           || dynamic_cast<wek::ui::RangeSlider*> (&c) != nullptr || dynamic_cast<wek::ui::NumericValueBox*> (&c) != nullptr
           || dynamic_cast<juce::TextEditor*> (&c) != nullptr;
}

/** A point of the editor over the component itself or one of its children, clear of the editor's
    edges (the resize handles). */
std::optional<juce::Point<int>> pointOn (PluginEditor& editor, juce::Component& c)
{
    const auto area = editor.getLocalArea (&c, c.getLocalBounds()).getIntersection (editor.getLocalBounds().reduced (12));
    const auto centre = area.getCentre();
    for (int dy = 0; dy < area.getHeight() / 2; dy += 2)
        for (const auto y : { centre.y - dy, centre.y + dy })
            for (int x = centre.x; x < area.getRight(); x += 2)
                if (auto* hit = editor.getComponentAt (x, y); hit == &c || c.isParentOf (hit))
                    return juce::Point<int> { x, y };
    return std::nullopt;
}

/** The first showing component of the editor that a test picks and a press can reach. */
Target findTarget (PluginEditor& editor, const std::function<bool (juce::Component&)>& picks)
{
    std::function<Target (juce::Component&)> search = [&] (juce::Component& parent) -> Target {
        for (auto* child : parent.getChildren())
        {
            if (! child->isShowing())
                continue;
            if (picks (*child))
                if (const auto point = pointOn (editor, *child))
                    return { child, *point };
            if (const auto found = search (*child); found.component != nullptr)
                return found;
        }
        return {};
    };
    return search (editor);
}

/** A point where a press lands on no control: the editor's own background, or else a plot (a view
    or a part of one that is no control, nor inside one). */
Target findBackground (PluginEditor& editor)
{
    const auto inner = editor.getLocalBounds().reduced (24);
    for (const bool editorItself : { true, false })
        for (int y = inner.getY(); y < inner.getBottom(); y += 6)
            for (int x = inner.getX(); x < inner.getRight(); x += 6)
            {
                auto* hit = editor.getComponentAt (x, y);
                if (hit == nullptr || (editorItself && hit != &editor))
                    continue;
                bool control = false;
                for (auto* c = hit; c != nullptr && c != &editor; c = c->getParentComponent())
                    control = control || isControl (*c) || c->getMouseCursor() != juce::MouseCursor::NormalCursor;
                if (! control)
                    return { hit, { x, y } };
            }
    return {};
}

struct EditorInHostRig
{
    explicit EditorInHostRig (HostFocus how = HostFocus::focusWindow)
    {
        processor.prepareToPlay (48000.0, 512);
        editor = std::make_unique<PluginEditor> (processor);
        editor->setTopLeftPosition (0, 0);
        host.emplace (juce::Rectangle<int> { 40, 60, editor->getWidth(), editor->getHeight() }, how);
        editor->addToDesktop (0, host->handle());
        editor->setVisible (true);
        wek::test::pumpUntil ([this] { return editor->isShowing(); });
        keys.emplace (*editor);
    }
    ~EditorInHostRig()
    {
        keys.reset();
        if (editor != nullptr)
            editor->removeFromDesktop();
        editor.reset();
        processor.releaseResources();
    }

    /** Moves the pointer onto a point of the editor (placed from where the server says the editor's
        window is: a window manager may have moved the host's window) and waits until the framework
        has seen it over the component there. */
    bool moveOnto (juce::Point<int> editorPoint)
    {
        auto* peer = editor->getPeer();
        if (peer == nullptr)
            return false;
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates (user.display, (Window) (juce::pointer_sized_uint) peer->getNativeHandle(), DefaultRootWindow (user.display),
                               editorPoint.x, editorPoint.y, &x, &y, &child);
        XTestFakeMotionEvent (user.display, -1, x, y, CurrentTime);
        XSync (user.display, False);
        auto* expected = editor->getComponentAt (editorPoint);
        return user.settle ([&] {
            return juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse() == expected;
        }, deadlineRounds);
    }

    /** Types a space once the host has the focus again: the host's window must get it, the plug-in
        not. */
    ::testing::AssertionResult hostGetsSpace()
    {
        keys->follow();
        if (! user.settle ([&] { return host->hasFocus(); }, deadlineRounds))
            return ::testing::AssertionFailure() << "the keyboard focus stays away from the host's focus window";
        const auto before = host->keys().size();
        const auto pluginBefore = keys->count;
        user.type ({ XK_space });
        if (! user.settle ([&] { return host->keys().size() > before; }, deadlineRounds))
            return ::testing::AssertionFailure() << "the host's window got no key";
        if (host->keys().back() != XK_space)
            return ::testing::AssertionFailure() << "the host got another key";
        if (keys->count != pluginBefore)
            return ::testing::AssertionFailure() << "the plug-in got the key as well";
        return ::testing::AssertionSuccess();
    }

    /** Types the square-resize shortcut (Ctrl+Alt+Shift+R; Alt before Shift, which would make the
        key read as Meta, which the framework does not count as Alt). */
    void typeSquareResizeShortcut()
    {
        const auto code = [&] (KeySym key) { return XKeysymToKeycode (user.display, key); };
        for (const auto key : { XK_Control_L, XK_Alt_L, XK_Shift_L, XK_r })
            XTestFakeKeyEvent (user.display, code (key), True, CurrentTime);
        for (const auto key : { XK_r, XK_Shift_L, XK_Alt_L, XK_Control_L })
            XTestFakeKeyEvent (user.display, code (key), False, CurrentTime);
        XSync (user.display, False);
    }

    std::optional<ToolkitHostWindow> host; // outlives the editor's window inside it
    PluginProcessor processor;
    std::unique_ptr<PluginEditor> editor;
    XTestUser user;
    std::optional<PluginKeys> keys;
};

juce::String describe (juce::Component& c)
{
    return juce::String (typeid (c).name()) + " \"" + c.getName() + "\"";
}

/** The focused component is a text field, and the server gives the editor's window the keys. */
juce::TextEditor* focusedTextField (PluginEditor& editor)
{
    auto* field = dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent());
    auto* peer = editor.getPeer();
    return field != nullptr && peer != nullptr && peer->isFocused() ? field : nullptr;
}

/** Clicks each kind of control on each page of an editor in a host's window and types after each. */
void clickEverywhereAndType()
{
    EditorInHostRig f;
    ASSERT_TRUE (f.user.available) << "the X server has no XTest";
    auto& editor = *f.editor;
    int valueBoxes = 0, sliders = 0;

    {
        // A window manager gave the host's top-level window the focus (keys typed over the editor
        // then reach the editor's window) after the host had it in its focus window: a click in
        // the editor gives the keys back to that window.
        SCOPED_TRACE ("the host's top-level focused by a window manager");
        const auto background = findBackground (editor);
        ASSERT_NE (background.component, nullptr);
        f.host->takeFocus();
        ASSERT_TRUE (f.user.settle ([&] { return f.host->hasFocus(); }, deadlineRounds));
        ASSERT_TRUE (f.moveOnto (background.point));
        f.host->focusTopLevel();
        ASSERT_TRUE (f.moveOnto (background.point + juce::Point<int> { 3, 3 }));
        ASSERT_TRUE (f.user.click());
        ASSERT_TRUE (f.hostGetsSpace());
    }

    for (const auto& page : wek::test::analyzerPages)
    {
        SCOPED_TRACE (page.name);
        editor.showAnalyzerPage (page.page, false);
        ASSERT_TRUE (f.user.settle ([&] { return editor.getCurrentPage() == page.page; }, deadlineRounds));

        // A value box types in on a click: the type-in has the keys until Return or Escape.
        const auto box = findTarget (editor, [] (juce::Component& c) { return dynamic_cast<wek::ui::NumericValueBox*> (&c) != nullptr; });
        if (box.component != nullptr)
            ++valueBoxes;
        for (const auto closing : box.component != nullptr ? std::vector<KeySym> { XK_Return, XK_Escape } : std::vector<KeySym> {})
        {
            SCOPED_TRACE (juce::String ("value box, closed with ") + (closing == XK_Return ? "Return" : "Escape") + ": "
                          + describe (*box.component));
            f.host->takeFocus();
            ASSERT_TRUE (f.user.settle ([&] { return f.host->hasFocus(); }, deadlineRounds));
            ASSERT_TRUE (f.moveOnto (box.point));
            ASSERT_TRUE (f.user.click());
            ASSERT_TRUE (f.user.settle ([&] { return focusedTextField (editor) != nullptr; }, deadlineRounds))
                << "the click opened no type-in that has the keys";
            auto* field = focusedTextField (editor);
            const auto hostKeys = f.host->keys().size();
            f.keys->follow();
            f.user.type ({ XK_1, XK_2 });
            EXPECT_TRUE (f.user.settle ([&] { return field->getText() == "12"; }, deadlineRounds)) << field->getText();
            EXPECT_EQ (f.host->keys().size(), hostKeys) << "the host got a key typed into the field";
            f.user.type ({ (KeySym) closing });
            ASSERT_TRUE (f.user.settle ([&] { return focusedTextField (editor) == nullptr; }, deadlineRounds));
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
            f.host->takeFocus();
            ASSERT_TRUE (f.user.settle ([&] { return f.host->hasFocus(); }, deadlineRounds));
            ASSERT_TRUE (f.moveOnto (target.point));
            ASSERT_TRUE (f.user.click());
            EXPECT_EQ (focusedTextField (editor), nullptr);
            ASSERT_TRUE (f.hostGetsSpace());
        }

        {
            const auto background = findBackground (editor);
            ASSERT_NE (background.component, nullptr) << "no background on the page";
            SCOPED_TRACE ("background: " + describe (*background.component));
            f.host->takeFocus();
            ASSERT_TRUE (f.user.settle ([&] { return f.host->hasFocus(); }, deadlineRounds));
            ASSERT_TRUE (f.moveOnto (background.point));
            ASSERT_TRUE (f.user.click());
            ASSERT_TRUE (f.hostGetsSpace());
        }

        // The settings button opens the settings window (a window manager focuses it) and
        // closes it again.
        for (const bool opens : { true, false })
        {
            SCOPED_TRACE (opens ? "settings button, opening" : "settings button, closing");
            f.host->takeFocus();
            ASSERT_TRUE (f.user.settle ([&] { return f.host->hasFocus(); }, deadlineRounds));
            const auto point = pointOn (editor, editor.getSettingsButton());
            ASSERT_TRUE (point.has_value());
            ASSERT_TRUE (f.moveOnto (*point));
            ASSERT_TRUE (f.user.click());
            ASSERT_TRUE (f.user.settle ([&] {
                auto* window = editor.getSettingsWindow();
                return editor.isSettingsShown() == opens && window != nullptr && window->isShowing() == opens;
            }, deadlineRounds));
            if (opens)
            {
                // The window comes up beside the editor as if the host's window sat at the
                // screen's origin: put it where it covers no control of the editor.
                auto& window = *editor.getSettingsWindow();
                const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
                window.setTopLeftPosition (screen.getRight() - window.getWidth(), screen.getBottom() - window.getHeight());
            }
            ASSERT_TRUE (f.hostGetsSpace());
        }
    }
    EXPECT_GT (valueBoxes, 0) << "no page showed a value box";
    EXPECT_GT (sliders, 0) << "no page showed a slider";
}

// Each page, without and with a window manager: after a click on the settings button (opening and
// closing the settings window), on a button, a slider and the background, a space typed reaches the
// host's focus window and not the plug-in. A click on a value box opens its type-in: the typed
// digits go there and not to the host, and once Return or Escape closed it a space reaches the host
// again. A window manager that gave the host's top-level window the focus meanwhile does not make
// the editor hand the keys there (over the editor they would reach the editor's window).
TEST (EditorKeysInHost, AClickInTheEditorLeavesTheKeysWithTheHostExceptWhileATextFieldIsTypedIn)
{
    WEK_REQUIRE_DISPLAY();
    const struct
    {
        const char* name;
        bool windowManager;
    } displays[] = { { "no window manager", false }, { "openbox", true } };
    for (const auto& display : displays)
    {
        SCOPED_TRACE (display.name);
        std::optional<wek::test::XWindowManager> manager;
        if (display.windowManager)
        {
            manager.emplace();
            ASSERT_TRUE (manager->started()) << "openbox did not take over the display (scripts/deps.sh --tests installs it)";
        }
        clickEverywhereAndType();
    }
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
    const auto box = findTarget (*f.editor, [] (juce::Component& c) { return dynamic_cast<wek::ui::NumericValueBox*> (&c) != nullptr; });
    ASSERT_NE (box.component, nullptr);
    f.host->takeFocus();
    ASSERT_TRUE (f.user.settle ([&] { return f.host->hasFocus(); }, deadlineRounds));
    ASSERT_TRUE (f.moveOnto (box.point));
    ASSERT_TRUE (f.user.click());
    ASSERT_TRUE (f.user.settle ([&] { return focusedTextField (*f.editor) != nullptr; }, deadlineRounds));
    f.keys.reset();
    f.editor.reset();
    ASSERT_TRUE (f.user.settle ([&] { return f.host->hasFocus(); }, deadlineRounds));
    const auto before = f.host->keys().size();
    f.user.type ({ XK_space });
    ASSERT_TRUE (f.user.settle ([&] { return f.host->keys().size() > before; }, deadlineRounds));
    EXPECT_EQ (f.host->keys().back(), (KeySym) XK_space);
}

// Where the host passes keys to the editor's window (here a host that keeps the focus on its own
// top-level window: the server delivers the keys to the window under the pointer inside it), the
// square-resize shortcut still reaches the editor, also after a click in the editor.
TEST (EditorKeysInHost, TheSquareResizeShortcutReachesTheEditorWhereTheHostPassesKeysToIt)
{
    WEK_REQUIRE_DISPLAY();
    EditorInHostRig f (HostFocus::topLevel);
    ASSERT_TRUE (f.user.available) << "the X server has no XTest";
    auto& editor = *f.editor;
    f.host->takeFocus();
    const auto background = findBackground (editor);
    ASSERT_NE (background.component, nullptr);
    ASSERT_TRUE (f.moveOnto (background.point));
    for (const bool clickFirst : { false, true })
    {
        SCOPED_TRACE (clickFirst ? "after a click on the background" : "before any click");
        if (clickFirst)
            ASSERT_TRUE (f.user.click());
        for (const bool square : { true, false })
        {
            f.typeSquareResizeShortcut();
            EXPECT_TRUE (f.user.settle ([&] { return editor.isSquareResize() == square; }, deadlineRounds));
            EXPECT_EQ ((bool) f.processor.parameters.state.getProperty ("ui.square-resize"), square);
        }
    }
}
} // namespace

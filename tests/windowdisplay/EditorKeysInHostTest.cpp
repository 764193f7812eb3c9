// The real editor embedded in a host's window (an X window of another client): where the keys a
// user types through the X server land after a click in the editor and with the pointer left over
// it, with and without a window manager, for a host that keeps its keys in a focus window of its
// own and for one that focuses its top-level window (the server then delivers a key typed over the
// editor to the editor's window, which passes it on up to the host's only when it takes no key
// events). The editor leaves every key to the host; a text field keeps the keys while it is typed
// in, and the square-resize shortcut is typed there.
#include "AnalyzerPages.h"
#include "XHostSupport.h"

#include "editor/PluginEditor.h"
#include "platform/window/HostKeyFocus.h"
#include "ui/NumericValueBox.h"
#include "ui/RangeSlider.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <sstream>
#include <typeinfo>
#include <vector>

namespace
{
using wek::test::XTestUser;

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
    /** Maps or unmaps the top-level window (a host hiding its plug-in window) and waits until the
        server says it did. */
    bool setVisible (bool visible)
    {
        if (visible)
            XMapWindow (display, window);
        else
            XUnmapWindow (display, window);
        XSync (display, False);
        return wek::test::pumpUntil ([&] {
            drain();
            XWindowAttributes attributes {};
            return XGetWindowAttributes (display, window, &attributes) != 0 && (attributes.map_state == IsViewable) == visible;
        });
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
    /** The window the server's keyboard focus is on now (or None, PointerRoot). */
    Window focus()
    {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus (display, &focus, &revert);
        return focus;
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

    Window focusTarget() const { return mode == HostFocus::focusWindow ? focusWindow : window; }

private:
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

juce::String describe (const juce::Component* c)
{
    if (c == nullptr)
        return "nothing";
    return juce::String (typeid (*c).name()) + " \"" + c->getName() + "\"";
}
juce::String describe (const juce::Component& c) { return describe (&c); }

/** Counts the presses and releases the framework hands to components while it exists, and which
    components got the presses. */
struct Presses final : juce::MouseListener
{
    Presses() { juce::Desktop::getInstance().addGlobalMouseListener (this); }
    ~Presses() override { juce::Desktop::getInstance().removeGlobalMouseListener (this); }
    void mouseDown (const juce::MouseEvent& e) override
    {
        ++downs;
        pressed.push_back (e.eventComponent);
    }
    void mouseUp (const juce::MouseEvent& e) override
    {
        ++ups;
        heldMs = e.getLengthOfMousePress();
        heldOrDragged = e.mouseWasDraggedSinceMouseDown();
    }
    bool reached (const juce::Component& target) const
    {
        for (auto* c : pressed)
            if (c == &target || target.isParentOf (c))
                return true;
        return false;
    }
    juce::String describePressed() const
    {
        juce::StringArray names;
        for (auto* c : pressed)
            names.add (describe (c));
        return names.joinIntoString (", ");
    }
    int downs = 0, ups = 0;
    std::vector<juce::Component*> pressed;
    /** The last press's length as the framework measured it (from the server's event times), in
        ms, and whether it read the press as a long press or a drag rather than a click. */
    int heldMs = 0;
    bool heldOrDragged = false;
};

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

    Window editorWindow() const
    {
        auto* peer = editor != nullptr ? editor->getPeer() : nullptr;
        return peer != nullptr ? (Window) (juce::pointer_sized_uint) peer->getNativeHandle() : 0;
    }

    /** Whether the editor's window takes key events (for any client: the server then delivers the
        keys typed over it to it, and they go no further). */
    bool editorWindowTakesKeys()
    {
        XWindowAttributes attributes {};
        return editorWindow() != 0 && XGetWindowAttributes (user.display, editorWindow(), &attributes) != 0
               && (attributes.all_event_masks & (KeyPressMask | KeyReleaseMask)) != 0;
    }

    /** What the test sees now, for a failure's message: where the server's keyboard focus is, where
        the pointer is, what the host and the plug-in got. */
    std::string seen()
    {
        std::ostringstream out;
        const auto focus = host->focus();
        out << "\n  the keyboard focus is on ";
        if (focus == None)
            out << "no window";
        else if (focus == PointerRoot)
            out << "the window under the pointer (PointerRoot)";
        else if (focus == host->window)
            out << "the host's top-level window";
        else if (focus == host->focusWindow && focus != 0)
            out << "the host's focus window";
        else if (focus == editorWindow())
            out << "the editor's window";
        else if (auto* settings = editor->getSettingsWindow(); settings != nullptr && settings->getPeer() != nullptr
                                                               && focus == (Window) (juce::pointer_sized_uint) settings->getPeer()->getNativeHandle())
            out << "the settings window";
        else
            out << "window 0x" << std::hex << focus << std::dec;
        out << " (the host keeps its keys on its " << (host->mode == HostFocus::topLevel ? "top-level window" : "focus window") << ")";
        out << "\n  the editor's window " << (editorWindowTakesKeys() ? "takes" : "does not take") << " key events";
        out << "\n  the host got " << host->keys().size() << " keys:";
        for (const auto key : host->keys())
            out << " " << (XKeysymToString (key) != nullptr ? XKeysymToString (key) : "?");
        out << "\n  the plug-in got " << keys->count << " keys";
        out << "\n  focused component: " << describe (juce::Component::getCurrentlyFocusedComponent());
        out << "\n  under the pointer: " << describe (juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse())
            << " at " << juce::Desktop::getMousePosition().toString() << ", editor at "
            << (editor->isShowing() ? editor->getScreenBounds().toString() : juce::String ("(not showing)"));
        out << "\n  the last click: " << lastClick;
        out << "\n  settings window " << (editor->isSettingsShown() ? "shown" : "hidden") << "; windows watching the pointer: "
            << wek::platform::HostKeyFocus::pointerWatchCount();
        return out.str();
    }

    /** Moves the pointer onto a point of the editor (placed from where the server says the editor's
        window is: a window manager may have moved the host's window) and waits until the framework
        has seen it over the component there. */
    ::testing::AssertionResult moveOnto (juce::Point<int> editorPoint)
    {
        if (editorWindow() == 0)
            return ::testing::AssertionFailure() << "the editor has no window";
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates (user.display, editorWindow(), DefaultRootWindow (user.display), editorPoint.x, editorPoint.y, &x, &y, &child);
        XTestFakeMotionEvent (user.display, -1, x, y, CurrentTime);
        XSync (user.display, False);
        auto* expected = editor->getComponentAt (editorPoint);
        if (! user.settle ([&] { return juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse() == expected; }))
            return ::testing::AssertionFailure() << "the framework did not see the pointer over " << describe (expected) << seen();
        return ::testing::AssertionSuccess();
    }

    /** Clicks where the pointer is (over a component of the editor) and waits until the framework
        has handled the press there and the release: a press that went elsewhere, or that the
        framework never handled, fails here rather than as a missing effect later. */
    ::testing::AssertionResult clickOn (const juce::Component& target)
    {
        Presses presses;
        return clickOn (target, presses);
    }
    ::testing::AssertionResult clickOn (const juce::Component& target, Presses& presses)
    {
        XTestFakeButtonEvent (user.display, 1, True, CurrentTime);
        XTestFakeButtonEvent (user.display, 1, False, 100);
        XSync (user.display, False);
        const auto done = user.settle ([&] { return presses.downs >= 1 && presses.ups >= 1; });
        lastClick = juce::String (presses.downs) + " presses (on " + presses.describePressed() + "), " + juce::String (presses.ups)
                    + " releases, the last press " + juce::String (presses.heldMs) + " ms long, read as "
                    + (presses.heldOrDragged ? "a long press or a drag" : "a click");
        if (! done)
            return ::testing::AssertionFailure() << "the framework handled " << presses.downs << " presses (on "
                                                 << presses.describePressed() << ") and " << presses.ups << " releases" << seen();
        if (! presses.reached (target))
            return ::testing::AssertionFailure() << "the press went to " << presses.describePressed() << ", not " << describe (target) << seen();
        return ::testing::AssertionSuccess();
    }

    /** Clicks a value box (the pointer over it) and waits until its type-in has the keys. The
        server stamps the release when it handles it: a server starved of time by the machine's
        load may stamp it more than the framework's long-press time (300 ms) after the press, and a
        value box then sees a long press, not a click, and opens nothing; such a click is made
        again (a few times at most). */
    ::testing::AssertionResult clickOpensTypeIn (const juce::Component& box, juce::TextEditor*& field)
    {
        field = nullptr;
        juce::String heldBefore;
        for (int attempt = 1;; ++attempt)
        {
            Presses presses;
            if (auto clicked = clickOn (box, presses); ! clicked)
                return clicked;
            if (presses.heldOrDragged && attempt < 5)
            {
                heldBefore << " " << presses.heldMs << " ms";
                continue;
            }
            field = waitForTypeIn();
            if (field == nullptr)
                return ::testing::AssertionFailure() << "the click (a press of " << presses.heldMs << " ms, read as "
                                                     << (presses.heldOrDragged ? "a long press or a drag" : "a click")
                                                     << "; presses read as held before:" << heldBefore
                                                     << ") opened no type-in that has the keys" << seen();
            return ::testing::AssertionSuccess();
        }
    }

    /** The host takes the keyboard focus, as after a click on one of its own widgets. */
    ::testing::AssertionResult hostTakesFocus()
    {
        host->takeFocus();
        if (! user.settle ([&] { return host->hasFocus(); }))
            return ::testing::AssertionFailure() << "the host did not get the focus" << seen();
        return ::testing::AssertionSuccess();
    }

    /** Types a space once the host has the focus again: the host's window must get it, the plug-in
        not. */
    ::testing::AssertionResult hostGetsSpace()
    {
        keys->follow();
        if (! user.settle ([&] { return host->hasFocus(); }))
            return ::testing::AssertionFailure() << "the keyboard focus stays away from the host" << seen();
        const auto before = host->keys().size();
        const auto pluginBefore = keys->count;
        user.type ({ XK_space });
        if (! user.settle ([&] { return host->keys().size() > before; }))
            return ::testing::AssertionFailure() << "the host's window got no key" << seen();
        if (host->keys().back() != XK_space)
            return ::testing::AssertionFailure() << "the host got another key" << seen();
        if (keys->count != pluginBefore)
            return ::testing::AssertionFailure() << "the plug-in got the key as well" << seen();
        return ::testing::AssertionSuccess();
    }

    /** Waits until a text field of the editor has the keyboard focus and the server gives the
        editor's window the keys typed (the focus on it, and it takes key events). */
    juce::TextEditor* waitForTypeIn()
    {
        juce::TextEditor* field = nullptr;
        user.settle ([&] {
            field = dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent());
            return field != nullptr && host->focus() == editorWindow() && editorWindowTakesKeys();
        });
        return field != nullptr && host->focus() == editorWindow() && editorWindowTakesKeys() ? field : nullptr;
    }

    /** Whether a text field has the keyboard focus. */
    static bool typeInOpen() { return dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()) != nullptr; }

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
    /** What the framework made of the last click, for a failure's message. */
    juce::String lastClick = "none";
};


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
            const auto point = pointOn (editor, editor.getSettingsButton());
            ASSERT_TRUE (point.has_value());
            ASSERT_TRUE (f.moveOnto (*point));
            ASSERT_TRUE (f.clickOn (editor.getSettingsButton()));
            ASSERT_TRUE (f.user.settle ([&] {
                auto* window = editor.getSettingsWindow();
                return editor.isSettingsShown() == opens && window != nullptr && window->isShowing() == opens;
            })) << "the settings window is not " << (opens ? "shown" : "hidden") << f.seen();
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
        for (const auto how : { HostFocus::focusWindow, HostFocus::topLevel })
        {
            SCOPED_TRACE (how == HostFocus::topLevel ? "the host focuses its top-level window" : "the host keeps its keys in a focus window");
            clickEverywhereAndType (how);
            if (::testing::Test::HasFatalFailure())
                return;
        }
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
} // namespace

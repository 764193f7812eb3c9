#pragma once

// The real editor embedded in a host's window (an X window of another client, no framework), and
// what the key tests read of it: where the server's keyboard focus is, which keys the host and the
// plug-in got, and which component a click reached.
#include "XHostSupport.h"

#include "editor/PluginEditor.h"
#include "platform/window/HostKeyFocus.h"
#include "ui/NumericValueBox.h"
#include "ui/RangeSlider.h"

#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <typeinfo>
#include <vector>

namespace wek::test
{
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

inline bool isControl (juce::Component& c)
{
    return dynamic_cast<juce::Button*> (&c) != nullptr || dynamic_cast<juce::Slider*> (&c) != nullptr
           || dynamic_cast<wek::ui::RangeSlider*> (&c) != nullptr || dynamic_cast<wek::ui::NumericValueBox*> (&c) != nullptr
           || dynamic_cast<juce::TextEditor*> (&c) != nullptr;
}

/** A point of the editor (or of another window's top-level component) over the component itself
    or one of its children, clear of the window's edges (the resize handles). */
inline std::optional<juce::Point<int>> pointOn (juce::Component& editor, juce::Component& c)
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
inline Target findTarget (PluginEditor& editor, const std::function<bool (juce::Component&)>& picks)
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
inline Target findBackground (PluginEditor& editor)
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

inline juce::String describe (const juce::Component* c)
{
    if (c == nullptr)
        return "nothing";
    return juce::String (typeid (*c).name()) + " \"" + c->getName() + "\"";
}
inline juce::String describe (const juce::Component& c) { return describe (&c); }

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
    /** The editor of a processor of its own, or of the given one (which must outlive the rig). */
    explicit EditorInHostRig (HostFocus how = HostFocus::focusWindow, PluginProcessor* shared = nullptr)
        : ownProcessor (shared == nullptr ? std::make_unique<PluginProcessor>() : nullptr),
          processor (shared != nullptr ? *shared : *ownProcessor)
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

    Window editorWindow() const { return editor != nullptr ? windowOf (*editor) : 0; }
    /** The X window of a top-level component of the plug-in (the editor, the settings window). */
    static Window windowOf (const juce::Component& window)
    {
        auto* peer = window.getPeer();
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

    /** Names the window a keyboard focus is on, for a failure's message. */
    std::string describeFocus (Window focus)
    {
        std::ostringstream out;
        if (focus == None)
            out << "no window";
        else if (focus == PointerRoot)
            out << "the window under the pointer (PointerRoot)";
        else if (focus == DefaultRootWindow (user.display))
            out << "the root window";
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
        {
            out << "window 0x" << std::hex << focus << std::dec;
            for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
                if (auto* peer = juce::ComponentPeer::getPeer (i); (Window) (juce::pointer_sized_uint) peer->getNativeHandle() == focus)
                    out << ", the window of " << describe (peer->getComponent()).toStdString();
            // A window manager's frame around one of the windows, or a window of its own.
            const auto encloses = [&] (Window inner) {
                for (Window w = inner; w != 0 && w != DefaultRootWindow (user.display); w = parentOf (w))
                    if (w == focus)
                        return true;
                return false;
            };
            if (auto* settings = editor->getSettingsWindow(); settings != nullptr && settings->getPeer() != nullptr
                                                              && encloses ((Window) (juce::pointer_sized_uint) settings->getPeer()->getNativeHandle()))
                out << ", around the settings window";
            else if (encloses (host->window))
                out << ", around the host's window";
            else if (XWindowAttributes attributes {}; XGetWindowAttributes (user.display, focus, &attributes) != 0)
                out << (attributes.override_redirect ? ", override-redirect" : "") << (attributes.map_state == IsViewable ? ", viewable" : ", not viewable")
                    << ", " << attributes.width << " x " << attributes.height;
        }
        return out.str();
    }

    /** What the test sees now, for a failure's message: where the server's keyboard focus is, where
        the pointer is, what the host and the plug-in got. */
    std::string seen()
    {
        std::ostringstream out;
        out << "\n  the keyboard focus is on " << describeFocus (host->focus());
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
        out << "\n  the keyboard focus, as it changed:";
        const auto now = juce::Time::getMillisecondCounterHiRes();
        for (const auto& change : user.focusChanges)
            out << "\n    " << juce::roundToInt (change.ms - now) << " ms: " << describeFocus (change.window);
        out << "\n  settings window " << (editor->isSettingsShown() ? "shown" : "hidden") << "; windows watching the pointer: "
            << wek::platform::HostKeyFocus::pointerWatchCount();
        if (auto* settings = editor->getSettingsWindow(); settings != nullptr && windowOf (*settings) != 0)
            out << "\n  on the server the settings window " << describeOnServer (windowOf (*settings)) << "; the framework has it at "
                << settings->getScreenBounds().toString();
        return out.str();
    }

    /** A window's parent on the server: 0 for the root, or when the server has no such window. */
    Window parentOf (Window window)
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (user.display, window, &root, &parent, &children, &count) == 0)
            return 0;
        if (children != nullptr)
            XFree (children);
        return parent;
    }

    /** The top-level window (a window manager's frame, or the window itself) a window is in. */
    Window topLevelOf (Window window)
    {
        for (Window w = window; w != 0;)
        {
            const auto parent = parentOf (w);
            if (parent == DefaultRootWindow (user.display))
                return w;
            w = parent;
        }
        return 0;
    }

    /** Whether the server shows one of the plug-in's windows (viewable) with its top-left corner
        at a point of the screen. */
    bool shownOnServerAt (const juce::Component& window, juce::Point<int> topLeft)
    {
        XWindowAttributes attributes {};
        return windowOf (window) != 0 && XGetWindowAttributes (user.display, windowOf (window), &attributes) != 0
               && attributes.map_state == IsViewable && topLeftOnServer (windowOf (window)) == topLeft;
    }

    /** Where the server has a window's top-left corner on the screen. */
    juce::Point<int> topLeftOnServer (Window window)
    {
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates (user.display, window, DefaultRootWindow (user.display), 0, 0, &x, &y, &child);
        return { x, y };
    }

    /** Where the server has one of the plug-in's windows, for a failure's message: whether it is
        viewable, where it is on the screen, and whether its top-level window is stacked above or
        below the host's. */
    std::string describeOnServer (Window window)
    {
        std::ostringstream out;
        XWindowAttributes attributes {};
        if (XGetWindowAttributes (user.display, window, &attributes) == 0)
            return "is gone";
        out << (attributes.map_state == IsViewable ? "is viewable" : attributes.map_state == IsUnmapped ? "is unmapped" : "is unviewable")
            << " at " << topLeftOnServer (window).toString() << ", " << attributes.width << " x " << attributes.height;
        const auto top = topLevelOf (window), hostTop = topLevelOf (host->window);
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (top != 0 && hostTop != 0 && XQueryTree (user.display, DefaultRootWindow (user.display), &root, &parent, &children, &count) != 0)
        {
            int own = -1, hosts = -1;
            for (unsigned int i = 0; i < count; ++i)
            {
                own = children[i] == top ? (int) i : own;
                hosts = children[i] == hostTop ? (int) i : hosts;
            }
            if (children != nullptr)
                XFree (children);
            out << (top == window ? ", on its own" : ", in a frame") << ", stacked " << (own > hosts ? "above" : "below")
                << " the host's window";
        }
        return out.str();
    }

    /** Moves the pointer onto a point of the editor, or of another window of the plug-in (placed
        from where the server says the window is: a window manager may have moved it), and waits
        until the framework has seen it over the component there. */
    ::testing::AssertionResult moveOnto (juce::Point<int> editorPoint, juce::Component* inWindow = nullptr)
    {
        auto& window = inWindow != nullptr ? *inWindow : static_cast<juce::Component&> (*editor);
        if (windowOf (window) == 0)
            return ::testing::AssertionFailure() << describe (window) << " has no window";
        const auto screenPoint = movePointer (editorPoint, &window);
        auto* expected = window.getComponentAt (editorPoint);
        if (! user.settle ([&] { return juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse() == expected; }))
            return ::testing::AssertionFailure() << "the framework did not see the pointer over " << describe (expected) << " (put at "
                                                 << screenPoint.toString() << ")" << seen();
        return ::testing::AssertionSuccess();
    }

    /** Moves the pointer onto a point of the editor (or of another window of the plug-in, placed
        where the server has it) without waiting for the framework; returns the point on the
        screen. */
    juce::Point<int> movePointer (juce::Point<int> editorPoint, juce::Component* inWindow = nullptr)
    {
        auto& window = inWindow != nullptr ? *inWindow : static_cast<juce::Component&> (*editor);
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates (user.display, windowOf (window), DefaultRootWindow (user.display), editorPoint.x, editorPoint.y, &x, &y, &child);
        XTestFakeMotionEvent (user.display, -1, x, y, CurrentTime);
        XSync (user.display, False);
        return { x, y };
    }

    /** Clicks where the pointer is (over a component of the editor) and waits until the framework
        has handled the press there and the release: a press that went elsewhere, or that the
        framework never handled, fails here rather than as a missing effect later. */
    ::testing::AssertionResult clickOn (const juce::Component& target)
    {
        Presses presses;
        return clickOn (target, presses);
    }
    /** As clickOn, the server releasing the button holdMs after the press (or later, when it is
        slow to come to it); button 1 is the left one, 3 the right one. */
    ::testing::AssertionResult clickOn (const juce::Component& target, Presses& presses, unsigned long holdMs = 100, unsigned int button = 1)
    {
        XTestFakeButtonEvent (user.display, button, True, CurrentTime);
        XTestFakeButtonEvent (user.display, button, False, holdMs);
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

    /** Clicks the right button where the pointer is, as clickOn does the left one. */
    ::testing::AssertionResult rightClickOn (const juce::Component& target)
    {
        Presses presses;
        return clickOn (target, presses, 100, 3);
    }

    /** Presses where the pointer is (over a component of the editor or of another window of the
        plug-in) and releases the button past the framework's long-press time (300 ms), and waits
        until the framework has handled both and read them as a long press. */
    ::testing::AssertionResult longPressOn (const juce::Component& target)
    {
        Presses presses;
        if (auto pressed = clickOn (target, presses, 400); ! pressed)
            return pressed;
        if (! presses.heldOrDragged)
            return ::testing::AssertionFailure() << "the framework read a press of " << presses.heldMs << " ms as a click" << seen();
        return ::testing::AssertionSuccess();
    }

    /** Clicks a type-in's opener (the pointer over it) and waits until its type-in has the keys.
        The server stamps the release when it handles it: a server starved of time by the machine's
        load may stamp it more than the framework's long-press time (300 ms) after the press, and a
        value box or an editable label then sees a long press, not a click, and opens nothing; such
        a click is made again (a few times at most), unless it opened the type-in all the same (a
        button's does). The click after it must then open the type-in with the keys, as it must
        after a long press made on purpose (longPressOn). */
    ::testing::AssertionResult clickOpensTypeIn (const juce::Component& box, juce::TextEditor*& field, juce::Component* inWindow = nullptr)
    {
        field = nullptr;
        juce::String heldBefore;
        for (int attempt = 1;; ++attempt)
        {
            Presses presses;
            if (auto clicked = clickOn (box, presses); ! clicked)
                return clicked;
            if (presses.heldOrDragged && attempt < 5 && ! typeInOpen())
            {
                heldBefore << " " << presses.heldMs << " ms";
                continue;
            }
            field = waitForTypeIn (inWindow);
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

    /** Clicks the settings button (the pointer moved onto it first) and waits until the settings
        window is shown or hidden as asked. The window comes up beside the editor as if the host's
        window sat at the screen's origin: it is put where it covers no control of the editor, and
        the wait goes on until the server shows it there. A window manager handles the move in its
        own time, after the window it is still taking in: a pointer put on the window meanwhile goes
        where the server has it then (beside the editor, over the editor's controls), and stays
        there once the window has moved. */
    ::testing::AssertionResult clickSettingsButton (bool opens)
    {
        const auto point = pointOn (*editor, editor->getSettingsButton());
        if (! point.has_value())
            return ::testing::AssertionFailure() << "no point of the editor reaches the settings button" << seen();
        if (auto moved = moveOnto (*point); ! moved)
            return moved;
        if (auto clicked = clickOn (editor->getSettingsButton()); ! clicked)
            return clicked;
        if (! user.settle ([&] {
                auto* window = editor->getSettingsWindow();
                return editor->isSettingsShown() == opens && window != nullptr && window->isShowing() == opens;
            }))
            return ::testing::AssertionFailure() << "the settings window is not " << (opens ? "shown" : "hidden") << seen();
        if (opens)
        {
            auto& window = *editor->getSettingsWindow();
            const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
            const juce::Point<int> corner { screen.getRight() - window.getWidth(), screen.getBottom() - window.getHeight() };
            window.setTopLeftPosition (corner);
            if (! user.settle ([&] { return window.getScreenPosition() == corner && shownOnServerAt (window, corner); }))
                return ::testing::AssertionFailure() << "the settings window did not come to " << corner.toString() << seen();
        }
        return ::testing::AssertionSuccess();
    }

    /** Waits until a text field of the editor (or of another window of the plug-in) has the
        keyboard focus and the server gives that window the keys typed (the focus on it, and for
        the editor's window, it takes key events). */
    juce::TextEditor* waitForTypeIn (juce::Component* inWindow = nullptr)
    {
        juce::TextEditor* field = nullptr;
        const auto hasKeys = [&] {
            field = dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent());
            if (field == nullptr)
                return false;
            if (inWindow != nullptr)
                return inWindow->isParentOf (field) && host->focus() == windowOf (*inWindow);
            return host->focus() == editorWindow() && editorWindowTakesKeys();
        };
        user.settle (hasKeys);
        return hasKeys() ? field : nullptr;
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
    std::unique_ptr<PluginProcessor> ownProcessor;
    PluginProcessor& processor;
    std::unique_ptr<PluginEditor> editor;
    XTestUser user;
    std::optional<PluginKeys> keys;
    /** What the framework made of the last click, for a failure's message. */
    juce::String lastClick = "none";
};
/** Runs a check on a bare display and under openbox, for a host that keeps its keys in a focus
    window and for one that focuses its top-level window; stops at the first fatal failure. */
/** Whether the display a check of forEachDisplayAndHost runs on has a window manager. */
inline bool& underWindowManager()
{
    static bool running = false;
    return running;
}

inline void forEachDisplayAndHost (const std::function<void (HostFocus)>& check)
{
    const struct
    {
        const char* name;
        bool windowManager;
    } displays[] = { { "no window manager", false }, { "openbox", true } };
    for (const auto& display : displays)
    {
        SCOPED_TRACE (display.name);
        std::optional<XWindowManager> manager;
        underWindowManager() = display.windowManager;
        if (display.windowManager)
        {
            manager.emplace();
            ASSERT_TRUE (manager->started()) << "openbox did not take over the display (scripts/deps.sh --tests installs it)";
        }
        for (const auto how : { HostFocus::focusWindow, HostFocus::topLevel })
        {
            SCOPED_TRACE (how == HostFocus::topLevel ? "the host focuses its top-level window" : "the host keeps its keys in a focus window");
            check (how);
            if (::testing::Test::HasFatalFailure())
                return;
        }
    }
}
} // namespace wek::test

#pragma once

// What a user and a host do through the X server, for the tests of the plug-in's own top-level
// windows: a host's window that is a plain X window of another client, and a user's pointer and
// keyboard driven with XTest. Each has a display connection of its own, so the framework sees only
// what the server sends it.
#include "../editors/DisplayTestSupport.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace wek::test
{
constexpr int xKeyPressEvent = KeyPress;
}
#undef KeyPress // an X event type; the tests use the framework class of that name

#include <array>
#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <thread>
#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace wek::test
{
/** A host's window: a plain top-level X window of another client (no framework). It records the
    keys the server delivers to it. */
struct XHostWindow
{
    explicit XHostWindow (juce::Rectangle<int> area) : display (XOpenDisplay (nullptr)), bounds (area)
    {
        window = XCreateSimpleWindow (display, DefaultRootWindow (display), bounds.getX(), bounds.getY(),
                                      (unsigned) bounds.getWidth(), (unsigned) bounds.getHeight(), 0, 0, 0);
        XSelectInput (display, window, KeyPressMask | StructureNotifyMask | FocusChangeMask);
        setVisible (true);
    }
    ~XHostWindow()
    {
        XDestroyWindow (display, window);
        XCloseDisplay (display);
    }
    /** Maps or unmaps the window and waits until the server says it did, and a window manager has
        put its frame on screen too. */
    void setVisible (bool visible)
    {
        if (visible)
            XMapWindow (display, window);
        else
            XUnmapWindow (display, window);
        XSync (display, False);
        pumpUntil ([&] {
            drain();
            XWindowAttributes attributes {};
            return mapped == visible && XGetWindowAttributes (display, window, &attributes) != 0
                   && (attributes.map_state == IsViewable) == visible;
        });
    }
    /** The host takes the keyboard focus, as a window manager gives it to the window clicked last. */
    void takeFocus()
    {
        XSetInputFocus (display, window, RevertToParent, CurrentTime);
        XSync (display, False);
    }
    /** Whether the server's keyboard focus is on this window. */
    bool hasFocus()
    {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus (display, &focus, &revert);
        return focus == window;
    }
    /** How many times the window lost the keyboard focus to another window so far (a window
        manager focusing a window it maps or raises). */
    std::size_t focusLosses()
    {
        drain();
        return losses;
    }
    /** The keys delivered to the window so far (keysyms, oldest first). */
    const std::vector<KeySym>& keys()
    {
        drain();
        return received;
    }
    void* handle() const { return (void*) (juce::pointer_sized_uint) window; }

    Display* display;
    juce::Rectangle<int> bounds;
    Window window = 0;

private:
    void drain()
    {
        while (XPending (display) > 0)
        {
            XEvent event {};
            XNextEvent (display, &event);
            if (event.type == xKeyPressEvent)
                received.push_back (XLookupKeysym (&event.xkey, 0));
            else if (event.type == MapNotify)
                mapped = true;
            else if (event.type == UnmapNotify)
                mapped = false;
            else if (event.type == FocusOut && event.xfocus.mode != NotifyGrab && event.xfocus.mode != NotifyUngrab
                     && event.xfocus.detail != NotifyInferior && event.xfocus.detail != NotifyPointer)
                ++losses; // to another window
        }
    }
    bool mapped = false;
    std::size_t losses = 0;
    std::vector<KeySym> received;
};

/** A window manager (openbox, as users run it) on the test's display while it exists: it frames,
    maps and focuses windows as it does for a user. started() is false when it could not be run or
    did not map a window of its own within twenty seconds (a deadline a busy machine meets). */
struct XWindowManager
{
    XWindowManager() : display (XOpenDisplay (nullptr))
    {
        if (display == nullptr)
            return;
        const char* const argv[] = { "openbox", "--sm-disable", nullptr };
        if (posix_spawnp (&pid, "openbox", nullptr, nullptr, const_cast<char* const*> (argv), environ) != 0)
        {
            pid = 0;
            return;
        }
        // It runs once it maps a window that asks to be mapped (it takes over the display, then
        // starts answering such requests, only after it has loaded its settings).
        const auto probe = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 16, 16, 0, 0, 0);
        XMapWindow (display, probe);
        XSync (display, False);
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + 20000.0;
        while (! running && juce::Time::getMillisecondCounterHiRes() < deadline)
        {
            XWindowAttributes attributes {};
            if (XQueryTree (display, probe, &root, &parent, &children, &count) != 0)
            {
                if (children != nullptr)
                    XFree (children);
                running = parent != root && XGetWindowAttributes (display, probe, &attributes) != 0
                          && attributes.map_state == IsViewable;
            }
            if (! running)
                pump (20);
        }
        XDestroyWindow (display, probe);
        XSync (display, False);
    }
    ~XWindowManager()
    {
        if (pid != 0)
        {
            kill (pid, SIGTERM);
            int status = 0;
            while (waitpid (pid, &status, 0) < 0 && errno == EINTR) {}
        }
        if (display != nullptr)
            XCloseDisplay (display);
    }
    bool started() const { return running; }

    Display* display;
    pid_t pid = 0;
    bool running = false;
};

/** A window manager that places a window late: asked to show a top-level window, it takes the
    window into a frame of its own at the screen's corner, shows the window inside the still hidden
    frame, and only after holdMs moves the frame to where the window asked to be, tells the window
    so (the synthetic configure event every window manager sends) and shows the frame. A busy
    window manager (openbox starved of time) leaves the same gap between taking a window and
    placing it, only for a moment that no test can choose. It runs on a thread of its own with a
    display connection of its own; started() is false when another window manager runs. */
struct XLatePlacingWindowManager
{
    explicit XLatePlacingWindowManager (int holdMillis = 400) : display (XOpenDisplay (nullptr)), holdMs (holdMillis)
    {
        if (display == nullptr)
            return;
        const auto previous = XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
        XSelectInput (display, DefaultRootWindow (display), SubstructureRedirectMask | SubstructureNotifyMask);
        XSync (display, False);
        XWindowAttributes attributes {};
        XGetWindowAttributes (display, DefaultRootWindow (display), &attributes);
        XSetErrorHandler (previous);
        // Only one client may redirect the root's requests: it has them when its mask says so.
        running = (attributes.your_event_mask & SubstructureRedirectMask) != 0;
        if (running)
            thread = std::thread ([this] { run(); });
    }
    ~XLatePlacingWindowManager()
    {
        stop = true;
        if (thread.joinable())
            thread.join();
        if (display != nullptr)
            XCloseDisplay (display); // the framed windows go back to the root (the save set)
    }
    bool started() const { return running; }

private:
    void run()
    {
        while (! stop)
        {
            while (XPending (display) > 0)
            {
                XEvent event {};
                XNextEvent (display, &event);
                handle (event);
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    }

    void tellPlaced (Window client, int x, int y, unsigned width, unsigned height)
    {
        XEvent told {};
        told.xconfigure.type = ConfigureNotify;
        told.xconfigure.display = display;
        told.xconfigure.event = client;
        told.xconfigure.window = client;
        told.xconfigure.x = x;
        told.xconfigure.y = y;
        told.xconfigure.width = (int) width;
        told.xconfigure.height = (int) height;
        XSendEvent (display, client, False, StructureNotifyMask, &told);
    }

    void handle (XEvent& event)
    {
        if (event.type == MapRequest)
        {
            const auto client = event.xmaprequest.window;
            if (const auto found = frames.find (client); found != frames.end())
            {
                XMapWindow (display, client);
                XMapWindow (display, found->second);
                XSync (display, False);
                return;
            }
            Window root = 0;
            int x = 0, y = 0;
            unsigned width = 0, height = 0, border = 0, depth = 0;
            if (XGetGeometry (display, client, &root, &x, &y, &width, &height, &border, &depth) == 0)
                return;
            const auto frame = XCreateSimpleWindow (display, root, 0, 0, width, height, 0, 0, 0);
            XSelectInput (display, frame, SubstructureRedirectMask | SubstructureNotifyMask);
            XAddToSaveSet (display, client);
            XReparentWindow (display, client, frame, 0, 0);
            XMapWindow (display, client);
            XSync (display, False);
            frames[client] = frame;
            std::this_thread::sleep_for (std::chrono::milliseconds (holdMs));
            XMoveWindow (display, frame, x, y);
            tellPlaced (client, x, y, width, height);
            XMapWindow (display, frame);
            XSync (display, False);
        }
        else if (event.type == ConfigureRequest)
        {
            const auto& request = event.xconfigurerequest;
            XWindowChanges changes {};
            changes.x = request.x;
            changes.y = request.y;
            changes.width = request.width;
            changes.height = request.height;
            changes.border_width = request.border_width;
            changes.sibling = request.above;
            changes.stack_mode = request.detail;
            const auto found = frames.find (request.window);
            if (found == frames.end())
            {
                XConfigureWindow (display, request.window, (unsigned) request.value_mask, &changes);
            }
            else
            {
                // The frame moves; the window keeps its place in it and takes the size.
                XConfigureWindow (display, found->second, (unsigned) request.value_mask & (CWX | CWY | CWWidth | CWHeight), &changes);
                changes.x = changes.y = 0;
                XConfigureWindow (display, request.window, (unsigned) request.value_mask & (CWWidth | CWHeight), &changes);
                Window root = 0;
                int x = 0, y = 0;
                unsigned width = 0, height = 0, border = 0, depth = 0;
                if (XGetGeometry (display, found->second, &root, &x, &y, &width, &height, &border, &depth) != 0)
                    tellPlaced (request.window, x, y, width, height);
            }
            XSync (display, False);
        }
        else if (event.type == UnmapNotify)
        {
            if (const auto found = frames.find (event.xunmap.window); found != frames.end() && event.xunmap.event == found->second)
                XUnmapWindow (display, found->second);
        }
        else if (event.type == DestroyNotify)
        {
            if (const auto found = frames.find (event.xdestroywindow.window); found != frames.end())
            {
                XDestroyWindow (display, found->second);
                frames.erase (found);
            }
        }
    }

    Display* display;
    const int holdMs;
    bool running = false;
    std::atomic<bool> stop { false };
    std::map<Window, Window> frames; // client -> frame, on the manager's thread only
    std::thread thread;
};

/** The user's pointer and keyboard, faked in the server with XTest. */
struct XTestUser
{
    XTestUser() : display (XOpenDisplay (nullptr))
    {
        int event = 0, error = 0, major = 0, minor = 0;
        available = display != nullptr && XTestQueryExtension (display, &event, &error, &major, &minor);
        wakeAtom = display != nullptr ? XInternAtom (display, "WEK_TEST_WAKE", False) : None;
    }
    ~XTestUser()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    /** Runs the message loop until a condition holds or twenty seconds of wall time have passed
        (a deadline a busy machine meets); returns the condition. The framework reads its
        connection only when data arrives on it, so an event that came in while it waited for a
        reply elsewhere (its mouse-position poll) sits unread until the next one: each round of
        about 20 ms sends its windows an event they ignore, which makes it read everything that is
        queued. */
    template <typename Condition>
    bool settle (Condition condition)
    {
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + 20000.0;
        while (! condition() && juce::Time::getMillisecondCounterHiRes() < deadline)
        {
            noteFocus();
            wakeFramework();
            pump (20);
        }
        noteFocus();
        return condition();
    }
    /** As settle, for a number of rounds instead (a short pause that lets the framework handle
        what is on its way, however slowly). */
    template <typename Condition>
    bool settle (Condition condition, int rounds)
    {
        for (int i = 0; i < rounds && ! condition(); ++i)
        {
            noteFocus();
            wakeFramework();
            pump (20);
        }
        noteFocus();
        return condition();
    }

    /** The server's keyboard focus at each change seen while waiting (looked at every round, so a
        focus held for less than a round may go unseen), oldest first, with the time of the change
        on the framework's millisecond counter: a failure's message tells how the focus got where
        it is. */
    struct FocusChange
    {
        double ms;
        Window window;
    };
    std::deque<FocusChange> focusChanges;

    void noteFocus()
    {
        if (display == nullptr)
            return;
        Window focus = None;
        int revert = 0;
        XGetInputFocus (display, &focus, &revert);
        if (! focusChanges.empty() && focusChanges.back().window == focus)
            return;
        focusChanges.push_back ({ juce::Time::getMillisecondCounterHiRes(), focus });
        while (focusChanges.size() > 16)
            focusChanges.pop_front();
    }

    /** Moves the pointer to a point of a component and waits until the framework has seen it
        there (a press it has not seen the pointer for goes to the wrong component). */
    bool moveOnto (juce::Component& target, juce::Point<int> local)
    {
        const auto screen = target.localPointToGlobal (local);
        XTestFakeMotionEvent (display, -1, screen.x, screen.y, CurrentTime);
        XSync (display, False);
        return settle ([&] { return target.isMouseOver (true) && juce::Desktop::getMousePosition() == screen; });
    }
    bool moveOnto (juce::Component& target) { return moveOnto (target, target.getLocalBounds().getCentre()); }

    /** Presses and releases the left button where the pointer is, and waits until the framework
        has handled the release. The server delivers the release 100 ms after the press, as a hand
        would, so the framework handles the press on its own first. */
    bool click()
    {
        Clicks clicks;
        XTestFakeButtonEvent (display, 1, True, CurrentTime);
        XTestFakeButtonEvent (display, 1, False, 100);
        XSync (display, False);
        return settle ([&] { return clicks.downs == 1 && clicks.ups == 1; });
    }

    /** Types keys (each pressed and released). */
    void type (const std::vector<KeySym>& keys)
    {
        for (auto key : keys)
        {
            const auto code = XKeysymToKeycode (display, key);
            XTestFakeKeyEvent (display, code, True, CurrentTime);
            XTestFakeKeyEvent (display, code, False, CurrentTime);
        }
        XSync (display, False);
    }

    Display* display;
    bool available = false;

private:
    /** Counts the presses and releases the framework handles anywhere while it exists. */
    struct Clicks : juce::MouseListener
    {
        Clicks() { juce::Desktop::getInstance().addGlobalMouseListener (this); }
        ~Clicks() override { juce::Desktop::getInstance().removeGlobalMouseListener (this); }
        void mouseDown (const juce::MouseEvent&) override { ++downs; }
        void mouseUp (const juce::MouseEvent&) override { ++ups; }
        int downs = 0, ups = 0;
    };

    void wakeFramework()
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
        {
            auto* peer = desktop.getComponent (i)->getPeer();
            if (peer == nullptr)
                continue;
            XEvent event {};
            event.xclient.type = ClientMessage;
            event.xclient.window = (Window) (juce::pointer_sized_uint) peer->getNativeHandle();
            event.xclient.message_type = wakeAtom;
            event.xclient.format = 32;
            XSendEvent (display, event.xclient.window, False, NoEventMask, &event);
            break;
        }
        XSync (display, False);
    }

    Atom wakeAtom = None;
};

/** Counts the keys the framework hands to some of the plug-in's components (the settings window,
    the editor): a key the framework receives goes to its focused component or its window, and from
    there up the parents, which a key listener sees. */
struct FrameworkKeys : juce::KeyListener
{
    FrameworkKeys (juce::Component& a, juce::Component& b) : watched { &a, &b }
    {
        for (auto* c : watched)
            c->addKeyListener (this);
    }
    ~FrameworkKeys() override
    {
        for (auto* c : watched)
            c->removeKeyListener (this);
    }
    bool keyPressed (const juce::KeyPress&, juce::Component*) override
    {
        ++count;
        return false;
    }
    std::array<juce::Component*, 2> watched;
    int count = 0;
};

/** Types a key that the host's window must get, and the plug-in not. Whatever hands the focus
    back may still be on its way: the key is typed once the host has the focus, or once the wait
    for it timed out. */
inline ::testing::AssertionResult hostGetsTypedKey (XTestUser& user, XHostWindow& host, FrameworkKeys& plugin, KeySym key)
{
    user.settle ([&] { return host.hasFocus(); });
    const auto before = host.keys().size();
    const auto pluginBefore = plugin.count;
    user.type ({ key });
    if (! user.settle ([&] { return host.keys().size() > before; }))
        return ::testing::AssertionFailure() << "the host's window got no key";
    if (host.keys().back() != key)
        return ::testing::AssertionFailure() << "the host got another key";
    user.settle ([] { return false; }, 5); // a key the plug-in got as well would arrive meanwhile
    if (plugin.count != pluginBefore)
        return ::testing::AssertionFailure() << "the plug-in got the key as well";
    return ::testing::AssertionSuccess();
}

/** Types a digit that a text field must show, and the host's window must not get. */
inline ::testing::AssertionResult fieldGetsTypedDigit (XTestUser& user, XHostWindow& host, juce::TextEditor& field, int digit)
{
    const auto before = host.keys().size();
    const auto shown = field.getText().length();
    user.type ({ (KeySym) (XK_0 + digit) });
    if (! user.settle ([&] { return field.getText().length() > shown || field.getText() == juce::String (digit); }))
        return ::testing::AssertionFailure() << "the field shows \"" << field.getText() << "\"";
    if (! field.getText().endsWith (juce::String (digit)))
        return ::testing::AssertionFailure() << "the field shows \"" << field.getText() << "\"";
    if (host.keys().size() != before)
        return ::testing::AssertionFailure() << "the host got the key as well";
    return ::testing::AssertionSuccess();
}
} // namespace wek::test

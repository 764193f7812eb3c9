#include "platform/window/HostKeyFocus.h"

#include "platform/window/X11Windows.h"

#include <optional>
#include <utility>

#if JUCE_LINUX || JUCE_BSD
namespace wek::platform
{
namespace
{
/** Where the keys go back to: the focus last seen outside the plug-in's windows while the pointer
    was over one of them or one was about to be shown. One for all the plug-in's windows, so that a
    window that comes up after a click on another (the settings window, opened from the editor,
    which the click gave the focus) hands the keys to the host rather than to the other window.
    [message thread] */
std::optional<x11::KeyFocus>& hostFocus()
{
    static std::optional<x11::KeyFocus> focus;
    return focus;
}

/** The focus last looked at for hostFocus (a pointer moving over a window asks at every move);
    shared like it, so that a focus seen again after another was remembered counts again. */
std::optional<x11::KeyFocus>& lastSeenFocus()
{
    static std::optional<x11::KeyFocus> focus;
    return focus;
}

/** The one of the plug-in's windows (any window the framework made here) a focus is on, if any. */
juce::ComponentPeer* ownWindowAt (const x11::KeyFocus& focus)
{
    if (focus.kind != x11::KeyFocus::Kind::window)
        return nullptr;
    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
        if (auto* peer = juce::ComponentPeer::getPeer (i))
            if (x11::isWithin (focus.window, (x11::WindowId) peer->getNativeHandle()))
                return peer;
    return nullptr;
}

/** Whether a focus is on one of the plug-in's windows. */
bool isOnOwnWindow (const x11::KeyFocus& focus) { return ownWindowAt (focus) != nullptr; }

/** Remembers where the keys go back to: the focus now, unless it is on one of the plug-in's
    windows or between two clients' windows. */
void rememberFocus()
{
    const auto focus = x11::getInputFocus();
    if (! focus || focus == lastSeenFocus())
        return;
    lastSeenFocus() = focus;
    if (isOnOwnWindow (*focus))
        return;
    // A window manager passes the focus through such a place on its way to a client: when a
    // window it focused goes (the settings window hidden), the server first reverts the focus to
    // the window under the pointer, and openbox parks it on its check window before it picks a
    // client. Seen then (the pointer moving over the editor, the settings window shown again),
    // it would be where the keys were handed back to, and they would reach nobody.
    if (x11::isBetweenClients (*focus))
        return;
    // A window manager focuses a host's top-level window (on a click in it, when a window
    // above goes), while the host keeps its keys in a window of its own inside: that one stays
    // where the keys go back to.
    if (const auto& kept = hostFocus(); kept && kept->kind == x11::KeyFocus::Kind::window
                                        && focus->kind == x11::KeyFocus::Kind::window && kept->window != focus->window
                                        && x11::isWithin (kept->window, focus->window))
        return;
    hostFocus() = *focus;
}

/** Whether a text field of the plug-in (or another component that holds the keys, an open list
    pop-up) has the keyboard focus: it keeps the keys while typed in. A value box's type-in sits on
    its box's top-level component, outside the component that owns the tracker, so any counts. */
bool keysHolderHasFocus()
{
    return HostKeyFocus::holdsKeys (juce::Component::getCurrentlyFocusedComponent());
}

/** The text field being typed in in a window: the focused one, or the one of a type-in held modal
    there (while another window has the server's focus, the framework names no focused component;
    it may also have focused another component of the window). */
juce::TextEditor* openTypeIn (juce::Component& window)
{
    if (auto* field = dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent());
        field != nullptr && field->getPeer() == window.getPeer())
        return field;
    auto* modal = juce::Component::getCurrentlyModalComponent();
    if (modal == nullptr || modal->getPeer() == nullptr || modal->getPeer() != window.getPeer())
        return nullptr;
    if (auto* label = dynamic_cast<juce::Label*> (modal))
        return label->getCurrentTextEditor();
    return dynamic_cast<juce::TextEditor*> (modal);
}

/** Gives a window of the plug-in the server's keyboard focus, as of now. */
void takeServerFocus (juce::ComponentPeer& peer)
{
    x11::setInputFocus ({ x11::KeyFocus::Kind::window, (x11::WindowId) peer.getNativeHandle() });
}
} // namespace

/** How many windows watch the pointer through the desktop now. */
int& pointerWatches()
{
    static int count = 0;
    return count;
}

/** Watches the pointer over the window and the keyboard focus inside the plug-in, hands the
    server's focus back after a release, after a text field closed, and for a short while after the
    window was shown, and makes a window inside the host's window take key events only while a text
    field of it has the focus.

    The pointer is watched through the desktop (so that the moves the desktop reports while a modal
    component blocks the window count too) only from the moment it is seen over the window until it
    left with no button held and no modal component up, or the window is no longer viewable: the
    desktop polls the pointer's position, a round trip to the server each time, for as long as any
    listener watches there. A listener on the window itself sees the pointer come in. */
struct HostKeyFocus::Tracker final : private juce::MouseListener,
                                     private juce::FocusChangeListener,
                                     private juce::ComponentListener,
                                     private juce::AsyncUpdater,
                                     private juce::Timer
{
    /** How long after a show the focus a window manager gives the window is handed back, and how
        often it is looked for meanwhile, in ms. A window manager answers the map and the raise
        request in its own time; each look is one or two requests to the server. */
    static constexpr int showWatchMs = 1000, showWatchIntervalMs = 20;
    /** How often, in ms, a watched window is checked for being viewable: a host that hides its
        window (unmaps it or an ancestor) under the pointer tells the window nothing, and the
        framework still sees the pointer over it. One round trip each. */
    static constexpr int viewableCheckIntervalMs = 500;

    Tracker (juce::Component& w, Placement p) : window (w), placement (p)
    {
        window.addMouseListener (&entry, true);
        window.addComponentListener (this);
        juce::Desktop::getInstance().addFocusChangeListener (this);
        syncKeyEvents();
    }
    ~Tracker() override
    {
        stopWatchingPointer();
        window.removeMouseListener (&entry);
        window.removeComponentListener (this);
        juce::Desktop::getInstance().removeFocusChangeListener (this);
        cancelPendingUpdate();
        stopTimer();
        // Closed while it held the keys (a text field being typed in): they go back now rather
        // than to whatever the server picks once the window is gone.
        if (const auto focus = x11::getInputFocus(); focus && hostFocus() && ownWindow() != 0 && isWithinWindow (*focus))
            x11::setInputFocus (*hostFocus());
    }

    /** The window is about to be shown or raised: whoever has the focus now, unless it is one of
        the plug-in's windows, is where the keys go back to once the window manager has had its say. */
    void aboutToShow()
    {
        if (ownWindow() == 0)
            return;
        syncKeyEvents();
        rememberFocus();
        watchFocusFor (showWatchMs);
    }

    /** The window system's focus came to the window with nothing in it to take it: decided once
        the focus event has been handled everywhere (a type-in the framework focuses meanwhile
        keeps it). */
    void focusArrived()
    {
        handBackDue = true;
        triggerAsyncUpdate();
    }

    /** Hands the focus back (handBack) every showWatchIntervalMs for the given time from now. */
    void watchFocusFor (int ms)
    {
        showWatchEndMs = juce::jmax (showWatchEndMs, juce::Time::getMillisecondCounterHiRes() + ms);
        startTimer (showWatchIntervalMs);
    }

    /** Gives the focus back when one of the plug-in's windows holds it for no text field and no
        button is held. A type-in held open in the window that has the server's focus takes the
        keys instead: the framework, seeing a window's focus come in, focuses the component that
        had the focus when the window last lost it (an editable label, which takes it on a press),
        even when a type-in opened since has it (after a click whose press and release it handled
        before that focus event). */
    void handBack()
    {
        syncKeyEvents();
        if (! hostFocus() || juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown() || keysHolderHasFocus())
            return;
        const auto focus = x11::getInputFocus();
        auto* focused = focus ? ownWindowAt (*focus) : nullptr;
        if (focused == nullptr)
            return;
        if (auto* field = openTypeIn (focused->getComponent()))
        {
            field->grabKeyboardFocus();
            syncKeyEvents();
            return;
        }
        // A window manager may focus the window again right after this (a second focus for one
        // show: the map, then the raise's activation request). Coming before the framework has
        // read the loss, that focus goes unseen: the framework takes its window for focused all
        // along and reports no focus arriving. So the focus is looked at again for a while.
        if (x11::setInputFocus (*hostFocus()))
            watchFocusFor (showWatchMs);
    }

private:
    /** Sees the pointer come into the window (a move or a press where it was already over it, when
        the window was shown under it) while the desktop does not watch it for the window. */
    struct PointerEntry final : juce::MouseListener
    {
        explicit PointerEntry (Tracker& t) : tracker (t) {}
        void mouseEnter (const juce::MouseEvent& e) override { tracker.pointerCameIn (e); }
        void mouseMove (const juce::MouseEvent& e) override { tracker.pointerCameIn (e); }
        void mouseDown (const juce::MouseEvent& e) override { tracker.pointerCameIn (e); }
        Tracker& tracker;
    };

    /** Checks now and then that a window whose pointer is watched is still viewable. */
    struct ViewableCheck final : juce::Timer
    {
        explicit ViewableCheck (Tracker& t) : tracker (t) {}
        void timerCallback() override { tracker.checkViewable(); }
        Tracker& tracker;
    };

    x11::WindowId ownWindow() const
    {
        auto* peer = window.getPeer();
        return peer != nullptr ? (x11::WindowId) peer->getNativeHandle() : 0;
    }

    bool isWithinWindow (const x11::KeyFocus& focus) const
    {
        return focus.kind == x11::KeyFocus::Kind::window && x11::isWithin (focus.window, ownWindow());
    }

    bool isInside (const juce::Component* c) const { return c != nullptr && (c == &window || window.isParentOf (c)); }
    bool isInside (const juce::MouseEvent& e) const { return isInside (e.eventComponent); }

    /** The pointer is over the window with no button held: whoever has the focus now, unless it
        is one of the plug-in's windows, is where the keys go back to. */
    void rememberHostFocus (const juce::MouseEvent& e)
    {
        if (isInside (e) && ! e.mods.isAnyMouseButtonDown() && ownWindow() != 0)
            rememberFocus();
    }

    /** A window inside the host's window takes key events exactly while a text field on it has the
        focus (the framework types into it through that window); otherwise every key typed over it
        goes on to the host's window. */
    void syncKeyEvents()
    {
        if (placement != Placement::insideHostWindow)
            return;
        const auto w = ownWindow();
        if (w == 0)
        {
            keysWindow = 0;
            return;
        }
        auto* holder = juce::Component::getCurrentlyFocusedComponent();
        const bool wanted = HostKeyFocus::holdsKeys (holder) && holder->getPeer() != nullptr && holder->getPeer() == window.getPeer();
        if (w == keysWindow && wanted == keysSelected)
            return;
        if (x11::selectKeyEvents (w, wanted))
        {
            keysWindow = w;
            keysSelected = wanted;
        }
    }

    void pointerCameIn (const juce::MouseEvent& e)
    {
        // A window the host hid may still see the pointer's last place handled again.
        if (watchingPointer || ! window.isShowing() || ! x11::isViewable (ownWindow()))
            return;
        watchingPointer = true;
        ++pointerWatches();
        juce::Desktop::getInstance().addGlobalMouseListener (this);
        viewableCheck.startTimer (viewableCheckIntervalMs);
        // The desktop's listeners have had this event already.
        rememberHostFocus (e);
    }

    void stopWatchingPointer()
    {
        if (! watchingPointer)
            return;
        watchingPointer = false;
        --pointerWatches();
        juce::Desktop::getInstance().removeGlobalMouseListener (this);
        viewableCheck.stopTimer();
    }

    /** Whether the pointer may still be over the window, or come back to it in a way the window
        does not see (a button held, a modal component that blocks the window's own events). */
    bool pointerMayBeOver() const
    {
        if (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown() || juce::Component::getCurrentlyModalComponent() != nullptr)
            return true;
        for (const auto& source : juce::Desktop::getInstance().getMouseSources())
            if (isInside (source.getComponentUnderMouse()))
                return true;
        return false;
    }

    void checkPointerWatch()
    {
        if (watchingPointer && (! window.isShowing() || ! pointerMayBeOver()))
            stopWatchingPointer();
    }

    void checkViewable()
    {
        if (watchingPointer && ! x11::isViewable (ownWindow()))
            stopWatchingPointer();
    }

    void mouseEnter (const juce::MouseEvent& e) override { rememberHostFocus (e); }
    void mouseMove (const juce::MouseEvent& e) override { rememberHostFocus (e); }
    void mouseExit (const juce::MouseEvent&) override
    {
        // Decide once the pointer's new place has been handled everywhere.
        leftSomewhere = true;
        triggerAsyncUpdate();
    }
    void mouseUp (const juce::MouseEvent& e) override
    {
        // A window manager offers the host's window the focus for a click in it, and the host may
        // take it then (into a focus window of its own), at the click's time: a text field typed
        // in here (opened by this release or before) takes the focus again after the click, so
        // that such an offer, handled before or after this, leaves the keys with the field.
        if (auto* peer = window.getPeer(); peer != nullptr && isInside (e))
            if (auto* field = openTypeIn (window))
            {
                takeServerFocus (*peer);
                field->grabKeyboardFocus();
            }
        // A text field the release opened takes the keys before anything is typed into it.
        syncKeyEvents();
        // The release may open a text field (a value box types in on release): decide once the
        // release has been handled everywhere.
        handBackDue = handBackDue || isInside (e);
        leftSomewhere = true;
        triggerAsyncUpdate();
    }
    // A text field opened or closed (Return, Escape, a click elsewhere) or the focus moved inside
    // the plug-in: the window takes key events now, and the focus is handed back once the change
    // has been handled everywhere.
    void globalFocusChanged (juce::Component*) override
    {
        syncKeyEvents();
        handBackDue = true;
        triggerAsyncUpdate();
        // A type-in that just closed (on a press elsewhere, say) may leave the framework focusing
        // its window a moment later, as the press or its release is handled: the keys are handed
        // back for a short while, as after a show.
        const bool typing = keysHolderHasFocus();
        if (std::exchange (wasTyping, typing) && ! typing)
            watchFocusFor (showWatchMs);
    }
    void handleAsyncUpdate() override
    {
        if (std::exchange (handBackDue, false))
            handBack();
        if (std::exchange (leftSomewhere, false))
            checkPointerWatch();
    }
    void timerCallback() override
    {
        handBack();
        if (juce::Time::getMillisecondCounterHiRes() >= showWatchEndMs)
            stopTimer();
    }

    // The window's native window changed (put on the desktop, its parent's re-created) or it was
    // hidden.
    void componentParentHierarchyChanged (juce::Component&) override
    {
        syncKeyEvents();
        checkPointerWatch();
    }
    void componentVisibilityChanged (juce::Component&) override { checkPointerWatch(); }

    juce::Component& window;
    const Placement placement;
    PointerEntry entry { *this };
    ViewableCheck viewableCheck { *this };
    double showWatchEndMs = 0.0;
    bool wasTyping = false;
    bool watchingPointer = false;
    bool handBackDue = false, leftSomewhere = false;
    /** The native window whose key events were last set, and whether it takes them. */
    x11::WindowId keysWindow = 0;
    bool keysSelected = true;
};

HostKeyFocus::HostKeyFocus (juce::Component& window, Placement placement) : tracker (std::make_unique<Tracker> (window, placement)) {}
HostKeyFocus::~HostKeyFocus() = default;

bool HostKeyFocus::switchesByNewWindow() noexcept { return false; }
bool HostKeyFocus::takesFocusItself() noexcept { return false; }

void HostKeyFocus::giveKeysTo (juce::Component& field)
{
    // Focusing the field gives its window the server's focus (the framework's peer asks for it
    // whenever a component of an unfocused window takes the focus): where the focus is now is where
    // the keys go back to.
    if (auto* peer = field.getPeer(); peer != nullptr && ! peer->isFocused())
        rememberFocus();
    field.grabKeyboardFocus();
}

void HostKeyFocus::update() { tracker->handBack(); }
void HostKeyFocus::focusArrived() { tracker->focusArrived(); }
void HostKeyFocus::aboutToShow() { tracker->aboutToShow(); }
int HostKeyFocus::pointerWatchCount() noexcept { return pointerWatches(); }
} // namespace wek::platform
#endif

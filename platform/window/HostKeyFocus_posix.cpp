#include "platform/window/HostKeyFocus.h"

#include "platform/window/X11Windows.h"

#include <optional>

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

/** Whether a focus is on one of the plug-in's windows (any window the framework made here). */
bool isOnOwnWindow (const x11::KeyFocus& focus)
{
    if (focus.kind != x11::KeyFocus::Kind::window)
        return false;
    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
        if (auto* peer = juce::ComponentPeer::getPeer (i))
            if (x11::isWithin (focus.window, (x11::WindowId) peer->getNativeHandle()))
                return true;
    return false;
}

/** Whether a text field of the plug-in has the keyboard focus: it keeps the keys while typed in.
    A value box's type-in sits on its box's top-level component, outside the component that owns
    the tracker, so any text field counts. */
bool textEditorHasFocus()
{
    return dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()) != nullptr;
}
} // namespace

/** Watches the pointer over the window (through the desktop, so that presses a modal editor
    blocks count too) and the keyboard focus inside the plug-in, and hands the server's focus back
    after a release, after a text field closed, and for a short while after the window was shown. */
struct HostKeyFocus::Tracker final : private juce::MouseListener,
                                     private juce::FocusChangeListener,
                                     private juce::AsyncUpdater,
                                     private juce::Timer
{
    /** How long after a show the focus a window manager gives the window is handed back, and how
        often it is looked for meanwhile, in ms. A window manager answers the map and the raise
        request in its own time; each look is one or two requests to the server. */
    static constexpr int showWatchMs = 1000, showWatchIntervalMs = 20;

    explicit Tracker (juce::Component& w) : window (w)
    {
        juce::Desktop::getInstance().addGlobalMouseListener (this);
        juce::Desktop::getInstance().addFocusChangeListener (this);
    }
    ~Tracker() override
    {
        juce::Desktop::getInstance().removeGlobalMouseListener (this);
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
        rememberFocus();
        showWatchEndMs = juce::Time::getMillisecondCounterHiRes() + showWatchMs;
        startTimer (showWatchIntervalMs);
    }

    /** Gives the focus back when one of the plug-in's windows holds it for no text field and no
        button is held. */
    void handBack()
    {
        if (! hostFocus() || juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown() || textEditorHasFocus())
            return;
        if (const auto focus = x11::getInputFocus(); focus && isOnOwnWindow (*focus))
            x11::setInputFocus (*hostFocus());
    }

private:
    x11::WindowId ownWindow() const
    {
        auto* peer = window.getPeer();
        return peer != nullptr ? (x11::WindowId) peer->getNativeHandle() : 0;
    }

    bool isWithinWindow (const x11::KeyFocus& focus) const
    {
        return focus.kind == x11::KeyFocus::Kind::window && x11::isWithin (focus.window, ownWindow());
    }

    bool isInside (const juce::MouseEvent& e) const
    {
        auto* c = e.eventComponent;
        return c != nullptr && (c == &window || window.isParentOf (c));
    }

    void rememberFocus()
    {
        const auto focus = x11::getInputFocus();
        if (! focus || focus == lastSeenFocus())
            return;
        lastSeenFocus() = focus;
        if (isOnOwnWindow (*focus))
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

    /** The pointer is over the window with no button held: whoever has the focus now, unless it
        is one of the plug-in's windows, is where the keys go back to. */
    void rememberHostFocus (const juce::MouseEvent& e)
    {
        if (isInside (e) && ! e.mods.isAnyMouseButtonDown() && ownWindow() != 0)
            rememberFocus();
    }

    void mouseEnter (const juce::MouseEvent& e) override { rememberHostFocus (e); }
    void mouseMove (const juce::MouseEvent& e) override { rememberHostFocus (e); }
    void mouseUp (const juce::MouseEvent& e) override
    {
        // The release may open a text field (a value box types in on release): decide once the
        // release has been handled everywhere.
        if (isInside (e))
            triggerAsyncUpdate();
    }
    // A text field closed (Return, Escape, a click elsewhere) or the focus moved inside the
    // plug-in: decide once the change has been handled everywhere.
    void globalFocusChanged (juce::Component*) override { triggerAsyncUpdate(); }
    void handleAsyncUpdate() override { handBack(); }
    void timerCallback() override
    {
        handBack();
        if (juce::Time::getMillisecondCounterHiRes() >= showWatchEndMs)
            stopTimer();
    }

    juce::Component& window;
    double showWatchEndMs = 0.0;
};

HostKeyFocus::HostKeyFocus (juce::Component& window) : tracker (std::make_unique<Tracker> (window)) {}
HostKeyFocus::~HostKeyFocus() = default;

bool HostKeyFocus::switchesByNewWindow() noexcept { return false; }
bool HostKeyFocus::takesFocusItself() noexcept { return false; }

void HostKeyFocus::update() { tracker->handBack(); }
void HostKeyFocus::aboutToShow() { tracker->aboutToShow(); }
} // namespace wek::platform
#endif

#include "platform/window/HostKeyFocus.h"

#include "platform/window/X11Windows.h"

#include <optional>

#if JUCE_LINUX || JUCE_BSD
namespace wek::platform
{
/** Watches the pointer over the window (through the desktop, so that presses a modal editor
    blocks count too) and hands the server's focus back after a release, and for a short while
    after the window was shown. */
struct HostKeyFocus::Tracker final : private juce::MouseListener, private juce::AsyncUpdater, private juce::Timer
{
    /** How long after a show the focus a window manager gives the window is handed back, and how
        often it is looked for meanwhile, in ms. A window manager answers the map and the raise
        request in its own time; each look is one or two requests to the server. */
    static constexpr int showWatchMs = 1000, showWatchIntervalMs = 20;

    explicit Tracker (juce::Component& w) : window (w) { juce::Desktop::getInstance().addGlobalMouseListener (this); }
    ~Tracker() override
    {
        juce::Desktop::getInstance().removeGlobalMouseListener (this);
        cancelPendingUpdate();
        stopTimer();
    }

    /** The window is about to be shown or raised: whoever has the focus now, unless it is this
        window, is where the keys go back to once the window manager has had its say. */
    void aboutToShow()
    {
        if (ownWindow() == 0)
            return;
        if (const auto focus = x11::getInputFocus(); focus && ! isOwn (*focus))
            hostFocus = *focus;
        showWatchEndMs = juce::Time::getMillisecondCounterHiRes() + showWatchMs;
        startTimer (showWatchIntervalMs);
    }

    /** Gives the focus back when the window holds it for no text editor and no button is held. */
    void handBack()
    {
        if (! hostFocus || juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown() || textEditorHasFocus())
            return;
        if (const auto focus = x11::getInputFocus(); focus && isOwn (*focus))
            x11::setInputFocus (*hostFocus);
    }

private:
    x11::WindowId ownWindow() const
    {
        auto* peer = window.getPeer();
        return peer != nullptr ? (x11::WindowId) peer->getNativeHandle() : 0;
    }

    bool isOwn (const x11::KeyFocus& focus) const
    {
        return focus.kind == x11::KeyFocus::Kind::window && x11::isWithin (focus.window, ownWindow());
    }

    bool textEditorHasFocus() const
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        return focused != nullptr && window.isParentOf (focused) && dynamic_cast<juce::TextEditor*> (focused) != nullptr;
    }

    bool isInside (const juce::MouseEvent& e) const
    {
        auto* c = e.eventComponent;
        return c != nullptr && (c == &window || window.isParentOf (c));
    }

    /** The pointer is over the window with no button held: whoever has the focus now, unless it
        is this window, is where the keys go back to. */
    void rememberHostFocus (const juce::MouseEvent& e)
    {
        if (! isInside (e) || e.mods.isAnyMouseButtonDown() || ownWindow() == 0)
            return;
        if (const auto focus = x11::getInputFocus(); focus && ! isOwn (*focus))
            hostFocus = *focus;
    }

    void mouseEnter (const juce::MouseEvent& e) override { rememberHostFocus (e); }
    void mouseMove (const juce::MouseEvent& e) override { rememberHostFocus (e); }
    void mouseUp (const juce::MouseEvent& e) override
    {
        // The release may open a text editor (a value tile types in on release): decide once the
        // release has been handled everywhere.
        if (isInside (e))
            triggerAsyncUpdate();
    }
    void handleAsyncUpdate() override { handBack(); }
    void timerCallback() override
    {
        handBack();
        if (juce::Time::getMillisecondCounterHiRes() >= showWatchEndMs)
            stopTimer();
    }

    juce::Component& window;
    std::optional<x11::KeyFocus> hostFocus;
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

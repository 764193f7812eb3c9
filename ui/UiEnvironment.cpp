#include "ui/UiEnvironment.h"

#include "platform/window/NativeWindowSystem.h"

#include <algorithm>
#include <cmath>
#include <vector>

#if JUCE_LINUX || JUCE_BSD
 #include <cerrno>
 #include <spawn.h>
 #include <sys/wait.h>

extern char** environ;
#endif

namespace wek::ui
{
namespace
{
/** The framework's own clock, timers and pointer.

    On X11 the pointer position and a window's minimised and viewable states are each a round trip
    to the server, and a paint pass asks them once per control (a page of buttons asked hundreds of
    times a frame). The pointer's answer is kept for a few milliseconds, less than one frame: one
    pass asks once, the next frame asks anew; moving the pointer from here forgets the kept
    position. A window's states change seldom and are kept longer (windowStateLifetimeMs). */
class FrameworkUiEnvironment final : public UiEnvironment
{
public:
    /** How long a pointer position is reused, in ms. */
    static constexpr double answerLifetimeMs = 4.0;
    /** How long a window's viewable and minimised states are reused, in ms. Every tick of every
        view asks them (each view's timer on its own, so a lifetime shorter than the gap between
        two views' ticks kept nothing: a round trip a tick, hundreds a second, each of which waits
        as long as a busy server takes to answer); a host hides, shows or minimises its window
        seldom, and a view that sees its window hidden stops drawing: a window costs about ten
        requests a second for each state, and a window shown again is drawn anew within this time. */
    static constexpr double windowStateLifetimeMs = 100.0;

    double nowMs() override { return juce::Time::getMillisecondCounterHiRes(); }

    void startTimer (juce::Timer& timer, int intervalMs) override { timer.startTimer (intervalMs); }
    void stopTimer (juce::Timer& timer) override { timer.stopTimer(); }
    bool isTimerRunning (const juce::Timer& timer) override { return timer.isTimerRunning(); }

    void callAfterDelay (int delayMs, std::function<void()> function) override
    {
        juce::Timer::callAfterDelay (delayMs, std::move (function));
    }

    juce::Point<int> mousePosition() override
    {
        if (! isFresh (mouseAskedMs))
        {
            mouse = juce::Desktop::getMousePosition();
            mouseAskedMs = nowMs();
        }
        return mouse;
    }

    void setMousePosition (juce::Point<float> screenPosition) override
    {
        juce::Desktop::getInstance().getMainMouseSource().setScreenPosition (screenPosition);
        mouseAskedMs = pointersAskedMs = -1.0e9;
    }

    bool hideCursorForDrag (juce::MouseInputSource source) override
    {
        bool switched = false;
        if (! source.isTouch() && ! source.isUnboundedMouseMovementEnabled())
        {
            source.enableUnboundedMouseMovement (true, false);
            switched = true;
        }
        showNoCursor (source);
        return switched;
    }

    void endUnboundedMovement (juce::MouseInputSource source) override { source.enableUnboundedMouseMovement (false, false); }

    void showNoCursor (juce::MouseInputSource source) override
    {
        source.showMouseCursor (juce::MouseCursor::NoCursor);
        source.forceMouseCursorUpdate();
    }

    void revealCursor (juce::MouseInputSource source) override
    {
        source.revealCursor();
        source.forceMouseCursorUpdate();
        source.triggerFakeMove();
    }

    juce::Point<float> pointerPosition (juce::MouseInputSource source) override
    {
        // Already divided by the desktop's global scale factor.
        return source.getScreenPosition();
    }

    juce::Array<PointerState> pointers() override
    {
        juce::Array<PointerState> result;
        const auto& sources = juce::Desktop::getInstance().getMouseSources();
        if (! isFresh (pointersAskedMs) || pointerPositions.size() != (size_t) sources.size())
        {
            pointerPositions.clear();
            for (auto& source : sources)
                pointerPositions.push_back (source.getScreenPosition()); // already divided by the global scale
            pointersAskedMs = nowMs();
        }
        for (int i = 0; i < sources.size(); ++i)
        {
            const auto& source = sources.getReference (i);
            PointerState state;
            state.isMouse = source.isMouse();
            state.isButtonDown = source.isDragging();
            state.hasDraggedBeyondThreshold = source.hasMovedSignificantlySincePressed();
            state.componentUnderPointer = source.getComponentUnderMouse();
            state.screenPosition = pointerPositions[(size_t) i];
            result.add (state);
        }
        return result;
    }

    bool isAnyMouseButtonDown() override { return juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown(); }

    /** What juce::Component::isShowing answers, with the window's minimised state kept briefly,
        and false while the window system does not show the window (isWindowViewable). */
    bool isShowing (const juce::Component& component) override
    {
        const auto* top = &component;
        for (;; top = top->getParentComponent())
        {
            if (! top->isVisible())
                return false;
            if (top->getParentComponent() == nullptr)
                break;
        }
        auto* peer = top->getPeer();
        return peer != nullptr && isViewable (*peer) && ! isMinimised (*peer);
    }

    bool isWindowViewable (const juce::Component& component) override
    {
        auto* peer = component.getPeer();
        return peer == nullptr || isViewable (*peer);
    }

    juce::ModifierKeys modifierKeys() override { return window_geometry::heldModifierKeys(); }

    juce::Component* componentUnderMouse() override
    {
        // Searches the desktop's windows from the front-most one down.
        return juce::Desktop::getInstance().findComponentAt (juce::Desktop::getMousePosition());
    }

    void copyTextToClipboard (const juce::String& text) override { juce::SystemClipboard::copyTextToClipboard (text); }

    bool openWithDefaultHandler (const juce::File& file) override
    {
#if JUCE_LINUX || JUCE_BSD
        // The framework's opener builds a shell command line from the path; here the path is only
        // ever an argument. The shell starts the handler in the background and returns at once, so
        // no child is left to reap.
        const auto path = file.getFullPathName();
        const char* const argv[] = { "sh", "-c", "xdg-open \"$1\" >/dev/null 2>&1 &", "sh", path.toRawUTF8(), nullptr };
        pid_t pid = 0;
        if (posix_spawn (&pid, "/bin/sh", nullptr, nullptr, const_cast<char* const*> (argv), environ) != 0)
            return false;
        int status = 0;
        while (waitpid (pid, &status, 0) < 0 && errno == EINTR) {}
        return WIFEXITED (status) && WEXITSTATUS (status) == 0;
#else
        return juce::URL (file).launchInDefaultBrowser();
#endif
    }

private:
    /** A window's answer to one question, and when it was asked. */
    struct WindowAnswer
    {
        const juce::ComponentPeer* peer;
        void* window;
        double askedMs;
        bool answer;
    };

    bool isFresh (double askedMs, double lifetimeMs = answerLifetimeMs) { return std::abs (nowMs() - askedMs) < lifetimeMs; }

    /** The kept answer of a window, asked anew once it is older than the lifetime. */
    template <typename Ask>
    bool keptAnswer (std::vector<WindowAnswer>& answers, juce::ComponentPeer& peer, double lifetimeMs, Ask ask)
    {
        for (auto& kept : answers)
            if (kept.peer == &peer && kept.window == peer.getNativeHandle())
            {
                if (! isFresh (kept.askedMs, lifetimeMs))
                {
                    kept.answer = ask (peer);
                    kept.askedMs = nowMs();
                }
                return kept.answer;
            }
        // Windows come and go: forget the stale entries before keeping a new one.
        answers.erase (std::remove_if (answers.begin(), answers.end(),
                                       [&] (const WindowAnswer& kept) { return ! isFresh (kept.askedMs, lifetimeMs); }),
                       answers.end());
        const auto answer = ask (peer);
        answers.push_back ({ &peer, peer.getNativeHandle(), nowMs(), answer });
        return answer;
    }

    bool isMinimised (juce::ComponentPeer& peer)
    {
        return keptAnswer (minimisedStates, peer, windowStateLifetimeMs, [] (juce::ComponentPeer& p) { return p.isMinimised(); });
    }

    bool isViewable (juce::ComponentPeer& peer)
    {
        return keptAnswer (viewableStates, peer, windowStateLifetimeMs,
                           [] (juce::ComponentPeer& p) { return window_geometry::isWindowViewable (p); });
    }

    juce::Point<int> mouse;
    double mouseAskedMs = -1.0e9, pointersAskedMs = -1.0e9;
    std::vector<juce::Point<float>> pointerPositions;
    std::vector<WindowAnswer> minimisedStates, viewableStates;
};

UiEnvironment* installedEnvironment = nullptr;
} // namespace

UiEnvironment& UiEnvironment::current()
{
    static FrameworkUiEnvironment framework;
    return installedEnvironment != nullptr ? *installedEnvironment : framework;
}

void UiEnvironment::install()
{
    if (installed)
        return;
    previous = installedEnvironment;
    installedEnvironment = this;
    installed = true;
}

void UiEnvironment::uninstall()
{
    if (! installed)
        return;
    // Environments are nested scopes; one that is not innermost only drops out of the chain.
    if (installedEnvironment == this)
        installedEnvironment = previous;
    installed = false;
}
} // namespace wek::ui

#include "ui/UiEnvironment.h"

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
/** The framework's own clock, timers and pointer. */
class FrameworkUiEnvironment final : public UiEnvironment
{
public:
    double nowMs() override { return juce::Time::getMillisecondCounterHiRes(); }

    void startTimer (juce::Timer& timer, int intervalMs) override { timer.startTimer (intervalMs); }
    void stopTimer (juce::Timer& timer) override { timer.stopTimer(); }
    bool isTimerRunning (const juce::Timer& timer) override { return timer.isTimerRunning(); }

    void callAfterDelay (int delayMs, std::function<void()> function) override
    {
        juce::Timer::callAfterDelay (delayMs, std::move (function));
    }

    juce::Point<int> mousePosition() override { return juce::Desktop::getMousePosition(); }

    void setMousePosition (juce::Point<float> screenPosition) override
    {
        juce::Desktop::getInstance().getMainMouseSource().setScreenPosition (screenPosition);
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
        for (auto& source : juce::Desktop::getInstance().getMouseSources())
        {
            PointerState state;
            state.isMouse = source.isMouse();
            state.isButtonDown = source.isDragging();
            state.hasDraggedBeyondThreshold = source.hasMovedSignificantlySincePressed();
            state.componentUnderPointer = source.getComponentUnderMouse();
            // Already divided by the desktop's global scale factor.
            state.screenPosition = source.getScreenPosition();
            result.add (state);
        }
        return result;
    }

    bool isAnyMouseButtonDown() override { return juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown(); }

    bool isShowing (const juce::Component& component) override { return component.isShowing(); }

    juce::ModifierKeys modifierKeys() override { return juce::ModifierKeys::getCurrentModifiersRealtime(); }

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

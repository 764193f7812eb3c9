#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace wek::ui
{
/** One pointer as the hover test sees it. */
struct PointerState
{
    /** Screen position in logical pixels. */
    juce::Point<float> screenPosition;
    /** Mouse-type pointers hover; touch and pen never do. */
    bool isMouse = true;
    /** A button of this pointer is held. */
    bool isButtonDown = false;
    /** Moved beyond the framework's drag threshold since its press. */
    bool hasDraggedBeyondThreshold = false;
    /** The component the pointer is over, or null. */
    juce::Component* componentUnderPointer = nullptr;
};

/** The clock, timers and pointer that the hover, animation and gesture code of the UI kit reads.

    The default environment is the framework's (high-resolution counter, juce::Timer, the desktop's
    pointer sources). A SimulatedUiEnvironment replaces it while it exists, so that the gallery and
    the tests drive time, timers and the pointer themselves. Message thread only. */
class UiEnvironment
{
public:
    virtual ~UiEnvironment() = default;

    /** [message thread] The high-resolution millisecond counter, in ms. */
    virtual double nowMs() = 0;

    /** [message thread] Starts (or restarts) a timer at the given interval in ms. */
    virtual void startTimer (juce::Timer& timer, int intervalMs) = 0;
    /** [message thread] Stops a timer; harmless when it is not running. */
    virtual void stopTimer (juce::Timer& timer) = 0;
    /** [message thread] Whether the timer is running. */
    virtual bool isTimerRunning (const juce::Timer& timer) = 0;
    /** [message thread] Calls the function once after a delay in ms. */
    virtual void callAfterDelay (int delayMs, std::function<void()> function) = 0;

    /** [message thread] The main mouse's screen position, in logical pixels. */
    virtual juce::Point<int> mousePosition() = 0;
    /** [message thread] Moves the main mouse pointer to a screen position. */
    virtual void setMousePosition (juce::Point<float> screenPosition) = 0;
    /** [message thread] Hides the cursor of a value drag's pointer (forced update) and, unless it is
        a touch pointer or already unbounded, lets it move without bounds; returns whether unbounded
        movement was switched on. */
    virtual bool hideCursorForDrag (juce::MouseInputSource source) = 0;
    /** [message thread] Switches unbounded movement off again. */
    virtual void endUnboundedMovement (juce::MouseInputSource source) = 0;
    /** [message thread] Shows no cursor on the pointer (forced update). */
    virtual void showNoCursor (juce::MouseInputSource source) = 0;
    /** [message thread] Brings the pointer's cursor back and lets hover under it be re-evaluated. */
    virtual void revealCursor (juce::MouseInputSource source) = 0;
    /** [message thread] The pointer's screen position in logical pixels. */
    virtual juce::Point<float> pointerPosition (juce::MouseInputSource source) = 0;
    /** [message thread] Every pointer source, in the framework's order. */
    virtual juce::Array<PointerState> pointers() = 0;
    /** [message thread] Whether any mouse button is down in the global modifier state. */
    virtual bool isAnyMouseButtonDown() = 0;
    /** [message thread] Whether the component is on screen (visible down from a window that the
        window system shows). */
    virtual bool isShowing (const juce::Component& component) = 0;
    /** [message thread] Whether the window system shows the window that holds the component: false
        while a host keeps its own window hidden around the plug-in's (the framework is not told).
        True for a component on no window. */
    virtual bool isWindowViewable (const juce::Component& component) = 0;

    /** [message thread] The modifier keys and mouse buttons held right now, as the system reports
        them (not as the last mouse event saw them). */
    virtual juce::ModifierKeys modifierKeys() = 0;
    /** [message thread] The component under the mouse: the deepest component at the mouse position
        in the front-most visible desktop window that contains it; null over no window. */
    virtual juce::Component* componentUnderMouse() = 0;
    /** [message thread] Puts a text on the system clipboard. */
    virtual void copyTextToClipboard (const juce::String& text) = 0;
    /** [message thread] Opens a file with the desktop's default handler for its type; false when the
        handler could not be started. */
    virtual bool openWithDefaultHandler (const juce::File& file) = 0;

    /** [message thread] The environment in force: the innermost live simulated one, else the
        framework's. */
    static UiEnvironment& current();

protected:
    /** Makes this the environment in force until it is destroyed or another one is installed. */
    void install();
    /** Restores the environment that was in force before install(). */
    void uninstall();

private:
    UiEnvironment* previous = nullptr;
    bool installed = false;
};

/** Shorthand for UiEnvironment::current(). */
inline UiEnvironment& uiEnvironment() { return UiEnvironment::current(); }
} // namespace wek::ui

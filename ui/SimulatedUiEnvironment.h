#pragma once

#include "ui/UiEnvironment.h"

#include <cstdint>
#include <vector>

namespace wek::ui
{
/** A UI environment whose time, timers and pointer are set by its owner: the gallery renders
    hovered and animated states with it, and the tests drive widgets through it without waiting.

    Time stands still until advance() moves it; timers and delayed calls fire inside advance(), in
    the order they fall due. A component counts as showing when it and its parents are visible up
    to a top-level component passed to addScreen(); screen coordinates of such a top-level are its
    own bounds. The constructor installs it, the destructor restores the previous environment. */
class SimulatedUiEnvironment final : public UiEnvironment
{
public:
    /** Installs the environment; the clock starts at startMs. */
    explicit SimulatedUiEnvironment (double startMs = 1000.0);
    ~SimulatedUiEnvironment() override;

    /** [message thread] Moves the clock forward by ms, firing every timer and delayed call that
        falls due on the way, each at its own time. */
    void advance (double ms);

    /** [message thread] Treats a top-level component as a window on screen. */
    void addScreen (juce::Component& topLevel);
    /** [message thread] Takes a top-level component off the screen. */
    void removeScreen (juce::Component& topLevel);

    /** [message thread] Puts the mouse at a screen position (buttons unchanged). */
    void moveMouse (juce::Point<float> screenPosition);
    /** [message thread] Presses or releases the mouse's buttons. */
    void setButtonDown (bool down);
    /** [message thread] Whether the mouse has moved beyond the drag threshold since its press. */
    void setDraggedBeyondThreshold (bool dragged);
    /** [message thread] Replaces the whole pointer list (touch and pen sources, several mice). */
    void setExtraPointers (juce::Array<PointerState> extra);

    /** [message thread] Sets the modifier keys reported as held (mouse buttons follow setButtonDown). */
    void setModifiers (juce::ModifierKeys keys) { modifiers = keys.withoutMouseButtons(); }
    /** What the last copyTextToClipboard put on the simulated clipboard. */
    const juce::String& clipboardText() const noexcept { return clipboard; }
    /** The files handed to openWithDefaultHandler, in order. */
    const std::vector<juce::File>& openedFiles() const noexcept { return opened; }
    /** Whether openWithDefaultHandler reports success (default true). */
    bool openerSucceeds = true;

    /** How many delayed calls are waiting. */
    int pendingCalls() const;

    /** The mouse cursor is hidden for a value drag. */
    bool isCursorHidden() const noexcept { return cursorHidden; }
    /** Unbounded mouse movement is on. */
    bool isUnbounded() const noexcept { return unbounded; }
    /** How often a drag hid the cursor and how often it was revealed. */
    int cursorHideCount() const noexcept { return hideCount; }
    int cursorRevealCount() const noexcept { return revealCount; }

    /** The deepest component of the top-most screen at a screen position, or null. */
    juce::Component* componentAt (juce::Point<float> screenPosition) const;

    // UiEnvironment
    double nowMs() override { return now; }
    void startTimer (juce::Timer& timer, int intervalMs) override;
    void stopTimer (juce::Timer& timer) override;
    bool isTimerRunning (const juce::Timer& timer) override;
    void callAfterDelay (int delayMs, std::function<void()> function) override;
    juce::Point<int> mousePosition() override { return mouse.toInt(); }
    void setMousePosition (juce::Point<float> screenPosition) override { mouse = screenPosition; }
    bool hideCursorForDrag (juce::MouseInputSource source) override;
    void endUnboundedMovement (juce::MouseInputSource) override { unbounded = false; }
    void showNoCursor (juce::MouseInputSource) override { cursorHidden = true; }
    void revealCursor (juce::MouseInputSource source) override;
    juce::Point<float> pointerPosition (juce::MouseInputSource) override { return mouse; }
    juce::Array<PointerState> pointers() override;
    bool isAnyMouseButtonDown() override { return buttonDown; }
    bool isShowing (const juce::Component& component) override;
    bool isWindowViewable (const juce::Component&) override { return true; }
    juce::ModifierKeys modifierKeys() override;
    juce::Component* componentUnderMouse() override { return componentAt (mouse); }
    void copyTextToClipboard (const juce::String& text) override { clipboard = text; }
    bool openWithDefaultHandler (const juce::File& file) override;

private:
    struct Scheduled
    {
        double due = 0.0;
        int intervalMs = 0;
        juce::Timer* timer = nullptr;        // a running timer, or null for a delayed call
        std::function<void()> call;
        std::uint64_t order = 0;             // ties fire in the order they were scheduled
    };

    double now;
    std::uint64_t nextOrder = 0;
    std::vector<Scheduled> scheduled;
    std::vector<juce::Component::SafePointer<juce::Component>> screens;
    juce::Point<float> mouse { -10000.0f, -10000.0f };
    bool buttonDown = false, draggedBeyondThreshold = false, cursorHidden = false, unbounded = false;
    int hideCount = 0, revealCount = 0;
    juce::Array<PointerState> extraPointers;
    juce::ModifierKeys modifiers;
    juce::String clipboard;
    std::vector<juce::File> opened;
};
} // namespace wek::ui

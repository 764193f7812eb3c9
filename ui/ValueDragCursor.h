#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace wek::ui
{
/** Hides the mouse cursor during a value drag and brings the pointer back to the press point
    afterwards: the cursor vanishes when the drag starts and reappears where the press was.
    While it is hidden, hiddenValueDrags counts it, so nothing shows hover. Message thread only. */
class ValueDragCursor : private juce::Timer
{
public:
    ValueDragCursor() = default;
    /** Completes a pending restore and reveals at once. */
    ~ValueDragCursor() override;

    /** [message thread] Hides the cursor for the drag of an event (its press point is the anchor). */
    void hide (const juce::MouseEvent& event);
    /** [message thread] Moves the pointer back to the anchor and starts the 40 ms grace during which
        it is held there; then reveals. */
    void startRestore();
    /** [message thread] Shows the cursor again, gives the component its cursor back. */
    void reveal();

    /** The cursor is hidden by this object. */
    bool isActive() const noexcept { return active; }
    /** The restore's grace period runs. */
    bool isRestoring() const noexcept { return restoring; }

    /** Run when the timer finds every button up while the cursor is still hidden: the drag's
        release never reached its owner. The restore has started by then; the drag's owner ends its
        gesture here. May delete this object. */
    std::function<void()> onReleaseLost;

private:
    void timerCallback() override;

    std::optional<juce::MouseInputSource> source;
    bool active = false;
    juce::WeakReference<juce::Component> component;
    juce::MouseCursor savedCursor;
    juce::Point<float> anchor;
    double graceDeadline = 0.0;
    bool switchedUnbounded = false;
    bool restoring = false;

    JUCE_DECLARE_NON_COPYABLE (ValueDragCursor)
};
} // namespace wek::ui

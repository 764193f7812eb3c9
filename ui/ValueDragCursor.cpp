/*
 * Hides the cursor for a value drag and afterwards puts the pointer back at its press point. hide
 * saves the component's cursor, counts the drag and starts a 50 ms timer that watches for a
 * release nobody reported. startRestore warps the pointer to the anchor and switches the timer to
 * 10 ms. The timer holds the pointer there until it stays put or the 40 ms grace ends, then reveal
 * undoes everything once. All timer and pointer calls go through the current UiEnvironment.
 */
#include "ui/ValueDragCursor.h"

#include "ui/Palette.h"
#include "ui/UiEnvironment.h"

namespace wek::ui
{
ValueDragCursor::~ValueDragCursor()
{
    // A drag still hidden has its pointer put back before the reveal, because the timer cannot
    // finish the restore after destruction.
    if (active && ! restoring)
        startRestore();
    reveal();
}

void ValueDragCursor::hide (const juce::MouseEvent& event)
{
    auto& environment = uiEnvironment();
    source = event.source;
    active = true;
    ++hiddenValueDrags;
    anchor = event.getMouseDownScreenPosition().toFloat();
    component = event.eventComponent;
    // Kept so that startRestore switches off unbounded movement only when hide switched it on.
    switchedUnbounded = environment.hideCursorForDrag (*source);
    if (auto* c = component.get())
    {
        savedCursor = c->getMouseCursor();
        c->setMouseCursor (juce::MouseCursor::NoCursor);
    }
    environment.startTimer (*this, 50);
}

void ValueDragCursor::startRestore()
{
    if (! source.has_value())
        return;
    auto& environment = uiEnvironment();
    if (switchedUnbounded)
    {
        environment.endUnboundedMovement (*source);
        switchedUnbounded = false;
    }
    environment.setMousePosition (anchor);
    environment.showNoCursor (*source);
    restoring = true;
    graceDeadline = environment.nowMs() + 40.0;
    environment.startTimer (*this, 10);
}

void ValueDragCursor::timerCallback()
{
    auto& environment = uiEnvironment();
    if (restoring)
    {
        // A new press during the grace starts another gesture, so the cursor is revealed at once
        // instead of being pulled back.
        if (environment.isAnyMouseButtonDown())
        {
            reveal();
            return;
        }
        // Some systems move the pointer once more after it was put back; hold it at the anchor
        // for the grace period.
        if (source.has_value() && environment.pointerPosition (*source).getDistanceFrom (anchor) > 1.5f
            && environment.nowMs() <= graceDeadline)
            environment.setMousePosition (anchor);
        else
            reveal();
        return;
    }

    // A release that never reached the drag's owner: restore on our own.
    if (environment.isAnyMouseButtonDown() || ! active)
        return;
    startRestore();
    // This runs last because the callback may delete this object.
    if (onReleaseLost)
        onReleaseLost();
}

void ValueDragCursor::reveal()
{
    auto& environment = uiEnvironment();
    environment.stopTimer (*this);
    // The timer always stops, but the rest runs once per hide, so hiddenValueDrags drops exactly
    // as often as it rose.
    if (! active)
        return;

    restoring = false;
    if (auto* c = component.get())
        c->setMouseCursor (savedCursor);
    component = nullptr;
    if (source.has_value())
        environment.revealCursor (*source);
    --hiddenValueDrags;
    active = false;
}
} // namespace wek::ui

/*
 * Tracks a press-and-hold through the UI environment's timer. start() schedules it,
 * timerCallback() arms it once if the owner can act, and holdsBackDrag() or disarm() cancel it.
 * The owner reads armed at release.
 */
#include "ui/ResetHold.h"

#include "ui/UiEnvironment.h"

namespace wek::ui::square
{
ResetHold::ResetHold (juce::Component& ownerToUse) : owner (ownerToUse) {}

ResetHold::~ResetHold()
{
    uiEnvironment().stopTimer (*this);
}

void ResetHold::start()
{
    uiEnvironment().startTimer (*this, holdMs);
}

bool ResetHold::isPending() const
{
    return uiEnvironment().isTimerRunning (*this);
}

bool ResetHold::holdsBackDrag (const juce::MouseEvent& event)
{
    constexpr int cancelDistance = 4;
    if (armed)
        return true;
    if (! isPending())
        return false;
    // A drag from the press to 3 px right and 2 px down is about 3.6 px, which rounds to 4, so it
    // already cancels the hold.
    if (juce::roundToInt (event.position.getDistanceFrom (event.mouseDownPosition)) < cancelDistance)
        return true;
    disarm();
    return false;
}

void ResetHold::disarm()
{
    uiEnvironment().stopTimer (*this);
    if (armed)
    {
        armed = false;
        owner.repaint();
    }
}

void ResetHold::timerCallback()
{
    // The timer is stopped first so the hold fires once rather than every holdMs.
    uiEnvironment().stopTimer (*this);
    if (uiEnvironment().isShowing (owner) && owner.isEnabled())
    {
        armed = true;
        owner.repaint();
    }
    else
    {
        armed = false;
    }
}
} // namespace wek::ui::square

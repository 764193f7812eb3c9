/*
 * Implements the debounced hover flag. Mouse events of the owner and its children record the
 * pointer position and call update. update compares the pointer with area and starts or stops a 50
 * ms timer through uiEnvironment. When the timer fires, hovered takes the raw state, unless that
 * update restarted the timer. The owner's paint-time update calls keep the state current between
 * events.
 */
#include "ui/SquareHover.h"

#include "ui/MouseHover.h"
#include "ui/Palette.h"
#include "ui/UiEnvironment.h"

namespace wek::ui::square
{
namespace
{
constexpr int debounceMs = 50;
} // namespace

Hover::Hover (juce::Component& ownerToTrack, bool holdOnExitToUse) : owner (ownerToTrack), holdOnExit (holdOnExitToUse)
{
    owner.addMouseListener (this, true);
}

Hover::~Hover()
{
    owner.removeMouseListener (this);
    // Stops the timer so it cannot call back into a destroyed tracker.
    uiEnvironment().stopTimer (*this);
}

bool Hover::timerRunning()
{
    return uiEnvironment().isTimerRunning (*this);
}

void Hover::update()
{
    auto& environment = uiEnvironment();
    // Any blocking condition clears every flag at once, with no debounce and no pending timer.
    if (! active || ! owner.isEnabled() || ! environment.isShowing (owner) || hiddenValueDrags > 0
        || owner.isCurrentlyBlockedByAnotherModalComponent())
    {
        rawHovered = hovered = mouseOver = false;
        environment.stopTimer (*this);
        return;
    }

    // While the owner's own last event still describes the pointer, trust it; otherwise ask the
    // hover test (the pointer may have left through a child, or something may cover the owner).
    const auto c = (mouseOver && environment.mousePosition() == lastScreenPosition)
                       ? containsHalfOpen (area, lastLocalPosition)
                       : isMouseHovering (owner, area);

    // An unchanged raw state lets a running debounce continue.
    if (c == rawHovered)
        return;
    rawHovered = c;

    if (c)
    {
        // Returning while still hovered cancels a pending exit. Otherwise the entry debounce
        // starts.
        if (hovered)
            environment.stopTimer (*this);
        else
            environment.startTimer (*this, debounceMs);
    }
    else if (holdOnExit)
    {
        if (hovered)
            environment.startTimer (*this, debounceMs);
        else
            environment.stopTimer (*this);
    }
    else
    {
        hovered = false;
        environment.stopTimer (*this);
    }
}

void Hover::handle (const juce::MouseEvent& event, bool over)
{
    // Only mouse sources are tracked, so touch and pen events change nothing.
    if (! event.source.isMouse())
        return;
    mouseOver = over;
    lastScreenPosition = uiEnvironment().mousePosition();
    lastLocalPosition = event.getEventRelativeTo (&owner).position;
    update();
    owner.repaint();
}

void Hover::mouseMove (const juce::MouseEvent& event) { handle (event, true); }
void Hover::mouseEnter (const juce::MouseEvent& event) { handle (event, true); }
void Hover::mouseExit (const juce::MouseEvent& event) { handle (event, false); }
// A release clears mouseOver, so the next update asks the hover test instead of trusting the last
// position.
void Hover::mouseUp (const juce::MouseEvent& event) { handle (event, false); }

void Hover::timerCallback()
{
    uiEnvironment().stopTimer (*this);
    update();
    // If update restarted the timer because the raw state changed again, the debounced flag waits
    // for the next tick.
    if (! timerRunning())
        hovered = rawHovered;
    owner.repaint();
}
} // namespace wek::ui::square

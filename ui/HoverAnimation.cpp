/*
 * Tracks how strongly the owner shows hover, as a value from 0 to 1 in fade. Two paths feed it:
 * mouse callbacks from the owner and its children, used only when followsMouse is set, and
 * amount() calls made while painting. Either path starts a one-shot entry timer when the owner is
 * hovered and hover is neither pending nor already shown. timerCallback then jumps straight to
 * full hover if the owner is still enabled and hovered. Leaving cancels the pending entry and
 * fades out. snapTo pins the value, and a running hidden value drag forces it to 0.
 */
#include "ui/HoverAnimation.h"

#include "ui/MouseHover.h"
#include "ui/Palette.h"
#include "ui/UiEnvironment.h"

namespace wek::ui
{
namespace
{
// The entry delay: a pointer that leaves within it never lights the owner, because mouseExit and
// amount(false) cancel the pending entry.
constexpr int entryDelayMs = 50;
// amount() looks this property up on the component under a still mouse and on each of its
// ancestors; any of them set to true keeps the owner's hover.
const juce::Identifier preserveUnderlyingHover { "preserveUnderlyingHover" };

/** The component at a screen position in the owner's window. */
juce::Component* componentAtScreenPoint (const juce::Component& owner, juce::Point<int> screenPoint)
{
    // Converts the screen point into top-level coordinates; getComponentAt gives null outside the
    // window, which ends amount()'s ancestor walk at once.
    auto* top = owner.getTopLevelComponent();
    return top->getComponentAt (top->getLocalPoint (nullptr, screenPoint.toFloat()));
}
} // namespace

HoverAnimation::HoverAnimation (juce::Component& ownerToTrack, bool followsMouseToUse)
    : owner (ownerToTrack), followsMouse (followsMouseToUse)
{
    // Only fade-outs use this, because fade-ins jump straight to 1.
    fade.fullTransitionMs = 20.0;
    // Each fade step redraws the owner, so paint keeps reading fresh values through amount().
    fade.onChange = [this] { owner.repaint(); };
    // Seeds the still-mouse test in amount() with a real position rather than the origin.
    lastScreenPosition = uiEnvironment().mousePosition();
    // The true flag also delivers events from children, so moving onto a child still counts as
    // being over the owner.
    owner.addMouseListener (this, true);
}

HoverAnimation::~HoverAnimation()
{
    // Stops a pending entry tick from reaching a destroyed object.
    uiEnvironment().stopTimer (*this);
    owner.removeMouseListener (this);
}

bool HoverAnimation::ownerHovered() const
{
    // Uses the whole local bounds and the topmost-component test, so a component covering the
    // owner cancels its hover.
    return isMouseHovering (owner, owner.getLocalBounds());
}

bool HoverAnimation::ownerContainsScreenPoint (juce::Point<int> screenPoint) const
{
    const auto local = owner.getLocalPoint (nullptr, screenPoint.toFloat());
    // The test is half-open: with a width of 100, x = 99 is inside and x = 100 is outside.
    return containsHalfOpen (owner.getLocalBounds(), local);
}

void HoverAnimation::cancelPendingIn()
{
    if (pendingIn)
    {
        pendingIn = false;
        uiEnvironment().stopTimer (*this);
    }
}

void HoverAnimation::startFadeOut()
{
    // A target of 0 means the value is already fading out or is out, so repeated calls do not
    // restart the fade.
    if (fade.target > 0.0)
    {
        fade.setExpanded (false, uiEnvironment().nowMs());
        owner.repaint();
    }
}

void HoverAnimation::mouseEnter (const juce::MouseEvent&)
{
    if (! followsMouse || ! owner.isEnabled())
        return;

    // mouseEnter also fires for children and for covered spots, so the real topmost test decides.
    if (ownerHovered())
    {
        // Hover that is pending or already shown leaves the timer untouched.
        if (! pendingIn && ! (fade.target > 0.0))
        {
            pendingIn = true;
            uiEnvironment().startTimer (*this, entryDelayMs);
        }
        return;
    }

    cancelPendingIn();
    startFadeOut();
}

void HoverAnimation::mouseExit (const juce::MouseEvent&)
{
    // Moving from a child onto the owner, or onto another child, is not a real exit.
    if (ownerHovered())
        return;
    cancelPendingIn();
    // The fade-out itself starts in the next amount(false) call made during this repaint.
    owner.repaint();
}

void HoverAnimation::mouseMove (const juce::MouseEvent& event)
{
    // Positions are recorded only while hover is shown, so the pop-up test in amount() compares
    // against the last move over a lit owner.
    if (fade.target > 0.0)
        lastScreenPosition = event.getScreenPosition();
}

void HoverAnimation::mouseDown (const juce::MouseEvent& event)
{
    // A press records the position, so a pop-up opened by that click counts as appearing under a
    // still mouse.
    lastScreenPosition = event.getScreenPosition();
}

void HoverAnimation::timerCallback()
{
    uiEnvironment().stopTimer (*this);
    // The tick can arrive after the entry was cancelled.
    if (! pendingIn)
        return;
    pendingIn = false;

    // The pointer may have left, or the owner become disabled, during the delay.
    if (! owner.isEnabled() || ! ownerHovered())
        return;

    // Full hover at once, with no fade-in.
    fade.jumpTo (1.0);
    owner.repaint();
}

float HoverAnimation::amount (bool hoverWanted)
{
    auto& environment = uiEnvironment();

    // While any hidden value drag runs, everything is cleared, including the pin, the pending
    // entry and the timer, and 0 is returned.
    if (hiddenValueDrags > 0)
    {
        pinned = pendingIn = false;
        environment.stopTimer (*this);
        fade.jumpTo (0.0);
        return 0.0f;
    }

    const auto m = environment.mousePosition();

    if (pinned)
    {
        // The pin holds only while the mouse stays exactly where snapTo saw it; a single move or a
        // disable ends the pin for good.
        if (m == pinnedScreenPosition && owner.isEnabled() && ownerContainsScreenPoint (m))
            return 1.0f;
        pinned = false;
    }

    if (hoverWanted)
    {
        // Same entry rule as mouseEnter; the value stays 0 until the timer fires.
        if (! pendingIn && ! (fade.target > 0.0))
        {
            pendingIn = true;
            environment.startTimer (*this, entryDelayMs);
        }
    }
    else
    {
        // A pop-up opened over the owner keeps its hover while the mouse stands still.
        if (fade.target > 0.0 && owner.isEnabled() && m == lastScreenPosition && ownerContainsScreenPoint (m))
        {
            // Walks from the deepest component under the mouse up to the window root. Only
            // components in the owner's own window are seen.
            for (auto* c = componentAtScreenPoint (owner, m); c != nullptr; c = c->getParentComponent())
            {
                if (static_cast<bool> (c->getProperties().getWithDefault (preserveUnderlyingHover, false)))
                {
                    // jumpTo cancels any fade-out already under way.
                    fade.jumpTo (1.0);
                    lastScreenPosition = m;
                    return 1.0f;
                }
            }
        }

        cancelPendingIn();
        startFadeOut();
    }

    // Stores the mouse position so the next call's still-mouse test compares two consecutive
    // paints.
    lastScreenPosition = m;
    return static_cast<float> (fade.value);
}

void HoverAnimation::snapTo (bool hovered)
{
    auto& environment = uiEnvironment();
    // Both positions take the current mouse position, so a pin to 1 lasts until the mouse moves.
    lastScreenPosition = pinnedScreenPosition = environment.mousePosition();
    pinned = hovered;
    pendingIn = false;
    // Stopping the timer keeps a stale entry tick from overriding a snap to 0.
    environment.stopTimer (*this);
    fade.jumpTo (hovered ? 1.0 : 0.0);
    owner.repaint();
}
} // namespace wek::ui

#pragma once

#include "ui/DisclosureAnimation.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace wek::ui
{
/** The hover amount (0..1) of a control that blends its look: full hover 50 ms after the pointer
    settles on the owner, with no fade-in, and a fade-out of 20 ms. Message thread only. */
class HoverAnimation : public juce::MouseListener, private juce::Timer
{
public:
    /** With followsMouse, entry over the owner starts the entry delay by itself; otherwise only
        amount() drives it. */
    HoverAnimation (juce::Component& owner, bool followsMouse);
    ~HoverAnimation() override;

    /** [message thread] The hover amount 0..1, called from the owner's paint with the owner's own
        opinion whether it is hovered now. */
    float amount (bool hoverWanted);

    /** [message thread] Puts the amount at 1 or 0 at once; with true it stays at 1 until the mouse
        moves or leaves the owner (used while an in-place editor opens and closes). */
    void snapTo (bool hovered);

    juce::Component& owner;
    const bool followsMouse;
    /** The amount; fades over 20 ms per unit and repaints the owner. */
    DisclosureAnimation fade;
    /** Screen mouse position at the last amount() call, press, or move while hovered. */
    juce::Point<int> lastScreenPosition;
    /** Screen mouse position at the last snapTo(). */
    juce::Point<int> pinnedScreenPosition;
    bool pinned = false;
    /** The 50 ms entry delay is running. */
    bool pendingIn = false;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    void timerCallback() override;
    bool ownerHovered() const;
    void cancelPendingIn();
    void startFadeOut();
    bool ownerContainsScreenPoint (juce::Point<int> screenPoint) const;

    JUCE_DECLARE_NON_COPYABLE (HoverAnimation)
};
} // namespace wek::ui

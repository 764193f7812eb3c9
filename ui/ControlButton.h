#pragma once

#include "ui/HoverAnimation.h"
#include "ui/ResetHold.h"
#include "ui/SlotIndicator.h"
#include "ui/SquareHover.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

class HostSlots;

/** The plug-in's text button. Plain mode: a flat box filled by toggle state and hover with its
    upper-cased text as a marquee. Square style: a dark tile with a toggle rail, a caption that can
    show a value while hovered, and the "SL" slot strip. Adds a press flash (at least 100 ms), a
    hold-to-reset on the caption (500 ms, "RESET?"), and a switch that makes it inert without
    disabling it. Message thread only. */
class ControlButton : public juce::Button, private juce::Timer
{
public:
    explicit ControlButton (const juce::String& text);
    ~ControlButton() override;

    /** Square style: the alternative caption shown while hovered (or at rest under an inverting
        ancestor). */
    std::function<juce::String()> valueText;
    /** Dock-marking query; a marked square tile gets a white frame. */
    std::function<bool()> isMarked;
    /** Dock-marking toggle, reached through the slot strip's alternate action. */
    std::function<void()> onToggleMark;
    /** Hold action; without it no hold is ever armed. */
    std::function<void()> onReset;
    /** Parameter sync: sets the toggle state from the parameter behind the button, with no click
        (so no click handler and no listener runs and nothing is written back). Installed by the
        settings panel on buttons that toggle; its mirroring runs it. */
    std::function<void()> onParameterSync;

    /** Left and right text inset of plain mode, in px. */
    int textMargin = 8;
    /** Plain mode frames the box in the state colour. */
    bool stateFrame = true;
    /** The square tile shows the toggle rail although a click does not toggle. */
    bool showsToggleState = false;

    /** [message thread] Switches the square tile style on. */
    void setSquareStyle (bool shouldBeSquare);
    /** [message thread] Hides the slot strip for good. */
    void setSlotIndicatorVisible (bool shouldBeVisible);
    /** [message thread] Binds the slot strip to the host slots and the button's current parameter. */
    void bindHostSlots (HostSlots* slots, std::function<juce::String()> parameterId);
    /** [message thread] Makes the button accept presses and paint as active, or neither. */
    void setInteractionEnabled (bool shouldBeEnabled);

    bool isInteractionEnabled() const noexcept { return interactionEnabled; }
    bool isSquareStyle() const noexcept { return squareStyle; }
    bool isFlashShown() const noexcept { return flashShown; }
    bool isHoldArmed() const noexcept { return holdTimer.armed; }
    wek::ui::SlotIndicator& getSlotIndicator() noexcept { return slotStrip; }

    /** Geometry of the square tile in local coordinates: the caption (hold zone), the strip. */
    juce::Rectangle<int> getHoldZone() const;
    juce::Rectangle<int> getStripBounds() const;
    /** Height of the rail band in px (0 without a rail). */
    int getRailHeight() const;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void resized() override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    void timerCallback() override;
    bool isActive() const;
    bool hasRail() const;
    void cancelHold();
    void placeStrip();
    void paintPlain (juce::Graphics&);
    void paintSquare (juce::Graphics&);
    juce::String squareCaption (bool hovered) const;

    wek::ui::square::ResetHold holdTimer { *this };
    wek::ui::SlotIndicator slotStrip;
    bool interactionEnabled = true;
    bool slotIndicatorVisible = true;
    bool pressed = false;
    /** The current press is the alternate press (right button or the platform's pop-up click):
        it never reaches the library button, so it never clicks. */
    bool alternatePress = false;
    bool flashShown = false;
    wek::ui::HoverAnimation hoverAnimation { *this, true };
    bool marqueeRepaintPending = false;
    bool squareStyle = false;
    std::optional<wek::ui::square::Hover> captionHover;
    wek::ui::square::Hover thumbHover { *this, false };
    juce::String shownCaption;
    double captionChangedMs = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlButton)
};

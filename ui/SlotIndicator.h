#pragma once

#include "ui/PausedWhileHidden.h"
#include "ui/SquareHover.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class HostSlots;

namespace wek::ui
{
/** The "SL" strip at the bottom of a square tile: shows whether the parameter the tile controls is
    mapped to a host-automation slot, and a click maps it to the first free slot or unmaps it.
    Polls its binding at 10 Hz while showing. A right-button press is the alternate press: its
    release runs alternateAction (the owner's dock-marking toggle). Message thread only. */
class SlotIndicator : public juce::Component, private juce::Timer
{
public:
    SlotIndicator();
    ~SlotIndicator() override;

    /** [message thread] Binds the strip to the host slots and to the function that yields the
        control's current parameter ID; starts polling when showing. */
    void bind (HostSlots* slots, std::function<juce::String()> parameterIdGetter);

    /** Run by a still release inside the strip of an alternate press; set by the owner. */
    std::function<void()> alternateAction;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void visibilityChanged() override;
    void paint (juce::Graphics&) override;

    /** [message thread] The ID the getter yields now (empty without a getter). */
    juce::String currentParameterId() const;
    /** [message thread] Bound to host slots and to a parameter. */
    bool isBound() const;

    HostSlots* hostSlots = nullptr;
    std::function<juce::String()> parameterIdGetter;
    bool pressArmed = false;
    bool alternatePress = false;
    square::Hover hover;
    juce::String shownParameterId;
    bool shownAssigned = false;

private:
    void timerCallback() override;
    /** Maps the parameter to the first free slot, or unmaps the first slot that holds it. */
    void toggleMapping (const juce::String& id);

    /** Rests while the host hides the editor's window. */
    wek::ui::PausedWhileHidden pausedWhileHidden { *this, *this };

    JUCE_DECLARE_NON_COPYABLE (SlotIndicator)
};
} // namespace wek::ui

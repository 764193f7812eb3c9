#pragma once

#include "ui/PausedWhileHidden.h"
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** Ties a toggle button to a boolean setting named by its base parameter ID. Unless the binding is
    fixed, the attachment follows the copy of the setting that the current spectrum view and
    correlation mode put in force: it re-resolves at 10 Hz while the button is showing and on every
    press, before the release that clicks. Keeps the button's "sourceParameterId" (the base ID) and
    "oscParameterId" (the bound ID) properties current and binds a ControlButton's slot strip to the
    bound ID. The button must outlive the attachment. Message thread only. */
class SubmoduleButtonAttachment : private juce::Timer, private juce::MouseListener
{
public:
    /** [message thread] Binds at once, listens to the button's presses and, unless fixed, starts
        the 10 Hz re-binding timer. */
    SubmoduleButtonAttachment (juce::AudioProcessorValueTreeState& state, const juce::String& baseParameterId,
                               juce::Button& button, bool fixedBinding);
    ~SubmoduleButtonAttachment() override;

    /** [message thread] Attaches the button to the parameter the base ID denotes now; does nothing
        when that is the one already bound. Never changes a parameter value. */
    void refreshBinding();

    /** [message thread] The concrete parameter ID the button is attached to (empty: none). */
    const juce::String& getBoundParameterId() const noexcept { return boundParameterId; }
    /** [message thread] Whether a parameter of that ID exists and drives the button. */
    bool isAttached() const noexcept { return attachment != nullptr && state.getParameter (boundParameterId) != nullptr; }

    /** [message thread] As the button's mouse listener: runs after the button has handled the press
        and before its release, so that the click reaches the copy in force. */
    void mouseDown (const juce::MouseEvent&) override;

private:
    void timerCallback() override;
    juce::String resolvedId() const;

    juce::AudioProcessorValueTreeState& state;
    juce::String baseParameterId;
    juce::String boundParameterId;
    juce::Button& button;
    bool fixedBinding;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> attachment;

    /** Rests while the host hides the editor's window. */
    wek::ui::PausedWhileHidden pausedWhileHidden { button, *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SubmoduleButtonAttachment)
};

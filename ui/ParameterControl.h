#pragma once

#include "ui/PausedWhileHidden.h"
#include "ui/HoverAnimation.h"
#include "ui/LongPressGesture.h"
#include "ui/NumericValueBox.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

/** The plug-in's value tile: one setting shown and edited as a NumericValueBox with an optional
    caption beside it. It is addressed by a base parameter ID: ten times a second while showing, and
    before every value action, it asks the processor which copy of the setting the current spectrum
    view and correlation mode put in force and re-attaches when that changes, aborting whatever the
    user was doing on the old copy. A hidden slider is the value model kept in step with the
    parameter. Choice and boolean settings are stepped (a click cycles or toggles them). A 500 ms
    press on the caption reports a long press. Message thread only. */
class ParameterControl : public juce::Component, private juce::Timer
{
public:
    /** [message thread] Binds at once and starts the 10 Hz re-binding timer. An empty caption
        makes the control compact. */
    ParameterControl (juce::AudioProcessorValueTreeState& state, const juce::String& baseParameterId,
                      juce::String caption, std::function<juce::String (double)> valueToText);
    ~ParameterControl() override;

    /** A click on the value of a choice setting; the owner opens its list. */
    std::function<void (ParameterControl&)> onChoiceClick;
    /** A tap on a tile bound to a choice setting runs onChoiceClick instead of stepping the value
        (a tap on a tile bound to anything else still steps or toggles it). */
    bool tapOpensChoiceList = false;
    /** The caption was held for 500 ms. */
    std::function<void (ParameterControl&)> onLongPress;
    /** The value changed (not reported while re-binding). */
    std::function<void()> onValueChange;
    /** After a step, after a stepped drag that moved, after a reset to default. */
    std::function<void()> onDiscreteChange;
    /** The value box's type-in editor opened (true) or closed (false). */
    std::function<void (bool)> onEditorVisibilityChanged;

    /** [message thread] Re-attaches to the parameter the base ID denotes now; does nothing when that
        is the one already bound, or when called from inside a re-binding. */
    void refreshBinding();
    /** [message thread] Sets the bound parameter to its default as one gesture. */
    void resetToDefault();
    /** [message thread] Re-binds, then sets the bound parameter to a value as one complete gesture
        of its own (begin, the write, end), as a step does; onValueChange follows the gesture. */
    void setValueAsOneGesture (double value);
    /** [message thread] Makes the tile editable or not; a disabled tile shows "OFF" unless
        showValue is set. */
    void setInteractionEnabled (bool enabled, bool showValue);
    /** [message thread] Gives the whole area to the value box. */
    void setCompact (bool shouldBeCompact);
    /** [message thread] Square tile: the value box fills the control and draws the caption. */
    void setSquareStyle (bool shouldBeSquare);
    /** [message thread] Dock-marking query and toggle of the value box. */
    void setMarking (std::function<bool()> isMarked, std::function<void()> toggleMark);
    /** [message thread] Binds the base ID itself from now on and stops following view and mode. */
    void setFixedBinding();

    /** Parses typed text; set by owners before the first binding that should use it. */
    std::function<double (const juce::String&)> textToValue;
    /** Continuous settings show the value box's range marker. */
    bool rangeMarkerAllowed = true;
    /** Step count for settings that are neither choice nor boolean (0: continuous). */
    int configuredSteps = 0;
    /** Mirror of the value box's drag value per pixel, so that copies can take it over. */
    double dragValuePerPixel = 0.0;

    wek::ui::NumericValueBox& getValueBox() noexcept { return valueBox; }
    const juce::String& getBaseParameterId() const noexcept { return baseParameterId; }
    /** The concrete ID bound now (empty: none yet). */
    const juce::String& getBoundParameterId() const noexcept { return boundParameterId; }
    juce::RangedAudioParameter* getParameter() const noexcept { return parameter; }
    const juce::String& getCaption() const noexcept { return caption; }
    juce::Rectangle<int> getCaptionBounds() const noexcept { return captionBounds; }
    juce::Rectangle<int> getValueBounds() const noexcept { return valueBounds; }
    bool isInteractionEnabled() const noexcept { return interactionEnabled; }
    /** Whether a disabled tile keeps showing its value (instead of "OFF"). */
    bool isValueShownWhenDisabled() const noexcept { return showValueWhenDisabled; }
    /** The formatter the tile was built with, so that copies can show the same text. */
    const std::function<juce::String (double)>& getValueToText() const noexcept { return valueToText; }
    bool isHovered() const noexcept { return hovered; }
    bool isFixedBinding() const noexcept { return fixedBinding; }
    /** The hidden value model. */
    juce::Slider& getSlider() noexcept { return slider; }
    const wek::ui::LongPressGesture& getLongPress() const noexcept { return longPress; }

    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void timerCallback() override;
    void wireValueBox();
    int stepsOfBinding() const;
    void step (int direction);
    /** Sets the slider to value inside one gesture of its own, telling the owner of the change only
        once the gesture has closed; false when a callback deleted the control meanwhile. */
    bool writeAsOneGesture (double value);
    void updateHover (const juce::MouseEvent&);
    void stopHover();
    void stopLongPress();
    void layOut();

    juce::AudioProcessorValueTreeState& state;
    juce::String baseParameterId;
    juce::String boundParameterId;
    juce::String caption;
    std::function<juce::String (double)> valueToText;
    juce::Slider slider;
    juce::RangedAudioParameter* parameter = nullptr;
    juce::AudioParameterChoice* choiceParameter = nullptr;
    juce::AudioParameterBool* boolParameter = nullptr;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    /** The gesture of a step, toggle or reset while its write runs; the destructor closes it when
        a callback deletes the control in the middle of the write. */
    std::optional<juce::Slider::ScopedDragNotification> discreteGesture;
    /** While discreteGesture is open, onValueChange waits for it to close. */
    bool valueChangeHeld = false, valueChangedMeanwhile = false;
    wek::ui::NumericValueBox valueBox { slider };
    juce::Rectangle<int> captionBounds;
    juce::Rectangle<int> valueBounds;
    bool interactionEnabled = true;
    bool rebinding = false;
    bool fixedBinding = false;
    bool showValueWhenDisabled = false;
    bool marqueeRepaintPending = false;
    bool compact;
    bool squareStyle = false;
    wek::ui::LongPressGesture longPress;
    bool hovered = false;
    wek::ui::HoverAnimation hoverAnimation { *this, false };

    /** Rests while the host hides the editor's window. */
    wek::ui::PausedWhileHidden pausedWhileHidden { *this, *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterControl)
};

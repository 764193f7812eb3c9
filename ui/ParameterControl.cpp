/*
 * Binds a NumericValueBox to one parameter of an AudioProcessorValueTreeState through a slider
 * attachment, and in the caption layout paints a hover-faded caption beside the box that takes
 * long presses. refreshBinding picks the parameter id, either the base id or the id the processor
 * resolves from it; it runs on a timer while the control is showing, and before each press, click,
 * step and reset. Clicks, steps and resets write through writeAsOneGesture, which wraps a
 * synchronous slider write in a gesture and holds onValueChange back until the gesture has closed.
 * The rebinding flag blocks re-entry and silences onValueChange while the attachment is swapped.
 */
#include "ui/ParameterControl.h"

#include "processor/PluginProcessor.h"
#include "ui/ControlAppearance.h"
#include "ui/Font.h"
#include "ui/Marquee.h"
#include "ui/Palette.h"
#include "ui/Rounding.h"
#include "ui/Text.h"
#include "ui/UiEnvironment.h"

namespace
{
// Period of the rebind check, which runs only while the control is showing and not fixed.
constexpr int rebindIntervalMs = 100;
constexpr int captionGap = 8;
} // namespace

ParameterControl::ParameterControl (juce::AudioProcessorValueTreeState& stateToUse, const juce::String& baseId,
                                    juce::String captionText, std::function<juce::String (double)> formatter)
    : state (stateToUse),
      baseParameterId (baseId),
      caption (std::move (captionText)),
      valueToText (std::move (formatter)),
      compact (caption.isEmpty())
{
    longPress.delayMs = 500;
    wireValueBox();
    addAndMakeVisible (valueBox);

    auto* processor = dynamic_cast<PluginProcessor*> (&state.processor);
    // Without a PluginProcessor the indicator gets no slots. Its id provider rebinds first and
    // falls back to the base id while nothing is bound.
    valueBox.slotIndicator.bind (processor != nullptr ? processor->hostSlots.get() : nullptr,
                                 [this]
                                 {
                                     refreshBinding();
                                     return boundParameterId.isNotEmpty() ? boundParameterId : baseParameterId;
                                 });
    // Bound once now, so the box has a parameter before the first timer tick.
    refreshBinding();
    wek::ui::uiEnvironment().startTimer (*this, rebindIntervalMs);
}

ParameterControl::~ParameterControl()
{
    auto& environment = wek::ui::uiEnvironment();
    // Both timers stop first, so neither fires into a control being torn down.
    environment.stopTimer (*this);
    environment.stopTimer (longPress);
    // A drag in flight must close its host gesture before the attachment goes; the owner is not
    // called back while the tile is being destroyed.
    onEditorVisibilityChanged = nullptr;
    onValueChange = nullptr;
    onDiscreteChange = nullptr;
    valueBox.cancelGesture();
    valueBox.hideEditor (true);
    discreteGesture.reset();
    // Cleared before the attachment goes, so nothing of this tile runs from the slider during
    // teardown.
    slider.onValueChange = nullptr;
    attachment.reset();
}

void ParameterControl::wireValueBox()
{
    longPress.onLongPress = [this]
    {
        if (onLongPress)
        {
            const SafePointer<ParameterControl> self (this);
            onLongPress (*this);   // the owner may open a window that rebuilds its tiles
            if (self == nullptr)
                return;
        }
        stopLongPress();
        repaint();
    };

    slider.onValueChange = [this]
    {
        repaint();
        // Inside writeAsOneGesture, changes are only noted and are reported after the gesture has
        // closed; during a rebind they are not reported at all.
        if (valueChangeHeld)
            valueChangedMeanwhile = true;
        else if (! rebinding && onValueChange)
            onValueChange();
    };

    valueBox.valueText = [this]
    {
        // A disabled tile reads OFF unless it was told to show its value.
        if (interactionEnabled || showValueWhenDisabled)
            return slider.getTextFromValue (slider.getValue());
        return juce::String ("OFF");
    };

    valueBox.onPress = [this] { refreshBinding(); };

    valueBox.onClick = [this]
    {
        refreshBinding();
        if (! interactionEnabled)
            return;
        // Choices go to the owner's list, booleans toggle, and any other parameter opens the
        // type-in editor. A bool at 0.3 becomes 1.0, and one at 0.7 becomes 0.0.
        if (choiceParameter != nullptr)
        {
            if (onChoiceClick)
                onChoiceClick (*this);
        }
        else if (boolParameter != nullptr)
        {
            // One gesture, like a step, so that the host records the toggle.
            writeAsOneGesture (slider.getValue() < 0.5 ? 1.0 : 0.0);
        }
        else
        {
            valueBox.showEditor();
        }
    };

    valueBox.onReset = [this] { resetToDefault(); };
    valueBox.onStep = [this] (int direction) { step (direction); };
    valueBox.onStepDragEnd = [this]
    {
        if (onDiscreteChange)
            onDiscreteChange();
    };
    valueBox.onEditorVisibilityChanged = [this] (bool visible)
    {
        if (onEditorVisibilityChanged)
            onEditorVisibilityChanged (visible);
    };
}

int ParameterControl::stepsOfBinding() const
{
    if (choiceParameter != nullptr)
        return choiceParameter->choices.size();
    if (boolParameter != nullptr)
        return 2;
    return configuredSteps;
}

void ParameterControl::step (int direction)
{
    refreshBinding();
    // With tapOpensChoiceList set, a choice parameter opens the owner's list instead of stepping.
    if (tapOpensChoiceList && choiceParameter != nullptr)
    {
        if (interactionEnabled && onChoiceClick)
            onChoiceClick (*this);
        return;
    }
    const auto steps = stepsOfBinding();
    if (! interactionEnabled || steps < 2)
        return;

    // Example with three steps and minimum 0: index 2 and direction +1 give (3 % 3 + 3) % 3 = 0,
    // and index 0 and direction -1 give (-1 % 3 + 3) % 3 = 2.
    const auto index = wek::ui::roundHalfToEven (slider.getValue() - slider.getMinimum());
    // Wraps in both directions; an index out of range (odd value) is brought back by the modulo.
    const auto next = ((index + direction) % steps + steps) % steps;
    if (writeAsOneGesture (slider.getMinimum() + next) && onDiscreteChange)
        onDiscreteChange();
}

bool ParameterControl::writeAsOneGesture (double value)
{
    // The owner hears of the change after the gesture has closed, so that it may delete the
    // control from its callback without leaving the host gesture open; a parameter listener that
    // deletes the control meanwhile finds the gesture closed by the destructor.
    const SafePointer<ParameterControl> self (this);
    // Set before the gesture opens, so every slider notification from here on is only noted.
    valueChangeHeld = true;
    valueChangedMeanwhile = false;
    discreteGesture.emplace (slider);
    // Opening the gesture can call out; the write is skipped if the control is gone.
    if (self != nullptr)
        slider.setValue (value, juce::sendNotificationSync);
    if (self == nullptr)
        return false;
    discreteGesture.reset();   // drag-end listeners may delete the control too
    if (self == nullptr)
        return false;
    valueChangeHeld = false;
    // However many changes arrived, the owner hears at most one, and the flag is cleared for the
    // next write.
    if (std::exchange (valueChangedMeanwhile, false) && ! rebinding && onValueChange)
        onValueChange();
    return self != nullptr;
}

//==============================================================================
void ParameterControl::refreshBinding()
{
    // Re-entry from anything this function calls out to does nothing.
    if (rebinding)
        return;

    juce::String id = baseParameterId;
    if (! fixedBinding)
    {
        if (auto* processor = dynamic_cast<const PluginProcessor*> (&state.processor))
        {
            const auto* resolved = processor->resolveParameterId (baseParameterId.toRawUTF8());
            // An id the processor cannot resolve binds the empty id.
            id = resolved != nullptr ? juce::String (resolved) : juce::String();
        }
    }
    if (id == boundParameterId)
        return;

    // The flag is held for the whole swap and restored at the end, which also keeps onValueChange
    // quiet while the new attachment sets the slider.
    const auto wasRebinding = std::exchange (rebinding, true);

    // Whatever the user was doing belongs to the old copy.
    valueBox.cancelGesture();
    valueBox.hideEditor (true);
    stopLongPress();
    valueBox.setRangeVisible (false);
    valueBox.resized();
    valueBox.repaint();

    // The old attachment goes before the id changes, so two attachments never share the slider.
    attachment.reset();
    boundParameterId = id;

    // getParameter gives null for an id the state does not know, and both casts then give null
    // too.
    parameter = state.getParameter (id);
    choiceParameter = dynamic_cast<juce::AudioParameterChoice*> (parameter);
    boolParameter = dynamic_cast<juce::AudioParameterBool*> (parameter);

    attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, id, slider);

    // These are set after the attachment, which installs its own text functions. With no
    // formatter, the attachment's formatter is cleared and the slider's default text is used.
    if (textToValue)
        slider.valueFromTextFunction = textToValue;
    if (valueToText)
        slider.textFromValueFunction = valueToText;
    else
        slider.textFromValueFunction = nullptr;

    valueBox.setRangeVisible (rangeMarkerAllowed && parameter != nullptr && choiceParameter == nullptr
                              && boolParameter == nullptr);
    valueBox.setStepCount (stepsOfBinding());
    valueBox.resized();
    valueBox.repaint();
    repaint();

    rebinding = wasRebinding;
}

void ParameterControl::timerCallback()
{
    if (! fixedBinding && wek::ui::uiEnvironment().isShowing (*this))
        refreshBinding();
}

void ParameterControl::resetToDefault()
{
    refreshBinding();
    if (parameter == nullptr || ! interactionEnabled)
        return;
    // The default is stored normalised, so it is converted to the slider's range before writing.
    if (writeAsOneGesture (parameter->convertFrom0to1 (parameter->getDefaultValue())) && onDiscreteChange)
        onDiscreteChange();
}

void ParameterControl::setValueAsOneGesture (double value)
{
    refreshBinding();
    writeAsOneGesture (value);
}

void ParameterControl::setInteractionEnabled (bool enabled, bool showValue)
{
    if (enabled == interactionEnabled && showValue == showValueWhenDisabled)
        return;

    interactionEnabled = enabled;
    if (! enabled)
        stopHover();

    if (valueBox.interactionEnabled != enabled)
    {
        // Disabling ends the box's drag and discards any typed text.
        if (! enabled)
        {
            valueBox.cancelGesture();
            valueBox.hideEditor (true);
        }
        valueBox.setInteractionEnabled (enabled);
        valueBox.repaint();
    }

    showValueWhenDisabled = showValue;
    repaint();
}

void ParameterControl::setMarking (std::function<bool()> isMarked, std::function<void()> toggleMark)
{
    valueBox.isMarked = std::move (isMarked);
    valueBox.onToggleMark = std::move (toggleMark);
}

void ParameterControl::setFixedBinding()
{
    if (fixedBinding)
        return;
    fixedBinding = true;
    // Clearing the bound id forces a rebind to the base id, even if that id was already bound.
    boundParameterId.clear();
    refreshBinding();
    wek::ui::uiEnvironment().stopTimer (*this);
}

//==============================================================================
void ParameterControl::stopLongPress()
{
    wek::ui::uiEnvironment().stopTimer (longPress);
    longPress.pressed = longPress.cancelled = longPress.fired = false;
}

void ParameterControl::stopHover()
{
    hovered = false;
    // Cancels a pending entry delay and fades out when heading for full hover.
    hoverAnimation.amount (false);
}

void ParameterControl::updateHover (const juce::MouseEvent& event)
{
    // Hover counts only over the caption area, and only while interaction is enabled.
    const auto now = interactionEnabled && captionBounds.contains (event.getPosition());
    if (now != hovered)
    {
        hovered = now;
        // Entry starts the 50 ms delay (unless pending or already fading in); leaving fades out.
        hoverAnimation.amount (now);
    }
    repaint();
}

void ParameterControl::mouseMove (const juce::MouseEvent& event)
{
    updateHover (event);
}

void ParameterControl::mouseEnter (const juce::MouseEvent& event)
{
    updateHover (event);
}

void ParameterControl::mouseExit (const juce::MouseEvent&)
{
    stopHover();
    if (longPress.pressed)
    {
        // The press stays registered until its release; only the timer stops.
        longPress.fired = false;
        wek::ui::uiEnvironment().stopTimer (longPress);
    }
    repaint();
}

void ParameterControl::mouseDown (const juce::MouseEvent& event)
{
    refreshBinding();
    if (interactionEnabled && event.mods.isLeftButtonDown() && captionBounds.contains (event.getPosition()))
        longPress.begin (parameter != nullptr);
    repaint();
}

void ParameterControl::mouseDrag (const juce::MouseEvent& event)
{
    if (longPress.pressed && event.mouseWasDraggedSinceMouseDown())
    {
        // Any movement after the press cancels the long press until the release.
        longPress.cancelled = true;
        longPress.fired = false;
        wek::ui::uiEnvironment().stopTimer (longPress);
        repaint();
    }
}

void ParameterControl::mouseUp (const juce::MouseEvent&)
{
    if (longPress.pressed)
    {
        stopLongPress();
        repaint();
    }
}

//==============================================================================
void ParameterControl::layOut()
{
    if (squareStyle || compact)
    {
        captionBounds = {};
        valueBounds = getLocalBounds();
    }
    else
    {
        const auto w = getWidth(), h = getHeight();
        // The caption takes half of the width left after 8 px: w = 100 gives c = 46 and a gap of
        // 8, with the box at 54 and 46 px wide; w = 4 gives c = 0 and a 0 px box at 4.
        const auto c = juce::jmin (w, (juce::jmax (w, 8) - 8) / 2);
        captionBounds = { 0, 0, c, h };
        const auto gap = juce::jmin (w - c, captionGap);
        valueBounds = { c + gap, 0, w - c - gap, h };
    }
    valueBox.setBounds (valueBounds);
}

void ParameterControl::resized()
{
    layOut();
}

void ParameterControl::setCompact (bool shouldBeCompact)
{
    // Compact is one-way: once set, nothing here clears it.
    if (compact || ! shouldBeCompact)
        return;
    compact = true;
    layOut();
    repaint();
}

void ParameterControl::setSquareStyle (bool shouldBeSquare)
{
    squareStyle = shouldBeSquare;
    // The box gets the caption through a function of this control rather than a copy.
    valueBox.setSquareStyle ([this] { return caption; });
    layOut();
    repaint();
}

void ParameterControl::paint (juce::Graphics& g)
{
    if (squareStyle || captionBounds.isEmpty())
        return;

    const auto amount = hoverAnimation.amount (hovered && interactionEnabled);
    auto appearance = wek::ui::ControlAppearance::forButton (false, amount, true);
    appearance.whiteFrame = false;
    appearance.alwaysFill = true;
    appearance.paint (g, captionBounds);

    // The caption text is white, fading toward background as hover rises, and light when
    // interaction is disabled.
    g.setColour (interactionEnabled ? wek::ui::white.interpolatedWith (wek::ui::background, juce::jlimit (0.0f, 1.0f, amount))
                                    : wek::ui::light);
    const auto font = wek::ui::makeFont();
    g.setFont (font);
    const juce::Rectangle<int> area (captionBounds.getX() + 8, captionBounds.getY() + 1,
                                     juce::jmax (0, captionBounds.getWidth() - 16), juce::jmax (0, captionBounds.getHeight() - 2));
    if (wek::ui::drawLoopingText (g, uppercaseText (caption), area, font,
                                  juce::Justification::centredLeft, -1.0, false))
        wek::ui::scheduleMarqueeRepaint (*this, marqueeRepaintPending);
}

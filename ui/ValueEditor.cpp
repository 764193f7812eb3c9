/*
 * A text editor for a value that doubles as a gesture surface for its slider. In square style, a
 * left press on the rail thumb starts a thumb drag; otherwise the marker gesture may claim the
 * press. During either gesture the editor shows the slider's text, selected. A plain left press in
 * the text arms a hold, and a release there while it is still armed runs onReset. While modal,
 * events reach the background, the pressed component during a gesture, and the slider's marker
 * zone. An ExternalListener forwards mouse events from elsewhere in the same window.
 */
#include "ui/ValueEditor.h"

#include "ui/EditorBackground.h"
#include "ui/MouseHover.h"
#include "ui/Palette.h"
#include "ui/SquareDrawing.h"
#include "ui/Text.h"
#include "ui/UiEnvironment.h"

#include <cmath>

namespace wek::ui
{
namespace
{
} // namespace

ValueEditor::ValueEditor() = default;

ValueEditor::~ValueEditor()
{
    desktopListening.setListening (false);
    if (auto* slider = getNumericControl())
        slider->removeListener (this);
}

juce::Slider* ValueEditor::getNumericControl() const
{
    // This is null when no control is set or the stored component is not a Slider.
    return dynamic_cast<juce::Slider*> (numericControl.get());
}

void ValueEditor::setNumericControl (juce::Slider* slider, std::function<juce::String()> text)
{
    // The previous slider is detached first so that only the current slider's changes repaint this
    // editor.
    if (auto* previous = getNumericControl())
        previous->removeListener (this);
    numericControl = slider;
    if (slider != nullptr)
        slider->addListener (this);
    valueText = std::move (text);
}

juce::Rectangle<int> ValueEditor::gestureArea() const
{
    // With an owner box, gestures cover the whole box, expressed in this editor's coordinates.
    if (auto* box = ownerBox.get())
        return getLocalArea (box, box->getLocalBounds());
    return getLocalBounds();
}

juce::Rectangle<int> ValueEditor::textArea() const
{
    return getBorder().subtractedFrom (getLocalBounds());
}

int ValueEditor::thumbTravel() const
{
    return square::railTravel (gestureArea().getWidth());
}

juce::String ValueEditor::gestureText() const
{
    if (valueText)
        return valueText();
    if (auto* slider = getNumericControl())
        return slider->getTextFromValue (slider->getValue());
    return {};
}

// ------------------------------------------------------------------------------------------------
// Mouse

void ValueEditor::mouseDown (const juce::MouseEvent& event)
{
    // Any new press cancels a pending reset hold.
    holdTimer.disarm();

    if (auto* slider = getNumericControl())
    {
        const auto area = gestureArea();
        if (squareStyle)
        {
            if (event.mods.isLeftButtonDown())
            {
                // Clamping keeps the hit test on the rail even when the slider's value lies
                // outside its range.
                const auto p = juce::jlimit (0.0, 1.0, ValueRange::rangePosition (*slider));
                if (containsHalfOpen (square::railThumbBounds (area, p), event.position))
                {
                    thumbDrag.begin (*slider, 0, 0.0, 1.0);
                    // Remembered so the modal check lets the rest of this press's events reach the
                    // component it started on.
                    pressedComponent = event.originalComponent;
                    return;
                }
            }
        }
        else if (markerGesture.begin (event, area, *slider))
        {
            pressedComponent = event.originalComponent;
            return;
        }
    }

    auto* target = event.originalComponent;
    if (! isSelfOrAncestor (*this, target))
    {
        // A press elsewhere in the window, passed on by the external listener.
        if (event.mods.isLeftButtonDown() && isEmptyEditorBackground (target) && onDismiss)
        {
            // The callback is copied before the call because dismissing may destroy this editor
            // and the callback it holds.
            const auto dismiss = onDismiss;
            dismiss();
        }
        return;
    }

    if (onReset && event.mods.isLeftButtonDown() && ! event.mods.isRightButtonDown()
        && containsHalfOpen (textArea(), event.position))
        holdTimer.start();

    CopyPasteTextEditor::mouseDown (event);
}

void ValueEditor::mouseDrag (const juce::MouseEvent& event)
{
    if (holdTimer.holdsBackDrag (event))
        return;

    if (isGestureLive())
    {
        // The drag changes the slider, whose listeners may delete this editor, so its members are
        // touched only after the check below.
        const juce::Component::SafePointer<ValueEditor> safe (this);
        if (thumbDrag.isLive())
            thumbDrag.drag (event, thumbTravel());
        else
            markerGesture.drag (event);
        // A click without movement leaves the edited text alone; the text is replaced only once
        // the pointer has moved.
        if (safe != nullptr && event.mouseWasDraggedSinceMouseDown())
        {
            CopyPasteTextEditor::setText (gestureText(), false);
            selectAll();
        }
        return;
    }

    juce::TextEditor::mouseDrag (event);
}

void ValueEditor::mouseUp (const juce::MouseEvent& event)
{
    if (isGestureLive())
    {
        thumbDrag.end (true);
        markerGesture.end();
        pressedComponent = nullptr;
        return;
    }

    // The armed state is read before disarm clears it. The reset then runs only for a release
    // inside the text area.
    const auto wasArmed = holdTimer.armed;
    holdTimer.disarm();
    juce::TextEditor::mouseUp (event);
    if (! wasArmed || ! containsHalfOpen (textArea(), event.position) || ! onReset)
        return;

    // The reset may rebuild the box and this editor.
    const juce::Component::SafePointer<ValueEditor> safe (this);
    const auto reset = onReset;
    reset();
    if (safe == nullptr || getNumericControl() == nullptr)
        return;

    // The new value is shown upper-cased, like all shown text.
    const auto newText = uppercaseText (gestureText());
    if (newText == getText())
        return;
    const auto n = newText.length();
    const auto old = getHighlightedRegion();
    const auto caret = getCaretPosition();
    // The old selection is clamped to the new length: 2..6 in a four-character text becomes 2..4.
    const auto s = std::min (old.getStart(), n), e = std::min (old.getEnd(), n);
    CopyPasteTextEditor::setText (newText, false);
    if (old.isEmpty())
    {
        setCaretPosition (std::min (caret, n));
        return;
    }
    // The caret stays at the end of the range it was at.
    setCaretPosition (caret == old.getStart() ? e : s);
    setHighlightedRegion ({ s, std::max (s, e) });
}

void ValueEditor::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // With a slider attached, the wheel does nothing here.
    if (getNumericControl() != nullptr)
        return;
    juce::TextEditor::mouseWheelMove (event, wheel);
}

// ------------------------------------------------------------------------------------------------
// Modal state

bool ValueEditor::canModalEventBeSentToComponent (const juce::Component* target)
{
    if (isEmptyEditorBackground (target))
        return true;
    // During a gesture the pressed component gets the events; a press that had no component
    // matches a null target.
    if (isGestureLive() && (target == pressedComponent.get() || (target == nullptr && pressedComponent.get() == nullptr)))
        return true;
    auto* slider = getNumericControl();
    if (slider == nullptr)
        return false;
    // Otherwise only events inside the slider's marker zone pass, tested at the current mouse
    // position in this editor's coordinates.
    const auto mouse = getLocalPoint (nullptr, uiEnvironment().mousePosition());
    return ValueRange::markerZone (gestureArea(), *slider).contains (mouse);
}

void ValueEditor::inputAttemptWhenModal()
{
    // The press goes on to what it landed on once the editor has closed.
    if (onDismiss)
    {
        const auto dismiss = onDismiss;
        dismiss();
        return;
    }
    // Without onDismiss, a press elsewhere only returns focus to the editor.
    grabKeyboardFocus();
}

void ValueEditor::paintOverChildren (juce::Graphics& g)
{
    CopyPasteTextEditor::paintOverChildren (g);
    // While the hold is armed, the text area is covered by the reset prompt.
    if (! holdTimer.armed)
        return;
    const auto area = textArea();
    g.setColour (dark);
    g.fillRect (area);
    g.setColour (white);
    square::drawCaption (g, "RESET?", area, 0.0);
}

void ValueEditor::sliderValueChanged (juce::Slider*)
{
    auto* parent = getParentComponent();
    if (parent == nullptr)
    {
        repaint();
        return;
    }
    // The repaint band is 4 px taller above and below, clipped to the parent: y 10, height 20
    // repaints y 6 to 34.
    const auto band = getBounds().withY (getY() - 4).withHeight (getHeight() + 8).getIntersection (parent->getLocalBounds());
    if (! band.isEmpty())
        parent->repaint (band);
}

// ------------------------------------------------------------------------------------------------
// External listener

bool ValueEditor::ExternalListener::accepts (const juce::MouseEvent& event) const
{
    auto* target = event.originalComponent;
    // Events are accepted only while the editor is showing, and only those on other components in
    // the editor's top-level window.
    return uiEnvironment().isShowing (owner) && target != nullptr && ! isSelfOrAncestor (owner, target)
           && target->getTopLevelComponent() == owner.getTopLevelComponent();
}

void ValueEditor::ExternalListener::mouseDown (const juce::MouseEvent& event)
{
    if (accepts (event))
        owner.mouseDown (event.getEventRelativeTo (&owner));
}

void ValueEditor::ExternalListener::mouseDrag (const juce::MouseEvent& event)
{
    // Drags and releases pass only during a live gesture; a press always passes so it can dismiss
    // the editor or start a gesture.
    if (accepts (event) && owner.isGestureLive())
        owner.mouseDrag (event.getEventRelativeTo (&owner));
}

void ValueEditor::ExternalListener::mouseUp (const juce::MouseEvent& event)
{
    if (accepts (event) && owner.isGestureLive())
        owner.mouseUp (event.getEventRelativeTo (&owner));
}
} // namespace wek::ui

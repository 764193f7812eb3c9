/*
 * A slider-backed control with two modes, chosen by whether captionProvider is set: a plain
 * readout and a square tile. Mouse events split into square and plain handlers. Square tiles use
 * holdTimer for the caption reset, drag for value drags and alternatePress for marking. Plain
 * boxes use markerGesture for Ctrl drags on the range marker, and a click opens the editor. While
 * the box is plain, desktopListening feeds ExternalListener, which forwards Ctrl presses and wheel
 * events from elsewhere in the window. Callbacks can delete the box, so SafePointer checks follow
 * them.
 */
#include "ui/NumericValueBox.h"

#include "ui/Font.h"
#include "ui/MouseHover.h"
#include "ui/SquareDrawing.h"
#include "ui/UiEnvironment.h"

namespace wek::ui
{
NumericValueBox::NumericValueBox (juce::Slider& sliderToUse) : slider (sliderToUse)
{
    addChildComponent (slotIndicator);
    slotIndicator.alternateAction = [this] {
        if (onToggleMark)
            onToggleMark();
    };
    // A drag that loses its release would otherwise leave the tile drawn as pressed.
    drag.onReleaseLost = [this] {
        pressed = false;
        repaint();
    };
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    slider.addListener (this);
}

NumericValueBox::~NumericValueBox()
{
    // Detaches the forwarding and slider listeners first; the editor is discarded rather than
    // committed during destruction.
    desktopListening.setListening (false);
    slider.removeListener (this);
    hideEditor (true);
}

// ------------------------------------------------------------------------------------------------
// Geometry

juce::Rectangle<int> NumericValueBox::railBounds() const
{
    return square::railBand (getLocalBounds(), hasRail());
}

int NumericValueBox::railTravel() const
{
    return square::railTravel (getWidth());
}

juce::Rectangle<int> NumericValueBox::squareCaptionBounds() const
{
    return square::captionZone (getLocalBounds(), hasRail(), hasBottomStrip());
}

void NumericValueBox::resized()
{
    slotIndicator.setBounds (square::slotStripBounds (getLocalBounds()));
    // The strip shows only on square tiles whose flag is set.
    slotIndicator.setVisible (isSquare() && slotIndicatorVisible);
    slotIndicator.toFront (false);
    layOutEditor();
}

void NumericValueBox::layOutEditor()
{
    if (editor == nullptr)
        return;

    auto* textEditor = dynamic_cast<juce::TextEditor*> (editor.get());
    if (isSquare())
    {
        if (textEditor != nullptr)
        {
            // The typed text sits in the caption area.
            const auto zone = squareCaptionBounds();
            // The border places the typed text inside the caption zone: its top is the zone's y,
            // and its bottom is the space below the zone, at least tileInset.
            textEditor->setBorder ({ zone.getY(), square::tileInset, std::max (square::tileInset, getHeight() - zone.getBottom()),
                                     square::tileInset });
        }
        editor->setBounds (getLocalBounds());
        return;
    }

    editor->setBounds (getLocalBounds());
    if (textEditor == nullptr || textEditor->isEmpty())
        return;
    const auto textBox = textEditor->getTextBounds ({ 0, textEditor->getTotalNumChars() }).getBounds();
    if (textBox.isEmpty())
        return;
    // The edited text's centre lands on the centre of the painted readout.
    const auto y = getHeight() / 2 + readoutVerticalOffset() - (textBox.getY() + textBox.getHeight() / 2);
    editor->setBounds (0, y, getWidth(), getHeight());
}

// ------------------------------------------------------------------------------------------------
// Setters

void NumericValueBox::setSquareStyle (std::function<juce::String()> provider)
{
    const auto wasSquare = isSquare();
    captionProvider = std::move (provider);
    // Desktop listening runs only for plain boxes and is toggled only when the mode actually
    // changes.
    if (wasSquare != isSquare())
        desktopListening.setListening (! isSquare());

    // A caption hover exists only while the box is a square.
    if (isSquare() && ! captionHover.has_value())
        captionHover.emplace (*this, true);
    else if (! isSquare() && captionHover.has_value())
        captionHover.reset();   // its destructor leaves the box's mouse listeners

    resized();
    repaint();
}

void NumericValueBox::setDiscreteAction (const juce::String& caption, std::function<void()> action)
{
    // A range of 0 to 1 with an interval of 1 gives two positions. Both callbacks put the value
    // back to 0, so the tile always rests at OFF.
    slider.setRange (0.0, 1.0, 1.0);
    slider.setValue (0.0, juce::dontSendNotification);
    setSquareStyle ([caption] { return caption; });
    setRangeVisible (false);
    setStepCount (2);
    setSlotIndicatorVisible (false);
    discreteAction = true;
    valueText = [] { return juce::String ("OFF"); };
    onStep = [this, action] (int) {
        slider.setValue (0.0, juce::dontSendNotification);
        if (action)
            action();
    };
    onStepDragEnd = [this, action] {
        const auto v = slider.getValue();
        slider.setValue (0.0, juce::dontSendNotification);
        // A drag runs the action only if it ended on the upper position.
        if (v >= 0.5 && action)
            action();
    };
}

void NumericValueBox::setSlotIndicatorVisible (bool visible)
{
    slotIndicatorVisible = visible;
    resized();
    repaint();
}

void NumericValueBox::setBottomStripReserved (bool reserved)
{
    bottomStripReserved = reserved;
    resized();
    repaint();
}

void NumericValueBox::setRangeVisible (bool visible)
{
    rangeVisible = visible;
    resized();
    repaint();
}

void NumericValueBox::setStepCount (int steps)
{
    stepCount = steps;
    resized();
    repaint();
}

void NumericValueBox::setDragScale (double scale) { dragScale = scale; }
void NumericValueBox::setDragValuePerPixel (double valuePerPixel) { dragValuePerPixel = valuePerPixel; }

void NumericValueBox::setInteractionEnabled (bool enabled)
{
    // Disabling first aborts gestures and discards the editor, then clears the flag.
    if (enabled == interactionEnabled)
        return;
    if (! enabled)
    {
        cancelGesture();
        hideEditor (true);
    }
    interactionEnabled = enabled;
    repaint();
}

void NumericValueBox::enablementChanged()
{
    setInteractionEnabled (isEnabled());
}

void NumericValueBox::visibilityChanged()
{
    // A box that stops showing drops its gesture and the typed text.
    if (! uiEnvironment().isShowing (*this))
    {
        cancelGesture();
        hideEditor (true);
    }
}

// ------------------------------------------------------------------------------------------------
// Editor and gestures

void NumericValueBox::cancelGesture()
{
    holdTimer.disarm();
    // false ends the drag without committing; resetting writeGesture closes any open one-shot
    // slider gesture.
    drag.end (false);
    markerGesture.end();
    writeGesture.reset();
    pressed = false;
    alternatePress = false;
}

bool NumericValueBox::canAdjust() const
{
    // Marker gestures also need a visible range, no open editor and no modal component anywhere.
    if (! interactionEnabled || ! rangeVisible || editor != nullptr || ! uiEnvironment().isShowing (*this)
        || ! isTopInsideViewports())
        return false;
    return juce::Component::getCurrentlyModalComponent() == nullptr;
}

bool NumericValueBox::isTopInsideViewports() const
{
    for (auto* parent = getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
    {
        if (auto* viewport = dynamic_cast<juce::Viewport*> (parent))
        {
            // This is the box's top edge in viewport coordinates; it must lie in [0, height)
            // because the marker straddles that edge. A box scrolled to y = -3 fails.
            const auto top = viewport->getLocalPoint (this, juce::Point<int>()).y;
            if (top < 0 || top >= viewport->getHeight())
                return false;
        }
    }
    return true;
}

bool NumericValueBox::gesturesAllowed (const juce::MouseEvent& event) const
{
    // Forwarded events and events from children are refused.
    return interactionEnabled && isEnabled() && editor == nullptr && event.originalComponent == this;
}

void NumericValueBox::mouseDown (const juce::MouseEvent& event)
{
    // Square tiles ignore presses that start on children, such as the slot strip, and presses
    // forwarded from elsewhere.
    if (isSquare() && event.originalComponent != this)
        return;

    holdTimer.disarm();
    if (onPress)
    {
        // onPress may delete the box, so nothing below may run afterwards.
        const SafePointer<NumericValueBox> self (this);
        onPress();
        if (self == nullptr)
            return;
    }

    if (isSquare())
        squareMouseDown (event);
    else
        plainMouseDown (event);
}

void NumericValueBox::squareMouseDown (const juce::MouseEvent& event)
{
    alternatePress = false;
    if (! gesturesAllowed (event))
        return;

    // The alternate press (right button or the platform's pop-up click) only marks the tile for
    // the dock; it is armed after the press has been handled, and its release does the rest.
    if (event.mods.isPopupMenu())
    {
        alternatePress = true;
        return;
    }
    // Only a plain left press, without the right button, goes on to hold and drag.
    if (! event.mods.isLeftButtonDown() || event.mods.isRightButtonDown())
        return;

    // The reset hold is armed only with an onReset handler and a press on the caption zone.
    if (onReset && containsHalfOpen (squareCaptionBounds(), event.getPosition().toFloat()))
        holdTimer.start();

    pressed = true;
    if (isStepped() || rangeVisible)
        drag.begin (slider, stepCount, dragValuePerPixel, dragScale);
    repaint();
}

void NumericValueBox::plainMouseDown (const juce::MouseEvent& event)
{
    if (canAdjust() && event.mods.isCtrlDown())
    {
        // If the Ctrl press grabbed the marker, the gesture owns this press.
        if (markerGesture.begin (event.getEventRelativeTo (this), getLocalBounds(), slider))
            return;
    }
    // Forwarded presses and Ctrl presses that missed the marker never become clicks.
    if (event.originalComponent != this || event.mods.isCtrlDown())
        return;
    pressed = event.mods.isLeftButtonDown() && interactionEnabled;
}

void NumericValueBox::mouseDrag (const juce::MouseEvent& event)
{
    if (! isSquare())
    {
        if (markerGesture.isLive())
        {
            // Releasing Ctrl in mid-drag ends the marker gesture.
            if (event.mods.isCtrlDown())
                markerGesture.drag (event);
            else
                markerGesture.end();
        }
        return;
    }

    // While the reset hold is in charge, drags do not move the value.
    if (holdTimer.holdsBackDrag (event))
        return;
    if (drag.isLive())
    {
        const SafePointer<NumericValueBox> self (this);
        drag.drag (event, railTravel());   // a value listener may delete the box
        if (self != nullptr)
            repaint();
    }
}

void NumericValueBox::mouseUp (const juce::MouseEvent& event)
{
    if (isSquare())
        squareMouseUp (event);
    else
        plainMouseUp (event);
}

void NumericValueBox::squareMouseUp (const juce::MouseEvent& event)
{
    // Read before disarm: an armed hold turns the release into a reset inside the caption zone and
    // drops the drag uncommitted.
    const auto wasArmed = holdTimer.armed;
    holdTimer.disarm();
    const auto position = event.getEventRelativeTo (this).position;

    if (wasArmed)
    {
        pressed = false;
        drag.end (false);
        if (interactionEnabled && isEnabled() && containsHalfOpen (squareCaptionBounds(), position) && onReset)
            onReset();
        return;
    }

    const SafePointer<NumericValueBox> self (this);
    if (alternatePress)
    {
        alternatePress = false;
        // The owner may rebuild its tiles, this one included, from the marking toggle.
        if (! event.mouseWasDraggedSinceMouseDown() && containsHalfOpen (getLocalBounds(), position) && onToggleMark)
            onToggleMark();
        if (self != nullptr)
            repaint();
        return;
    }

    // Captured before the drag is ended.
    const auto dragged = drag.isLive() && drag.moved;
    drag.end (true);   // a stepped drag's last write may delete the box
    if (self == nullptr)
        return;

    // A click needs a recorded press, enabled interaction, a release inside the tile and no drag
    // of either kind.
    const auto click = pressed && interactionEnabled && isEnabled() && containsHalfOpen (getLocalBounds(), position)
                       && ! dragged && ! event.mouseWasDraggedSinceMouseDown();
    pressed = false;
    repaint();

    if (click)
    {
        if (event.mods.isRightButtonDown())
            return;
        // Shift steps backwards; otherwise onClick runs or, without it, the editor opens.
        if (isStepped() && onStep)
            onStep (event.mods.isShiftDown() ? -1 : 1);
        else if (onClick)
            onClick();
        else
            showEditor();
        return;
    }

    // Only a stepped drag reports its end, which lets a one-shot switch tile decide.
    if (dragged && isStepped() && onStepDragEnd)
        onStepDragEnd();
}

void NumericValueBox::plainMouseUp (const juce::MouseEvent& event)
{
    if (markerGesture.isLive())
    {
        markerGesture.end();
        return;
    }
    if (event.originalComponent != this)
        return;

    // Forwarded releases returned above, so only the box's own releases reach this point.
    const auto inside = getLocalBounds().toFloat().contains (event.getEventRelativeTo (this).position);
    const auto click = pressed && inside && ! event.mouseWasDraggedSinceMouseDown();
    pressed = false;
    if (click)
    {
        if (onClick)
            onClick();
        else
            showEditor();
    }
}

void NumericValueBox::mouseExit (const juce::MouseEvent&)
{
    if (isSquare())
        return;
    // Leaving clears the drawn pressed state.
    pressed = false;
    repaint();
}

void NumericValueBox::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (! isSquare())
    {
        const auto position = event.getEventRelativeTo (this).position.roundToInt();
        const auto overBox = getLocalBounds().contains (position);
        // Ctrl+wheel also works over the marker zone, which reaches outside the box.
        if (canAdjust() && event.mods.isCtrlDown()
            && (overBox || ValueRange::markerZone (getLocalBounds(), slider).contains (position)))
        {
            // Each wheel event is one gesture. The residual is kept only while the box lives.
            auto residual = wheelResidual, lastValue = wheelLastValue;
            // Copies are committed only if the box survived the write; otherwise the members
            // belong to a deleted object.
            if (writeAsOneGesture ([&] { ValueRange::applyWheel (slider, event, wheel, residual, lastValue, 20.0); }))
            {
                wheelResidual = residual;
                wheelLastValue = lastValue;
            }
            return;
        }
        // Forwarded wheel events off the box are dropped instead of scrolling a parent.
        if (! overBox)
            return;
    }
    // The base class passes the wheel event on to the parent, for example so that a viewport can
    // scroll.
    juce::Component::mouseWheelMove (event, wheel);
}

void NumericValueBox::sliderValueChanged (juce::Slider*)
{
    if (isSquare())
    {
        repaint();
        return;
    }
    // The range marker lies partly above the box: repaint that band in the top-level component.
    auto* top = getTopLevelComponent();
    // A band from 4 px above to 4 px below the box: a 60 x 20 box gives (0, -4, 60, 28). The max
    // calls keep sizes from going negative.
    const juce::Rectangle<int> band (0, -4, std::max (getWidth(), 0), std::max (getHeight(), -8) + 8);
    // Converted to top-level coordinates and clipped there; an empty result paints nothing.
    const auto area = top == this ? band : top->getLocalArea (this, band);
    const auto clipped = area.getIntersection (top->getLocalBounds());
    if (! clipped.isEmpty())
        top->repaint (clipped);
}

// ------------------------------------------------------------------------------------------------
// External listener

bool NumericValueBox::ExternalListener::accepts (const juce::MouseEvent& event) const
{
    auto* target = event.originalComponent;
    // Accepts only plain, showing boxes and targets in the same window that are neither the box
    // nor its children.
    return ! owner.isSquare() && uiEnvironment().isShowing (owner) && target != nullptr && target != &owner
           && ! owner.isParentOf (target) && target->getTopLevelComponent() == owner.getTopLevelComponent();
}

void NumericValueBox::ExternalListener::mouseDown (const juce::MouseEvent& event)
{
    // Only Ctrl presses are forwarded; drags and releases are forwarded only while a marker
    // gesture runs.
    if (accepts (event) && event.mods.isCtrlDown())
        owner.mouseDown (event);
}

void NumericValueBox::ExternalListener::mouseDrag (const juce::MouseEvent& event)
{
    if (accepts (event) && owner.markerGesture.isLive())
        owner.mouseDrag (event);
}

void NumericValueBox::ExternalListener::mouseUp (const juce::MouseEvent& event)
{
    if (accepts (event) && owner.markerGesture.isLive())
        owner.mouseUp (event);
}

void NumericValueBox::ExternalListener::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (accepts (event))
        owner.mouseWheelMove (event, wheel);
}
} // namespace wek::ui

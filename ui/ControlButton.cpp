/*
 * A text button with two looks and its own press logic. A press starts a white flash that the
 * shared UI timer keeps for at least flashMs. On a square tile, a left press in the caption arms
 * the hold when onReset is set. mouseUp then does one of three things: it ends the hold and may
 * run onReset, it finishes an alternate press through the slot strip's action, or it passes the
 * release to the library button. paintButton picks paintPlain or paintSquare, and both read the
 * pressed, flash and hold state that the mouse handlers keep.
 */
#include "ui/ControlButton.h"

#include "ui/ControlAppearance.h"
#include "ui/Font.h"
#include "ui/Marquee.h"
#include "ui/MouseHover.h"
#include "ui/Palette.h"
#include "ui/SquareDrawing.h"
#include "ui/Text.h"
#include "ui/UiEnvironment.h"

namespace
{
// Minimum flash time. timerCallback clears the flash only once the press has ended, and mouseUp
// clears it only after this timer has stopped.
constexpr int flashMs = 100;
} // namespace

ControlButton::ControlButton (const juce::String& text) : juce::Button (text)
{
    addChildComponent (slotStrip);
    // onToggleMark is looked up when the strip fires, so an action set after construction still
    // takes effect.
    slotStrip.alternateAction = [this]
    {
        if (onToggleMark)
            onToggleMark();
    };
    setWantsKeyboardFocus (false);
}

ControlButton::~ControlButton()
{
    // Stops the shared timer so it cannot call back into this button after destruction.
    wek::ui::uiEnvironment().stopTimer (*this);
}

//==============================================================================
bool ControlButton::hasRail() const
{
    // A button that toggles on click always has a rail; showsToggleState adds a rail to one that
    // does not.
    return showsToggleState || getClickingTogglesState();
}

int ControlButton::getRailHeight() const
{
    return wek::ui::square::railBand (getLocalBounds(), hasRail()).getHeight();
}

juce::Rectangle<int> ControlButton::getHoldZone() const
{
    return wek::ui::square::captionZone (getLocalBounds(), hasRail(), slotIndicatorVisible);
}

juce::Rectangle<int> ControlButton::getStripBounds() const
{
    return wek::ui::square::slotStripBounds (getLocalBounds());
}

void ControlButton::placeStrip()
{
    slotStrip.setBounds (getStripBounds());
    // The strip shows only on a square tile whose indicator is visible, and is kept above the
    // tile's other children.
    slotStrip.setVisible (squareStyle && slotIndicatorVisible);
    slotStrip.toFront (false);
}

//==============================================================================
void ControlButton::setSquareStyle (bool shouldBeSquare)
{
    squareStyle = shouldBeSquare;
    // The caption hover tracker is created on the first call only; paintSquare asserts that it
    // exists.
    if (! captionHover.has_value())
        captionHover.emplace (*this, true);
    placeStrip();
    repaint();
}

void ControlButton::setSlotIndicatorVisible (bool shouldBeVisible)
{
    slotIndicatorVisible = shouldBeVisible;
    slotStrip.setBounds (getStripBounds());
    slotStrip.setVisible (false);
    slotStrip.toFront (false);
    repaint();
}

void ControlButton::bindHostSlots (HostSlots* slots, std::function<juce::String()> parameterId)
{
    slotStrip.bind (slots, std::move (parameterId));
    placeStrip();
}

void ControlButton::setInteractionEnabled (bool shouldBeEnabled)
{
    // Only a real change clears anything. Disabling drops an armed hold and the pressed, alternate
    // and flash flags, so a release that arrives later cannot run reset or finish a stale press.
    if (interactionEnabled != shouldBeEnabled)
    {
        interactionEnabled = shouldBeEnabled;
        if (! shouldBeEnabled)
        {
            cancelHold();
            pressed = false;
            alternatePress = false;
            flashShown = false;
        }
    }
    repaint();
}

void ControlButton::resized() { placeStrip(); }

//==============================================================================
bool ControlButton::isActive() const { return interactionEnabled && isEnabled(); }

void ControlButton::cancelHold() { holdTimer.disarm(); }

void ControlButton::mouseDown (const juce::MouseEvent& event)
{
    // Every press starts clean. An inert button swallows the press before the library button sees
    // it.
    cancelHold();
    alternatePress = false;
    if (! interactionEnabled)
        return;

    // The alternate press does on a button what it does on every tile: its still release runs
    // the slot strip's alternate action (the dock marking). It never clicks or toggles, so the
    // library button does not see it; mouse listeners still do.
    if (event.mods.isPopupMenu())
    {
        alternatePress = true;
        return;
    }

    if (isEnabled() && event.mods.isLeftButtonDown())
    {
        // Arms only on a square tile with a reset action, for a left press with no right button
        // also down, inside the caption. The position is truncated to whole pixels and tested
        // half-open: for a caption spanning x 0..40, x 0 is inside and x 40 is not.
        if (squareStyle && ! event.mods.isRightButtonDown() && onReset
            && wek::ui::containsHalfOpen (getHoldZone(), event.position.toInt().toFloat()))
        {
            holdTimer.disarm();
            holdTimer.start();
        }

        pressed = true;
        flashShown = true;
        repaint();
        // The flash shows at once; the timer keeps it up for at least flashMs even after a very
        // quick click.
        wek::ui::uiEnvironment().startTimer (*this, flashMs);
    }

    // Reached by every press that is neither inert nor alternate, including one that armed the
    // hold.
    juce::Button::mouseDown (event);
}

void ControlButton::mouseDrag (const juce::MouseEvent& event)
{
    // The library button sees no drag from an alternate press, nor while the hold holds the drag
    // back.
    if (alternatePress || holdTimer.holdsBackDrag (event))
        return;

    juce::Button::mouseDrag (event);
}

void ControlButton::mouseUp (const juce::MouseEvent& event)
{
    // Read before disarming, because it decides which branch handles this release.
    const bool wasArmed = holdTimer.armed;
    holdTimer.disarm();

    // Releasing an armed hold is never a click. The flash and press are cleared, and the library
    // button is forced back to normal without seeing the release. onReset runs only if the button
    // is active and the release is still inside the caption.
    if (wasArmed)
    {
        pressed = false;
        flashShown = false;
        wek::ui::uiEnvironment().stopTimer (*this);
        if (getState() != buttonNormal)
            setState (buttonNormal);
        repaint();

        if (isActive() && wek::ui::containsHalfOpen (getHoldZone(), event.position.toInt().toFloat()) && onReset)
        {
            // A copy, so that the owner may replace the action while it runs.
            auto action = onReset;
            action();
        }
        return;
    }

    // exchange reads and clears the flag in one step. The action runs only for a still release
    // inside an active square tile; a drag cancels it.
    if (std::exchange (alternatePress, false))
    {
        const auto inside = wek::ui::containsHalfOpen (getLocalBounds(), event.position);
        if (squareStyle && isActive() && inside && ! event.mouseWasDraggedSinceMouseDown() && slotStrip.alternateAction)
            slotStrip.alternateAction();   // may delete the button: nothing follows
        return;
    }

    if (! interactionEnabled)
        return;

    // Cleared before the library handles the release, so a flash timer that fires later clears the
    // flash.
    pressed = false;
    const juce::Component::SafePointer<ControlButton> self (this);
    juce::Button::mouseUp (event);

    // The click may have deleted the button.
    if (self != nullptr && ! wek::ui::uiEnvironment().isTimerRunning (*this))
    {
        // While the flash timer still runs, timerCallback clears the flash when it fires;
        // otherwise it is cleared here.
        flashShown = false;
        repaint();
    }
}

void ControlButton::timerCallback()
{
    // The timer fires once. If the button is still pressed, the flash stays, and mouseUp clears it
    // because the timer is no longer running.
    wek::ui::uiEnvironment().stopTimer (*this);
    if (! pressed)
    {
        flashShown = false;
        repaint();
    }
}

//==============================================================================
void ControlButton::paintButton (juce::Graphics& g, bool, bool)
{
    if (squareStyle)
        paintSquare (g);
    else
        paintPlain (g);
}

void ControlButton::paintPlain (juce::Graphics& g)
{
    const auto active = isActive();
    // Hover and toggle count only when active, so an inert or disabled button paints off and
    // unhovered.
    const auto hovering = active && wek::ui::isMouseHovering (*this, getLocalBounds());
    const auto on = active && getToggleState();
    const auto amount = juce::jlimit (0.0f, 1.0f, hoverAnimation.amount (hovering));

    wek::ui::ControlAppearance::forButton (on, amount, stateFrame).paint (g, getLocalBounds());

    if (flashShown && active)
    {
        g.setColour (juce::Colours::white);
        g.fillRect (getLocalBounds());
    }

    juce::Colour textColour;
    // The hover amount blends the text colour. At amount 0.5, an off button's text sits halfway
    // between white and background, while an on button's text moves from background towards white.
    if (! active)
        textColour = wek::ui::light;
    else if (flashShown)
        textColour = wek::ui::background;
    else if (on)
        textColour = wek::ui::background.interpolatedWith (wek::ui::white, amount);
    else
        textColour = wek::ui::white.interpolatedWith (wek::ui::background, amount);

    g.setColour (textColour);
    const auto font = wek::ui::makeFont();
    g.setFont (font);
    // Insets textMargin at each side and 1 px at top and bottom. Sizes are clamped at 0, so a 10
    // px wide button with margin 8 gets a width of 0.
    const juce::Rectangle<int> textArea (textMargin, 1, juce::jmax (0, getWidth() - 2 * textMargin), juce::jmax (0, getHeight() - 2));
    // A true result means the text scrolls, so another repaint is scheduled to keep the marquee
    // moving.
    if (wek::ui::drawLoopingText (g, uppercaseText (getButtonText()), textArea, font, juce::Justification::centred,
                                  -1.0, false))
        wek::ui::scheduleMarqueeRepaint (*this, marqueeRepaintPending);
}

juce::String ControlButton::squareCaption (bool hovered) const
{
    if (! valueText)
        return getButtonText();

    // Only for buttons that do not toggle on click. Normally hovering shows valueText and rest
    // shows the button text; under an inverting ancestor it is the other way round.
    const auto invert = ! getClickingTogglesState() && wek::ui::square::invertsShow (*this);
    return invert != hovered ? valueText() : getButtonText();
}

void ControlButton::paintSquare (juce::Graphics& g)
{
    const auto bounds = getLocalBounds();
    const auto active = isActive();

    g.setColour (wek::ui::dark);
    g.fillRect (bounds);
    g.setColour (wek::ui::light);
    g.drawRect (bounds, 1);

    // A marked tile draws its 1 px frame again in white over the light one.
    const bool marked = isMarked && isMarked();
    if (marked)
    {
        g.setColour (wek::ui::white);
        g.drawRect (bounds, 1);
    }

    // While pressed without a hold, the tile previews the click: the rail shows the opposite
    // toggle state and the caption turns white.
    const bool flashPreview = pressed && ! holdTimer.armed;

    if (getRailHeight() > 0)
    {
        const auto shownOn = flashPreview ? ! getToggleState() : getToggleState();
        const auto value = shownOn ? 1.0 : 0.0;
        thumbHover.area = wek::ui::square::railThumbBounds (bounds, value);
        thumbHover.active = ! flashPreview && active;
        thumbHover.update();
        wek::ui::square::paintRail (g, bounds, value, active, flashPreview, thumbHover.hovered, marked);
    }

    auto caption = getHoldZone();
    jassert (captionHover.has_value());
    captionHover->area = caption;
    captionHover->active = active;
    captionHover->update();

    // An armed hold replaces the caption with "RESET?" and skips the rest of the tile.
    if (holdTimer.armed)
    {
        g.setColour (active ? wek::ui::square::panelBackground : wek::ui::square::disabled);
        g.fillRect (caption);
        g.setColour (active ? wek::ui::white : wek::ui::background);
        wek::ui::square::drawCaption (g, "RESET?", caption, 0.0);
        return;
    }

    const bool hovered = captionHover->hovered;
    // The "arrangementDragging" component property highlights the caption like a press preview.
    const bool highlighted = (flashPreview && active) || static_cast<bool> (getProperties()["arrangementDragging"]);

    juce::Colour fill;
    if (! active)
        fill = wek::ui::square::disabled;
    else if (highlighted)
        fill = wek::ui::white;
    else if (hovered)
        fill = wek::ui::square::panelBackground;
    else
        fill = wek::ui::light;
    g.setColour (fill);
    g.fillRect (caption);

    const auto text = squareCaption (hovered);
    // This caption gets the whole tile width instead of the hold zone.
    if (text == "L TO R")
        caption = caption.withX (0).withWidth (getWidth());

    const auto now = wek::ui::uiEnvironment().nowMs();
    // A changed caption restarts its marquee. drawCaption receives the seconds since the change,
    // so 1500 ms later it gets 1.5.
    if (text != shownCaption)
    {
        shownCaption = text;
        captionChangedMs = now;
    }

    g.setColour ((active && hovered && ! highlighted) ? wek::ui::white : wek::ui::background);
    if (wek::ui::square::drawCaption (g, text, caption, (now - captionChangedMs) * 0.001))
        wek::ui::scheduleMarqueeRepaint (*this, marqueeRepaintPending);
}

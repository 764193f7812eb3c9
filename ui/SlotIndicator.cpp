#include "ui/SlotIndicator.h"

#include "processor/HostSlots.h"
#include "ui/MouseHover.h"
#include "ui/Palette.h"
#include "ui/SquareDrawing.h"
#include "ui/UiEnvironment.h"

namespace wek::ui
{
namespace
{
constexpr int pollIntervalMs = 100;

/** Whether a press is the alternate press: the right button, or the platform's pop-up-menu click. */
bool isAlternatePress (const juce::MouseEvent& event)
{
    return event.mods.isPopupMenu();
}
} // namespace

SlotIndicator::SlotIndicator() : hover (*this, false)
{
    setName ("SL");
}

SlotIndicator::~SlotIndicator()
{
    uiEnvironment().stopTimer (*this);
    removeMouseListener (&hover);
}

void SlotIndicator::bind (HostSlots* slots, std::function<juce::String()> getter)
{
    hostSlots = slots;
    parameterIdGetter = std::move (getter);
    shownParameterId = {};
    shownAssigned = false;
    repaint();
    if (uiEnvironment().isShowing (*this))
        uiEnvironment().startTimer (*this, pollIntervalMs);
}

juce::String SlotIndicator::currentParameterId() const
{
    return parameterIdGetter ? parameterIdGetter() : juce::String();
}

bool SlotIndicator::isBound() const
{
    return hostSlots != nullptr && currentParameterId().isNotEmpty();
}

void SlotIndicator::mouseDown (const juce::MouseEvent& event)
{
    alternatePress = false;
    pressArmed = event.mods.isLeftButtonDown() && ! isAlternatePress (event) && hostSlots != nullptr
                 && parameterIdGetter && parameterIdGetter().isNotEmpty();
    // The alternate press is armed after the press itself has been handled, before its release.
    if (isAlternatePress (event))
        alternatePress = true;
    repaint();
}

void SlotIndicator::mouseUp (const juce::MouseEvent& event)
{
    const auto inside = containsHalfOpen (getLocalBounds(), event.position);
    const auto still = ! event.mouseWasDraggedSinceMouseDown();
    // The marking toggle may make the owner rebuild its tiles, and a mapping change reaches
    // listeners that may do the same: the strip is repainted only if it still exists.
    const SafePointer<SlotIndicator> self (this);

    if (alternatePress)
    {
        alternatePress = false;
        pressArmed = false;
        if (still && inside && alternateAction)
            alternateAction();
        if (self != nullptr)
            repaint();
        return;
    }

    const auto wasArmed = std::exchange (pressArmed, false);
    if (wasArmed && still && inside && hostSlots != nullptr && parameterIdGetter)
        if (const auto id = parameterIdGetter(); id.isNotEmpty())
            toggleMapping (id);
    if (self != nullptr)
        repaint();
}

void SlotIndicator::toggleMapping (const juce::String& id)
{
    if (id.startsWith ("host_slot_"))
        return;

    const juce::ScopedLock scope (hostSlots->getLock());
    int freeSlot = -1;
    for (int i = 0; i < HostSlots::numSlots; ++i)
    {
        const auto target = hostSlots->targetId (i);
        if (target == id)
        {
            hostSlots->clear (i);
            return;
        }
        if (freeSlot < 0 && target.isEmpty())
            freeSlot = i;
    }
    // An ID that names no parameter is dropped again by the validation in refresh.
    if (freeSlot >= 0)
        hostSlots->assign (freeSlot, id);
}

void SlotIndicator::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // The wheel over the strip scrolls the panel, never the tile's value.
    if (auto* viewport = findParentComponentOfClass<juce::Viewport>())
    {
        viewport->mouseWheelMove (event.getEventRelativeTo (viewport), wheel);
        return;
    }
    juce::Component::mouseWheelMove (event, wheel);
}

void SlotIndicator::visibilityChanged()
{
    if (uiEnvironment().isShowing (*this))
    {
        uiEnvironment().startTimer (*this, pollIntervalMs);
        return;
    }
    uiEnvironment().stopTimer (*this);
    pressArmed = false;
    alternatePress = false;
}

void SlotIndicator::paint (juce::Graphics& g)
{
    const auto id = currentParameterId();
    const auto bound = hostSlots != nullptr && id.isNotEmpty();
    const auto assigned = bound && hostSlots->assigned (id);

    hover.area = getLocalBounds();
    hover.active = bound;
    hover.update();
    const auto hovered = hover.hovered;

    juce::Colour fill = light;
    if (! bound)
        fill = square::disabled;
    else if (pressArmed)
        fill = white;
    else if (hovered)
        fill = square::panelBackground;
    else if (assigned)
        fill = white;
    g.fillAll (fill);

    square::drawEmbeddedButtonText (g, "SL", getLocalBounds(), hovered && ! pressArmed ? white : background, false);
}

void SlotIndicator::timerCallback()
{
    if (! uiEnvironment().isShowing (*this))
    {
        // A window the host hides is left to the editor, which pauses this timer and starts it
        // again once the window shows (nothing here would see it come back).
        if (uiEnvironment().isWindowViewable (*this))
            uiEnvironment().stopTimer (*this);
        return;
    }
    const auto id = currentParameterId();
    const auto assigned = hostSlots != nullptr && id.isNotEmpty() && hostSlots->assigned (id);
    if (id != shownParameterId || assigned != shownAssigned)
    {
        shownParameterId = id;
        shownAssigned = assigned;
        repaint();
    }
}
} // namespace wek::ui

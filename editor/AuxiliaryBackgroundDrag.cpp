/*
 * Moves the owning window when a left press lands on empty editor background, giving logical
 * screen positions to a WindowDragHandle that begins, follows and ends the drag. watch() moves
 * this listener between components. mouseDown decides through pressStartsDrag, mouseDrag follows
 * only an active drag, and mouseUp, or a drag without the left button, ends it.
 */
#include "editor/AuxiliaryBackgroundDrag.h"

namespace wek
{
namespace wg = window_geometry;

AuxiliaryBackgroundDrag::AuxiliaryBackgroundDrag (juce::Component& owningWindow) : handle (owningWindow, false) {}

AuxiliaryBackgroundDrag::~AuxiliaryBackgroundDrag()
{
    // Removes this listener from the watched component and cancels any drag still in progress.
    watch (nullptr);
    handle.cancelDrag();
}

void AuxiliaryBackgroundDrag::watch (juce::Component* component)
{
    if (watched != nullptr)
        watched->removeMouseListener (this);
    watched = component;
    // true also registers for the children's events, so presses on nested empty areas reach
    // mouseDown.
    if (watched != nullptr)
        watched->addMouseListener (this, true);
}

bool AuxiliaryBackgroundDrag::pressStartsDrag (const juce::Component& pressed, juce::Point<float> inWatched) const
{
    if (! static_cast<bool> (pressed.getProperties().getWithDefault (emptyBackgroundProperty, false)))
        return false;
    if (watched != nullptr && static_cast<bool> (watched->getProperties().getWithDefault (topGapOnlyProperty, false)))
    {
        // The y coordinate is rounded first, e.g. 1.4 gives 1 and is refused, while 15.4 gives 15
        // and starts a drag.
        const int y = juce::roundToInt (inWatched.y);
        return y >= 2 && y <= 15;
    }
    return true;
}

void AuxiliaryBackgroundDrag::mouseDown (const juce::MouseEvent& e)
{
    if (! e.mods.isLeftButtonDown() || e.eventComponent == nullptr || watched == nullptr)
        return;
    if (pressStartsDrag (*e.eventComponent, e.getEventRelativeTo (watched).position))
        handle.beginDragAt (wg::logicalScreenPosition (e.source.getScreenPosition()));
}

void AuxiliaryBackgroundDrag::mouseDrag (const juce::MouseEvent& e)
{
    if (! handle.isDragActive())
        return;
    const auto mouse = wg::logicalScreenPosition (e.source.getScreenPosition());
    // A drag event without the left button ends the drag at the current position instead of moving
    // further.
    if (e.mods.isLeftButtonDown())
        handle.dragTo (mouse);
    else
        handle.endDragAt (mouse);
}

void AuxiliaryBackgroundDrag::mouseUp (const juce::MouseEvent& e)
{
    handle.endDragAt (wg::logicalScreenPosition (e.source.getScreenPosition()));
}
} // namespace wek

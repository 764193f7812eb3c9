/*
 * Applies a constrained size while keeping the component's current position, through its
 * positioner when it has one.
 */
#include "editor/EditorSizeConstrainer.h"

namespace wek
{
void EditorSizeConstrainer::applyBoundsToComponent (juce::Component& component, juce::Rectangle<int> bounds)
{
    bounds.setPosition (component.getPosition());
    if (auto* positioner = component.getPositioner())
        positioner->applyNewBounds (bounds);
    else
        component.setBounds (bounds);
}
} // namespace wek

/*
 * Decides whether a mouse pointer really hovers a component. It skips touch and pen pointers and
 * drags that started on other controls, requires the point to fall in the area, and then requires
 * that a hit test of the window lands on the component or one of its children.
 */
#include "ui/MouseHover.h"

#include "ui/Palette.h"
#include "ui/UiEnvironment.h"

namespace wek::ui
{
namespace
{
/** Whether the topmost component at a screen position of the component's window is the component
    or one of its children. */
bool isTopmostAt (const juce::Component& component, juce::Point<float> screenPosition)
{
    auto* top = component.getTopLevelComponent();
    // This is null when the point is outside the window, and null counts as not topmost.
    auto* hit = top->getComponentAt (top->getLocalPoint (nullptr, screenPosition));
    return isSelfOrAncestor (component, hit);
}
} // namespace

bool containsHalfOpen (juce::Rectangle<int> area, juce::Point<float> p) noexcept
{
    return p.x >= static_cast<float> (area.getX()) && p.x < static_cast<float> (area.getRight())
           && p.y >= static_cast<float> (area.getY()) && p.y < static_cast<float> (area.getBottom());
}

bool isSelfOrAncestor (const juce::Component& ancestor, const juce::Component* candidate)
{
    // Null never matches; the component itself counts as well as its descendants.
    return candidate != nullptr && (candidate == &ancestor || ancestor.isParentOf (candidate));
}

bool isMouseHovering (const juce::Component& component, juce::Rectangle<int> area)
{
    auto& environment = uiEnvironment();
    // Any hidden value drag, or a component that is not showing, disables hover entirely.
    if (hiddenValueDrags >= 1 || ! environment.isShowing (component))
        return false;

    const auto anyButtonDown = environment.isAnyMouseButtonDown();

    for (const auto& pointer : environment.pointers())
    {
        if (! pointer.isMouse)
            continue;

        // A drag that started on another control hovers nothing else.
        if (pointer.isButtonDown && anyButtonDown && pointer.hasDraggedBeyondThreshold
            && ! isSelfOrAncestor (component, pointer.componentUnderPointer))
            continue;

        const auto local = component.getLocalPoint (nullptr, pointer.screenPosition);
        if (! containsHalfOpen (area, local))
            continue;

        auto* under = pointer.componentUnderPointer;
        // When the component JUCE reports under the pointer is in this window, the window hit test
        // decides alone.
        if (under != nullptr && under->getTopLevelComponent() == component.getTopLevelComponent())
        {
            if (isTopmostAt (component, pointer.screenPosition))
                return true;
            continue;
        }

        // Otherwise, for example with nothing reported or with a component in another window, the
        // component's own contains test must pass as well as the topmost test; contains is not
        // const, hence the cast.
        if (const_cast<juce::Component&> (component).contains (local) && isTopmostAt (component, pointer.screenPosition))
            return true;
    }
    return false;
}
} // namespace wek::ui

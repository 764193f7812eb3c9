#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace wek::ui
{
/** [message thread] Whether a mouse pointer is over an area (in the component's coordinates) at a
    place where the component, or one of its children, is really the topmost component. Touch and
    pen pointers never hover; a drag that started on another control does not hover this one; no
    hover at all while a value drag hides the cursor or while the component is not showing. */
bool isMouseHovering (const juce::Component& component, juce::Rectangle<int> area);

/** [any thread] Whether a point lies in an area, half-open (x <= px < right, y <= py < bottom). */
bool containsHalfOpen (juce::Rectangle<int> area, juce::Point<float> point) noexcept;

/** [message thread] Whether the component is the candidate or one of its ancestors. */
bool isSelfOrAncestor (const juce::Component& ancestor, const juce::Component* candidate);
} // namespace wek::ui

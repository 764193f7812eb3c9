#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace wek::ui
{
/** Component property: a window sets it to true on its background and container components, so a
    press there ends an in-place edit instead of being swallowed. */
inline const juce::Identifier emptyEditorBackgroundProperty { "emptyEditorBackground" };

/** [message thread] Whether a press on a component counts as a press on empty background: it is a
    top-level component, its dynamic type is exactly juce::Component (not a derived class), it is a
    juce::Viewport, or it carries emptyEditorBackgroundProperty with value true. False for null. */
bool isEmptyEditorBackground (const juce::Component* component);

/** [message thread] The deepest component of a top-level component under the current mouse
    position (the UI environment's), or null when the mouse lies outside it. */
juce::Component* componentUnderMouse (juce::Component& topLevel);
} // namespace wek::ui

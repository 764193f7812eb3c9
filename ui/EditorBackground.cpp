/*
 * Decides whether a pressed component counts as empty editor background, and finds the component
 * under the UI environment's mouse position.
 */
#include "ui/EditorBackground.h"

#include "ui/UiEnvironment.h"

#include <typeinfo>

namespace wek::ui
{
bool isEmptyEditorBackground (const juce::Component* component)
{
    if (component == nullptr)
        return false;
    return component->getParentComponent() == nullptr || typeid (*component) == typeid (juce::Component)
           || dynamic_cast<const juce::Viewport*> (component) != nullptr
           || static_cast<bool> (component->getProperties()[emptyEditorBackgroundProperty]);
}

juce::Component* componentUnderMouse (juce::Component& topLevel)
{
    // The null source converts the screen position into the top-level component's coordinates.
    const auto local = topLevel.getLocalPoint (nullptr, uiEnvironment().mousePosition());
    return topLevel.getComponentAt (local);
}
} // namespace wek::ui

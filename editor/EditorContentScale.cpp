#include "editor/EditorContentScale.h"

#include <cmath>

float EditorContentScale::factorToApply (float factor)
{
    if (editor.getParentComponent() == nullptr && ! editor.isOnDesktop())
        return factor;

    const bool wholeNumbersOnly = juce::PluginHostType().type == juce::PluginHostType::SteinbergCubase10;
    return (float) follower.hostSetsScale (factor, dpiOf (editor), wholeNumbersOnly);
}

void EditorContentScale::hierarchyChanged()
{
    auto* top = editor.getTopLevelComponent();
    const bool nowInWindow = top != nullptr && top->getPeer() != nullptr;
    if (nowInWindow && ! inWindow)
        follower.attached (dpiOf (editor));
    inWindow = nowInWindow;
}

void EditorContentScale::editorResized()
{
    // A resize while the view's size differs from the one seen last comes from the host resizing
    // the view: the size before it is the one that host's request is measured against. The
    // editor's own resizes and the ones that follow a new factor only move the current size.
    if (auto* parent = editor.getParentComponent(); parent != nullptr && ! hostResizePending
                                                     && parent->getLocalBounds().getBottomRight() != viewSize)
    {
        sizeBefore = sizeNow;
        hostResizePending = true;
    }
    sizeNow = { editor.getWidth(), editor.getHeight() };
}

std::optional<float> EditorContentScale::hostResizedView()
{
    auto* parent = editor.getParentComponent();
    if (parent == nullptr)
        return std::nullopt;

    // The view resizes the editor before telling it about its own new size.
    const auto logical = hostResizePending ? sizeBefore : sizeNow;
    hostResizePending = false;
    viewSize = parent->getLocalBounds().getBottomRight();
    const auto scale = currentScale();
    const juce::Point<int> editorSize { juce::roundToInt (logical.x * scale), juce::roundToInt (logical.y * scale) };
    const juce::Point<int> requested { parent->getWidth(), parent->getHeight() };

    if (const auto factor = follower.hostResizes (requested, editorSize, dpiOf (editor)))
        return (float) *factor;
    return std::nullopt;
}

float EditorContentScale::currentScale() const
{
    const auto scale = std::abs (editor.getTransform().mat00);
    return scale > 0.0f ? scale : 1.0f;
}

double EditorContentScale::windowDpi (juce::Component& component)
{
    auto* top = component.getTopLevelComponent();
    if (top == nullptr || top->getPeer() == nullptr)
        return 0.0;

    const auto& displays = juce::Desktop::getInstance().getDisplays();
    std::vector<wek::window_geometry::DisplayDpi> physical;
    for (const auto& display : displays.displays)
        physical.push_back ({ displays.logicalToPhysical (display.totalArea, &display), display.dpi });
    return wek::window_geometry::dpiForWindow (displays.logicalToPhysical (top->getScreenBounds()), physical);
}

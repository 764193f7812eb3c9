#pragma once

#include "editor/WindowDragHandle.h"

namespace wek
{
/** Starts a window drag from empty background: a left press on a component carrying the property
    "emptyEditorBackground" moves the owning window (no snapping). When the watched component
    carries "topGapDragOnly", only a press 2..15 px below its top counts. The owner registers it
    as a mouse listener of the watched component and all its children. [message thread] */
class AuxiliaryBackgroundDrag final : private juce::MouseListener
{
public:
    /** @param owningWindow the window that moves. */
    explicit AuxiliaryBackgroundDrag (juce::Component& owningWindow);
    ~AuxiliaryBackgroundDrag() override;

    /** Starts listening to a component and its children (stops listening to the previous one). */
    void watch (juce::Component* component);

    WindowDragHandle& getDragHandle() noexcept { return handle; }

    static constexpr const char* emptyBackgroundProperty = "emptyEditorBackground";
    static constexpr const char* topGapOnlyProperty = "topGapDragOnly";

    /** Whether a left press on a component at a point of the watched component starts a drag. */
    bool pressStartsDrag (const juce::Component& pressed, juce::Point<float> inWatched) const;

private:
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    juce::Component::SafePointer<juce::Component> watched;
    WindowDragHandle handle;
};
} // namespace wek

#pragma once

#include "platform/window/WindowGeometry.h"

namespace wek
{
/** Moves the top-level window holding a target component with the mouse, snapping it magnetically
    to display work areas and other windows. Used as a visible drag area (its mouse overrides) or
    driven by an owner through beginDragAt / dragTo / endDragAt. The system cursor is hidden exactly
    while a drag is active. A plug-in editor docked in a host window that it does not fill moves
    nothing: the same rule as for resizing and pinning the host window. [message thread] */
class WindowDragHandle : public juce::Component
{
public:
    WindowDragHandle (juce::Component& target, bool snapping);
    ~WindowDragHandle() override;

    /** Magnetic snapping for the next drag. */
    void setSnapping (bool shouldSnap) noexcept { snapping = shouldSnap; }

    /** Starts a drag at a mouse position in logical screen pixels (ends a running one first). */
    void beginDragAt (juce::Point<int> mouse);
    /** Moves the window with the mouse while a drag is active. */
    void dragTo (juce::Point<int> mouse);
    /** Moves the window a last time and ends the drag. */
    void endDragAt (juce::Point<int> mouse);
    /** Ends an active drag where the window is. */
    void cancelDrag();

    bool isDragActive() const noexcept { return active; }
    bool isCursorHidden() const noexcept { return cursorHidden; }

    void paint (juce::Graphics&) override {}
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    juce::Point<int> positionFor (juce::Point<int> mouse) const;

    juce::Component::SafePointer<juce::Component> target;
    juce::Point<int> windowStart;
    juce::Point<int> mouseStart;
    int startWidth = 0, startHeight = 0;
    std::vector<window_geometry::SnapTarget> snapTargets;
    bool snapping;
    bool active = false;
    bool cursorHidden = false;
    bool moved = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WindowDragHandle)
};
} // namespace wek

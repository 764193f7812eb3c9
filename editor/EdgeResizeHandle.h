#pragma once

#include "platform/window/WindowGeometry.h"

#include <optional>

namespace wek
{
/** An invisible strip (or corner square) that resizes a target component, the editor, with the
    mouse. When the host window counts as the plug-in's own (window_geometry::canResizeNativeWindow)
    the resize works on that window: its moving edge snaps to work areas and other windows, it
    never grows past its display's work area, and a left or top edge moves the window so that its
    opposite edge stays. Otherwise only the target's size changes, limited by the work area of the
    display under it. [message thread] */
class EdgeResizeHandle : public juce::Component
{
public:
    enum class Axis
    {
        width = 0,
        height = 1,
        both = 2 ///< the corner
    };

    EdgeResizeHandle (juce::Component& target, Axis axis, int minimumSize = 1, int maximumSize = 100000,
                      bool leadingEdge = false, bool snapping = true);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override {}

    /** Records the press at a mouse position in logical screen pixels. */
    void beginResizeAt (juce::Point<int> mouse);
    /** Resizes the target (and moves the host window for a leading edge) for a mouse position. */
    void resizeTo (juce::Point<int> mouse);

    /** The target's bounds at the press with the size the mouse position asks for, before snapping. */
    juce::Rectangle<int> getProposedBounds (juce::Point<int> mouse) const;

    bool canMoveHostWindow() const noexcept { return canMoveWindow; }
    juce::Rectangle<int> getLimitArea() const noexcept { return limitArea; }

protected:
    juce::Component& target;

private:
    struct AxisProposal
    {
        int size;
        int minimum;
        int allowedMaximum;
    };
    AxisProposal proposeAxis (bool horizontal, juce::Point<int> mouse) const;
    /** The moving edge of one axis after magnetic snapping, given the window's near and far sides
        on that axis, its extent on the other axis and the window sizes allowed on this one. */
    int snapMovingEdge (bool horizontal, int nearSide, int farSide, int crossNear, int crossFar, int sizeMin, int sizeMax) const;
    bool resizesWidth() const noexcept { return axis != Axis::height; }
    bool resizesHeight() const noexcept { return axis != Axis::width; }

    bool canMoveWindow = false;
    double scaleX = 1.0, scaleY = 1.0;
    Axis axis;
    int minimumSize, maximumSize;
    bool leadingEdge;
    bool snapping;
    juce::Rectangle<int> targetAtPress;
    juce::Rectangle<int> windowAtPress;
    juce::Rectangle<int> limitArea;
    juce::Point<int> mouseAtPress;
    std::vector<window_geometry::SnapTarget> snapTargets;
};

/** Keeps the host window's opposite edge in place, in the window system's own pixels, however the
    host answers an editor resize. One record from the press to the release of a handle. */
class EditorWindowResize
{
public:
    /** Records the editor's host window when the plug-in may move it; otherwise keeps no record. */
    void beginResize (juce::Component& editor, bool keepRightEdge, bool keepBottomEdge);
    /** Moves the recorded window back so that its kept edges are where they were at the press. */
    void correct();
    void end();
    bool isRecording() const noexcept { return record.has_value(); }

private:
    struct Record
    {
        window_geometry::WindowHandle window;
        juce::Rectangle<int> bounds;
        bool keepRight, keepBottom;
    };
    std::optional<Record> record;
};

/** An editor handle that also keeps the host window's opposite edges in place. */
class HostWindowResizeHandle : public EdgeResizeHandle
{
public:
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    /** The same steps as the mouse overrides, at logical screen positions. */
    void press (juce::Point<int> mouse);
    void drag (juce::Point<int> mouse);
    void release();

protected:
    HostWindowResizeHandle (juce::Component& editor, Axis, bool leadingEdge, bool keepRightEdge, bool keepBottomEdge);

private:
    juce::Component& editor;
    bool keepRight, keepBottom;
    EditorWindowResize windowResize;
};

/** One of the editor's four edge strips: 0 left, 1 right, 2 top, 3 bottom. */
class InvisibleResizableEdgeComponent final : public HostWindowResizeHandle
{
public:
    InvisibleResizableEdgeComponent (juce::Component& editor, int edge);
    int getEdge() const noexcept { return edge; }

private:
    int edge;
};

/** The editor's bottom-right corner square: resizes both ways. */
class InvisibleResizableCornerComponent final : public HostWindowResizeHandle
{
public:
    explicit InvisibleResizableCornerComponent (juce::Component& editor);
};
} // namespace wek

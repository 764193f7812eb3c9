/*
 * Mouse-driven resizing of an editor component, which can also move and snap the host window. A
 * press records the target's bounds, its on-screen scale, whether the native window may be moved,
 * the snap targets and the work area. Each drag then works in steps: it proposes a size per axis
 * in target units, turns it into window pixels including decoration, snaps the moving edge,
 * converts back, applies an editor's constrainer, sets the size and, for a leading edge, moves the
 * window. EditorWindowResize records the native window rect at the press and restores its kept
 * edges after each resize. beginResizeAt must come before resizeTo, because resizeTo reads only
 * state recorded at the press.
 */
#include "editor/EdgeResizeHandle.h"

#include <cmath>

namespace wek
{
namespace wg = window_geometry;

namespace
{
// Width gets the left-right cursor and height the up-down one; the corner (both), and any value
// outside the enum, gets the bottom-right diagonal cursor.
juce::MouseCursor cursorFor (EdgeResizeHandle::Axis axis)
{
    switch (axis)
    {
        case EdgeResizeHandle::Axis::width: return juce::MouseCursor::LeftRightResizeCursor;
        case EdgeResizeHandle::Axis::height: return juce::MouseCursor::UpDownResizeCursor;
        case EdgeResizeHandle::Axis::both: break;
    }
    return juce::MouseCursor::BottomRightCornerResizeCursor;
}

/** The constrainer that limits the target, if any. */
juce::ComponentBoundsConstrainer* constrainerOf (juce::Component& c)
{
    // An AudioProcessorEditor is checked first, then a ResizableWindow; any other component gives
    // nullptr, so proposeAxis falls back to the handle's own minimum and maximum.
    if (auto* editor = dynamic_cast<juce::AudioProcessorEditor*> (&c))
        return editor->getConstrainer();
    if (auto* window = dynamic_cast<juce::ResizableWindow*> (&c))
        return window->getConstrainer();
    return nullptr;
}

/** Snaps one moving edge: candidates in order, strictly closer wins, each allowed only when the
    size it gives lies within [sizeMin, sizeMax]. */
struct EdgeSnap
{
    /** Starts at the moving edge itself: no candidate offered yet, so it stays where it is. */
    explicit EdgeSnap (int movingEdge) : edge (movingEdge), snapped (movingEdge) {}

    int edge;
    // Starting one past snapDistance means a candidate wins only when it lies within snapDistance.
    // Because the comparison is strict, a tie keeps the earlier candidate: with the edge at 500, a
    // candidate at 503 offered before one at 497 stays.
    int best = wg::snapDistance + 1;
    int snapped;

    // size is the window size this candidate would give; a candidate outside [sizeMin, sizeMax] is
    // ignored however close it is.
    void offer (int candidate, int size, int sizeMin, int sizeMax)
    {
        const int distance = std::abs (candidate - edge);
        if (size >= sizeMin && size <= sizeMax && distance < best)
        {
            best = distance;
            snapped = candidate;
        }
    }
};
} // namespace

EdgeResizeHandle::EdgeResizeHandle (juce::Component& t, Axis a, int minSize, int maxSize, bool leading, bool snap)
    : target (t), axis (a), minimumSize (minSize), maximumSize (maxSize), leadingEdge (leading), snapping (snap)
{
    setMouseCursor (cursorFor (axis));
    // The handle never takes keyboard focus, so pressing it leaves focus where it was.
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

void EdgeResizeHandle::mouseDown (const juce::MouseEvent& e)
{
    beginResizeAt (wg::logicalScreenPosition (e.source.getScreenPosition()));
}

void EdgeResizeHandle::mouseDrag (const juce::MouseEvent& e)
{
    resizeTo (wg::logicalScreenPosition (e.source.getScreenPosition()));
}

void EdgeResizeHandle::beginResizeAt (juce::Point<int> mouse)
{
    targetAtPress = target.getBounds();
    const auto onScreen = target.localAreaToGlobal (target.getLocalBounds());
    // This is the on-screen pixels per target pixel; the jmax guards a zero size. For example, a
    // 400-wide target shown 600 wide gives scaleX 1.5.
    scaleX = juce::jmax (1, onScreen.getWidth()) / (double) juce::jmax (1, target.getWidth());
    scaleY = juce::jmax (1, onScreen.getHeight()) / (double) juce::jmax (1, target.getHeight());

    canMoveWindow = wg::canResizeNativeWindow (target);
    // When the window can't be moved, the target's own screen bounds stand in for the window and
    // no snap targets are collected.
    windowAtPress = canMoveWindow ? wg::getBounds (target) : target.getScreenBounds();
    snapTargets = canMoveWindow && snapping ? wg::getSnapTargets (target) : std::vector<wg::SnapTarget> {};
    limitArea = wg::workAreaFor (windowAtPress);
    mouseAtPress = mouse;
}

EdgeResizeHandle::AxisProposal EdgeResizeHandle::proposeAxis (bool horizontal, juce::Point<int> mouse) const
{
    const double s = horizontal ? scaleX : scaleY;
    const int startSize = horizontal ? targetAtPress.getWidth() : targetAtPress.getHeight();
    // The mouse delta is turned into target units: 30 screen px at scale 1.5 gives d = 20.
    const int d = juce::roundToInt ((horizontal ? mouse.x - mouseAtPress.x : mouse.y - mouseAtPress.y) / s);

    // room is the space between the window's moving side and the matching side of the work area; a
    // leading edge measures to the left or top.
    const int room = horizontal ? (leadingEdge ? windowAtPress.getX() - limitArea.getX() : limitArea.getRight() - windowAtPress.getRight())
                                : (leadingEdge ? windowAtPress.getY() - limitArea.getY() : limitArea.getBottom() - windowAtPress.getBottom());

    auto* constrainer = constrainerOf (target);
    const int constrainerMax = constrainer == nullptr ? maximumSize : (horizontal ? constrainer->getMaximumWidth() : constrainer->getMaximumHeight());
    const int minimum = constrainer == nullptr ? minimumSize : (horizontal ? constrainer->getMinimumWidth() : constrainer->getMinimumHeight());
    // The cap is the lower of the constrainer or handle maximum and the start size plus room in
    // target units, and never below 1. Start 400, room 150 and s 1.5 give 400 + 100 = 500.
    const int allowedMaximum = juce::jmax (1, juce::jmin (constrainerMax, startSize + juce::roundToInt (room / s)));

    // A leading edge grows as the mouse moves left or up. If the minimum exceeds allowedMaximum,
    // the maximum wins: with minimum 300, maximum 250 and size 200, size becomes 300 and then 250.
    int size = leadingEdge ? startSize - d : startSize + d;
    if (size < juce::jmin (allowedMaximum, minimum))
        size = minimum;
    if (size > allowedMaximum)
        size = allowedMaximum;
    return { size, minimum, allowedMaximum };
}

juce::Rectangle<int> EdgeResizeHandle::getProposedBounds (juce::Point<int> mouse) const
{
    // The position at the press is kept; no snapping or constrainer is applied.
    auto bounds = targetAtPress;
    if (resizesWidth())
        bounds.setWidth (proposeAxis (true, mouse).size);
    if (resizesHeight())
        bounds.setHeight (proposeAxis (false, mouse).size);
    return bounds;
}

int EdgeResizeHandle::snapMovingEdge (bool horizontal, int nearSide, int farSide, int crossNear, int crossFar, int sizeMin, int sizeMax) const
{
    // A work area only holds the window inside; another window can be met from either side.
    EdgeSnap snap (leadingEdge ? nearSide : farSide);
    for (auto& t : snapTargets)
    {
        const int start = horizontal ? t.x : t.y, end = start + (horizontal ? t.width : t.height);
        const int crossStart = horizontal ? t.y : t.x, crossEnd = crossStart + (horizontal ? t.height : t.width);
        // A target is skipped when its extent on the other axis comes no nearer than snapDistance
        // to the window's extent.
        if (crossStart > crossFar + wg::snapDistance || crossEnd < crossNear - wg::snapDistance)
            continue;
        if (leadingEdge)
        {
            snap.offer (start, farSide - start, sizeMin, sizeMax);
            if (! t.limit)
                snap.offer (end, farSide - end, sizeMin, sizeMax);
        }
        else
        {
            if (! t.limit)
                snap.offer (start, start - nearSide, sizeMin, sizeMax);
            snap.offer (end, end - nearSide, sizeMin, sizeMax);
        }
    }
    return snap.snapped;
}

void EdgeResizeHandle::resizeTo (juce::Point<int> mouse)
{
    const auto w = proposeAxis (true, mouse);
    const auto h = proposeAxis (false, mouse);
    const int nw = resizesWidth() ? w.size : targetAtPress.getWidth();
    const int nh = resizesHeight() ? h.size : targetAtPress.getHeight();

    // Decoration of the host window around the editor.
    const int ex = windowAtPress.getWidth() - juce::roundToInt (targetAtPress.getWidth() * scaleX);
    const int ey = windowAtPress.getHeight() - juce::roundToInt (targetAtPress.getHeight() * scaleY);
    const int W = juce::roundToInt (nw * scaleX) + ex;
    const int H = juce::roundToInt (nh * scaleY) + ey;
    // A leading width edge keeps the right side from the press and places left from it; a leading
    // height edge does the same for the top.
    int left = leadingEdge && axis == Axis::width ? windowAtPress.getRight() - W : windowAtPress.getX();
    int top = leadingEdge && axis == Axis::height ? windowAtPress.getBottom() - H : windowAtPress.getY();
    int right = left + W, bottom = top + H;

    if (! snapTargets.empty())
    {
        if (resizesWidth())
        {
            // jmin mirrors the clamp in proposeAxis, so the snap range never asks for more than
            // allowedMaximum.
            const int wMin = ex + juce::roundToInt (juce::jmin (w.minimum, w.allowedMaximum) * scaleX);
            const int wMax = ex + juce::roundToInt (w.allowedMaximum * scaleX);
            (leadingEdge ? left : right) = snapMovingEdge (true, left, right, top, bottom, wMin, wMax);
        }
        if (resizesHeight())
        {
            const int hMin = ey + juce::roundToInt (juce::jmin (h.minimum, h.allowedMaximum) * scaleY);
            const int hMax = ey + juce::roundToInt (h.allowedMaximum * scaleY);
            (leadingEdge ? top : bottom) = snapMovingEdge (false, top, bottom, left, right, hMin, hMax);
        }
    }

    // Snapped window sides are converted back to target units without the decoration; an axis this
    // handle doesn't resize keeps the target's current size.
    int newWidth = juce::jmax (0, juce::roundToInt ((right - left - ex) / scaleX));
    int newHeight = juce::jmax (0, juce::roundToInt ((bottom - top - ey) / scaleY));
    if (! resizesWidth())
        newWidth = target.getWidth();
    if (! resizesHeight())
        newHeight = target.getHeight();

    // Only an AudioProcessorEditor's constrainer is applied here; its checkBounds may change the
    // size further.
    auto* editor = dynamic_cast<juce::AudioProcessorEditor*> (&target);
    if (auto* constrainer = editor != nullptr ? editor->getConstrainer() : nullptr)
    {
        // The fixed side stays where it is, so that a stretched left or top edge is measured
        // against it; only the size is used.
        const auto current = target.getBounds();
        juce::Rectangle<int> proposed (current.getX(), current.getY(), newWidth, newHeight);
        const bool stretchLeft = axis == Axis::width && leadingEdge;
        const bool stretchTop = axis == Axis::height && leadingEdge;
        if (stretchLeft)
            proposed.setX (current.getRight() - newWidth);
        if (stretchTop)
            proposed.setY (current.getBottom() - newHeight);
        // The last two flags mark the bottom or right edge as stretching whenever that axis
        // resizes without a leading edge.
        constrainer->checkBounds (proposed, current, limitArea, stretchTop, stretchLeft,
                                  axis != Axis::width && ! stretchTop, axis != Axis::height && ! stretchLeft);
        newWidth = proposed.getWidth();
        newHeight = proposed.getHeight();
    }

    if (axis == Axis::both)
    {
        // The corner sets width and height in two calls; each call reads the target's other
        // dimension as it is at that moment.
        target.setSize (newWidth, target.getHeight());
        target.setSize (target.getWidth(), newHeight);
    }
    else
    {
        target.setSize (newWidth, newHeight);
    }

    // The shift uses the size the target actually took, which may differ from the request, so the
    // window's right or bottom edge stays where it was at the press.
    if (leadingEdge && canMoveWindow)
    {
        auto position = windowAtPress.getPosition();
        if (axis == Axis::width)
            position.x += juce::roundToInt ((targetAtPress.getWidth() - target.getWidth()) * scaleX);
        else
            position.y += juce::roundToInt ((targetAtPress.getHeight() - target.getHeight()) * scaleY);
        wg::setPosition (target, position);
    }
}

void EditorWindowResize::beginResize (juce::Component& editor, bool keepRightEdge, bool keepBottomEdge)
{
    // The record is cleared first, so a window that can't be found or moved leaves none, and
    // correct then does nothing.
    record.reset();
    auto& system = wg::nativeWindowSystem();
    const auto window = system.getTopLevelWindow (editor);
    if (window == nullptr || ! wg::canResizeNativeWindow (editor))
        return;
    if (auto bounds = system.getWindowRect (window))
        record = Record { window, *bounds, keepRightEdge, keepBottomEdge };
}

void EditorWindowResize::correct()
{
    if (! record)
        return;
    auto& system = wg::nativeWindowSystem();
    const auto current = system.getWindowRect (record->window);
    if (! current)
        return;
    // With the right edge recorded at 1000 and a current width of 700, x becomes 300; an edge that
    // isn't kept keeps the recorded x or y.
    const int x = record->keepRight ? record->bounds.getRight() - current->getWidth() : record->bounds.getX();
    const int y = record->keepBottom ? record->bounds.getBottom() - current->getHeight() : record->bounds.getY();
    // The window is moved only when it isn't already in place.
    if (x != current->getX() || y != current->getY())
        system.setWindowPosition (record->window, { x, y });
}

void EditorWindowResize::end() { record.reset(); }

HostWindowResizeHandle::HostWindowResizeHandle (juce::Component& e, Axis a, bool leading, bool keepRightEdge, bool keepBottomEdge)
    : EdgeResizeHandle (e, a, 1, 100000, leading, true), editor (e), keepRight (keepRightEdge), keepBottom (keepBottomEdge)
{
}

void HostWindowResizeHandle::press (juce::Point<int> mouse)
{
    // The native window is recorded before the press state, so its rect is the one from before any
    // resize.
    windowResize.beginResize (editor, keepRight, keepBottom);
    beginResizeAt (mouse);
}

void HostWindowResizeHandle::drag (juce::Point<int> mouse)
{
    resizeTo (mouse);
    // Correction follows every resize, because the host may reposition its window as it answers
    // the new editor size.
    windowResize.correct();
}

void HostWindowResizeHandle::release()
{
    // A last correction runs at release before the record is dropped.
    windowResize.correct();
    windowResize.end();
}

void HostWindowResizeHandle::mouseDown (const juce::MouseEvent& e) { press (wg::logicalScreenPosition (e.source.getScreenPosition())); }
void HostWindowResizeHandle::mouseDrag (const juce::MouseEvent& e) { drag (wg::logicalScreenPosition (e.source.getScreenPosition())); }
void HostWindowResizeHandle::mouseUp (const juce::MouseEvent&) { release(); }

// Edges 0 and 1 resize width and edges 2 and 3 height. The left (0) and top (2) edges are leading;
// they keep the right and bottom edges respectively.
InvisibleResizableEdgeComponent::InvisibleResizableEdgeComponent (juce::Component& e, int edgeNumber)
    : HostWindowResizeHandle (e, edgeNumber < 2 ? Axis::width : Axis::height, edgeNumber == 0 || edgeNumber == 2,
                              edgeNumber == 0, edgeNumber == 2),
      edge (edgeNumber)
{
}

// The corner is trailing and keeps neither right nor bottom, so correct returns the window to its
// recorded top-left position.
InvisibleResizableCornerComponent::InvisibleResizableCornerComponent (juce::Component& e)
    : HostWindowResizeHandle (e, Axis::both, false, false, false)
{
}
} // namespace wek

#include "editor/EdgeResizeHandle.h"

#include <cmath>

namespace wek
{
namespace wg = window_geometry;

namespace
{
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
    int edge;
    int best = wg::snapDistance + 1;
    int snapped;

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
    scaleX = juce::jmax (1, onScreen.getWidth()) / (double) juce::jmax (1, target.getWidth());
    scaleY = juce::jmax (1, onScreen.getHeight()) / (double) juce::jmax (1, target.getHeight());

    canMoveWindow = wg::canResizeNativeWindow (target);
    windowAtPress = canMoveWindow ? wg::getBounds (target) : target.getScreenBounds();
    snapTargets = canMoveWindow && snapping ? wg::getSnapTargets (target) : std::vector<wg::SnapTarget> {};
    limitArea = wg::workAreaFor (windowAtPress);
    mouseAtPress = mouse;
}

EdgeResizeHandle::AxisProposal EdgeResizeHandle::proposeAxis (bool horizontal, juce::Point<int> mouse) const
{
    const double s = horizontal ? scaleX : scaleY;
    const int startSize = horizontal ? targetAtPress.getWidth() : targetAtPress.getHeight();
    const int d = juce::roundToInt ((horizontal ? mouse.x - mouseAtPress.x : mouse.y - mouseAtPress.y) / s);

    const int room = horizontal ? (leadingEdge ? windowAtPress.getX() - limitArea.getX() : limitArea.getRight() - windowAtPress.getRight())
                                : (leadingEdge ? windowAtPress.getY() - limitArea.getY() : limitArea.getBottom() - windowAtPress.getBottom());

    auto* constrainer = constrainerOf (target);
    const int constrainerMax = constrainer == nullptr ? maximumSize : (horizontal ? constrainer->getMaximumWidth() : constrainer->getMaximumHeight());
    const int minimum = constrainer == nullptr ? minimumSize : (horizontal ? constrainer->getMinimumWidth() : constrainer->getMinimumHeight());
    const int allowedMaximum = juce::jmax (1, juce::jmin (constrainerMax, startSize + juce::roundToInt (room / s)));

    int size = leadingEdge ? startSize - d : startSize + d;
    if (size < juce::jmin (allowedMaximum, minimum))
        size = minimum;
    if (size > allowedMaximum)
        size = allowedMaximum;
    return { size, minimum, allowedMaximum };
}

juce::Rectangle<int> EdgeResizeHandle::getProposedBounds (juce::Point<int> mouse) const
{
    auto bounds = targetAtPress;
    if (resizesWidth())
        bounds.setWidth (proposeAxis (true, mouse).size);
    if (resizesHeight())
        bounds.setHeight (proposeAxis (false, mouse).size);
    return bounds;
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
    int left = leadingEdge && axis == Axis::width ? windowAtPress.getRight() - W : windowAtPress.getX();
    int top = leadingEdge && axis == Axis::height ? windowAtPress.getBottom() - H : windowAtPress.getY();
    int right = left + W, bottom = top + H;

    if (! snapTargets.empty())
    {
        const int reach = wg::snapDistance;
        if (resizesWidth())
        {
            const int wMin = ex + juce::roundToInt (juce::jmin (w.minimum, w.allowedMaximum) * scaleX);
            const int wMax = ex + juce::roundToInt (w.allowedMaximum * scaleX);
            EdgeSnap snap { leadingEdge ? left : right };
            snap.snapped = snap.edge;
            for (auto& t : snapTargets)
            {
                if (t.y > bottom + reach || t.y + t.height < top - reach)
                    continue;
                const int tl = t.x, tr = t.x + t.width;
                if (leadingEdge)
                {
                    snap.offer (tl, right - tl, wMin, wMax);
                    if (! t.limit)
                        snap.offer (tr, right - tr, wMin, wMax);
                }
                else
                {
                    if (! t.limit)
                        snap.offer (tl, tl - left, wMin, wMax);
                    snap.offer (tr, tr - left, wMin, wMax);
                }
            }
            (leadingEdge ? left : right) = snap.snapped;
        }
        if (resizesHeight())
        {
            const int hMin = ey + juce::roundToInt (juce::jmin (h.minimum, h.allowedMaximum) * scaleY);
            const int hMax = ey + juce::roundToInt (h.allowedMaximum * scaleY);
            EdgeSnap snap { leadingEdge ? top : bottom };
            snap.snapped = snap.edge;
            for (auto& t : snapTargets)
            {
                if (t.x > right + reach || t.x + t.width < left - reach)
                    continue;
                const int tt = t.y, tb = t.y + t.height;
                if (leadingEdge)
                {
                    snap.offer (tt, bottom - tt, hMin, hMax);
                    if (! t.limit)
                        snap.offer (tb, bottom - tb, hMin, hMax);
                }
                else
                {
                    if (! t.limit)
                        snap.offer (tt, tt - top, hMin, hMax);
                    snap.offer (tb, tb - top, hMin, hMax);
                }
            }
            (leadingEdge ? top : bottom) = snap.snapped;
        }
    }

    int newWidth = juce::jmax (0, juce::roundToInt ((right - left - ex) / scaleX));
    int newHeight = juce::jmax (0, juce::roundToInt ((bottom - top - ey) / scaleY));
    if (! resizesWidth())
        newWidth = target.getWidth();
    if (! resizesHeight())
        newHeight = target.getHeight();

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
        constrainer->checkBounds (proposed, current, limitArea, stretchTop, stretchLeft,
                                  axis != Axis::width && ! stretchTop, axis != Axis::height && ! stretchLeft);
        newWidth = proposed.getWidth();
        newHeight = proposed.getHeight();
    }

    if (axis == Axis::both)
    {
        target.setSize (newWidth, target.getHeight());
        target.setSize (target.getWidth(), newHeight);
    }
    else
    {
        target.setSize (newWidth, newHeight);
    }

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
    const int x = record->keepRight ? record->bounds.getRight() - current->getWidth() : record->bounds.getX();
    const int y = record->keepBottom ? record->bounds.getBottom() - current->getHeight() : record->bounds.getY();
    if (x != current->getX() || y != current->getY())
        system.setWindowPosition (record->window, { x, y });
}

void EditorWindowResize::end() { record.reset(); }

InvisibleResizableEdgeComponent::InvisibleResizableEdgeComponent (juce::Component& e, int edgeNumber)
    : EdgeResizeHandle (e, edgeNumber < 2 ? Axis::width : Axis::height, 1, 100000, edgeNumber == 0 || edgeNumber == 2, true),
      editor (e),
      edge (edgeNumber)
{
}

void InvisibleResizableEdgeComponent::press (juce::Point<int> mouse)
{
    windowResize.beginResize (editor, edge == 0, edge == 2);
    beginResizeAt (mouse);
}

void InvisibleResizableEdgeComponent::drag (juce::Point<int> mouse)
{
    resizeTo (mouse);
    windowResize.correct();
}

void InvisibleResizableEdgeComponent::release()
{
    windowResize.correct();
    windowResize.end();
}

void InvisibleResizableEdgeComponent::mouseDown (const juce::MouseEvent& e) { press (wg::logicalScreenPosition (e.source.getScreenPosition())); }
void InvisibleResizableEdgeComponent::mouseDrag (const juce::MouseEvent& e) { drag (wg::logicalScreenPosition (e.source.getScreenPosition())); }
void InvisibleResizableEdgeComponent::mouseUp (const juce::MouseEvent&) { release(); }

InvisibleResizableCornerComponent::InvisibleResizableCornerComponent (juce::Component& e)
    : EdgeResizeHandle (e, Axis::both, 1, 100000, false, true), editor (e)
{
}

void InvisibleResizableCornerComponent::press (juce::Point<int> mouse)
{
    windowResize.beginResize (editor, false, false);
    beginResizeAt (mouse);
}

void InvisibleResizableCornerComponent::drag (juce::Point<int> mouse)
{
    resizeTo (mouse);
    windowResize.correct();
}

void InvisibleResizableCornerComponent::release()
{
    windowResize.correct();
    windowResize.end();
}

void InvisibleResizableCornerComponent::mouseDown (const juce::MouseEvent& e) { press (wg::logicalScreenPosition (e.source.getScreenPosition())); }
void InvisibleResizableCornerComponent::mouseDrag (const juce::MouseEvent& e) { drag (wg::logicalScreenPosition (e.source.getScreenPosition())); }
void InvisibleResizableCornerComponent::mouseUp (const juce::MouseEvent&) { release(); }
} // namespace wek

/*
 * Moves the target's top-level window with the mouse. beginDragAt records the window's start
 * bounds, the mouse start and, with snapping, the snap targets. dragTo and endDragAt place the
 * window at its start plus the mouse offset, snapped once it has moved, and cancelDrag ends the
 * drag and shows the cursor again.
 */
#include "editor/WindowDragHandle.h"

namespace wek
{
namespace wg = window_geometry;

WindowDragHandle::WindowDragHandle (juce::Component& t, bool shouldSnap) : target (&t), snapping (shouldSnap)
{
    setName ("window-drag-area");
    setMouseCursor (juce::MouseCursor::NormalCursor);
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

WindowDragHandle::~WindowDragHandle() { cancelDrag(); }

// std::exchange makes a repeated cancel do nothing; once the target is gone, the handle itself is
// passed.
void WindowDragHandle::cancelDrag()
{
    active = false;
    if (std::exchange (cursorHidden, false))
        wg::setWindowDragActive (target != nullptr ? *target : static_cast<juce::Component&> (*this), false);
}

void WindowDragHandle::beginDragAt (juce::Point<int> mouse)
{
    if (active)
        cancelDrag();
    // An editor docked inside a host window it does not fill must not drag the host's window.
    if (target == nullptr || ! wg::canResizeNativeWindow (*target))
        return;

    active = true;
    moved = false;
    const auto bounds = wg::getBounds (*target);
    windowStart = bounds.getPosition();
    startWidth = bounds.getWidth();
    startHeight = bounds.getHeight();
    // The snap targets are gathered once per drag and are empty without snapping.
    snapTargets = snapping ? wg::getSnapTargets (*target) : std::vector<wg::SnapTarget> {};
    mouseStart = mouse;
    wg::setWindowDragActive (*target, true);
    cursorHidden = true;
}

juce::Point<int> WindowDragHandle::positionFor (juce::Point<int> mouse) const
{
    const auto topLeft = windowStart + (mouse - mouseStart);
    // Until the mouse has moved, the position is not snapped, so a click leaves the window in
    // place. For example, a start at (100,100) with the mouse going from (10,10) to (15,12) gives
    // (105,102) before snapping.
    if (! moved)
        return topLeft;
    return wg::snapPosition ({ topLeft.x, topLeft.y, startWidth, startHeight }, snapTargets);
}

void WindowDragHandle::dragTo (juce::Point<int> mouse)
{
    if (! active)
        return;
    if (target == nullptr)
    {
        cancelDrag();
        return;
    }
    // Once set, moved stays set until the next drag begins.
    moved = moved || mouse != mouseStart;
    wg::setPosition (*target, positionFor (mouse));
    if (cursorHidden)
        wg::hideWindowDragCursor();
}

void WindowDragHandle::endDragAt (juce::Point<int> mouse)
{
    if (! active)
        return;
    if (target != nullptr)
    {
        moved = moved || mouse != mouseStart;
        wg::setPosition (*target, positionFor (mouse));
    }
    cancelDrag();
}

void WindowDragHandle::mouseExit (const juce::MouseEvent&)
{
    if (active && cursorHidden)
        wg::hideWindowDragCursor();
}

void WindowDragHandle::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isLeftButtonDown())
        beginDragAt (wg::logicalScreenPosition (e.source.getScreenPosition()));
}

void WindowDragHandle::mouseDrag (const juce::MouseEvent& e)
{
    // A drag that continues without the left button is cancelled.
    if (e.mods.isLeftButtonDown())
        dragTo (wg::logicalScreenPosition (e.source.getScreenPosition()));
    else if (active)
        cancelDrag();
}

void WindowDragHandle::mouseUp (const juce::MouseEvent& e)
{
    endDragAt (wg::logicalScreenPosition (e.source.getScreenPosition()));
}
} // namespace wek

/*
 * Drag-sorts the tiles of the dock's strip. The overlay sends a left press on a tile to drag phase
 * 0, moves beyond dragThreshold to phase 1, and the release to finishSort. drag shifts the pressed
 * item through items with rotate and scrolls the strip when the pointer is near either end.
 * finishSort stores the keys joined by "|" as the new order.
 */
#include "settings/DockSortOverlay.h"

#include "settings/SettingsTiles.h"

#include <algorithm>

namespace wek::settings
{
namespace
{
constexpr int pitch = tilePitch;
constexpr int gap = tilePitch - tileSize;
/** A press moves its tile only once the pointer has left this radius. */
constexpr int dragThreshold = 4;
/** Near either end of the strip, each drag event scrolls it by this much. */
constexpr int edgeZone = 8;
constexpr int edgeStep = 8;
constexpr int autoRepeatMs = 40;
} // namespace

ControlDock::Overlay::Overlay (ControlDock& owner) : dock (owner) {}

void ControlDock::Overlay::mouseDown (const juce::MouseEvent& event)
{
    // A press in the gap between tiles or beyond the last tile starts nothing, so later drags and
    // the release do nothing either.
    if (! event.mods.isLeftButtonDown())
        return;
    if (dock.keyAt (event.position).isEmpty())
        return;
    dock.drag (event, 0);
    // Drag events keep coming while the pointer rests near an end, so the strip keeps scrolling.
    juce::Desktop::getInstance().beginDragAutoRepeat (autoRepeatMs);
}

void ControlDock::Overlay::mouseDrag (const juce::MouseEvent& event)
{
    if (dock.dragIndex < 0 || juce::roundToInt (event.getDistanceFromDragStart()) < dragThreshold)
        return;
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    dock.drag (event, 1);
}

void ControlDock::Overlay::mouseUp (const juce::MouseEvent&)
{
    // An interval of 0 stops the auto-repeat begun on the press.
    juce::Desktop::getInstance().beginDragAutoRepeat (0);
    setMouseCursor (juce::MouseCursor::NormalCursor);
    // A click on a tile only ends the sort: it unpins nothing.
    if (dock.dragIndex >= 0)
        dock.finishSort();
}

//==============================================================================
juce::String ControlDock::keyAt (juce::Point<float> point) const
{
    if (point.x < 0.0f || point.y < 0.0f || point.x >= (float) overlay->getWidth() || point.y >= (float) overlay->getHeight())
        return {};
    const auto along = vertical() ? point.y : point.x;
    // e is the distance along the whole strip. Tile k covers [k * pitch, k * pitch + tileSize), so
    // a point in the gap after a tile returns an empty key.
    const auto e = (int) along + stripPosition();
    if (e >= 0 && e % pitch < pitch - gap && e / pitch < (int) items.size())
        return items[(size_t) (e / pitch)].key;
    return {};
}

void ControlDock::drag (const juce::MouseEvent& event, int phase)
{
    const auto at = event.getEventRelativeTo (overlay.get()).position;
    const auto p = vertical() ? at.y : at.x;
    const auto n = (int) items.size();

    if (phase == 0)
    {
        if (n == 0)
        {
            dragIndex = -1;
            return;
        }
        const auto i = (int) (p + (float) stripPosition());
        // Integer division truncates toward zero, so a press up to pitch - 1 before the strip
        // start still maps to tile 0. A press further back gives a negative index, which drag and
        // finishSort treat as no drag.
        dragIndex = juce::jmin (i / pitch, n - 1);
        if (i < -(pitch - 1))
            return;
        markTiles();
        return;
    }

    if (dragIndex < 0 || n == 0)
        return;

    const auto length = (float) (vertical() ? overlay->getHeight() : overlay->getWidth());
    auto a = stripPosition();
    if (p < (float) edgeZone || p >= length - (float) edgeZone)
    {
        const auto step = p < (float) edgeZone ? -edgeStep : edgeStep;
        const auto view = stripViewLength();
        const auto content = stripContentLength();
        const auto largest = view > 0 && content > view ? content - view : 0;
        // The strip position stays between 0 and content - view; it is held at 0 when the content
        // fits in the view.
        a = a + step < 0 ? 0 : juce::jmin (a + step, largest);
        setStripPosition (a);
    }

    const auto i = (int) (p + (float) a);
    const auto target = i < -(pitch - 1) ? 0 : juce::jmin (i / pitch, n - 1);
    const auto from = items.begin() + dragIndex;
    const auto to = items.begin() + target;
    // Dragging C from index 2 to 4 turns A B C D E into A B D E C; dragging it to 0 gives C A B D
    // E.
    if (target > dragIndex)
        std::rotate (from, from + 1, to + 1);
    else if (target < dragIndex)
        std::rotate (to, from, from + 1);
    dragIndex = target;
    placeClones();
    markTiles();
}

void ControlDock::markTiles()
{
    for (size_t k = 0; k < items.size(); ++k)
        if (auto* clone = items[k].clone.get())
        {
            // Only the clone at dragIndex is marked as dragged; every other clone has the mark
            // cleared.
            clone->getProperties().set ("arrangementDragging", (int) k == dragIndex);
            clone->repaint();
        }
}

void ControlDock::finishSort()
{
    if (dragIndex < 0)
        return;
    juce::StringArray keys;
    for (auto& item : items)
    {
        keys.add (item.key);
        if (auto* clone = item.clone.get())
        {
            clone->getProperties().remove ("arrangementDragging");
            clone->repaint();
        }
    }
    const auto order = keys.joinIntoString ("|");
    writeOrder (order);
    // cachedOrder is set to exactly the text just written.
    cachedOrder = order;
    dragIndex = -1;
}

void ControlDock::setSortMode (bool on)
{
    // Switching the mode while a drag is in progress first commits the current order.
    finishSort();
    overlay->setVisible (on);
    if (on)
        overlay->toFront (false);
}
} // namespace wek::settings

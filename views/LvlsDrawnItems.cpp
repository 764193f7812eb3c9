/*
 * Records what a paint of the levels page draws and compares two such records to find the areas to
 * repaint. A DrawnItemLog installs itself as the innermost log through a file-level pointer and
 * restores the previous log when destroyed, so logs nest like a stack and add appends only to the
 * innermost one. changedAreas walks the before and after lists item by item and returns the whole
 * area when the count, a kind, an area or any scale differs.
 */
#include "views/LvlsDrawnItems.h"

#include <cmath>

namespace wek::lvls::display
{
namespace
{
DrawnItemLog* innermost = nullptr;

/** The rows between two tops of a level or marker, widened by the rows their anti-aliased edges and
    a marker's height touch, inside the item's area. */
juce::Rectangle<int> band (const DrawnItem& item, float from, float to, int below)
{
    // One row above is added for the anti-aliased edge. For example, from 10.4 to 20.6 with below
    // 2 gives top 9, bottom 23 and a height of 14.
    const auto top = (int) std::floor (std::min (from, to)) - 1;
    const auto bottom = (int) std::ceil (std::max (from, to)) + below;
    return item.area.getIntersection ({ item.area.getX(), top, item.area.getWidth(), bottom - top });
}
} // namespace

DrawnItemLog::DrawnItemLog (std::vector<DrawnItem>& target) : items (target), previous (innermost)
{
    // Each log starts from an empty list, so its target holds exactly what is drawn while the log
    // lives.
    items.clear();
    innermost = this;
}

DrawnItemLog::~DrawnItemLog() { innermost = previous; }

void DrawnItemLog::add (DrawnItem item)
{
    if (innermost != nullptr)
        innermost->items.push_back (std::move (item));
}

juce::RectangleList<int> changedAreas (const std::vector<DrawnItem>& before, const std::vector<DrawnItem>& after,
                                       juce::Rectangle<int> whole)
{
    juce::RectangleList<int> areas;
    // A different number of items means a different layout, and the lists cannot be matched item
    // by item.
    if (before.size() != after.size())
        return whole;
    for (size_t i = 0; i < before.size(); ++i)
    {
        const auto& was = before[i];
        const auto& now = after[i];
        if (was.kind != now.kind || was.area != now.area)
            return whole;
        switch (now.kind)
        {
            case DrawnItem::box:
                if (was.text != now.text)
                    areas.add (now.area);
                break;
            case DrawnItem::bar:
                // Only the rows between the old and new top of the level change, plus two rows
                // below for the edge and the 1 px top line.
                if (was.a != now.a)
                    areas.add (band (now, was.a, now.a, 2));
                break;
            case DrawnItem::marker:
                if (was.a != now.a)
                {
                    // Both the old row and the new row of the marker are repainted, each with
                    // three rows below for the 2 px marker and its edge.
                    areas.add (band (now, was.a, was.a, 3));
                    areas.add (band (now, now.a, now.a, 3));
                }
                break;
            case DrawnItem::scale:
                if (was.a != now.a || was.b != now.b || was.text != now.text)
                    return whole;
                break;
        }
    }
    return areas;
}
} // namespace wek::lvls::display

#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace wek::lvls::display
{
/** One thing a paint of the levels page drew: a box and its text, a bar and the top of its level, a
    held-peak marker and its row, or a scale and its range. */
struct DrawnItem
{
    enum Kind
    {
        box,
        bar,
        marker,
        scale
    };
    Kind kind = box;
    juce::Rectangle<int> area;
    juce::String text;
    float a = 0.0f, b = 0.0f;
};

/** [message thread] While it exists, the items the levels page draws are appended to its target
    (logs nest: the innermost one records). */
class DrawnItemLog
{
public:
    explicit DrawnItemLog (std::vector<DrawnItem>& target);
    ~DrawnItemLog();

    /** Appends to the innermost live log; nothing without one. */
    static void add (DrawnItem item);

private:
    std::vector<DrawnItem>& items;
    DrawnItemLog* previous;

    JUCE_DECLARE_NON_COPYABLE (DrawnItemLog)
};

/** [message thread] What must be repainted for a picture drawn as `before` to show `after`: the
    whole area when the layout differs (another item, place or scale), otherwise each box whose text
    changed and, of each bar or marker that moved, the band of rows between its old and new place. */
juce::RectangleList<int> changedAreas (const std::vector<DrawnItem>& before, const std::vector<DrawnItem>& after,
                                       juce::Rectangle<int> whole);
} // namespace wek::lvls::display

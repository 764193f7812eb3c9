#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <span>

namespace wek::ui
{
class EllipsisLabel;
}

namespace wek::ui::analyzer_detail
{
/** One box of a cursor readout row: the readout component (null: the entry is absent) and its
    width in px (0 or less: the entry is hidden). */
struct CursorTopReadout
{
    juce::Component* readout = nullptr;
    int width = 0;
};

/** Height of a readout box, in px. */
inline constexpr int cursorReadoutHeight = 24;
/** Gap between neighbouring readout boxes and below the row, in px. */
inline constexpr int cursorReadoutGap = 8;
/** Distance between the tops of two lines of readouts placed below the row, in px. */
inline constexpr int cursorReadoutLinePitch = 32;

/** [message thread] Gives a cursor readout label its fixed look: the UI font, centred, white text on
    the given background with a light outline, 1 px top and bottom and 8 px side borders, "---" as
    text, painting nothing while empty and letting clicks through to the plot. Called once per
    label by a view's constructor. */
void configureCursorReadoutLabel (EllipsisLabel& label, juce::Colour background);

/** [message thread] Empties the frequency, note and value readouts without notification, so that
    they vanish; used when the cursor leaves the plot, the plot has no area or the mode changes. */
void clearCursorReadouts (juce::Label& frequency, juce::Label& note, juce::Label& value);

/** [message thread] Places the readout boxes (callers pass frequency, note, value): every present
    readout first gets empty bounds; the visible ones are centred in the row, 24 px high and 8 px
    apart, when their total width fits the row's width; otherwise they flow below the row from the
    plot's left edge, starting 8 px below the row, wrapping to a new line 32 px lower where a box
    that is not the first of its line would pass the plot's right edge. */
void layoutCursorReadoutsAtTop (juce::Rectangle<int> row, juce::Rectangle<int> plot,
                                std::span<const CursorTopReadout> readouts);
} // namespace wek::ui::analyzer_detail

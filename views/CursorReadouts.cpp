/*
 * Styles and places the boxes that show a cursor's frequency, note and value over a plot. One
 * routine gives a label its fixed look and another empties the three labels. A third sets their
 * bounds, either centred in a row or flowing onto lines below it.
 */
#include "views/CursorReadouts.h"

#include "ui/EllipsisLabel.h"
#include "ui/Font.h"
#include "ui/Palette.h"

namespace wek::ui::analyzer_detail
{
void configureCursorReadoutLabel (EllipsisLabel& label, juce::Colour background)
{
    const auto font = makeFont();
    if (label.getFont() != font)
        label.setFont (font);
    label.setJustificationType (juce::Justification::centred);
    label.hideWhenEmpty = true;
    label.setText ("---", juce::dontSendNotification);
    label.setColour (juce::Label::textColourId, white);
    label.setColour (juce::Label::backgroundColourId, background);
    label.setColour (juce::Label::outlineColourId, light);
    label.setBorderSize ({ 1, 8, 1, 8 });
    label.textVerticalOffset = 0;
    label.alignEditorToPaintedText();
    label.setInterceptsMouseClicks (false, false);
}

void clearCursorReadouts (juce::Label& frequency, juce::Label& note, juce::Label& value)
{
    for (auto* label : { &frequency, &note, &value })
        label->setText ({}, juce::dontSendNotification);
}

void layoutCursorReadoutsAtTop (juce::Rectangle<int> row, juce::Rectangle<int> plot,
                                std::span<const CursorTopReadout> readouts)
{
    int visibleCount = 0, total = 0;
    for (const auto& entry : readouts)
    {
        if (entry.readout == nullptr)
            continue;
        // Every present readout is first given empty bounds, so a hidden one (width 0 or less) is
        // left with no area whichever branch follows.
        entry.readout->setBounds ({});
        if (entry.width > 0)
        {
            // Gaps count only between visible boxes: widths 80, 60 and 100 total 80 + 8 + 60 + 8 +
            // 100 = 256.
            total += (visibleCount > 0 ? cursorReadoutGap : 0) + entry.width;
            ++visibleCount;
        }
    }

    if (visibleCount == 0)
        return;

    if (total <= row.getWidth())
    {
        // Centred: a 300 px row with a total of 256 starts its first box at the row's x + 22.
        auto x = row.getX() + (row.getWidth() - total) / 2;
        for (const auto& entry : readouts)
        {
            if (entry.readout == nullptr || entry.width <= 0)
                continue;
            entry.readout->setBounds (x, row.getY(), entry.width, cursorReadoutHeight);
            x += entry.width + cursorReadoutGap;
        }
        return;
    }

    auto x = plot.getX();
    auto y = row.getBottom() + cursorReadoutGap;
    auto firstOfLine = true;
    for (const auto& entry : readouts)
    {
        if (entry.readout == nullptr || entry.width <= 0)
            continue;
        // A box never wraps while it is first on its line, so one wider than the plot gets a line
        // to itself rather than an empty line before it.
        if (! firstOfLine && x + entry.width > plot.getRight())
        {
            x = plot.getX();
            y += cursorReadoutLinePitch;
        }
        entry.readout->setBounds (x, y, entry.width, cursorReadoutHeight);
        x += entry.width + cursorReadoutGap;
        firstOfLine = false;
    }
}
} // namespace wek::ui::analyzer_detail

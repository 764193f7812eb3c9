/*
 * Tests the helpers that lay out, style and clear the cursor readout labels. Layout places each
 * visible entry as a box of its given width and 24 px height. The boxes sit centred in the row
 * when they fit, and otherwise flow in lines below it inside the plot. The label test checks the
 * configured style by rendering a snapshot, then checks that clearing leaves each label empty and
 * fully transparent.
 */
#include "ui/EllipsisLabel.h"
#include "ui/Font.h"
#include "ui/Palette.h"
#include "views/CursorReadouts.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
using namespace wek::ui::analyzer_detail;

// Three plain components stand in for the frequency, note and value labels, so tests can read back
// the bounds that layout assigns to them.
struct Readouts
{
    juce::Component frequency, note, value;

    // Pairs each component with a requested width, in frequency, note, value order, to match
    // bounds().
    std::array<CursorTopReadout, 3> entries (int f, int n, int v)
    {
        return { { { &frequency, f }, { &note, n }, { &value, v } } };
    }
    std::array<juce::Rectangle<int>, 3> bounds() const
    {
        return { frequency.getBounds(), note.getBounds(), value.getBounds() };
    }
};

using Boxes = std::array<juce::Rectangle<int>, 3>;

TEST (CursorReadouts, LayoutCentresInTheRowOrFlowsBelowIt)
{
    const juce::Rectangle<int> row { 40, 0, 300, 24 };
    const juce::Rectangle<int> plot { 0, 0, 400, 300 };
    struct Case
    {
        const char* what;
        juce::Rectangle<int> row, plot;
        std::array<int, 3> widths;
        Boxes expected;
    };
    // Worked example for the first case: 80 + 8 + 60 + 8 + 100 = 256 fits the 300 px row, so 22 px
    // of slack on each side puts the first box at 40 + 22 = 62. When the boxes flow, the first
    // line starts at the plot's left edge at y = 24 + 8 = 32. In the fourth case, 168 + 90 passes
    // the plot's right edge at 250, so the second box starts a new line at y = 64.
    const std::array<Case, 6> cases { {
        { "fits: centred, 8 px apart", row, plot, { 80, 60, 100 },
          { { { 62, 0, 80, 24 }, { 150, 0, 60, 24 }, { 218, 0, 100, 24 } } } },
        { "exactly the row width is still centred", row, plot, { 100, 84, 100 },
          { { { 40, 0, 100, 24 }, { 148, 0, 84, 24 }, { 240, 0, 100, 24 } } } },
        { "one pixel more flows below the row", row, plot, { 100, 85, 100 },
          { { { 0, 32, 100, 24 }, { 108, 32, 85, 24 }, { 201, 32, 100, 24 } } } },
        { "a box passing the plot's right edge starts a new line", row, { 10, 0, 240, 300 }, { 150, 90, 60 },
          { { { 10, 32, 150, 24 }, { 10, 64, 90, 24 }, { 108, 64, 60, 24 } } } },
        { "hidden entries take no room", row, plot, { 0, 100, -5 },
          { { {}, { 140, 0, 100, 24 }, {} } } },
        { "a box wider than the plot stays on its line when it is the first", { 0, 0, 50, 24 }, { 0, 0, 120, 300 }, { 200, 30, 30 },
          { { { 0, 32, 200, 24 }, { 0, 64, 30, 24 }, { 38, 64, 30, 24 } } } },
    } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Readouts r;
        for (auto* component : { &r.frequency, &r.note, &r.value })
            component->setBounds (1, 2, 3, 4); // stale bounds are cleared first
        // Entries are rebuilt for every case, so no layout state carries over between cases.
        const auto entries = r.entries (c.widths[0], c.widths[1], c.widths[2]);
        layoutCursorReadoutsAtTop (c.row, c.plot, entries);
        EXPECT_EQ (r.bounds(), c.expected);
    }
}

// A null component is ignored outright, and an entry of width 0 has its old bounds replaced by an
// empty rectangle. The value box alone, 50 px wide, centres in the 100 px row at x = 25.
TEST (CursorReadouts, AbsentEntriesAreSkippedAndNothingVisiblePlacesNothing)
{
    Readouts r;
    r.note.setBounds (5, 5, 5, 5);
    const std::array<CursorTopReadout, 3> entries { { { nullptr, 100 }, { &r.note, 0 }, { &r.value, 50 } } };
    layoutCursorReadoutsAtTop ({ 0, 0, 100, 24 }, { 0, 0, 100, 100 }, entries);
    EXPECT_EQ (r.note.getBounds(), juce::Rectangle<int>());
    EXPECT_EQ (r.value.getBounds(), juce::Rectangle<int> (25, 0, 50, 24));

    r.value.setBounds (5, 5, 5, 5);
    // With no visible entry, layout still clears the stale bounds rather than leaving them as they
    // were.
    const std::array<CursorTopReadout, 1> hidden { { { &r.value, 0 } } };
    layoutCursorReadoutsAtTop ({ 0, 0, 100, 24 }, { 0, 0, 100, 100 }, hidden);
    EXPECT_EQ (r.value.getBounds(), juce::Rectangle<int>());
}

TEST (CursorReadouts, ConfiguredLabelShowsItsBoxAndVanishesWhenCleared)
{
    wek::ui::EllipsisLabel frequency, note, value;
    const juce::Colour background { 0xff335577 };
    for (auto* label : { &frequency, &note, &value })
    {
        configureCursorReadoutLabel (*label, background);
        label->setBounds (0, 0, 120, 24);
    }

    EXPECT_EQ (frequency.getText(), "---");
    EXPECT_EQ (frequency.getFont(), wek::ui::makeFont());
    EXPECT_EQ (frequency.getJustificationType(), juce::Justification::centred);
    // The 8 px side borders are why pixel (3, 12), further down, shows the box colour rather than
    // text.
    EXPECT_EQ (frequency.getBorderSize(), juce::BorderSize<int> (1, 8, 1, 8));
    bool clicks = true, childClicks = true;
    frequency.getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);
    EXPECT_FALSE (childClicks);

    // The snapshot renders at scale 1, so snapshot pixels match the label's local coordinates
    // directly.
    const auto render = [] (juce::Component& c) { return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f); };
    const auto shown = render (frequency);
    EXPECT_EQ (shown.getPixelAt (60, 0), wek::ui::light);      // outline
    EXPECT_EQ (shown.getPixelAt (3, 12), background);          // box, left of the text

    // Clearing must remove the outline and the box as well as the text: every pixel of each label
    // has to come out fully transparent.
    clearCursorReadouts (frequency, note, value);
    for (auto* label : { &frequency, &note, &value })
    {
        EXPECT_TRUE (label->getText().isEmpty());
        const auto cleared = render (*label);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 120; ++x)
                ASSERT_EQ (cleared.getPixelAt (x, y).getAlpha(), 0) << x << "," << y;
    }
}
} // namespace

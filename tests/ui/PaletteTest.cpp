/*
 * Checks the fixed palette: each named colour's exact ARGB value, the two settings identifier
 * strings, and the graph colour table, whose names are checked against the colours themselves and
 * whose index handling is pinned at both ends.
 */
#include "ui/Palette.h"

#include <gtest/gtest.h>

namespace
{
TEST (Palette, ColoursHaveTheirValuesAndPanelBackgroundStaysItsOwnName)
{
    EXPECT_EQ (wek::ui::background.getARGB(), 0xff222222u);
    EXPECT_EQ (wek::ui::dark.getARGB(), 0xff444444u);
    EXPECT_EQ (wek::ui::light.getARGB(), 0xffbbbbbbu);
    EXPECT_EQ (wek::ui::white.getARGB(), 0xffffffffu);
    EXPECT_EQ (wek::ui::black.getARGB(), 0xff000000u);
    EXPECT_EQ (wek::ui::windowBackground.getARGB(), 0xff666666u);
    EXPECT_EQ (wek::ui::square::panelBackground.getARGB(), 0xff666666u);
    // The values match but the addresses differ, so panelBackground is a separate object from
    // windowBackground rather than a reference to it.
    EXPECT_NE (&wek::ui::square::panelBackground, &wek::ui::windowBackground);
    EXPECT_EQ (wek::ui::square::disabled.getARGB(), 0xff888888u);
    EXPECT_EQ (wek::ui::square::invertShowProperty.toString(), "wek.settings.invertShow");
    EXPECT_EQ (wek::ui::square::settingsColumnsKey.toString(), "wek.settings.columns");
}

TEST (Palette, GraphColourNamesSpellTheirColours)
{
    const auto names = wek::ui::graphColourNames();
    ASSERT_EQ (names.size(), 11);
    EXPECT_EQ (names[0], "FF9999");
    EXPECT_EQ (names[10], "444444");
    EXPECT_EQ (names[8], "FFFFFF");
    // The names hold six hex digits with no alpha, so the parsed value is OR'd with full alpha
    // before it is compared with getARGB.
    for (int i = 0; i < names.size(); ++i)
    {
        // Each name is the colour's own hex digits: parse it back as the oracle.
        const auto parsed = static_cast<juce::uint32> (names[i].getHexValue32()) | 0xff000000u;
        EXPECT_EQ (wek::ui::graphColour (i).getARGB(), parsed) << i;
    }
    EXPECT_EQ (wek::ui::graphColour (8), wek::ui::white);
    // Indexes below 0 give the first colour and indexes past the last give the last, so -3 gives
    // index 0, and both 11 and 1000 give index 10.
    EXPECT_EQ (wek::ui::graphColour (-3), wek::ui::graphColour (0));
    EXPECT_EQ (wek::ui::graphColour (11), wek::ui::graphColour (10));
    EXPECT_EQ (wek::ui::graphColour (1000), wek::ui::dark);
}
} // namespace

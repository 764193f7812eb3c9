#include "editor/EditorWidths.h"
#include "views/LvlsView.h"

#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
TEST (MinimumMainEditorWidth, IsTheWidestOfHeaderRowsAndLevelView)
{
    auto w = [] (int characters) { return wek::test::widthOfCharacters (characters); };
    // The header rows' caption lengths, by the monospace rule.
    const auto a = w (3) + w (3) + w (4) + w (6) + w (2) + w (4) + w (4) + w (7) + w (3) + w (2) + 153;
    const auto b = w (3) + w (4) + w (6) + w (3) + w (3) + w (5) + w (2) + 110;
    // The level view: columns of 7 digits (at least 108), its three captions, the widest metric
    // label ("PEAK-LR-DIFF" and "PEAK-MS-DIFF", 12 characters).
    const auto column = std::max (w (7), 108);
    const auto peakRms = std::max (2 * column + 8, 32 + w (4) + w (3) + w (2) + 16);
    const auto loudness = 3 * column + 16;
    const auto metrics = 2 * (w (12) + w (7)) + 24;
    const auto c = peakRms + loudness + metrics + 32;

    EXPECT_EQ (wek::lvls::display::metricsLabelWidth(), w (12));
    const auto parts = LvlsView::getMinimumPartWidths (32);
    EXPECT_EQ (parts[0], peakRms);
    EXPECT_EQ (parts[1], loudness);
    EXPECT_EQ (parts[2], metrics);
    EXPECT_EQ (wek::editor::minimumMainEditorWidth(), std::max ({ a, b, c }));
    // A wide reserved header width makes the captions decide the first part.
    EXPECT_EQ (LvlsView::getMinimumPartWidths (1000)[0], 1000 + w (4) + w (3) + w (2) + 16);
}
} // namespace

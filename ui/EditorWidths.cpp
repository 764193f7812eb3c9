#include "ui/EditorWidths.h"

#include "ui/Font.h"

#include <algorithm>

namespace wek::ui
{
namespace
{
int w (const char* text) { return textControlWidth (text); }

/** The level view's metric labels in table order (one is empty). */
constexpr const char* metricNames[] = { "TP",          "LRA",         "HW+",          "HW-", "PEAK-LR-DIFF",
                                        "RMS-LR-DIFF", "PEAK-MS-DIFF", "RMS-MS-DIFF", "",    "RMS-HW-DIFF" };
} // namespace

int levelsMetricsLabelWidth()
{
    int widest = 0;
    for (const auto* name : metricNames)
        widest = std::max (widest, w (name));
    return widest;
}

std::array<int, 3> levelsMinimumPartWidths (int reservedWidth)
{
    const auto digits = w ("0000000");
    const auto column = std::max (digits, 108);
    const auto peakRms = std::max (2 * column + 8, reservedWidth + w ("PEAK") + w ("RMS") + w ("MS") + 16);
    const auto loudness = 3 * column + 16;
    const auto metrics = 2 * (levelsMetricsLabelWidth() + digits) + 24;
    return { peakRms, loudness, metrics };
}

int minimumMainEditorWidth()
{
    // The header rows: the widths of their captions plus their fixed margins and gaps.
    const auto a = w ("inf") + w ("osc") + w ("sett") + w ("snapsh") + w ("00") + w ("refr")
                   + std::max (w ("TAKE"), w ("KST")) + std::max (w ("TRACK"), w ("MONITOR")) + w ("000") + w ("OF")
                   + 153;
    const auto b = w ("inf") + w ("sett") + w ("snapsh") + w ("osc") + w ("FRZ") + w ("clear") + w ("OF") + 110;

    const auto parts = levelsMinimumPartWidths (32);
    const auto c = parts[0] + parts[1] + parts[2] + 32;
    return std::max ({ a, b, c });
}
} // namespace wek::ui

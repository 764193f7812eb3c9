#include "ui/EditorWidths.h"

#include "ui/Font.h"
#include "views/LvlsView.h"

#include <algorithm>

namespace wek::ui
{
namespace
{
int w (const char* text) { return textControlWidth (text); }
} // namespace

// The level view owns its part widths; these names stay for callers of the UI kit.
int levelsMetricsLabelWidth() { return wek::lvls::display::metricsLabelWidth(); }

std::array<int, 3> levelsMinimumPartWidths (int reservedWidth) { return LvlsView::getMinimumPartWidths (reservedWidth); }

int minimumMainEditorWidth()
{
    // The header rows: the widths of their captions plus their fixed margins and gaps.
    const auto a = w ("inf") + w ("osc") + w ("sett") + w ("snapsh") + w ("00") + w ("refr")
                   + std::max (w ("TAKE"), w ("KST")) + std::max (w ("TRACK"), w ("MONITOR")) + w ("000") + w ("OF")
                   + 153;
    const auto b = w ("inf") + w ("sett") + w ("snapsh") + w ("osc") + w ("FRZ") + w ("clear") + w ("OF") + 110;

    const auto parts = LvlsView::getMinimumPartWidths (32);
    const auto c = parts[0] + parts[1] + parts[2] + 32;
    return std::max ({ a, b, c });
}
} // namespace wek::ui

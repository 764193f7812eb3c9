#include "editor/EditorWidths.h"

#include "ui/Font.h"
#include "views/LvlsView.h"

#include <algorithm>

namespace wek::editor
{
namespace
{
int w (const char* text) { return wek::ui::textControlWidth (text); }
} // namespace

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
} // namespace wek::editor

#pragma once

#include <array>

namespace wek::ui
{
/** [message thread] The minimum widths in px of the level view's three parts (peak and RMS,
    loudness, metrics) for a width reserved in its header, from the widths of their fixed texts in
    the UI font. The level view lays itself out with these. */
std::array<int, 3> levelsMinimumPartWidths (int reservedWidth);

/** [message thread] The largest textControlWidth of the level view's ten metric labels. */
int levelsMetricsLabelWidth();

/** [message thread] The narrowest width in px at which the main editor still fits its header rows
    and the level view; computed afresh on every call. */
int minimumMainEditorWidth();
} // namespace wek::ui

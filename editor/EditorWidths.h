#pragma once

namespace wek::editor
{
/** [message thread] The narrowest width in px at which the main editor still fits its header rows
    and the level view (with 32 px reserved in the level view's header); computed afresh on every
    call, from the widths of the fixed texts in the UI font. */
int minimumMainEditorWidth();
} // namespace wek::editor

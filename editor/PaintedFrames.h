#pragma once

#include <cstdint>

namespace wek::editor
{
/** [message thread] Counts one painted frame of an editor window (the editor's paint pass over its
    children runs once per window paint). */
void countPaintedFrame() noexcept;
/** [any thread] The frames every editor of this module painted since the module was loaded. */
std::uint64_t paintedFrames() noexcept;
/** [message thread] Notes that an editor now shows another page (0 spectrum, 1 correlation,
    2 levels, 3 scope): the next frame it paints is that page's first. */
void notePageShown (int page) noexcept;
} // namespace wek::editor

#if defined(_WIN32)
    #define WEK_EXPORTED_FUNCTION __declspec (dllexport)
#else
    #define WEK_EXPORTED_FUNCTION __attribute__ ((visibility ("default")))
#endif

/** The painted-frame count exported from the plug-in's module, for a measuring host that loads the
    module (it finds the symbol by name); the plug-in itself never calls it. */
extern "C" WEK_EXPORTED_FUNCTION std::uint64_t wek_editor_painted_frames();

/** The editors' recurring timers that are running right now (ui::PausedWhileHidden::runningAnywhere),
    exported for a measuring host like the frame count: 0 while every editor of the module rests
    in a window its host hides. [the thread the plug-in's messages run on: a host's run loop or
    the framework's message thread] */
extern "C" WEK_EXPORTED_FUNCTION int wek_editor_running_timers();

/** The page an editor of the module last switched to (0-3; -1 before any editor showed one) and the
    painted-frame count at that moment, exported for a measuring host like the frame count: the
    first frame of that page is painted once the count passes it. [the thread the plug-in's
    messages run on] */
extern "C" WEK_EXPORTED_FUNCTION int wek_editor_shown_page();
extern "C" WEK_EXPORTED_FUNCTION std::uint64_t wek_editor_frames_before_page_shown();

#pragma once

#include "platform/host/ExportedFunction.h"

#include <cstdint>

namespace wek::editor
{
/** [message thread] Counts one painted frame of an editor window (the editor's paint pass over its
    children runs once per window paint). */
void countPaintedFrame() noexcept;
/** [message thread] Counts one frame an editor painted after it had seen the host hide its window
    (none should be: it draws what was asked for as it sees the window hidden, and then nothing). */
void countFramePaintedHidden() noexcept;
/** [message thread] Counts one run of an editor window's frame timer (the framework draws what was
    asked for from it, and it runs whether the window is shown or not). */
void countFrameTimerRun() noexcept;
/** [any thread] The frames every editor of this module painted since the module was loaded. */
std::uint64_t paintedFrames() noexcept;
/** [message thread] Notes that an editor now shows another page (0 spectrum, 1 correlation,
    2 levels, 3 scope): the next frame it paints is that page's first. */
void notePageShown (int page) noexcept;
} // namespace wek::editor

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

/** The frames editors painted after they had seen their window hidden, and the runs of their
    windows' frame timers, exported like the frame count: a measuring host waits for frame-timer
    runs of a hidden editor (by then whatever was asked for would have been drawn) and then reads
    the hidden frames. [any thread] */
extern "C" WEK_EXPORTED_FUNCTION std::uint64_t wek_editor_frames_painted_hidden();
extern "C" WEK_EXPORTED_FUNCTION std::uint64_t wek_editor_frame_timer_runs();

/** Every framework timer running in the plug-in's module (ui::runningFrameworkTimers): its own
    and the framework's, registered to rest or not, exported for a measuring host that compares
    a hidden editor with none. [the thread the plug-in's messages run on] */
extern "C" WEK_EXPORTED_FUNCTION int wek_framework_running_timers();

/** Whether the framework polls the pointer's position for desktop mouse listeners in the plug-in's
    module (ui::desktopMousePollRuns), and how many windows the module has on the desktop (each
    keeps a frame timer of the framework running), exported for a measuring host that compares a
    hidden editor with none. [the thread the plug-in's messages run on] */
extern "C" WEK_EXPORTED_FUNCTION int wek_desktop_mouse_poll_runs();
extern "C" WEK_EXPORTED_FUNCTION int wek_windows_on_desktop();

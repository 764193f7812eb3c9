/*
 * Process-wide frame and timer counters for the editor, bumped by painting and timer code and read
 * back through plain accessor functions. Every access is relaxed: each counter is only added to or
 * read on its own, with no ordering between counters.
 */
#include "editor/PaintedFrames.h"

#include "ui/DesktopMouseListening.h"
#include "ui/PausedWhileHidden.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

namespace
{
std::atomic<std::uint64_t> frames { 0 }, hiddenFrames { 0 }, frameTimerRuns { 0 };
std::atomic<int> shownPage { -1 };
std::atomic<std::uint64_t> framesBeforePageShown { 0 };
} // namespace

namespace wek::editor
{
void countPaintedFrame() noexcept { frames.fetch_add (1, std::memory_order_relaxed); }

void countFramePaintedHidden() noexcept { hiddenFrames.fetch_add (1, std::memory_order_relaxed); }

void countFrameTimerRun() noexcept { frameTimerRuns.fetch_add (1, std::memory_order_relaxed); }

std::uint64_t paintedFrames() noexcept { return frames.load (std::memory_order_relaxed); }

void notePageShown (int page) noexcept
{
    // The frame count is taken when the page is shown, so later reads can compare it against
    // paintedFrames.
    framesBeforePageShown.store (frames.load (std::memory_order_relaxed), std::memory_order_relaxed);
    shownPage.store (page, std::memory_order_relaxed);
}
} // namespace wek::editor

std::uint64_t wek_editor_painted_frames() { return wek::editor::paintedFrames(); }

int wek_editor_running_timers() { return wek::ui::PausedWhileHidden::runningAnywhere(); }

int wek_editor_shown_page() { return shownPage.load (std::memory_order_relaxed); }

std::uint64_t wek_editor_frames_before_page_shown() { return framesBeforePageShown.load (std::memory_order_relaxed); }

std::uint64_t wek_editor_frames_painted_hidden() { return hiddenFrames.load (std::memory_order_relaxed); }

std::uint64_t wek_editor_frame_timer_runs() { return frameTimerRuns.load (std::memory_order_relaxed); }

int wek_framework_running_timers() { return wek::ui::runningFrameworkTimers(); }

// Converts the flag to 1 or 0 for an int-returning accessor.
int wek_desktop_mouse_poll_runs() { return wek::ui::desktopMousePollRuns() ? 1 : 0; }

int wek_windows_on_desktop() { return juce::ComponentPeer::getNumPeers(); }

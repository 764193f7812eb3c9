#include "editor/PaintedFrames.h"

#include "ui/PausedWhileHidden.h"

#include <atomic>

namespace
{
std::atomic<std::uint64_t> frames { 0 };
} // namespace

namespace wek::editor
{
void countPaintedFrame() noexcept { frames.fetch_add (1, std::memory_order_relaxed); }

std::uint64_t paintedFrames() noexcept { return frames.load (std::memory_order_relaxed); }
} // namespace wek::editor

std::uint64_t wek_editor_painted_frames() { return wek::editor::paintedFrames(); }

int wek_editor_running_timers() { return wek::ui::PausedWhileHidden::runningAnywhere(); }

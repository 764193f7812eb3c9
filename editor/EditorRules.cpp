/*
 * Pure editor rules: the page from a parameter value, minimum heights, resize limits and size
 * clamping, the status caption, the drag threshold, the host-shrink test and the idle-animation
 * state machine. resizeLimits builds the ResizeLimits that clampSavedSize and clampToLimits read.
 * AnimationIdleStart keeps a pause start and two flags across update calls, and noteHidden changes
 * flags that the next update reads.
 */
#include "editor/EditorRules.h"

#include "ui/Rounding.h"

#include <algorithm>
#include <cmath>

namespace wek::editor
{
int pageFromModule (std::optional<float> moduleValue) noexcept
{
    if (! moduleValue.has_value() || ! std::isfinite (*moduleValue))
        return 0;
    // Clamping to ±1e6 keeps the rounded value within int range; anything outside 0..3 falls back
    // to 0, so 3.4 gives 3 and 7.0 gives 0.
    const auto page = wek::ui::roundHalfToEven (std::clamp ((double) *moduleValue, -1.0e6, 1.0e6));
    return page >= 0 && page <= 3 ? page : 0;
}

int scopeMinimumHeight (const ScopeRows& rows) noexcept
{
    // Six rows by default, one for a full or single-band view, else the cross count rounded and
    // clamped to 0..5 plus one: 2.6 gives 4 rows.
    int count = 6;
    if (rows.overallFull || rows.singleViewBand >= 0)
        count = 1;
    else if (rows.crossCount.has_value() && std::isfinite (*rows.crossCount))
        count = (int) std::min (std::max (std::round ((double) *rows.crossCount), 0.0), 5.0) + 1;

    // With 4 rows, 160 px realtime stays within 240 and yields 272; offline 376 px yields 408.
    const int rowHeight = rows.offline ? 94 : 40;
    const int needed = count * rowHeight;
    return needed <= 240 ? baseMinimumHeight : needed + 32;
}

ResizeLimits resizeLimits (bool squareMode, int minimumWidth, int minimumHeight) noexcept
{
    ResizeLimits limits;
    limits.minimumWidth = std::max (minimumWidth, 0);
    limits.minimumHeight = minimumHeight;
    if (squareMode)
    {
        limits.maximumHeight = squareModeMaximum;
        limits.maximumWidth = std::max (squareModeMaximum, limits.minimumWidth);
        limits.aspectRatio = 1.0;
    }
    // Keeps each maximum at least its minimum so later clamps have a valid range.
    limits.maximumWidth = std::max (limits.maximumWidth, limits.minimumWidth);
    limits.maximumHeight = std::max (limits.maximumHeight, limits.minimumHeight);
    return limits;
}

juce::Point<int> clampSavedSize (juce::Point<int> saved, const ResizeLimits& limits) noexcept
{
    // A non-positive dimension falls back to the minimum width or 272 px, then is clamped: saved
    // (0, 5000) with maximumHeight 1000 gives (minimumWidth, 1000).
    const int w = saved.x > 0 ? saved.x : limits.minimumWidth;
    const int h = saved.y > 0 ? saved.y : baseMinimumHeight;
    return { w < limits.minimumWidth ? limits.minimumWidth : std::min (limits.maximumWidth, w),
             h < limits.minimumHeight ? limits.minimumHeight : std::min (limits.maximumHeight, h) };
}

juce::Point<int> clampToLimits (juce::Point<int> size, const ResizeLimits& limits) noexcept
{
    // std::clamp needs low ≤ high, so the upper bound is lifted to the minimum for any limits
    // passed in.
    return { std::clamp (size.x, limits.minimumWidth, std::max (limits.minimumWidth, limits.maximumWidth)),
             std::clamp (size.y, limits.minimumHeight, std::max (limits.minimumHeight, limits.maximumHeight)) };
}

juce::String progressCaption (bool offlineModeActive, bool refreshRequested, int progress, bool retrying)
{
    if (! offlineModeActive)
        return "UD";
    if (refreshRequested)
        return "00";
    if (progress < 0 || (progress == 0 && retrying))
        return "ER";
    if (progress >= 100)
        return "UD";
    return juce::String (progress).paddedLeft ('0', 2);
}

bool exceedsDragThreshold (juce::Point<int> press, juce::Point<int> now) noexcept
{
    // The distance is rounded first: a move of (3, 1) is about 3.16, rounds to 3 and does not
    // drag; (3, 2) is about 3.61, rounds to 4 and does.
    return juce::roundToInt (press.toDouble().getDistanceFrom (now.toDouble())) > settingsDragThreshold;
}

std::optional<juce::Point<int>> hostShrinkTarget (juce::Point<int> editorSize, juce::Point<int> nativeWindowSize,
                                                  std::optional<juce::Point<int>> hostClientSize) noexcept
{
    auto target = nativeWindowSize;
    if (hostClientSize.has_value() && hostClientSize->x >= 1 && hostClientSize->y >= 1 && hostClientSize->x <= nativeWindowSize.x
        && hostClientSize->y <= nativeWindowSize.y)
        target = *hostClientSize;

    const double rw = target.x / (double) std::max (editorSize.x, 1);
    const double rh = target.y / (double) std::max (editorSize.y, 1);
    if (rw >= 1.0 && rh >= 1.0)
        return std::nullopt;
    // A uniform shrink is ignored: 800×600 to 720×540 gives ratios 0.9 and 0.9; to 700×600 gives
    // 0.875 and 1.0, quotient about 1.14, so that target is returned.
    if (std::min (rw, rh) <= 0.0 || std::max (rw, rh) / std::min (rw, rh) < 1.1)
        return std::nullopt;
    return target;
}

AnimationIdleStart::AnimationIdleStart (Clock clockToUse) : clock (std::move (clockToUse))
{
    if (! clock)
        clock = [] { return juce::Time::getMillisecondCounterHiRes(); };
}

AnimationIdleStart::Action AnimationIdleStart::update (bool screensaver, bool playOnPause, int pauseDelayMs, int playingState)
{
    if (! screensaver && autoShown)
    {
        // The user switched an automatic show off: no other one until the pause ends.
        autoShown = false;
        autoSuppressed = true;
    }

    if (playingState == 0 && playOnPause)
    {
        const auto now = clock();
        if (pauseStartMs < 0.0)
            pauseStartMs = now;
        // No show while the switch is already on or a show was suppressed during this pause.
        if (! screensaver && ! autoSuppressed && now - pauseStartMs >= pauseDelayMs)
        {
            autoShown = true;
            return Action::show;
        }
        return Action::none;
    }

    // Any other state ends the pause: clock and flags reset, hiding an automatic show, or a
    // switched-on animation while playing with play-on-pause.
    pauseStartMs = -1.0;
    const bool hide = autoShown || (playOnPause && playingState == 1 && screensaver);
    autoShown = false;
    autoSuppressed = false;
    return hide ? Action::hide : Action::none;
}

void AnimationIdleStart::noteHidden() noexcept
{
    if (autoShown || pauseStartMs >= 0.0)
    {
        autoShown = false;
        autoSuppressed = true;
    }
}
} // namespace wek::editor

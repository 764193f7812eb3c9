#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <optional>

/** The editor's decisions that need no component: the page "module" names, the sizes it opens and
    restores at, its minimum height, its resize limits, the status caption, the drag threshold of
    the settings button, the host-shrink rule and the automatic start of the animation. All pure,
    message thread. */
namespace wek::editor
{
/** Height every page needs at least, in px. */
constexpr int baseMinimumHeight = 272;
/** Largest size in px without square mode. */
constexpr int unlimitedSize = 32768;
/** Largest width and height in px in square mode. */
constexpr int squareModeMaximum = 1000;
/** Distance in px (rounded) a settings-button press must exceed before it moves the window. */
constexpr int settingsDragThreshold = 3;

/** The page index 0..3 that a "module" value names: the nearest integer (a half to the even
    neighbour) when it is 0..3, else 0; 0 when the parameter is missing. */
int pageFromModule (std::optional<float> moduleValue) noexcept;

/** What the scope page's minimum height depends on. */
struct ScopeRows
{
    /** "scop/overall-full" at least 0.5 (the whole signal alone). */
    bool overallFull = false;
    /** Index of the band shown alone, -1 for none. */
    int singleViewBand = -1;
    /** "scop/cross-count", nothing when missing. */
    std::optional<float> crossCount;
    /** Offline mode is active (taller lanes). */
    bool offline = false;
};

/** Minimum editor height of the scope page in px: rows of 94 px offline or 40 px realtime plus
    32 px, or 272 when the rows need at most 240 px. */
int scopeMinimumHeight (const ScopeRows& rows) noexcept;

/** The editor's size limits. */
struct ResizeLimits
{
    int minimumWidth = 0, maximumWidth = unlimitedSize, minimumHeight = baseMinimumHeight, maximumHeight = unlimitedSize;
    /** 1.0 in square mode, 0 (free) otherwise. */
    double aspectRatio = 0.0;
};

/** Limits for a minimum width and height, with or without square mode. */
ResizeLimits resizeLimits (bool squareMode, int minimumWidth, int minimumHeight) noexcept;

/** The size an editor takes from a saved size: a dimension of 0 or less means none saved (the
    minimum width and 272 px then), a dimension below its minimum is raised to it, one above its
    maximum is cut to it. */
juce::Point<int> clampSavedSize (juce::Point<int> saved, const ResizeLimits& limits) noexcept;

/** The size square mode's shortcut leaves: each dimension limited to its minimum..maximum. */
juce::Point<int> clampToLimits (juce::Point<int> size, const ResizeLimits& limits) noexcept;

/** The two-character status caption of the settings button. In offline mode a requested refresh
    reads "00"; otherwise the progress: negative, or 0 while a failed analysis is repeated, "ER";
    0 "00"; 1..99 two digits; 100 and above "UD". Realtime mode reads "UD". */
juce::String progressCaption (bool offlineModeActive, bool refreshRequested, int progress, bool retrying);

/** Whether a press at one screen position moved far enough to drag the window: the distance,
    rounded to the nearest integer, exceeds 3 px. */
bool exceedsDragThreshold (juce::Point<int> press, juce::Point<int> now) noexcept;

/** The size a host that shrank its window asks for, or nothing. target: the host's client size
    when it is valid and fits inside the editor's native window, else that window's size. Only a
    shrink that changes the proportions by 10 % or more counts. */
std::optional<juce::Point<int>> hostShrinkTarget (juce::Point<int> editorSize, juce::Point<int> nativeWindowSize,
                                                  std::optional<juce::Point<int>> hostClientSize) noexcept;

/** The automatic start and stop of the background animation while the host is stopped. Reads the
    time through an injected millisecond clock. */
class AnimationIdleStart
{
public:
    using Clock = std::function<double()>;

    /** Without a clock the high-resolution millisecond counter is used. */
    explicit AnimationIdleStart (Clock clockToUse = {});

    /** What one tick decides. */
    enum class Action
    {
        none,
        show,
        hide
    };

    /** One tick. screensaver: the animation switch is on; playOnPause and pauseDelayMs: the
        animation settings; playingState: 1 playing, 0 stopped, -1 unknown. */
    Action update (bool screensaver, bool playOnPause, int pauseDelayMs, int playingState);

    /** The animation was hidden by hand: while a pause is being counted or an automatic show
        stands, no further automatic show until the pause ends. */
    void noteHidden() noexcept;

    double getPauseStartMs() const noexcept { return pauseStartMs; }
    bool isAutoShown() const noexcept { return autoShown; }
    bool isAutoSuppressed() const noexcept { return autoSuppressed; }

private:
    Clock clock;
    double pauseStartMs = -1.0;
    bool autoShown = false;
    bool autoSuppressed = false;
};
} // namespace wek::editor

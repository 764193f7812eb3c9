#include "editor/EditorRules.h"

#include <gtest/gtest.h>

#include <array>

using namespace wek::editor;

TEST (EditorRules, PageFromModuleRoundsHalvesToEvenAndFallsBackToSpectrum)
{
    struct Case
    {
        std::optional<float> module;
        int page;
    };
    const std::array<Case, 9> cases { {
        { 3.0f, 3 },
        { 2.5f, 2 },    // tie to even
        { 1.5f, 2 },    // tie to even
        { 3.5f, 0 },    // rounds to 4: no such page
        { -1.0f, 0 },
        { -0.5f, 0 },   // rounds to 0
        { 0.49f, 0 },
        { std::nullopt, 0 }, // missing parameter
        { std::numeric_limits<float>::quiet_NaN(), 0 },
    } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.module.has_value() ? juce::String (*c.module) : juce::String ("missing"));
        EXPECT_EQ (pageFromModule (c.module), c.page);
    }
}

TEST (EditorRules, ScopeMinimumHeightFollowsRowsAndLaneHeight)
{
    struct Case
    {
        ScopeRows rows;
        int height;
    };
    const std::array<Case, 8> cases { {
        { { false, -1, 2.0f, false }, 272 },     // 3 bands realtime: 120 px fit in 240
        { { false, -1, 5.0f, false }, 272 },     // 6 x 40 = 240: still 272
        { { false, -1, std::nullopt, true }, 596 }, // missing count gives 6 rows offline: 6 x 94 + 32
        { { false, -1, 5.0f, true }, 596 },
        { { false, -1, 1.0f, true }, 272 },      // 2 x 94 = 188
        { { false, -1, 2.0f, true }, 314 },      // 3 x 94 + 32
        { { true, -1, 5.0f, true }, 272 },       // the whole signal alone: one row
        { { false, 2, 5.0f, true }, 272 },       // a band alone: one row
    } };
    for (size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (scopeMinimumHeight (cases[i].rows), cases[i].height);
    }
    // Out-of-range counts are limited to 0..5.
    EXPECT_EQ (scopeMinimumHeight ({ false, -1, 9.0f, true }), 596);
    EXPECT_EQ (scopeMinimumHeight ({ false, -1, -3.0f, true }), 272);
    EXPECT_EQ (scopeMinimumHeight ({ false, -1, 2.5f, true }), 408); // half away from zero: 3 -> 4 rows
}

TEST (EditorRules, SavedSizeIsClampedToTheLimits)
{
    const auto limits = resizeLimits (false, 500, 272);
    EXPECT_EQ (clampSavedSize ({ 0, 0 }, limits), juce::Point<int> (500, 272));
    EXPECT_EQ (clampSavedSize ({ -5, 300 }, limits), juce::Point<int> (500, 300));
    EXPECT_EQ (clampSavedSize ({ 40000, 300 }, limits), juce::Point<int> (32768, 300));
    EXPECT_EQ (clampSavedSize ({ 300, 100 }, limits), juce::Point<int> (500, 272));

    const auto scope = resizeLimits (false, 500, 596);
    EXPECT_EQ (clampSavedSize ({ 800, 100 }, scope), juce::Point<int> (800, 596));
    EXPECT_EQ (clampSavedSize ({ 0, 0 }, scope), juce::Point<int> (500, 596));

    const auto square = resizeLimits (true, 500, 272);
    EXPECT_EQ (clampSavedSize ({ 1400, 1200 }, square), juce::Point<int> (1000, 1000));
}

TEST (EditorRules, SquareModeLimitsTheSizeButDoesNotMakeItSquare)
{
    const auto square = resizeLimits (true, 500, 272);
    EXPECT_EQ (square.maximumWidth, 1000);
    EXPECT_EQ (square.maximumHeight, 1000);
    EXPECT_EQ (square.aspectRatio, 1.0);
    EXPECT_EQ (clampToLimits ({ 1400, 900 }, square), juce::Point<int> (1000, 900));

    const auto free = resizeLimits (false, 500, 272);
    EXPECT_EQ (free.aspectRatio, 0.0);
    EXPECT_EQ (clampToLimits ({ 1000, 900 }, free), juce::Point<int> (1000, 900));

    // A minimum width above 1000 lifts the square maximum; a scope minimum above 1000 lifts the height.
    const auto wide = resizeLimits (true, 1200, 1100);
    EXPECT_EQ (wide.maximumWidth, 1200);
    EXPECT_EQ (wide.maximumHeight, 1100);
}

TEST (EditorRules, ProgressCaption)
{
    struct Case
    {
        bool offline, refresh;
        int progress;
        bool retrying;
        const char* caption;
    };
    const std::array<Case, 10> cases { {
        { false, true, 7, false, "UD" }, // realtime always reads UD
        { true, false, -1, false, "ER" },
        { true, false, 0, true, "ER" },
        { true, false, 0, false, "00" },
        { true, false, 1, false, "01" },
        { true, false, 7, false, "07" },
        { true, false, 99, false, "99" },
        { true, false, 100, false, "UD" },
        { true, true, 100, false, "00" }, // a requested refresh reads 00 whatever the worker says
        { true, true, -1, false, "00" },
    } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.progress) + (c.offline ? " offline" : " realtime"));
        EXPECT_EQ (progressCaption (c.offline, c.refresh, c.progress, c.retrying), juce::String (c.caption));
    }
}

TEST (EditorRules, DragStartsBeyondThreePixelsRounded)
{
    const juce::Point<int> press (100, 100);
    EXPECT_FALSE (exceedsDragThreshold (press, { 103, 100 }));
    EXPECT_FALSE (exceedsDragThreshold (press, { 102, 102 })); // 2.83 rounds to 3
    EXPECT_TRUE (exceedsDragThreshold (press, { 104, 100 }));
    EXPECT_TRUE (exceedsDragThreshold (press, { 103, 102 }));  // 3.61 rounds to 4
    EXPECT_TRUE (exceedsDragThreshold (press, { 100, 96 }));
}

TEST (EditorRules, HostShrinkFollowsOnlyProportionChangingShrinks)
{
    const juce::Point<int> editor (1000, 600), native (1000, 600);
    // 20 % narrower at the same height.
    EXPECT_EQ (hostShrinkTarget (editor, native, juce::Point<int> (800, 600)), std::optional<juce::Point<int>> ({ 800, 600 }));
    // Both shrink by 0.8: proportions kept.
    EXPECT_EQ (hostShrinkTarget (editor, native, juce::Point<int> (800, 480)), std::nullopt);
    // A client taller than the native window (a toolbar): the native size counts, nothing to follow.
    EXPECT_EQ (hostShrinkTarget (editor, native, juce::Point<int> (800, 700)), std::nullopt);
    // Growth is never followed.
    EXPECT_EQ (hostShrinkTarget (editor, { 1200, 600 }, juce::Point<int> (1200, 600)), std::nullopt);
    // No client size: the native window's.
    EXPECT_EQ (hostShrinkTarget (editor, { 1000, 500 }, std::nullopt), std::optional<juce::Point<int>> ({ 1000, 500 }));
}

namespace
{
struct IdleClock
{
    double now = 0.0;
    AnimationIdleStart machine { [this] { return now; } };
};
} // namespace

TEST (EditorRules, IdleStartShowsAfterThePauseDelayAndHidesOnPlay)
{
    using Action = AnimationIdleStart::Action;
    IdleClock c;
    EXPECT_EQ (c.machine.update (false, true, 1000, 0), Action::none); // pause starts at 0
    c.now = 999.0;
    EXPECT_EQ (c.machine.update (false, true, 1000, 0), Action::none);
    c.now = 1000.0;
    EXPECT_EQ (c.machine.update (false, true, 1000, 0), Action::show);
    EXPECT_TRUE (c.machine.isAutoShown());
    // The show switched "screensaver" on; playback hides it again.
    c.now = 1100.0;
    EXPECT_EQ (c.machine.update (true, true, 1000, 0), Action::none);
    EXPECT_EQ (c.machine.update (true, true, 1000, 1), Action::hide);
    EXPECT_FALSE (c.machine.isAutoShown());
    EXPECT_EQ (c.machine.getPauseStartMs(), -1.0);
}

TEST (EditorRules, IdleStartSwitchedOffStaysOffUntilPlaybackResumes)
{
    using Action = AnimationIdleStart::Action;
    IdleClock c;
    c.machine.update (false, true, 1000, 0);
    c.now = 1000.0;
    ASSERT_EQ (c.machine.update (false, true, 1000, 0), Action::show);
    // The user switches the screensaver off during the automatic show.
    c.now = 1500.0;
    EXPECT_EQ (c.machine.update (false, true, 1000, 0), Action::none);
    EXPECT_TRUE (c.machine.isAutoSuppressed());
    c.now = 60000.0;
    EXPECT_EQ (c.machine.update (false, true, 1000, 0), Action::none);
    // Playing ends the pause (nothing to hide), the next pause counts again.
    EXPECT_EQ (c.machine.update (false, true, 1000, 1), Action::none);
    EXPECT_FALSE (c.machine.isAutoSuppressed());
    c.now = 61000.0;
    EXPECT_EQ (c.machine.update (false, true, 1000, 0), Action::none);
    c.now = 62000.0;
    EXPECT_EQ (c.machine.update (false, true, 1000, 0), Action::show);
}

TEST (EditorRules, IdleStartNeedsAStoppedHostAndPlayOnPause)
{
    using Action = AnimationIdleStart::Action;
    IdleClock c;
    for (int i = 0; i < 3; ++i, c.now += 5000.0)
    {
        EXPECT_EQ (c.machine.update (false, true, 10, -1), Action::none); // no play-head information
        EXPECT_EQ (c.machine.update (false, false, 10, 0), Action::none); // play-on-pause off
    }
    // Playing with the screensaver on and play-on-pause set hides a manual show.
    EXPECT_EQ (c.machine.update (true, true, 10, 1), Action::hide);
    EXPECT_EQ (c.machine.update (true, false, 10, 1), Action::none);

    // A manual hide during a counted pause suppresses the automatic show.
    c.machine.update (false, true, 1000, 0);
    c.machine.noteHidden();
    c.now += 5000.0;
    EXPECT_EQ (c.machine.update (false, true, 1000, 0), Action::none);
}

/*
 * Tests the display-DPI lookup for a window and the follower that turns host scale factors and
 * host resize requests into the editor's content scale. The follower keeps the DPI at which a host
 * factor was last accepted. A later host resize follows a new display only when the requested size
 * ratio matches the ratio of the new DPI to that recorded one.
 */
#include "platform/window/HostContentScale.h"

#include <gtest/gtest.h>

namespace wg = wek::window_geometry;

namespace
{
TEST (HostContentScale, WindowDpiIsThatOfTheDisplayOverlappedMost)
{
    const std::vector<wg::DisplayDpi> displays { { { 0, 0, 1920, 1080 }, 96.0 }, { { 1920, 0, 3840, 2160 }, 192.0 } };
    EXPECT_EQ (wg::dpiForWindow (juce::Rectangle<int> (100, 100, 800, 600), displays), 96.0);
    EXPECT_EQ (wg::dpiForWindow (juce::Rectangle<int> (1600, 100, 800, 600), displays), 192.0); // 320 vs 480 px
    // A window on no display, a missing window and an empty display list all give 0.
    EXPECT_EQ (wg::dpiForWindow (juce::Rectangle<int> (-900, 100, 800, 600), displays), 0.0);
    EXPECT_EQ (wg::dpiForWindow (std::nullopt, displays), 0.0);
    EXPECT_EQ (wg::dpiForWindow (juce::Rectangle<int> (0, 0, 10, 10), {}), 0.0);
}

TEST (HostContentScale, WholeNumberHostsGetTheWindowsDpiScale)
{
    wg::HostContentScaleFollower follower;
    // With the last argument set, a host factor gives way to the window's DPI over 96, so 144
    // gives 1.5; with it clear, the host's 1.25 passes unchanged.
    EXPECT_EQ (follower.hostSetsScale (1.0, 144.0, true), 1.5);
    EXPECT_EQ (follower.hostSetsScale (2.0, 192.0, true), 2.0);
    EXPECT_EQ (follower.hostSetsScale (1.0, 0.0, true), 1.0); // DPI unknown: the host's factor
    EXPECT_EQ (follower.hostSetsScale (1.25, 144.0, false), 1.25);
    EXPECT_TRUE (follower.ownScaleChecksStopped());
    EXPECT_EQ (follower.getRecordedDpi(), 144.0);
}

TEST (HostContentScale, AResizeThatMatchesTheNewDisplaysScaleFollowsIt)
{
    struct Case
    {
        const char* name;
        juce::Point<int> requested;
        double dpiNow;
        std::optional<double> expectedFactor;
    };
    // Editor 800 x 600 at factor 1.0 recorded on a 96 DPI display.
    const Case cases[] {
        { "moved to a 192 DPI display, host asks for twice the size", { 1600, 1200 }, 192.0, 2.0 },
        { "moved to 144 DPI, host asks for 1.5 times", { 1200, 900 }, 144.0, 1.5 },
        { "moved to 192 DPI but the user resized to nearly the same size", { 820, 610 }, 192.0, std::nullopt },
        { "same display", { 1600, 1200 }, 96.0, std::nullopt },
        { "display DPI unknown", { 1600, 1200 }, 0.0, std::nullopt },
        { "exactly half way counts as not following", { 1200, 900 }, 192.0, std::nullopt },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        wg::HostContentScaleFollower follower;
        follower.hostSetsScale (1.0, 96.0, false);
        // 1600 x 1200 over 800 x 600 is 2.0, matching 192 / 96. 820 x 610 is about 1.02 and does
        // not match. 1200 x 900 gives 1.5, exactly between no change and the DPI ratio of 2.
        EXPECT_EQ (follower.hostResizes (c.requested, { 800, 600 }, c.dpiNow), c.expectedFactor);
        // The recorded DPI moves to the new display only when the factor is followed.
        EXPECT_EQ (follower.getRecordedDpi(), c.expectedFactor ? c.dpiNow : 96.0);
    }
}

TEST (HostContentScale, NothingFollowsWithoutAHostFactorOrARecordedDpi)
{
    wg::HostContentScaleFollower follower;
    // attached() before any host factor records nothing.
    follower.attached (96.0);
    EXPECT_EQ (follower.getRecordedDpi(), 0.0);
    EXPECT_FALSE (follower.hostResizes ({ 1600, 1200 }, { 800, 600 }, 192.0));

    follower.hostSetsScale (1.0, 0.0, false); // no window yet
    EXPECT_FALSE (follower.hostResizes ({ 1600, 1200 }, { 800, 600 }, 192.0));
    // Once a host factor exists, attaching records 96, so doubling the size at 192 DPI is followed
    // with 2.0.
    follower.attached (96.0);
    EXPECT_EQ (follower.hostResizes ({ 1600, 1200 }, { 800, 600 }, 192.0), 2.0);
    // Moving back scales back.
    EXPECT_EQ (follower.hostResizes ({ 800, 600 }, { 1600, 1200 }, 96.0), 1.0);
}
} // namespace

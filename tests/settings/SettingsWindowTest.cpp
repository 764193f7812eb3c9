// The settings window's geometry rules and state keys, off screen: sizes by mode, column count,
// dock count and display, the display choice, the first placement and the stored positions.
#include "settings/SettingsWindowRig.h"

#include "../window/WindowTestSupport.h"

#include <gtest/gtest.h>

namespace
{
namespace wg = wek::window_geometry;
using wek::test::SettingsWindowRig;

/** One display whose user area is height px high, installed as the window system. */
struct OneDisplay
{
    // The outer display bounds stay at 1920 × 1080 and only the user-area height varies, so every
    // height cap in these tests comes from userHeight. desktop is declared before installed, so it
    // is built first and destroyed last, and it outlives its installation as the window system.
    explicit OneDisplay (int userHeight) { desktop.displays.push_back ({ { 0, 0, 1920, 1080 }, { 0, 0, 1920, userHeight } }); }
    wg::FakeDesktop desktop;
    wg::ScopedWindowSystem installed { desktop };
};

/** Counts the writes of one state key. */
struct KeyWrites : juce::ValueTree::Listener
{
    // The ValueTree copy is a handle onto the rig's own state, so the listener sees the window's
    // writes. It is added in the constructor and removed in the destructor, and count rises only
    // for property changes whose identifier equals key.
    KeyWrites (juce::ValueTree t, juce::String k) : tree (t), key (std::move (k)) { tree.addListener (this); }
    ~KeyWrites() override { tree.removeListener (this); }
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& id) override { count += id.toString() == key ? 1 : 0; }
    juce::ValueTree tree;
    juce::String key;
    int count = 0;
};

// In dock-only mode the fitted length is slots × 88 plus a fixed margin: 96 across when
// horizontal, 104 down when vertical. For example, 6 horizontal slots give 6 × 88 + 96 = 624, and
// 6 vertical slots give 6 × 88 + 104 = 632.
TEST (SettingsWindow, DockOnlySizeFollowsSlotCountAndOrientation)
{
    OneDisplay display (1040);
    struct Case
    {
        bool vertical;
        int slots;
        int width, height;
    };
    // The parameter's own range already keeps a host's 0 and 20 inside 1..16.
    for (const auto c : { Case { false, 6, 624, 104 }, Case { true, 6, 96, 632 }, Case { false, 0, 184, 104 }, Case { false, 20, 1504, 104 } })
    {
        SCOPED_TRACE (juce::String (c.slots) + (c.vertical ? " vertical" : " horizontal"));
        // Each case gets a fresh rig and processor, so one case's dock settings never carry into
        // the next.
        SettingsWindowRig rig;
        rig.state().setProperty ("wek.dock.only", true, nullptr);
        rig.state().setProperty ("wek.dock.vertical", c.vertical, nullptr);
        // 0 is clamped to 1 slot (88 + 96 = 184), and 20 is clamped to 16 slots (16 × 88 + 96 =
        // 1504).
        rig.setDockCount (c.slots);
        // The window is made only after the state is set, because it takes its starting size from
        // that state when it is constructed.
        auto& window = rig.make();
        EXPECT_EQ (window.getWidth(), c.width);
        EXPECT_EQ (window.getHeight(), c.height);
        // The minimum width and the maximum height both equal the fitted size, which pins the dock
        // window to it.
        EXPECT_EQ (window.getConstrainer()->getMinimumWidth(), c.width);
        EXPECT_EQ (window.getConstrainer()->getMaximumHeight(), c.height);
        // In dock-only mode the top resize edge is hidden; in expanded mode it is shown as a 2 px
        // strip.
        EXPECT_FALSE (window.getTopEdge().isVisible());
        // The dock count changing later refits at the next request.
        rig.setDockCount (3);
        window.fitToContent();
        // With 3 slots this expects a width of 264 + 96 = 360 when horizontal, or a height of 264
        // + 104 = 368 when vertical.
        EXPECT_EQ (c.vertical ? window.getHeight() : window.getWidth(), 3 * 88 + (c.vertical ? 104 : 96));
    }
}

// The widths fit 176 px per column plus 8: one column gives 184, the default gives 536 (3
// columns), and 40 columns give 1064 (held to 6). Heights run from 272 up to the smaller of the
// user-area height and 1200. A stored 5000 drops to 1000 and a stored 100 rises to 272. On a 200
// px display both limits fall to 200, and on a 1900 px display a stored 1800 stops at 1200.
TEST (SettingsWindow, ExpandedSizeFollowsColumnsStoredHeightAndTheDisplay)
{
    struct Case
    {
        int userHeight;
        juce::var columns, storedHeight;
        int width, height, minHeight, maxHeight;
    };
    const Case cases[] = {
        { 1000, {}, {}, 536, 272, 272, 1000 },
        { 1000, {}, 5000, 536, 1000, 272, 1000 },
        { 1000, {}, 100, 536, 272, 272, 1000 },
        { 1000, 1, {}, 184, 272, 272, 1000 },
        { 1000, 40, {}, 1064, 272, 272, 1000 },
        { 200, {}, {}, 536, 200, 200, 200 },
        { 1900, {}, 1800, 536, 1200, 272, 1200 },
    };
    for (const auto& c : cases)
    {
        // Void vars print as empty strings, so the trace shows which optional keys each case set.
        SCOPED_TRACE (juce::String (c.userHeight) + " " + c.columns.toString() + " " + c.storedHeight.toString());
        OneDisplay display (c.userHeight);
        SettingsWindowRig rig;
        // Void means leave the key unset, so the window's own default applies.
        if (! c.columns.isVoid())
            rig.state().setProperty ("wek.settings.columns", c.columns, nullptr);
        if (! c.storedHeight.isVoid())
            rig.state().setProperty ("wek.settings.expanded.height", c.storedHeight, nullptr);
        auto& window = rig.make();
        EXPECT_EQ (window.getWidth(), c.width);
        EXPECT_EQ (window.getHeight(), c.height);
        EXPECT_EQ (window.getConstrainer()->getMinimumHeight(), c.minHeight);
        EXPECT_EQ (window.getConstrainer()->getMaximumHeight(), c.maxHeight);
        EXPECT_TRUE (window.getTopEdge().isVisible());
        // The top edge is a 2 px strip across the full width, and the bottom edge is a 4 px strip
        // ending at the window's bottom.
        EXPECT_EQ (window.getTopEdge().getBounds(), juce::Rectangle<int> (0, 0, c.width, 2));
        EXPECT_EQ (window.getBottomEdge().getBounds(), juce::Rectangle<int> (0, c.height - 4, c.width, 4));
    }
}

TEST (SettingsWindow, WithoutDisplaysTheUsableHeightIs1200)
{
    wg::FakeDesktop none;
    // The installed desktop lists no displays at all, so the height falls back to the 1200 cap.
    wg::ScopedWindowSystem installed (none);
    SettingsWindowRig rig;
    rig.state().setProperty ("wek.settings.expanded.height", 5000, nullptr);
    auto& window = rig.make();
    EXPECT_EQ (window.getHeight(), 1200);
}

// The overlap area decides which display is chosen. {850,0,300,10} covers 150 × 10 on each
// display, and {950,0,100,100} covers 50 × 100 on each, so both ties go to the later display. A
// rectangle touching neither display ties at zero and also gets the later one. An empty list gives
// nullptr.
TEST (SettingsWindow, TheDisplayIsTheOneOverlappingMostAndTheLaterOnTies)
{
    const std::vector<wg::DisplayArea> displays {
        { { 0, 0, 1000, 1000 }, { 0, 0, 1000, 960 } },
        { { 1000, 0, 1000, 1000 }, { 1000, 0, 1000, 900 } },
    };
    struct Case
    {
        juce::Rectangle<int> bounds;
        int display;
    };
    for (const auto c : { Case { { 100, 100, 200, 200 }, 0 }, Case { { 900, 100, 300, 200 }, 1 }, Case { { 850, 0, 300, 10 }, 1 },
                          Case { { 950, 0, 100, 100 }, 1 }, Case { { 5000, 5000, 10, 10 }, 1 }, Case { { -900, 0, 1000, 10 }, 0 } })
    {
        SCOPED_TRACE (c.bounds.toString());
        EXPECT_EQ (SettingsWindow::displayFor (c.bounds, displays), &displays[(size_t) c.display]);
    }
    EXPECT_EQ (SettingsWindow::displayFor ({ 0, 0, 10, 10 }, {}), nullptr);
}

// The window is placed 8 px right of the editor at the editor's top. For example, 100 + 400 + 8 =
// 508. In the second case, x = 1808 would overflow 1920, so x becomes 1920 − 536 = 1384. Likewise
// y = 900 + 272 would pass 1040, so y becomes 1040 − 272 = 768. In the third case the editor lies
// only on the 800 × 560 display, so the oversized window takes that whole user area.
TEST (SettingsWindow, FirstPlacementSitsBesideTheEditorInsideItsDisplay)
{
    const std::vector<wg::DisplayArea> displays { { { 0, 0, 1920, 1080 }, { 0, 0, 1920, 1040 } },
                                                  { { 1920, 0, 800, 600 }, { 1920, 0, 800, 560 } } };
    struct Case
    {
        juce::Rectangle<int> editor;
        juce::Point<int> size;
        juce::Rectangle<int> expected;
    };
    const Case cases[] = {
        { { 100, 100, 400, 300 }, { 536, 272 }, { 508, 100, 536, 272 } },
        // Right next to the display's edge: moved left and up into the user area.
        { { 1500, 900, 300, 100 }, { 536, 272 }, { 1384, 768, 536, 272 } },
        // Mostly on the small display: shrunk to its user area.
        { { 2000, 100, 600, 400 }, { 1064, 1000 }, { 1920, 0, 800, 560 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.editor.toString());
        EXPECT_EQ (SettingsWindow::besideEditor (c.editor, c.size, displays), c.expected);
    }
    // With no displays the beside position is returned unclamped.
    EXPECT_EQ (SettingsWindow::besideEditor ({ 100, 100, 400, 300 }, { 536, 272 }, {}), juce::Rectangle<int> (508, 100, 536, 272));
}

TEST (SettingsWindow, StoredPositionsComeBackOnScreen)
{
    const std::vector<wg::DisplayArea> displays { { { 0, 0, 1920, 1080 }, { 0, 0, 1920, 1040 } } };
    const juce::Rectangle<int> beside (508, 100, 536, 272);
    struct Case
    {
        juce::Rectangle<int> stored;
        juce::Rectangle<int> expected;
    };
    // {1700,900} is pulled back to {1920 − 536, 1040 − 272} = {1384, 768}, the same clamp that
    // besideEditor applies.
    const Case cases[] = {
        { { 300, 400, 536, 272 }, { 300, 400, 536, 272 } },
        { { 1700, 900, 536, 272 }, { 1384, 768, 536, 272 } }, // partly off: pulled into the work area
        { { -100, -50, 536, 272 }, { 0, 0, 536, 272 } },
        { { 5000, 5000, 536, 272 }, beside },                 // on no display: beside the editor
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored.toString());
        EXPECT_EQ (SettingsWindow::storedPlacement (c.stored, beside, displays), c.expected);
    }
    // With no displays the stored rectangle is kept exactly as given.
    EXPECT_EQ (SettingsWindow::storedPlacement ({ 5000, 5000, 536, 272 }, beside, {}), juce::Rectangle<int> (5000, 5000, 536, 272));
}

TEST (SettingsWindow, PositionsAreStoredUnderTheKeysOfTheModeAndOnlyWhenTheyChange)
{
    OneDisplay display (1040);
    SettingsWindowRig rig;
    auto& window = rig.make();
    KeyWrites xWrites (rig.state(), "wek.settings.expanded.x");
    window.setTopLeftPosition (120, 140);
    // The second call repeats the same position, and the expectation below requires that it adds
    // no write to the x key.
    window.rememberDockGeometry();
    window.rememberDockGeometry();
    EXPECT_EQ ((int) rig.state()["wek.settings.expanded.x"], 120);
    EXPECT_EQ ((int) rig.state()["wek.settings.expanded.y"], 140);
    EXPECT_EQ (xWrites.count, 1);

    rig.state().setProperty ("wek.dock.only", true, nullptr);
    // Setting the property alone is not relied on here; applyDockMode is what switches the window,
    // so later writes go to the dock keys.
    window.applyDockMode();
    window.rememberDockGeometry();
    EXPECT_EQ ((int) rig.state()["wek.settings.dock.x"], 120);
    // The dock-mode write lands under wek.settings.dock.x and leaves the expanded key untouched.
    EXPECT_EQ (xWrites.count, 1);

    KeyWrites heightWrites (rig.state(), "wek.settings.expanded.height");
    window.rememberExpandedHeight (400);
    window.rememberExpandedHeight (400);
    EXPECT_EQ (heightWrites.count, 1);
}

TEST (SettingsWindow, LeavingDockOnlyForAPageAndClosingThePageOnTheWayIn)
{
    OneDisplay display (1040);
    SettingsWindowRig rig;
    auto& window = rig.make();
    auto& content = window.getContent();

    rig.panel.onShowSnapshots();
    ASSERT_NE (content.getSnapshotsPage(), nullptr);
    EXPECT_EQ (content.getCurrentPage(), content.getSnapshotsPage());
    int hides = 0;
    // The wrapper counts hides but still calls the page's original onHide, so the page's own
    // cleanup keeps running.
    const auto hide = content.getSnapshotsPage()->onHide;
    content.getSnapshotsPage()->onHide = [&] { ++hides; hide(); };

    rig.state().setProperty ("wek.dock.only", true, nullptr);
    window.applyDockMode();
    EXPECT_EQ (content.getCurrentPage(), nullptr);
    EXPECT_EQ (hides, 1);
    // 104 is the horizontal dock height from the first test, so the page closed before the window
    // was refitted.
    EXPECT_EQ (window.getHeight(), 104);

    // A page request leaves dock-only mode first.
    rig.panel.onShowSlots();
    // Asking for a page clears wek.dock.only and brings back the expanded 536 × 272 size in the
    // same step.
    EXPECT_FALSE ((bool) rig.state()["wek.dock.only"]);
    EXPECT_EQ (content.getCurrentPage(), content.getSlotsPage());
    EXPECT_EQ (window.getWidth(), 536);
    EXPECT_EQ (window.getHeight(), 272);

    // Hiding the window also closes the open page.
    window.hideWindow();
    EXPECT_EQ (content.getCurrentPage(), nullptr);
    EXPECT_FALSE (window.isVisible());
}

TEST (SettingsWindow, CloseRunsTheCloseActionAndDestructionLeavesThePanelClean)
{
    OneDisplay display (1040);
    SettingsWindowRig rig;
    rig.make().closeButtonPressed();
    EXPECT_EQ (rig.closes, 1);
    EXPECT_TRUE (static_cast<bool> (rig.panel.onShowSlots));
    // The rig declares panel before window, so the panel outlives the window. Destroying the
    // window must clear the callbacks it set on the panel and detach the panel from itself.
    rig.window.reset();
    EXPECT_FALSE (static_cast<bool> (rig.panel.onShowSlots));
    EXPECT_FALSE (static_cast<bool> (rig.panel.onTextEditorFocus));
    EXPECT_FALSE (static_cast<bool> (rig.panel.onSearchResult));
    EXPECT_EQ (rig.panel.getParentComponent(), nullptr);
}
} // namespace

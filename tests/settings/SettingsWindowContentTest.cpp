// The settings window's content: panel and dock layout by mode, pages, search navigation with its
// highlight, INVERT SHOW spreading, and the pop-ups closing with mode changes.
#include "settings/SettingsWindowRig.h"

#include "editor/Animation.h"
#include "settings/SlotsPanel.h"
#include "ui/ChoicePopup.h"

#include "../window/WindowTestSupport.h"

#include <gtest/gtest.h>

namespace
{
namespace wg = wek::window_geometry;
using Search = wek::ui::SettingsSearch;

struct ContentRig : wek::test::FakeDesktopTest
{
    ContentRig() { rig.make(); }
    SettingsWindowContent& content() { return rig.window->getContent(); }
    wek::test::SettingsWindowRig rig;
};

TEST_F (ContentRig, PanelAboveADockRowInExpandedModeAndTheDockAloneInDockOnlyMode)
{
    auto& c = content();
    c.setSize (536, 360);
    EXPECT_EQ (c.dock.getBounds(), juce::Rectangle<int> (0, 272, 536, 88));
    EXPECT_EQ (rig.panel.getBounds(), juce::Rectangle<int> (0, 0, 536, 272));
    EXPECT_TRUE (rig.panel.isVisible());
    EXPECT_TRUE ((bool) rig.panel.getProperties()["externalSettingsFrame"]);
    EXPECT_TRUE ((bool) c.getProperties()["emptyEditorBackground"]);
    EXPECT_TRUE ((bool) c.getProperties()["topGapDragOnly"]);

    c.setSize (536, 60);
    EXPECT_EQ (c.dock.getBounds(), juce::Rectangle<int> (0, 0, 536, 60));
    EXPECT_EQ (rig.panel.getHeight(), 0);

    rig.state().setProperty ("wek.dock.only", true, nullptr);
    c.setSize (624, 104);
    EXPECT_FALSE (rig.panel.isVisible());
    EXPECT_EQ (c.dock.getBounds(), juce::Rectangle<int> (0, 0, 624, 104));

    // An open page covers everything and hides panel and dock.
    rig.state().setProperty ("wek.dock.only", false, nullptr);
    rig.panel.onShowSlots();
    EXPECT_EQ (c.getCurrentPage()->getBounds(), c.getLocalBounds());
    EXPECT_FALSE (c.dock.isVisible());
    EXPECT_FALSE (rig.panel.isVisible());
    c.getCurrentPage()->onBack();
    EXPECT_EQ (c.getCurrentPage(), nullptr);
    EXPECT_TRUE (c.dock.isVisible());
    EXPECT_TRUE (rig.panel.isVisible());
}

TEST_F (ContentRig, TheHighlightBlinksFourTimesWithin1100Ms)
{
    struct Case
    {
        juce::uint32 ms;
        bool shown;
    };
    for (const auto c : { Case { 0, true }, Case { 139, true }, Case { 140, false }, Case { 279, false }, Case { 280, true },
                          Case { 839, false }, Case { 840, true }, Case { 979, true }, Case { 980, false }, Case { 1099, false }, Case { 1100, false },
                          Case { 0xffffff00u, false } })
        EXPECT_EQ (SettingsWindowContent::highlightFrameShown (c.ms), c.shown) << c.ms;
}

TEST_F (ContentRig, SearchFindsSlotsBeforeTheirPageOpenedAndNavigatesToThem)
{
    auto& c = content();
    rig.window->setSize (536, 360);
    c.setSize (536, 360);
    EXPECT_EQ (c.getSlotsPage(), nullptr);

    std::vector<Search::Result> results;
    rig.panel.extraSearchResults (results);
    const auto slot = std::find_if (results.begin(), results.end(), [] (const Search::Result& r) { return r.displayText == "SLOTS / SLOT 40 BN"; });
    ASSERT_NE (slot, results.end());
    EXPECT_EQ (slot->page, Search::Page::slots);
    EXPECT_TRUE (std::any_of (results.begin(), results.end(), [] (const Search::Result& r) { return r.page == Search::Page::snapshots; }));
    EXPECT_EQ (c.getSlotsPage(), nullptr) << "searching builds the panel, not the page";

    rig.panel.onSearchResult (*slot);
    ASSERT_EQ (c.getCurrentPage(), c.getSlotsPage());
    auto& viewport = c.getSlotsPage()->viewport;
    const auto row = slot->component->getBounds();
    const auto expectedY = juce::jlimit (0, viewport.getViewedComponent()->getHeight() - viewport.getHeight(),
                                         row.getCentreY() - viewport.getHeight() / 2);
    EXPECT_EQ (viewport.getViewPositionY(), expectedY);
    EXPECT_EQ (c.getHighlightTarget(), slot->component.get());

    // A hit already in view: no scrolling, only the highlight.
    const auto first = std::find_if (results.begin(), results.end(), [] (const Search::Result& r) { return r.displayText == "SLOTS / SLOT 01 AA"; });
    viewport.setViewPosition (0, 0);
    rig.panel.onSearchResult (*first);
    EXPECT_EQ (viewport.getViewPositionY(), 0);
    EXPECT_EQ (c.getHighlightTarget(), first->component.get());

    // The scroll-to-top action: the panel's viewport jumps to the top, no highlight change.
    c.closeShownPage();
    rig.panel.panelViewport.setViewPosition (0, 40);
    Search::Result top;
    top.scrollToTop = true;
    rig.panel.onSearchResult (top);
    EXPECT_EQ (rig.panel.panelViewport.getViewPositionY(), 0);
    EXPECT_EQ (c.getCurrentPage(), nullptr);

    // A hit whose component is gone does nothing.
    Search::Result gone;
    {
        juce::Component temporary;
        gone.component = &temporary;
        gone.page = Search::Page::slots;
    }
    rig.panel.onSearchResult (gone);
    EXPECT_EQ (c.getCurrentPage(), nullptr);
}

TEST_F (ContentRig, SnapshotsPageHidesCleanlyAndFollowsInvertShowFromTheDock)
{
    auto& c = content();
    rig.panel.onShowSnapshots();
    auto* page = c.getSnapshotsPage();
    ASSERT_NE (page, nullptr);
    EXPECT_TRUE (page->invertShowToggle.isVisible());
    EXPECT_FALSE (page->invertShowToggle.getToggleState());

    // The dock's toggle writes the state and syncs: the page's toggle follows without a click.
    rig.state().setProperty ("wek.settings.invertShow", true, nullptr);
    c.dock.syncInvertShow();
    EXPECT_TRUE (page->invertShowToggle.getToggleState());
    EXPECT_TRUE ((bool) c.getProperties()["wek.settings.invertShow"]);
    EXPECT_TRUE ((bool) rig.panel.getProperties()["wek.settings.invertShow"]);

    // The page's own toggle writes the state back.
    page->invertShowToggle.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_FALSE ((bool) rig.state()["wek.settings.invertShow"]);
    EXPECT_FALSE ((bool) c.getProperties()["wek.settings.invertShow"]);

    // BACK: the page's onHide ends a running name-tile drag; panel and dock come back.
    rig.snapshots.dragIndex = 0;
    page->onBack();
    EXPECT_EQ (rig.snapshots.dragIndex, wek::spec::SnapshotsWindowContent::none);
    EXPECT_EQ (c.getCurrentPage(), nullptr);
    EXPECT_TRUE (c.dock.isVisible());
}

TEST_F (ContentRig, PopupsCloseWhenTheWindowGoesDockOnlyOrHides)
{
    auto& c = content();
    c.setSize (536, 360);
    c.showPopup ({ 10, 10, 80, 80 }, { "A", "B" }, 0, [] (int) {});
    ASSERT_NE (c.getChoicePopup(), nullptr);
    EXPECT_EQ (c.getChoicePopup()->getBounds(), c.getLocalBounds());
    rig.state().setProperty ("wek.dock.only", true, nullptr);
    rig.window->applyDockMode();
    EXPECT_EQ (c.getChoicePopup(), nullptr);

    c.showPopup ({ 10, 10, 80, 80 }, { "A", "B" }, 0, [] (int) {});
    rig.window->hideWindow();
    EXPECT_EQ (c.getChoicePopup(), nullptr);
}

// Hiding the window (and going dock-only, and opening a page) closes the type-in editor of any
// value tile: a panel tile, an ANIM tile (a level deeper than the rows' tiles), a bare value box
// (a row's scroll tile) and the dock's clones of the tiles; no modal editor is left behind in a
// hidden window. (The bare boxes that can be pinned are stepped and open no editor.)
TEST_F (ContentRig, HidingTheWindowClosesEveryValueEditorAndLeavesNothingModal)
{
    enum class Kind { panelTile, animationTile, valueBox, panelTileClone, animationTileClone };
    for (const auto kind : { Kind::panelTile, Kind::animationTile, Kind::valueBox, Kind::panelTileClone, Kind::animationTileClone })
        for (const auto how : { 0, 1, 2 })
        {
            SCOPED_TRACE ("kind " + juce::String ((int) kind) + ", closed by " + juce::String (how));
            wek::test::SettingsWindowRig local;
            auto animation = std::make_unique<AnimationSettingsPanel> (local.processor.parameters);
            local.panel.attachAnimationContent (*animation);
            auto& window = local.make();
            auto& c = window.getContent();
            c.setSize (536, 360);

            auto& animationBox = animation->getControls()[1]->getValueBox();
            wek::ui::NumericValueBox* const sources[] { &local.panel.compensationControl.getValueBox(), &animationBox,
                                                         &local.panel.rows[2]->scrollBox };
            auto* box = sources[(int) kind % 3];
            if (kind >= Kind::panelTileClone)
            {
                // Pinned through the marking toggle the panel gave the tile or box.
                box->onToggleMark();
                c.dock.refresh();
                ASSERT_EQ (c.dock.getItems().size(), 1u);
                auto* clone = c.dock.getItems().front().clone.get();
                auto* tile = dynamic_cast<ParameterControl*> (clone);
                box = tile != nullptr ? &tile->getValueBox() : dynamic_cast<wek::ui::NumericValueBox*> (clone);
                ASSERT_NE (box, nullptr);
            }
            box->showEditor();
            ASSERT_NE (box->getEditor(), nullptr);
            ASSERT_NE (juce::Component::getCurrentlyModalComponent(), nullptr);

            if (how == 0)
                window.hideWindow();
            else if (how == 1)
            {
                local.state().setProperty ("wek.dock.only", true, nullptr);
                window.applyDockMode();
            }
            else
                local.panel.onShowSlots();
            EXPECT_EQ (box->getEditor(), nullptr);
            EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
            while (auto* modal = juce::Component::getCurrentlyModalComponent())
                modal->exitModalState (0);   // leaves no modal state to the next case on failure
        }
}

TEST_F (ContentRig, TheAboutPageOpensOverTheContentAndClosesAgain)
{
    auto& c = content();
    rig.state().setProperty ("wek.dock.only", true, nullptr);
    rig.window->applyDockMode();
    c.showAboutPage();
    EXPECT_TRUE (c.isAboutPageShown());
    EXPECT_FALSE ((bool) rig.state()["wek.dock.only"]) << "a page leaves dock-only mode";
    EXPECT_NE (c.getAboutPage()->about, nullptr);
    c.closeShownPage();
    EXPECT_FALSE (c.isAboutPageShown());
}
} // namespace

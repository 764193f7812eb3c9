// On a real X display, where the name editor of a snapshot tile has the keyboard focus: the caret
// blinks by itself and the selection band is drawn at full strength, both plainly visible on the
// tile's white inner area, with the pointer away from the tile and resting on it.
#include "DisplayTestSupport.h"

#include "processor/PluginProcessor.h"
#include "ui/Palette.h"
#include "ui/UiTestSupport.h"
#include "views/SnapshotsWindowContent.h"
#include "views/SpecView.h"

namespace
{
using namespace wek::test;

TEST (SnapshotNameEditorDisplay, TheFocusedNameEditorShowsItsCaretAndSelectionOnTheWhiteTile)
{
    WEK_REQUIRE_DISPLAY();
    PluginProcessor processor;
    SpecView page { processor };
    for (const auto* name : { "KICK", "SNARE" })
        page.snapshotStore.snapshots.emplace_back().name = name;
    page.snapshotStore.persistState();
    wek::spec::SnapshotsWindowContent content (page);
    DesktopWindow desktop;
    desktop.window.setSize (520, 400);
    content.setBounds (0, 0, 520, 10);
    desktop.window.addAndMakeVisible (content);
    content.selectSnapshot (1);
    auto& tile = *content.nameTiles[1];
    const auto inner = tile.getLocalBounds().reduced (3);

    content.renameSelected();
    auto* editor = tile.nameLabel.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    ASSERT_TRUE (desktop.focus (*editor));
    editor->insertTextAtCaret ("kick 2");
    auto* caret = findCaret (*editor);
    ASSERT_NE (caret, nullptr);
    // Every blink phase is drawn before the loop runs again, so each picture shows the phase waited for.
    const auto renderWithCaret = [&] (bool lit)
    {
        EXPECT_TRUE (pumpUntil ([&] { return caret->isVisible() == lit; })) << "the caret does not blink";
        return tile.createComponentSnapshot (tile.getLocalBounds(), true, 1.0f);
    };

    for (const auto onTile : { false, true })
    {
        SCOPED_TRACE (onTile ? "pointer on the tile" : "pointer away");
        desktop.moveMouseTo (onTile ? tile.getBounds().getCentre() : juce::Point<int> (500, 390));
        editor->setHighlightedRegion ({ 6, 6 });
        const auto dark = renderWithCaret (false);
        const auto lit = renderWithCaret (true);
        const auto fill = commonestColour (lit, inner);
        EXPECT_EQ (fill, wek::ui::white);
        const auto name = tile.getLocalArea (editor, editor->getTextBounds ({ 0, 6 }).getBounds());
        EXPECT_GE (contrastRatio (strongestInk (lit, name, fill), fill), 4.5);

        const auto caretInk = addedInk (lit, dark, fill);
        EXPECT_GE (caretInk.pixels, caret->getHeight());
        EXPECT_GE (caretInk.weakestContrast, 4.5);

        editor->setHighlightedRegion ({ 0, 4 });
        const auto selected = tile.createComponentSnapshot (tile.getLocalBounds(), true, 1.0f);
        const auto bandArea = tile.getLocalArea (editor, editor->getTextBounds ({ 0, 4 }).getBounds());
        const auto band = commonestColour (selected, bandArea);
        EXPECT_GE (contrastRatio (band, fill), 4.5) << band.toDisplayString (false);
        EXPECT_GE (contrastRatio (strongestInk (selected, bandArea, band), band), 4.5);
    }
    tile.nameLabel.hideEditor (true);
    pump();
}
} // namespace

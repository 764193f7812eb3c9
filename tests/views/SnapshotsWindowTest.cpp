/*
 * Drives the snapshots window content on a SpecView of a real PluginProcessor: layout at several
 * widths, adding, deleting, selecting and dragging tiles, renaming and the look of a tile being
 * renamed, and file import and export. ScriptedDialogs replaces the file dialogs and answers at
 * once, so each begin call finishes before it returns. Tests put slots into the page's store and
 * persist them before building content. They check results on the tiles and through storedNames,
 * which reads a fresh store from the processor and so sees only persisted state. Gain parameters
 * are numbered from 1, at slot index + 1.
 */
#include "processor/PluginProcessor.h"
#include "views/SnapshotFiles.h"
#include "views/SnapshotsWindowContent.h"
#include "views/SpecView.h"
#include "ui/Palette.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace wek::spec;

/** Answers every chooser with the files a test queued, and records what was asked. */
struct ScriptedDialogs : SnapshotFileDialogs
{
    std::vector<Chooser> opened;
    juce::Array<juce::File> nextResults;
    std::vector<juce::String> messages, questions;
    bool answer = false;

    // Calls done synchronously with whatever nextResults holds, so the content continues within
    // the same call.
    void choose (const Chooser& chooser, std::function<void (const juce::Array<juce::File>&)> done) override
    {
        opened.push_back (chooser);
        done (nextResults);
    }
    void inform (const juce::String& title, const juce::String& message) override { messages.push_back (title + ": " + message); }
    // Records the question and answers at once with answer, which is false unless a test sets it.
    void confirm (const juce::String&, const juce::String& message, std::function<void (bool)> done) override
    {
        questions.push_back (message);
        done (answer);
    }
};

class SnapshotsWindow : public ::testing::Test
{
protected:
    PluginProcessor processor;
    SpecView page { processor };
    // Points at the dialogs owned by the most recent content, so it is valid only while that
    // content lives.
    ScriptedDialogs* dialogs = nullptr;
    juce::TemporaryFile folderName;
    // Declared after folderName, so the temporary path exists before it is read. SetUp makes that
    // path a directory and TearDown removes it with its contents.
    juce::File folder = folderName.getFile();

    void SetUp() override { folder.createDirectory(); }
    void TearDown() override { folder.deleteRecursively(); }

    auto& slots() { return page.snapshotStore.snapshots; }

    // Only the width matters here. The tests expect the content to set its own height from the
    // width and the slot count.
    std::unique_ptr<SnapshotsWindowContent> makeContent (int width = 520)
    {
        auto d = std::make_unique<ScriptedDialogs>();
        dialogs = d.get();
        auto content = std::make_unique<SnapshotsWindowContent> (page, std::move (d));
        content->setBounds (0, 0, width, 10);
        return content;
    }

    void addSlots (std::initializer_list<const char*> names, bool withData = false)
    {
        for (const auto* name : names)
        {
            auto& s = slots().emplace_back();
            s.name = name;
            if (withData)
            {
                s.hasData = true;
                // An FFT size of 512 gives 512 / 2 + 1 = 257 bins, so curveA gets 257 values.
                s.fftSize = 512;
                s.sampleRate = 48000.0;
                s.curveA.assign (257, -20.0f);
            }
        }
        page.snapshotStore.persistState();
    }

    std::vector<juce::String> storedNames()
    {
        std::vector<juce::String> names;
        for (const auto& s : SnapshotStore (processor).snapshots)
            names.push_back (s.name);
        return names;
    }

    static std::vector<juce::String> tileNames (const SnapshotsWindowContent& c)
    {
        std::vector<juce::String> names;
        for (const auto& t : c.nameTiles)
            names.push_back (t->nameLabel.getText());
        return names;
    }

    float parameterGain (int n)
    {
        // Parameter ids are numbered from 1. The normalised value is converted back to dB.
        auto* parameter = processor.parameters.getParameter ("snapshot_gain_" + juce::String (n));
        return parameter->convertFrom0to1 (parameter->getValue());
    }
};

TEST_F (SnapshotsWindow, LayoutFollowsTheWidth)
{
    addSlots ({ "A", "B", "C", "D", "E", "F", "G" });
    // The expected values fit an 88-pixel pitch. At width 520, six columns fit, so the actions
    // take one row, and seven tiles take two rows: 176 + 2 * 88 - 8 = 344. At width 168 there are
    // two columns: three action rows, with tiles from 528 over four rows. Below 168 there is one
    // column: six action rows, and tiles from 1056 over seven rows.
    const struct
    {
        int width, rowY, rowHeight, firstTileY, height;
        juce::Point<int> deleteAt, exportAllAt, secondTileAt;
    } cases[] = {
        { 100, 528, 520, 1056, (12 + 7) * 88 - 8, { 0, 88 }, { 0, 440 }, { 0, 1144 } },
        { 167, 528, 520, 1056, (12 + 7) * 88 - 8, { 0, 88 }, { 0, 440 }, { 0, 1144 } },
        { 168, 264, 256, 528, (6 + 4) * 88 - 8, { 88, 0 }, { 88, 176 }, { 88, 528 } },
        { 520, 88, 80, 176, 344, { 88, 0 }, { 440, 0 }, { 88, 176 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        auto content = makeContent (c.width);
        EXPECT_EQ (content->row.getBounds(), juce::Rectangle<int> (0, c.rowY, c.width, c.rowHeight));
        EXPECT_EQ (content->nameTiles[0]->getPosition(), juce::Point<int> (0, c.firstTileY));
        EXPECT_EQ (content->nameTiles[1]->getPosition(), c.secondTileAt);
        EXPECT_EQ (content->deleteTile.getPosition(), c.deleteAt);
        EXPECT_EQ (content->exportAllTile.getPosition(), c.exportAllAt);
        EXPECT_EQ (content->getHeight(), c.height);
    }
}

TEST_F (SnapshotsWindow, AddDeleteAndSelectionKeepTilesSlotsAndTheRowTogether)
{
    auto content = makeContent();
    EXPECT_TRUE (content->nameTiles.empty());
    EXPECT_EQ (content->selectedSlot, SnapshotsWindowContent::none);
    // With no slots, the height is two rows, 2 * 88 - 8 = 168, and every action tile starts
    // disabled.
    EXPECT_EQ (content->getHeight(), 2 * 88 - 8);
    for (auto* tile : { &content->deleteTile, &content->renameTile, &content->exportAllTile, &content->row.gainTile,
                        &content->row.makeSnapTile })
        EXPECT_FALSE (tile->interactionEnabled);

    // addSnapshotRow returns the index of the new slot, the default names count from SNAPS 1, and
    // the slot added last becomes selected.
    for (int n = 0; n < 4; ++n)
        EXPECT_EQ (content->addSnapshotRow(), (std::uint64_t) n);
    EXPECT_EQ (storedNames(), (std::vector<juce::String> { "SNAPS 1", "SNAPS 2", "SNAPS 3", "SNAPS 4" }));
    EXPECT_EQ (content->selectedSlot, 3u);
    // The import writes the state once at its end: exactly what a write of every slot gives.
    const auto afterImport = processor.parameters.state.getProperty (SnapshotStore::stateProperty);
    page.snapshotStore.persistState();
    EXPECT_TRUE (processor.parameters.state.getProperty (SnapshotStore::stateProperty) == afterImport);
    // Slot 3's gain is expected on parameter 4.
    EXPECT_NEAR (parameterGain (4), slots()[3].gainDb, 1.0e-4f);
    EXPECT_EQ (content->row.slot, 3u);
    EXPECT_TRUE (content->nameTiles[3]->selected);
    EXPECT_TRUE (content->deleteTile.interactionEnabled);

    content->selectSnapshot (1);
    content->deleteSnapshotRow (1); // the slot that moved into place is selected
    EXPECT_EQ (tileNames (*content), (std::vector<juce::String> { "SNAPS 1", "SNAPS 3", "SNAPS 4" }));
    EXPECT_EQ (storedNames(), tileNames (*content));
    EXPECT_EQ (content->selectedSlot, 1u);
    // Deleting a slot renumbers the tiles after it, so each tile's slot matches its place again.
    EXPECT_EQ (content->nameTiles[2]->slot, 2u);
    content->deleteSnapshotRow (2); // the new last slot is selected
    EXPECT_EQ (content->selectedSlot, 1u);
    content->deleteSnapshotRow (0);
    content->deleteSnapshotRow (0);
    EXPECT_EQ (content->selectedSlot, SnapshotsWindowContent::none);
    EXPECT_TRUE (content->nameTiles.empty());
    EXPECT_FALSE (content->deleteTile.interactionEnabled);
    EXPECT_FALSE (content->row.importOneTile.interactionEnabled);

    // A rebuild keeps the selection where it can.
    addSlots ({ "A", "B", "C", "D", "E", "F", "G", "H" });
    // restoreSnapshotRows rebuilds the tiles from the eight slots just persisted.
    content->restoreSnapshotRows();
    content->selectSnapshot (7);
    slots().resize (3);
    page.snapshotStore.persistState();
    content->restoreSnapshotRows();
    // Slot 7 no longer exists after cutting to three slots, so the selection falls back to index
    // 2, the last one.
    EXPECT_EQ (content->selectedSlot, 2u);
    EXPECT_EQ (content->nameTiles.size(), 3u);
}

TEST_F (SnapshotsWindow, SelectingASlotWritesItsStoredGainToItsParameter)
{
    addSlots ({ "A", "B" });
    slots()[1].gainDb = -6.0f;
    page.snapshotStore.persistState();
    auto content = makeContent();
    auto* parameter = processor.parameters.getParameter ("snapshot_gain_2");
    // The parameter is first set to 12 dB, so the check below shows that selecting overwrote it
    // with the slot's -6 dB.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (12.0f));
    content->selectSnapshot (1);
    EXPECT_NEAR (parameterGain (2), -6.0f, 1.0e-4f);
}

TEST_F (SnapshotsWindow, DraggingReordersTilesAndTheStoredSlots)
{
    addSlots ({ "A", "B", "C", "D" });
    slots()[0].gainDb = 5.0f;
    page.snapshotStore.persistState();
    // The content sits in a 520-wide viewport because a drop outside the viewport returns the tile
    // to its place.
    juce::Viewport viewport;
    viewport.setBounds (0, 0, 520, 600);
    auto content = makeContent();
    viewport.setViewedComponent (content.get(), false);
    auto& dragged = *content->nameTiles[0];

    // Drops in the action area or on its own cell store nothing.
    content->dragTileTo (dragged, { 20.0f, 20.0f }, true);
    content->dragTileTo (dragged, { 20.0f, 200.0f }, true);
    EXPECT_EQ (storedNames(), (std::vector<juce::String> { "A", "B", "C", "D" }));

    // A move with false only previews. At y 200 the tiles are in the first tile row, and x 100
    // lies in the second column.
    content->dragTileTo (dragged, { 100.0f, 200.0f }, false);
    EXPECT_EQ (tileNames (*content), (std::vector<juce::String> { "B", "A", "C", "D" }));
    EXPECT_EQ (storedNames(), (std::vector<juce::String> { "A", "B", "C", "D" })); // nothing stored while dragging
    // x 190 lies in the third column, so A drops at index 2 and the stored order follows the
    // tiles.
    content->dragTileTo (dragged, { 190.0f, 200.0f }, true);
    EXPECT_EQ (storedNames(), (std::vector<juce::String> { "B", "C", "A", "D" }));
    EXPECT_EQ (tileNames (*content), storedNames());
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ (content->nameTiles[i]->slot, i);
    EXPECT_EQ (content->selectedSlot, 2u);
    // The gain moves with its slot: A's 5 dB now sits on parameter 3, and B, now at index 0,
    // brings its default 0 dB to parameter 1.
    EXPECT_NEAR (parameterGain (3), 5.0f, 1.0e-4f);
    EXPECT_NEAR (parameterGain (1), 0.0f, 1.0e-4f);

    // Dropping beyond the last tile moves to the last place; outside the viewport returns the tile.
    content->dragTileTo (*content->nameTiles[0], { 500.0f, 200.0f }, true);
    EXPECT_EQ (storedNames(), (std::vector<juce::String> { "C", "A", "D", "B" }));
    content->dragTileTo (*content->nameTiles[0], { 100.0f, 200.0f }, false);
    content->dragTileTo (*content->nameTiles[1], { 900.0f, 200.0f }, true);
    EXPECT_EQ (tileNames (*content), (std::vector<juce::String> { "C", "A", "D", "B" }));
    EXPECT_EQ (storedNames(), tileNames (*content));
    // Detaches the content before it is destroyed, which happens before the viewport's, so the
    // viewport keeps no pointer to a dead component.
    viewport.setViewedComponent (nullptr, false);
}

TEST_F (SnapshotsWindow, APressWithoutFourPixelsOfMovementOnlySelects)
{
    addSlots ({ "A", "B", "C" });
    auto content = makeContent();
    auto& tile = *content->nameTiles[2];
    // Builds an event on the tile whose press position is down, so the tile can measure how far
    // the pointer has moved since the press.
    const auto event = [&tile] (juce::Point<float> at, juce::Point<float> down, juce::ModifierKeys mods)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods, 0.0f, 0.0f, 0.0f, 0.0f,
                                 0.0f, &tile, &tile, now, down, now, 1, false);
    };
    const juce::Point<float> start (40.0f, 40.0f), moved (42.0f, 42.0f); // 2.8 px: rounds to 3
    tile.mouseDown (event (start, start, juce::ModifierKeys::leftButtonModifier));
    EXPECT_TRUE (tile.pressed);
    EXPECT_EQ (content->selectedSlot, 2u);
    tile.mouseDrag (event (moved, start, juce::ModifierKeys::leftButtonModifier));
    EXPECT_FALSE (tile.dragging);
    tile.mouseUp (event (moved, start, {}));
    EXPECT_FALSE (tile.pressed);
    // No drag index is left after the release, and the stored order is unchanged.
    EXPECT_EQ (content->dragIndex, SnapshotsWindowContent::none);
    EXPECT_EQ (storedNames(), (std::vector<juce::String> { "A", "B", "C" }));

    // A right-button press does nothing.
    content->nameTiles[0]->mouseDown (event (start, start, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (content->selectedSlot, 2u);
}

TEST_F (SnapshotsWindow, RenameTrimsCutsAndFillsEmptyNames)
{
    addSlots ({ "A", "B" });
    auto content = makeContent();
    auto& tile = *content->nameTiles[1];
    // Typed names are trimmed, and a blank name falls back to SNAPS 2 (index 1 + 1). 300 emoji are
    // cut to the first 256.
    const struct
    {
        juce::String typed, stored;
    } cases[] = {
        { "  kick  ", "kick" },
        { "   ", "SNAPS 2" },
        { juce::String::repeatedString (juce::String::charToString (0x1F600), 300),
          juce::String::repeatedString (juce::String::charToString (0x1F600), 256) },
    };
    for (const auto& c : cases)
    {
        tile.nameLabel.setText (c.typed, juce::dontSendNotification);
        tile.commitName();
        EXPECT_EQ (slots()[1].name, c.stored);
        EXPECT_EQ (storedNames()[1], c.stored);
        EXPECT_EQ (tile.nameLabel.getText(), c.stored);
    }
    const auto before = processor.parameters.state.getProperty (SnapshotStore::stateProperty);
    tile.commitName(); // unchanged: nothing written
    EXPECT_TRUE (processor.parameters.state.getProperty (SnapshotStore::stateProperty) == before);
}

// The name typed into a tile reads as the name on an active tile: the same white inner area and
// text colour, the caret and the selection band plainly visible on it, with the pointer away and
// resting on the tile. Without a window on the desktop the editor has no keyboard focus, so the
// library draws the band at half strength and the caret is shown as in its blink.
TEST_F (SnapshotsWindow, ATileBeingRenamedShowsTheTypedNameCaretAndSelectionLikeAnActiveTile)
{
    using namespace wek::test;
    // A simulated desktop, mouse and clock, so hover and caret drawing can be rendered without a
    // real window.
    wek::ui::SimulatedUiEnvironment environment;
    addSlots ({ "KICK", "SNARE" });
    auto content = makeContent();
    SimulatedWindow screen { environment, { 0, 0, 520, 600 } };
    screen.add (*content, content->getBounds());
    auto& tile = *content->nameTiles[1];
    const auto inner = tile.getLocalBounds().reduced (3);
    // Starts from a red image so that any pixel the tile leaves unpainted shows up in the colour
    // counts.
    const auto renderOf = [] (juce::Component& c)
    {
        auto image = filledImage (c.getWidth(), c.getHeight(), juce::Colours::red);
        juce::Graphics g (image);
        c.paintEntireComponent (g, true);
        return image;
    };
    const auto render = [&] { return renderOf (tile); };
    const auto rest = [&] (juce::Component& c, bool onIt)
    {
        const auto centre = c.localPointToGlobal (c.getLocalBounds().getCentre().toFloat());
        environment.moveMouse (onIt ? centre : juce::Point<float> (-1000.0f, -1000.0f));
        renderOf (c);   // the hover debounce starts at a paint
        environment.advance (60);
    };

    // The simulated pointer does hover a tile at rest, so the hovered cases below are real ones.
    content->selectSnapshot (1);
    auto& other = *content->nameTiles[0];
    rest (other, true);
    // A hovered tile that is not selected shows the panel background, which is what makes the
    // hovered pass below meaningful.
    ASSERT_EQ (commonestColour (renderOf (other), inner), wek::ui::square::panelBackground);

    rest (tile, false);
    const auto active = render();
    const auto activeFill = commonestColour (active, inner);
    const auto activeInk = strongestInk (active, inner, activeFill);
    // 4.5:1 is the usual minimum contrast ratio for normal text, and the renamed tile is held to
    // the same bar.
    ASSERT_GE (contrastRatio (activeInk, activeFill), 4.5);

    content->renameSelected();
    auto* editor = tile.nameLabel.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    editor->insertTextAtCaret ("kick 2");
    auto* caret = showCaret (*editor);
    ASSERT_NE (caret, nullptr);
    // Maps the editor's text bounds for a character range into tile coordinates, clipped to the
    // inner area.
    const auto textArea = [&] (juce::Range<int> range)
    { return tile.getLocalArea (editor, editor->getTextBounds (range).getBounds()).getIntersection (inner); };

    for (const auto hovered : { false, true })
    {
        SCOPED_TRACE (hovered ? "pointer on the tile" : "pointer away");
        rest (tile, hovered);
        // An empty region at 6 puts the caret after "kick 2" with nothing selected, so the two
        // renders differ only by the caret.
        editor->setHighlightedRegion ({ 6, 6 });
        caret->setVisible (false);
        const auto withoutCaret = render();
        caret->setVisible (true);
        const auto typed = render();

        // The inner area and the typed name look as on the active tile.
        const auto fill = commonestColour (typed, inner);
        EXPECT_EQ (fill, activeFill);
        const auto name = textArea ({ 0, 6 });
        ASSERT_FALSE (name.isEmpty());
        const auto ink = strongestInk (typed, name, fill);
        EXPECT_GE (contrastRatio (ink, fill), 4.5) << ink.toDisplayString (false) << " on " << fill.toDisplayString (false);
        EXPECT_LE (std::abs (ink.getBrightness() - activeInk.getBrightness()), 0.01f) << ink.toDisplayString (false);

        // The caret: a line of pixels that stand out against the inner area.
        const auto caretInk = addedInk (typed, withoutCaret, fill);
        // The caret pixels found are at least one per row of the caret's height, and each
        // contrasts 4.5:1 with the fill.
        EXPECT_GE (caretInk.pixels, caret->getHeight());
        EXPECT_GE (caretInk.weakestContrast, 4.5);

        // The selection band stands out against the inner area, and the selected text on it.
        editor->setHighlightedRegion ({ 0, 4 });
        const auto selected = render();
        const auto bandArea = textArea ({ 0, 4 });
        ASSERT_FALSE (bandArea.isEmpty());
        const auto band = commonestColour (selected, bandArea);
        // The band and the selected text on it need 3:1, the usual minimum for non-text contrast.
        EXPECT_GE (contrastRatio (band, fill), 3.0) << band.toDisplayString (false) << " on " << fill.toDisplayString (false);
        EXPECT_GE (contrastRatio (strongestInk (selected, bandArea, band), band), 3.0);
    }
    // Passing true discards the typed text, so "kick 2" is never committed.
    tile.nameLabel.hideEditor (true);
}

TEST_F (SnapshotsWindow, FileActionsGoThroughTheDialogs)
{
    // Two slots with data, the second one unnamed.
    addSlots ({ "KICK", "" }, true);
    auto content = makeContent();

    // EXPORT ONE onto a sibling that exists asks first.
    const auto sibling = folder.getChildFile ("take.weksnapshot");
    sibling.replaceWithText ("keep");
    content->selectSnapshot (0);
    // The chooser returns take.txt, but the export targets take.weksnapshot. Because that file
    // exists, the user is asked, and the answer false leaves "keep" in place.
    dialogs->nextResults = { folder.getChildFile ("take.txt") };
    content->beginSnapshotExport();
    ASSERT_EQ (dialogs->opened.size(), 1u);
    EXPECT_EQ (dialogs->opened[0].title, "EXPORT ONE SNAPSHOT");
    EXPECT_EQ (dialogs->opened[0].initialLocation.getFileName(), "KICK.weksnapshot");
    EXPECT_EQ (dialogs->questions.size(), 1u);
    EXPECT_EQ (sibling.loadFileAsString(), "keep");
    dialogs->answer = true;
    content->beginSnapshotExport();
    // The exported file is 13 bytes longer than the one-curve record for FFT size 512, which is 22
    // + 4 + 1028 + 4 = 1058 bytes.
    EXPECT_EQ (sibling.getSize(), 8 + 5 + SnapshotStore::recordLength (512, false));

    // EXPORT ALL into the folder: never overwrites; failures are reported.
    dialogs->nextResults = { folder };
    content->beginBulkSnapshotExport();
    // The unnamed slot is exported as snapshot.weksnapshot.
    EXPECT_TRUE (folder.getChildFile ("KICK.weksnapshot").existsAsFile());
    EXPECT_TRUE (folder.getChildFile ("snapshot.weksnapshot").existsAsFile());
    EXPECT_TRUE (dialogs->messages.empty());
    // On the second export KICK.weksnapshot already exists, so KICK2 is written beside it. The
    // 300-character name fails, and the failure is reported once in a single message.
    slots()[1].name = juce::String::repeatedString ("n", 300);
    content->beginBulkSnapshotExport();
    EXPECT_TRUE (folder.getChildFile ("KICK2.weksnapshot").existsAsFile());
    ASSERT_EQ (dialogs->messages.size(), 1u);
    EXPECT_EQ (dialogs->messages[0], "EXPORT ALL: 1 snapshot files could not be saved.");

    // IMPORT ALL of three files with a bad middle one adds two slots named by their files.
    const auto bad = folder.getChildFile ("bad.weksnapshot");
    bad.replaceWithText ("not a snapshot");
    // The readable files are KICK.weksnapshot and the take.weksnapshot written above. Both come
    // back as slots named KICK at indices 2 and 3, and the last one added is selected.
    dialogs->nextResults = { folder.getChildFile ("KICK.weksnapshot"), bad, sibling };
    content->beginBulkSnapshotImport();
    EXPECT_EQ (storedNames(), (std::vector<juce::String> { "KICK", juce::String::repeatedString ("n", 300), "KICK", "KICK" }));
    EXPECT_EQ (content->nameTiles.size(), 4u);
    EXPECT_TRUE (slots()[3].hasData);
    EXPECT_EQ (content->selectedSlot, 3u);

    // IMPORT ONE into the selected slot.
    content->selectSnapshot (1);
    dialogs->nextResults = { folder.getChildFile ("snapshot.weksnapshot") };
    // This file was written from the unnamed slot, so slot 1 ends up with the default name SNAPS 2
    // on both the slot and its tile.
    content->beginSnapshotImport();
    EXPECT_EQ (slots()[1].name, "SNAPS 2");
    EXPECT_EQ (content->nameTiles[1]->nameLabel.getText(), "SNAPS 2");
}
} // namespace

/*
 * Drives a SnapshotRow inside a SpecView built on a real PluginProcessor, checking that each tile
 * edit reaches three places: the page's SnapshotStore, the persisted processor state, and the
 * slot's gain parameter. The fixture reads and writes parameters named snapshot_gain_N, where N is
 * the slot index plus one, converting through each parameter's own dB range. reloaded() builds a
 * fresh store from the processor to show what a host would get back after a reload. Each test
 * fills and persists slots before constructing the row, so the row starts from stored values.
 */
#include "processor/PluginProcessor.h"
#include "views/SnapshotRow.h"
#include "views/SpecView.h"

#include <gtest/gtest.h>

namespace
{
using wek::spec::SnapshotRow;

class SnapshotRowTest : public ::testing::Test
{
protected:
    // Declared before `page`, which is constructed from it.
    PluginProcessor processor;
    SpecView page { processor };

    auto& slots() { return page.snapshotStore.snapshots; }

    /** Slots with the given gains, named G1, G2, ... */
    void addSlots (std::initializer_list<float> gains)
    {
        for (const auto g : gains)
        {
            auto& s = slots().emplace_back();
            // The name uses the size after emplace_back, so the first slot is G1.
            s.name = "G" + juce::String ((int) slots().size());
            s.gainDb = g;
        }
        // Persisted so that rows and reloaded() stores see the new slots.
        page.snapshotStore.persistState();
    }

    float parameterGain (int n)
    {
        auto* parameter = processor.parameters.getParameter ("snapshot_gain_" + juce::String (n));
        // getValue is normalised, so it is converted back to dB for comparison with stored gains.
        return parameter->convertFrom0to1 (parameter->getValue());
    }

    void setParameterGain (int n, float dB)
    {
        auto* parameter = processor.parameters.getParameter ("snapshot_gain_" + juce::String (n));
        // Goes through setValueNotifyingHost, the path host automation takes, so any attachment
        // bound to this parameter sees the change.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (dB));
    }

    /** What the host would find after reloading the state. */
    wek::spec::SnapshotStore reloaded() { return wek::spec::SnapshotStore (processor); }

    void type (SnapshotRow& row, const juce::String& text)
    {
        // Parses the text the way the slider would and sets it with a synchronous notification, so
        // the row's change handler runs before the next check.
        row.gainSlider.setValue (row.gainSlider.getValueFromText (text), juce::sendNotificationSync);
    }
};

TEST_F (SnapshotRowTest, GainTextAndTypedGainsAreRoundedClampedAndStored)
{
    const struct
    {
        double value;
        const char* text;
    } texts[] = { { 0.0, "+00.00" }, { -0.0, "+00.00" }, { -3.5, "-03.50" }, { 12.25, "+12.25" },
                  { 48.0, "+48.00" }, { 60.0, "+48.00" }, { -100.0, "-48.00" }, { 0.004, "+00.00" } };
    for (const auto& t : texts)
        EXPECT_EQ (SnapshotRow::gainText (t.value), t.text) << t.value;

    addSlots ({ 0.0f });
    SnapshotRow row (page, 0, 8);
    const struct
    {
        const char* typed;
        float stored;
        const char* shown;
    } typed[] = { { " 3.456 ", 3.46f, "+03.46" }, { "60", 48.0f, "+48.00" }, { "-12.344", -12.34f, "-12.34" },
                  { "abc", 0.0f, "+00.00" }, { "-70", -48.0f, "-48.00" } };
    for (const auto& t : typed)
    {
        SCOPED_TRACE (t.typed);
        type (row, t.typed);
        EXPECT_NEAR (slots()[0].gainDb, t.stored, 1.0e-5f);
        // Each typed gain must reach the in-memory slot, the persisted state, the shown text and
        // parameter 1 of slot 0.
        EXPECT_NEAR (reloaded().snapshots[0].gainDb, t.stored, 1.0e-5f);
        EXPECT_EQ (row.gainSlider.getTextFromValue (row.gainSlider.getValue()), t.shown);
        EXPECT_NEAR (parameterGain (1), t.stored, 1.0e-4f);
    }

    // Long press on GAIN resets it to 0.
    type (row, "7");
    // Calls the reset handler that a long press fires, bypassing the gesture; it sets both the
    // store and the parameter back to 0 dB.
    row.gainTile.onReset();
    EXPECT_EQ (slots()[0].gainDb, 0.0f);
    EXPECT_NEAR (parameterGain (1), 0.0f, 1.0e-4f);
}

TEST_F (SnapshotRowTest, BindingWritesTheStoredGainIntoTheSlotsParameterAndFollowsTheHost)
{
    addSlots ({ 1.0f, -6.0f });
    SnapshotRow row (page, 0, 8);
    // Building the row binds it to slot 0, writing that slot's stored 1 dB into parameter 1.
    EXPECT_NEAR (parameterGain (1), 1.0f, 1.0e-4f);

    // Parameter 2 changes while no row is bound to it, so the store keeps −6 for slot 1.
    setParameterGain (2, 10.0f); // automated elsewhere while slot 1 was not selected
    row.slot = 1;
    // When a slot is bound, the store wins: the stored −6 overwrites the 10 dB left in parameter
    // 2, and the store itself stays at −6.
    row.bindGainAttachment();
    row.syncFromSnapshot();
    EXPECT_NEAR (parameterGain (2), -6.0f, 1.0e-4f);
    EXPECT_EQ (slots()[1].gainDb, -6.0f);

    // Host automation of the bound parameter reaches the store; unbound slots are not read.
    setParameterGain (2, 4.5f);
    EXPECT_NEAR (slots()[1].gainDb, 4.5f, 1.0e-4f);
    // Parameter 1 belongs to slot 0, which is no longer bound, so automating it leaves the stored
    // 1 dB alone.
    setParameterGain (1, -20.0f);
    EXPECT_EQ (slots()[0].gainDb, 1.0f);
}

TEST_F (SnapshotRowTest, WithoutSlotsEveryTileIsDisabledAndSlot0sParameterIsZeroed)
{
    setParameterGain (1, 9.0f);
    // With no slots, constructing the row resets parameter 1 from 9 dB to 0 and disables every
    // tile.
    SnapshotRow row (page, 0, 8);
    EXPECT_NEAR (parameterGain (1), 0.0f, 1.0e-4f);
    for (auto* tile : { &row.makeSnapTile, &row.gainTile, &row.colourTile, &row.visibilityTile, &row.importOneTile,
                        &row.exportOneTile })
        EXPECT_FALSE (tile->interactionEnabled);

    addSlots ({ 0.0f });
    // syncAvailability re-reads the store, enabling every tile except export, which also needs the
    // slot to have data.
    row.syncAvailability();
    for (auto* tile : { &row.makeSnapTile, &row.gainTile, &row.colourTile, &row.visibilityTile, &row.importOneTile })
        EXPECT_TRUE (tile->interactionEnabled);
    EXPECT_FALSE (row.exportOneTile.interactionEnabled); // no data yet
}

TEST_F (SnapshotRowTest, Slot64HasAGainOnlyInTheStore)
{
    for (int i = 0; i < 65; ++i)
        slots().emplace_back().name = "S";
    page.snapshotStore.persistState();
    SnapshotRow row (page, 64, 8);
    // Slot index 64 has no gain attachment. Its gain can still be edited, but only in the store;
    // parameter snapshot_gain_64, which belongs to slot 63, is left alone.
    EXPECT_EQ (row.gainAttachment, nullptr);
    EXPECT_TRUE (row.gainTile.interactionEnabled);
    const auto before = parameterGain (64);
    type (row, "5");
    EXPECT_EQ (slots()[64].gainDb, 5.0f);
    EXPECT_EQ (parameterGain (64), before);
}

TEST_F (SnapshotRowTest, ColourWrapsAndUnknownColoursKeepTheShownIndex)
{
    addSlots ({ 0.0f });
    // Per the comment, 0xff444444 is palette index 10; stepping +1 from there wraps to index 0
    // (0xffff9999), and −1 wraps back.
    slots()[0].colour = 0xff444444u; // index 10
    page.snapshotStore.persistState();
    SnapshotRow row (page, 0, 8);
    EXPECT_EQ (row.colourIndex, 10);
    row.colourTile.onStep (1);
    EXPECT_EQ (row.colourIndex, 0);
    EXPECT_EQ (slots()[0].colour, 0xffff9999u);
    EXPECT_EQ (reloaded().snapshots[0].colour, 0xffff9999u);
    row.colourTile.onStep (-1);
    EXPECT_EQ (row.colourIndex, 10);
    EXPECT_EQ (slots()[0].colour, 0xff444444u);
    // The tile shows the colour as six hex digits, without the alpha byte.
    EXPECT_EQ (row.colourTile.valueText(), "444444");

    slots()[0].colour = 0xff123456u;
    page.snapshotStore.persistState();
    // A colour that is not in the palette keeps the row's shown index (10) and is not replaced in
    // the store by a re-sync.
    row.syncFromSnapshot();
    EXPECT_EQ (row.colourIndex, 10);
    EXPECT_EQ (slots()[0].colour, 0xff123456u);

    // Sets the slider without notification to a fractional position and then finishes the drag,
    // which is what commits a palette colour (0xff99ff99) to the store.
    row.colourSlider.setValue (3.4, juce::dontSendNotification);
    row.colourTile.onStepDragEnd();
    EXPECT_EQ (slots()[0].colour, 0xff99ff99u);
}

TEST_F (SnapshotRowTest, VisibilityTogglesAndWritesTheStoreEachTime)
{
    addSlots ({ 0.0f });
    SnapshotRow row (page, 0, 8);
    EXPECT_EQ (row.visibilityTile.valueText(), "VISIBLE");
    // Starts visible; each step flips the flag, persists it, and updates the tile text to HIDDEN
    // or VISIBLE.
    for (const auto expected : { false, true, false })
    {
        row.visibilityTile.onStep (1);
        EXPECT_EQ (slots()[0].visible, expected);
        EXPECT_EQ (reloaded().snapshots[0].visible, expected);
        EXPECT_EQ (row.visibilityTile.valueText(), expected ? "VISIBLE" : "HIDDEN");
    }
}

TEST_F (SnapshotRowTest, ShowingAndHidingTheRowWritesNothingToTheState)
{
    // Counts every property change, child addition and child removal on the processor's state
    // tree, so any write made by showing the row is caught.
    struct StateWrites : juce::ValueTree::Listener
    {
        int count = 0;
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { ++count; }
        void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { ++count; }
        void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { ++count; }
    };

    addSlots ({ 0.0f });
    SnapshotRow row (page, 0, 8);
    ASSERT_EQ (row.visibilityTile.valueText(), "VISIBLE");
    // The slot is hidden behind the row's back (a restored state, another view): the row's tile
    // still shows it visible.
    auto elsewhere = reloaded();
    elsewhere.snapshots[0].visible = false;
    elsewhere.persistState();

    StateWrites writes;
    processor.parameters.state.addListener (&writes);
    for (const auto shown : { true, false, true, false })
        row.setVisible (shown);
    processor.parameters.state.removeListener (&writes);

    EXPECT_EQ (writes.count, 0);
    // The hidden flag set elsewhere is still there after the row is shown and hidden four times.
    EXPECT_FALSE (reloaded().snapshots[0].visible);
}

TEST_F (SnapshotRowTest, CaptureEnablesExportOneAndShowsTheSlot)
{
    addSlots ({ -2.0f });
    // Starts the slot hidden so the test can check that a capture makes it visible again.
    slots()[0].visible = false;
    page.snapshotStore.persistState();
    SnapshotRow row (page, 0, 8);
    int captured = 0;
    row.onSnapshotCaptured = [&] { ++captured; };
    EXPECT_FALSE (row.exportOneTile.interactionEnabled);

    // Nothing has been published yet, so capture stores nothing and does not fire
    // onSnapshotCaptured.
    row.captureSnapshot(); // nothing published yet: nothing stored
    EXPECT_EQ (captured, 0);
    EXPECT_FALSE (slots()[0].hasData);

    auto& engine = processor.specProcessor;
    engine.liveStream.sampleRate = 48000.0;
    // Publishes 512 levels: −30 dB for view 0 non-maximum values and −300 dB everywhere else,
    // which gives capture data to store.
    engine.publishLiveLevels (512, [] (int view, bool maximum, int) { return view == 0 && ! maximum ? -30.0f : -300.0f; });
    row.captureSnapshot();
    EXPECT_EQ (captured, 1);
    EXPECT_TRUE (slots()[0].hasData);
    EXPECT_TRUE (slots()[0].visible);
    // Capture keeps the slot's gain, makes it visible, sets the visibility slider to match, and
    // enables export.
    EXPECT_EQ (slots()[0].gainDb, -2.0f);
    EXPECT_EQ (row.visibilitySlider.getValue(), 1.0);
    EXPECT_TRUE (row.exportOneTile.interactionEnabled);
}

TEST_F (SnapshotRowTest, FinishReorderRewritesTheGainParametersOfTheMovedSlots)
{
    addSlots ({ 1.0f, 2.0f, 3.0f, 4.0f });
    SnapshotRow row (page, 2, 8);
    // Releases the binding before moving slots, so the move cannot write through the old
    // attachment.
    row.releaseGainAttachment();
    // Gains 1, 2, 3, 4 become 3, 1, 2, 4 after slot 2 moves to 0.
    ASSERT_TRUE (page.snapshotStore.moveSnapshotSlot (2, 0));
    row.slot = 0;
    // finishReorder(0, 2) rewrites parameters 1 to 3 from the new order, then binds the row to
    // slot 0 again.
    row.finishReorder (0, 2);
    EXPECT_NEAR (parameterGain (1), 3.0f, 1.0e-4f);
    EXPECT_NEAR (parameterGain (2), 1.0f, 1.0e-4f);
    EXPECT_NEAR (parameterGain (3), 2.0f, 1.0e-4f);
    setParameterGain (1, -1.0f); // bound again to the selected slot
    EXPECT_NEAR (slots()[0].gainDb, -1.0f, 1.0e-4f);
}

TEST_F (SnapshotRowTest, TilesFollowTheCellRule)
{
    addSlots ({ 0.0f });
    SnapshotRow row (page, 0, 8);
    // Tiles are 80 px with an 88 px step (80 plus an 8 px gap). At 520 wide all six fit in one
    // row, putting the sixth at x = 5 × 88 = 440.
    row.setSize (520, 80);
    EXPECT_EQ (row.exportOneTile.getBounds(), juce::Rectangle<int> (440, 0, 80, 80));
    // At 100 wide only one tile fits per row, so the tiles stack in a column and the sixth sits at
    // y = 440.
    row.setSize (100, 520);
    EXPECT_EQ (row.makeSnapTile.getBounds(), juce::Rectangle<int> (0, 0, 80, 80));
    EXPECT_EQ (row.exportOneTile.getBounds(), juce::Rectangle<int> (0, 440, 80, 80));
    // 168 = 80 + 8 + 80 fits two tiles per row, so the third tile (colour) wraps to (0, 88).
    row.setSize (168, 200);
    EXPECT_EQ (row.gainTile.getBounds(), juce::Rectangle<int> (88, 0, 80, 80));
    EXPECT_EQ (row.colourTile.getBounds(), juce::Rectangle<int> (0, 88, 80, 80));
}
} // namespace

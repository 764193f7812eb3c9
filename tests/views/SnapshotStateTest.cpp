/*
 * Tests how a SnapshotStore persists its slots as one binary property
 * (SnapshotStore::stateProperty) on a state ValueTree. That property is a serialised
 * "WEK_SNAPSHOTS" tree with one "SNAPSHOT" child per slot. Each child carries name, colour (as hex
 * text), gain (as a number), visible (as a bool) and, only for slots with data, the record from
 * writeSnapshot as "data". persistState writes the property, and synchroniseState reads it back,
 * returning true only when it accepted a new value. A malformed property is rejected as a whole,
 * leaving the slots unchanged, and is not remembered, so a later valid value still loads. The
 * tests also cover the check for malformed bytes, slot moves, edits written in place, and round
 * trips through PluginProcessor state.
 */
#include "processor/PluginProcessor.h"
#include "views/BinaryValueTreeCheck.h"
#include "views/SnapshotRow.h"
#include "views/SnapshotStore.h"
#include "views/SpecView.h"

#include <gtest/gtest.h>

#include <cstring>

#include <cmath>
#include <functional>

namespace
{
using wek::spec::SnapshotStore;
using wek::spec::SpectrumSnapshot;

SpectrumSnapshot makeSlot (const juce::String& name, bool twoCurves, std::uint32_t colour = 0xff99ff99, float gain = 0.0f)
{
    // Returns a slot with data: 1025 values per curve for fftSize 2048, plus an optional curve B
    // so that one- and two-curve records can both be tested.
    SpectrumSnapshot slot;
    slot.name = name;
    slot.fftSize = 2048;
    slot.sampleRate = 44100.0;
    slot.hasSecondCurve = twoCurves;
    slot.colour = colour;
    slot.gainDb = gain;
    slot.hasData = true;
    for (int k = 0; k <= 1024; ++k)
    {
        slot.curveA.push_back (-60.0f - 0.01f * (float) k);
        if (twoCurves)
            slot.curveB.push_back (-70.0f + std::sin ((float) k));
    }
    return slot;
}

void expectSameSlot (const SpectrumSnapshot& a, const SpectrumSnapshot& b)
{
    // Compares every persisted field, including visible and hasData, which makeSlot leaves at
    // their defaults.
    EXPECT_EQ (a.name, b.name);
    EXPECT_EQ (a.curveA, b.curveA);
    EXPECT_EQ (a.curveB, b.curveB);
    EXPECT_EQ (a.fftSize, b.fftSize);
    EXPECT_EQ (a.sampleRate, b.sampleRate);
    EXPECT_EQ (a.hasSecondCurve, b.hasSecondCurve);
    EXPECT_EQ (a.colour, b.colour);
    EXPECT_EQ (a.gainDb, b.gainDb);
    EXPECT_EQ (a.visible, b.visible);
    EXPECT_EQ (a.hasData, b.hasData);
}

juce::var treeBlob (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    // writeToStream gives the framework's own binary form of the tree; returning the MemoryBlock
    // makes it a binary var like the one the store writes.
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

/** A valid "WEK_SNAPSHOTS" tree with one slot with data, built through the tree API. */
juce::ValueTree validTree()
{
    // A store with no state tree, used only to produce a valid record through writeSnapshot.
    SnapshotStore scratch;
    scratch.snapshots.push_back (makeSlot ("KICK", false));
    juce::MemoryOutputStream record;
    EXPECT_TRUE (scratch.writeSnapshot (0, record));

    juce::ValueTree root ("WEK_SNAPSHOTS");
    juce::ValueTree child ("SNAPSHOT");
    child.setProperty ("name", "KICK", nullptr);
    // Colour is eight hex digits here, and gain is 1.5 so the tests can tell the tree values apart
    // from the fields inside the record.
    child.setProperty ("colour", "ff99ff99", nullptr);
    child.setProperty ("gain", 1.5, nullptr);
    child.setProperty ("visible", true, nullptr);
    child.setProperty ("data", record.getMemoryBlock(), nullptr);
    root.appendChild (child, nullptr);
    return root;
}

struct Counter : juce::ValueTree::Listener
{
    int changes = 0;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& id) override
    {
        // Counts only changes to the snapshot property, so other property writes on the same tree
        // do not count.
        changes += id == SnapshotStore::stateProperty ? 1 : 0;
    }
};

TEST (SnapshotState, AbsentPropertyGivesNoSlotsAndAnEmptyTreeIsRemembered)
{
    juce::ValueTree state ("WEK_PARAMETERS");
    SnapshotStore store (state);
    EXPECT_TRUE (store.snapshots.empty());
    // With no property to read, synchronising reports no change.
    EXPECT_FALSE (store.synchroniseState());

    store.snapshots.push_back (makeSlot ("X", false));
    // Sets an empty tree directly on the state while the store still holds slot X.
    state.setProperty (SnapshotStore::stateProperty, treeBlob (juce::ValueTree ("WEK_SNAPSHOTS")), nullptr);
    EXPECT_TRUE (store.synchroniseState());
    // The empty tree is accepted and clears the slots; the next call returns false because the
    // property was remembered.
    EXPECT_TRUE (store.snapshots.empty());
    EXPECT_FALSE (store.synchroniseState());
}

TEST (SnapshotState, SlotsRoundTripThroughTheProperty)
{
    juce::ValueTree state ("WEK_PARAMETERS");
    SnapshotStore writer (state);
    writer.snapshots.push_back (makeSlot ("ONE CURVE", false, 0xff444444, -12.25f));
    // A colour of 0 and a gain of +48, the top of the accepted gain range, are kept as edge
    // values.
    writer.snapshots.push_back (makeSlot ("TWO CURVES", true, 0x00000000, 48.0f));
    SpectrumSnapshot placeholder;
    placeholder.name = "EMPTY";
    placeholder.colour = 0x80123456;
    placeholder.gainDb = -7.0f;
    // A slot without data still keeps its name, alpha colour, gain and visibility.
    placeholder.visible = false;
    writer.snapshots.push_back (placeholder);
    writer.persistState();

    // The slot without data is stored without "data", and colour 0 is written as "0".
    juce::MemoryInputStream in (*state.getProperty (SnapshotStore::stateProperty).getBinaryData(), false);
    const auto tree = juce::ValueTree::readFromStream (in);
    // The hex text is not zero-padded, so colour 0 is "0" and 0x80123456 keeps all eight digits
    // including the alpha.
    EXPECT_EQ (tree.getChild (1).getProperty ("colour").toString(), "0");
    EXPECT_EQ (tree.getChild (2).getProperty ("colour").toString(), "80123456");
    EXPECT_FALSE (tree.getChild (2).hasProperty ("data"));
    EXPECT_TRUE (tree.getChild (0).hasProperty ("data"));

    SnapshotStore reader (state);
    ASSERT_EQ (reader.snapshots.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        expectSameSlot (reader.snapshots[i], writer.snapshots[i]);
}

TEST (SnapshotState, StatePropertiesWinOverTheRecordFields)
{
    auto tree = validTree();
    // "FF0000" is six digits with no alpha, so it loads as 0x00ff0000.
    tree.getChild (0).setProperty ("colour", "FF0000", nullptr); // upper case is read too
    tree.getChild (0).setProperty ("gain", -20, nullptr);        // an int gain is accepted
    tree.getChild (0).setProperty ("visible", false, nullptr);

    juce::ValueTree state ("WEK_PARAMETERS");
    state.setProperty (SnapshotStore::stateProperty, treeBlob (tree), nullptr);
    SnapshotStore store (state);
    ASSERT_EQ (store.snapshots.size(), 1u);
    EXPECT_EQ (store.snapshots[0].colour, 0x00ff0000u);
    // The gain, colour and visibility in the tree override the record's copies; name and data
    // still come from the slot.
    EXPECT_EQ (store.snapshots[0].gainDb, -20.0f);
    EXPECT_FALSE (store.snapshots[0].visible);
    EXPECT_EQ (store.snapshots[0].name, "KICK");
    EXPECT_TRUE (store.snapshots[0].hasData);
}

TEST (SnapshotState, PersistingAnAcceptedPropertyAgainChangesNothing)
{
    juce::ValueTree state ("WEK_PARAMETERS");
    {
        SnapshotStore writer (state);
        writer.snapshots.push_back (makeSlot ("A", true));
        writer.snapshots.push_back (makeSlot ("B", false));
        writer.persistState();
    }
    Counter counter;
    state.addListener (&counter);
    SnapshotStore store (state);
    // Writing back an unchanged property, or a rename to the same name, sends no notification; a
    // rename differing only in case writes once.
    store.persistState();
    EXPECT_EQ (counter.changes, 0);
    store.setName (0, "A"); // unchanged name: no write
    EXPECT_EQ (counter.changes, 0);
    store.setName (0, "a");
    EXPECT_EQ (counter.changes, 1);
    state.removeListener (&counter);
}

/** Raw bytes of a tree whose root claims a child count far beyond the bytes. */
juce::var hugeChildCount()
{
    // Follows the binary tree layout: the type name, 0 properties, then a child count of
    // 0x7fffffff with no bytes behind it.
    juce::MemoryOutputStream out;
    out.writeString ("WEK_SNAPSHOTS");
    out.writeCompressedInt (0);
    out.writeCompressedInt (0x7fffffff);
    return out.getMemoryBlock();
}

/** Raw bytes of a slot whose "data" value claims 2 GB. */
juce::var hugeBinaryValue()
{
    juce::MemoryOutputStream out;
    out.writeString ("WEK_SNAPSHOTS");
    out.writeCompressedInt (0);
    out.writeCompressedInt (1);
    out.writeString ("SNAPSHOT");
    out.writeCompressedInt (1);
    out.writeString ("data");
    // The value size counts its type byte: here a huge claimed size is followed by the binary type
    // byte 8 and nothing more; the final 0 is the child count.
    out.writeCompressedInt (0x7ffffff0);
    out.writeByte (8);
    out.writeCompressedInt (0);
    return out.getMemoryBlock();
}

/** Raw bytes of a slot that names its (empty) "data" value twice, which the framework's writer
    never does and its reader would compare as two null blocks. */
juce::var dataNamedTwice()
{
    juce::MemoryOutputStream out;
    out.writeString ("WEK_SNAPSHOTS");
    out.writeCompressedInt (0);
    out.writeCompressedInt (1);
    out.writeString ("SNAPSHOT");
    out.writeCompressedInt (2);
    for (int i = 0; i < 2; ++i)
    {
        out.writeString ("data");
        // Size 1 covers just the type byte, so each "data" value is an empty binary block.
        out.writeCompressedInt (1);
        out.writeByte (8);
    }
    out.writeCompressedInt (0);
    return out.getMemoryBlock();
}

// The check that runs before the framework reads a tree from outside: a node that names a value
// twice (never written by the framework) is refused, one with distinct names of the same values
// passes, and so does a node at the most properties a node may have, but not one more.
TEST (BinaryValueTreeCheck, ANodeThatNamesAValueTwiceOrHasTooManyIsRefused)
{
    // Builds a single node whose properties are all empty binary values, named as given.
    const auto node = [] (const juce::StringArray& names) {
        juce::MemoryOutputStream out;
        out.writeString ("T");
        out.writeCompressedInt (names.size());
        for (const auto& name : names)
        {
            out.writeString (name);
            out.writeCompressedInt (1); // an empty binary value
            out.writeByte (8);
        }
        out.writeCompressedInt (0);
        return out.getMemoryBlock();
    };
    // Calls the checker on the raw bytes, before the framework parses them.
    const auto wellFormed = [] (const juce::MemoryBlock& b) { return wek::views::isWellFormedBinaryValueTree (b.getData(), b.getSize(), 0); };
    EXPECT_TRUE (wellFormed (node ({ "data", "gain" })));
    EXPECT_FALSE (wellFormed (node ({ "data", "data" })));
    EXPECT_FALSE (wellFormed (node ({ "data", "gain", "data" })));
    juce::StringArray many;
    // 64 distinct property names pass; one more is refused.
    for (int i = 0; i < 64; ++i)
        many.add ("p" + juce::String (i));
    EXPECT_TRUE (wellFormed (node (many)));
    many.add ("p64");
    EXPECT_FALSE (wellFormed (node (many)));

    // Two runs of bytes that are not UTF-8 but that the framework's reader decodes to one name.
    const auto rawNode = [] (std::initializer_list<const char*> names) {
        juce::MemoryOutputStream out;
        out.writeString ("T");
        out.writeCompressedInt ((int) names.size());
        for (const auto* name : names)
        {
            out.write (name, std::strlen (name) + 1);
            out.writeCompressedInt (1);
            out.writeByte (8);
        }
        out.writeCompressedInt (0);
        return out.getMemoryBlock();
    };
    // Two names with different bytes that the reader decodes to the same identifier, as the
    // assertion below shows, so the checker must refuse them as a duplicate.
    const auto decodedOnce = rawNode ({ "rq\x1e\x99" "d", "rq\x9e\x99" "d" });
    // Each name is parsed on its own by the framework so their decoded identifiers can be
    // compared.
    const auto tree = juce::ValueTree::readFromData (rawNode ({ "rq\x1e\x99" "d" }).getData(), rawNode ({ "rq\x1e\x99" "d" }).getSize());
    const auto other = juce::ValueTree::readFromData (rawNode ({ "rq\x9e\x99" "d" }).getData(), rawNode ({ "rq\x9e\x99" "d" }).getSize());
    ASSERT_EQ (tree.getPropertyName (0), other.getPropertyName (0)) << "the two names decode to one";
    EXPECT_FALSE (wellFormed (decodedOnce));
    // One of these names next to a name that decodes differently passes, so the refusal above
    // comes from the clash and not from the encoding alone.
    EXPECT_TRUE (wellFormed (rawNode ({ "rq\x1e\x99" "d", "rq" })));
}

TEST (SnapshotState, MalformedPropertiesAreRejectedWholeAndCheckedAgainLater)
{
    using Edit = std::function<void (juce::ValueTree&)>;
    // The valid tree's single SNAPSHOT child, which most edits change.
    const auto slot = [] (juce::ValueTree& root) { return root.getChild (0); };
    // Properties that are not a well-formed tree at all: the wrong var type, garbage, empty bytes,
    // sizes beyond the data, and a name given twice.
    const std::vector<std::pair<const char*, std::function<juce::var()>>> cases {
        { "a string", [] { return juce::var ("WEK_SNAPSHOTS"); } },
        { "an int", [] { return juce::var (3); } },
        { "random bytes", [] { return juce::var (juce::MemoryBlock ("\x07garbage", 8)); } },
        { "empty bytes", [] { return juce::var (juce::MemoryBlock()); } },
        { "child count beyond the bytes", hugeChildCount },
        { "binary value beyond the bytes", hugeBinaryValue },
        { "a value named twice", dataNamedTwice },
    };
    const std::vector<std::pair<const char*, Edit>> edits {
        { "wrong root type", [] (juce::ValueTree& r) { r = r.createCopy(); auto c = juce::ValueTree ("SNAPSHOTS"); c.appendChild (r.getChild (0).createCopy(), nullptr); r = c; } },
        { "root with a property", [] (juce::ValueTree& r) { r.setProperty ("version", 1, nullptr); } },
        { "unknown child type", [] (juce::ValueTree& r) { r.appendChild (juce::ValueTree ("SLOT"), nullptr); } },
        { "child with a child", [=] (juce::ValueTree& r) { slot (r).appendChild (juce::ValueTree ("X"), nullptr); } },
        { "missing name", [=] (juce::ValueTree& r) { slot (r).removeProperty ("name", nullptr); } },
        { "missing colour", [=] (juce::ValueTree& r) { slot (r).removeProperty ("colour", nullptr); } },
        { "missing gain", [=] (juce::ValueTree& r) { slot (r).removeProperty ("gain", nullptr); } },
        { "missing visible", [=] (juce::ValueTree& r) { slot (r).removeProperty ("visible", nullptr); } },
        { "name not a string", [=] (juce::ValueTree& r) { slot (r).setProperty ("name", 5, nullptr); } },
        { "empty colour", [=] (juce::ValueTree& r) { slot (r).setProperty ("colour", "", nullptr); } },
        { "nine colour digits", [=] (juce::ValueTree& r) { slot (r).setProperty ("colour", "123456789", nullptr); } },
        { "colour not hex", [=] (juce::ValueTree& r) { slot (r).setProperty ("colour", "12g4", nullptr); } },
        { "gain as text", [=] (juce::ValueTree& r) { slot (r).setProperty ("gain", "1.0", nullptr); } },
        { "gain 48.001", [=] (juce::ValueTree& r) { slot (r).setProperty ("gain", 48.001, nullptr); } },
        { "gain NaN", [=] (juce::ValueTree& r) { slot (r).setProperty ("gain", std::nan (""), nullptr); } },
        { "visible 2", [=] (juce::ValueTree& r) { slot (r).setProperty ("visible", 2, nullptr); } },
        { "visible true as text", [=] (juce::ValueTree& r) { slot (r).setProperty ("visible", "true", nullptr); } },
        { "data as text", [=] (juce::ValueTree& r) { slot (r).setProperty ("data", "AAAA", nullptr); } },
        { "data cut short", [=] (juce::ValueTree& r) {
              auto block = *slot (r).getProperty ("data").getBinaryData();
              block.setSize (block.getSize() - 1);
              slot (r).setProperty ("data", block, nullptr);
          } },
        { "a second, broken slot", [] (juce::ValueTree& r) {
              auto second = r.getChild (0).createCopy();
              second.setProperty ("colour", "xyz", nullptr);
              r.appendChild (second, nullptr);
          } },
    };

    std::vector<std::pair<std::string, juce::var>> properties;
    for (const auto& [what, make] : cases)
        properties.emplace_back (what, make());
    for (const auto& [what, edit] : edits)
    {
        auto tree = validTree();
        edit (tree);
        properties.emplace_back (what, treeBlob (tree));
    }

    for (const auto& [what, property] : properties)
    {
        SCOPED_TRACE (what);
        juce::ValueTree state ("WEK_PARAMETERS");
        SnapshotStore store (state);
        // Each property is tried against a fresh store holding a persisted slot, which must come
        // through unchanged.
        store.snapshots.push_back (makeSlot ("KEEP", true));
        store.persistState();

        state.setProperty (SnapshotStore::stateProperty, property, nullptr);
        // The rejected property leaves the slot count, name and data as they were, and
        // synchronising reports false.
        EXPECT_FALSE (store.synchroniseState());
        ASSERT_EQ (store.snapshots.size(), 1u);
        EXPECT_EQ (store.snapshots[0].name, "KEEP");
        EXPECT_TRUE (store.snapshots[0].hasData);

        // The rejected property is not remembered: once mended it loads.
        state.setProperty (SnapshotStore::stateProperty, treeBlob (validTree()), nullptr);
        // Had the rejected value been remembered as last seen, a new valid value would still load;
        // this checks that the valid tree is accepted at once.
        EXPECT_TRUE (store.synchroniseState());
        ASSERT_EQ (store.snapshots.size(), 1u);
        EXPECT_EQ (store.snapshots[0].name, "KICK");
    }
}

TEST (SnapshotState, MovingASlotShiftsTheOnesBetween)
{
    struct Case
    {
        // Unsigned indices, so the cases cannot express negative positions; 3 is one past the end
        // for three slots.
        std::uint64_t from, to;
        std::vector<juce::String> expected;
        bool moved;
    };
    const std::vector<Case> cases {
        { 2, 0, { "C", "A", "B" }, true },
        { 0, 2, { "B", "C", "A" }, true },
        { 1, 2, { "A", "C", "B" }, true },
        { 1, 1, { "A", "B", "C" }, false },
        { 3, 0, { "A", "B", "C" }, false },
        { 0, 3, { "A", "B", "C" }, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.from << " -> " << c.to);
        juce::ValueTree state ("WEK_PARAMETERS");
        SnapshotStore store (state);
        for (const auto* name : { "A", "B", "C" })
            store.snapshots.push_back (makeSlot (name, false));
        store.persistState();

        EXPECT_EQ (store.moveSnapshotSlot (c.from, c.to), c.moved);
        std::vector<juce::String> order, stored;
        for (const auto& slot : store.snapshots)
            order.push_back (slot.name);
        // A store newly built over the state shows that the move was persisted too.
        for (const auto& slot : SnapshotStore (state).snapshots)
            stored.push_back (slot.name);
        EXPECT_EQ (order, c.expected);
        EXPECT_EQ (stored, c.expected);
    }
}

TEST (SnapshotState, EditsApplyToTheSlotsTheStateHoldsNow)
{
    juce::ValueTree state ("WEK_PARAMETERS");
    // Two stores share one state; `first` still has no slots when `second` persists one.
    SnapshotStore first (state), second (state);
    second.snapshots.push_back (makeSlot ("FROM SECOND", false));
    second.persistState();

    ASSERT_TRUE (first.snapshots.empty());
    // setName synchronises before editing, so it changes the slot that `second` persisted instead
    // of failing on an empty list.
    first.setName (0, "RENAMED"); // synchronises first, so slot 0 exists
    ASSERT_EQ (first.snapshots.size(), 1u);
    EXPECT_EQ (first.snapshots[0].name, "RENAMED");
    EXPECT_TRUE (second.synchroniseState());
    EXPECT_EQ (second.snapshots[0].name, "RENAMED");
}

TEST (SnapshotState, SlotsTravelWithTheProcessorsSavedState)
{
    juce::MemoryBlock saved;
    std::vector<SpectrumSnapshot> written;
    {
        PluginProcessor processor;
        // A store built on the processor reads and writes the processor's own state tree.
        SnapshotStore store (processor);
        store.snapshots.push_back (makeSlot ("LEFT", true, 0xffff9999, 6.0f));
        store.snapshots.push_back (makeSlot ("RIGHT", false));
        store.persistState();
        written = store.snapshots;
        // The saved chunk must contain the snapshot property.
        processor.getStateInformation (saved);
    }

    PluginProcessor restored;
    // Built before the restore, so it starts empty and has to pick up the restored state through
    // synchroniseState.
    SnapshotStore existing (restored);
    EXPECT_TRUE (existing.snapshots.empty());
    restored.setStateInformation (saved.getData(), (int) saved.getSize());

    EXPECT_TRUE (existing.synchroniseState());
    SnapshotStore fresh (restored);
    // Both the synchronised store and a store built after the restore must match the written
    // slots.
    for (const auto* store : { &existing, &fresh })
    {
        ASSERT_EQ (store->snapshots.size(), written.size());
        for (size_t i = 0; i < written.size(); ++i)
            expectSameSlot (store->snapshots[i], written[i]);
    }
}

/** The property as the slots should make it, built through the tree API alone. */
juce::var expectedProperty (const SnapshotStore& store)
{
    juce::ValueTree root ("WEK_SNAPSHOTS");
    for (std::size_t i = 0; i < store.snapshots.size(); ++i)
    {
        const auto& slot = store.snapshots[i];
        juce::ValueTree child ("SNAPSHOT");
        child.setProperty ("name", slot.name, nullptr);
        // Unpadded hex of the colour, matching the "0" and "80123456" forms checked above.
        child.setProperty ("colour", juce::String::toHexString ((int) slot.colour), nullptr);
        child.setProperty ("gain", (double) slot.gainDb, nullptr);
        child.setProperty ("visible", slot.visible, nullptr);
        juce::MemoryOutputStream record;
        // Data is written only for slots with data and a successful record write, as the store
        // does.
        if (slot.hasData && store.writeSnapshot (i, record))
            child.setProperty ("data", record.getMemoryBlock(), nullptr);
        root.appendChild (child, nullptr);
    }
    return treeBlob (root);
}

TEST (SnapshotState, AnEditWritesOnlyItsSlotAndTheBytesStayTheFrameworks)
{
    juce::ValueTree state ("WEK_PARAMETERS");
    SnapshotStore store (state);
    for (const auto* name : { "A", "B", "C" })
        store.snapshots.push_back (makeSlot (name, true));
    store.persistState();
    // The store's bytes must equal what the tree API writes for the same slots, so the output
    // stays the framework's own format.
    ASSERT_EQ (state.getProperty (SnapshotStore::stateProperty), expectedProperty (store));

    Counter counter;
    state.addListener (&counter);
    const struct
    {
        const char* what;
        std::function<void (std::vector<SpectrumSnapshot>&)> edit;
        // inPlace marks edits whose serialised form keeps its byte length: a gain double, a bool,
        // or a colour with the same number of hex digits.
        bool inPlace;
    } edits[] = {
        { "gain", [] (auto& s) { s[1].gainDb = 3.5f; }, true },
        { "visibility", [] (auto& s) { s[2].visible = false; }, true },
        { "colour of the same length", [] (auto& s) { s[0].colour = 0xff9999ffu; }, true },
        { "colour with leading zeros", [] (auto& s) { s[0].colour = 0x00001234u; }, false },
        { "longer name", [] (auto& s) { s[1].name = "A LONGER NAME"; }, false },
        { "new curves", [] (auto& s) { s[2] = makeSlot ("C", false); }, false },
    };
    for (const auto& e : edits)
    {
        SCOPED_TRACE (e.what);
        const auto before = counter.changes;
        // Synchronising first mirrors how edits begin, so each edit applies to the current state.
        store.synchroniseState();
        e.edit (store.snapshots);
        store.persistState();
        // One slot was edited, so exactly one slot is re-serialised, and the processor gets a
        // single property notification.
        EXPECT_EQ (store.getWriter().getLastSerialisedCount(), 1u);
        EXPECT_EQ (store.getWriter().lastWriteWasInPlace(), e.inPlace);
        EXPECT_EQ (counter.changes, before + 1); // the processor learns of every change
        // In-place or not, the result must equal a full rewrite by the tree API, and must reload
        // to the same slots.
        EXPECT_EQ (state.getProperty (SnapshotStore::stateProperty), expectedProperty (store));

        juce::ValueTree copy ("WEK_PARAMETERS");
        copy.setProperty (SnapshotStore::stateProperty, state.getProperty (SnapshotStore::stateProperty), nullptr);
        SnapshotStore reloaded (copy);
        ASSERT_EQ (reloaded.snapshots.size(), store.snapshots.size());
        for (std::size_t i = 0; i < store.snapshots.size(); ++i)
            expectSameSlot (reloaded.snapshots[i], store.snapshots[i]);
    }

    // Nothing changed: nothing serialised, nothing told.
    const auto before = counter.changes;
    store.persistState();
    // Nothing changed, so nothing is serialised and no notification is sent.
    EXPECT_EQ (store.getWriter().getLastSerialisedCount(), 0u);
    EXPECT_EQ (counter.changes, before);

    // A reorder keeps every serialised slot but moves them: one whole write.
    ASSERT_TRUE (store.moveSnapshotSlot (0, 2));
    // A reorder re-serialises no slot but rebuilds the whole property, so it is not in place.
    EXPECT_EQ (store.getWriter().getLastSerialisedCount(), 0u);
    EXPECT_FALSE (store.getWriter().lastWriteWasInPlace());
    EXPECT_EQ (state.getProperty (SnapshotStore::stateProperty), expectedProperty (store));
    state.removeListener (&counter);
}

TEST (SnapshotState, AStateRestoredAfterAWriteWinsAndLaterEditsWriteOnIt)
{
    juce::ValueTree state ("WEK_PARAMETERS");
    SnapshotStore store (state);
    store.snapshots.push_back (makeSlot ("A", true));
    store.snapshots.push_back (makeSlot ("B", true));
    store.persistState();

    // A restore brings bytes of the same layout: only a gain differs.
    SnapshotStore other;
    other.snapshots.push_back (makeSlot ("A", true, 0xff99ff99, -7.0f));
    other.snapshots.push_back (makeSlot ("B", true));
    // Bytes with the same layout but slot A at −7 dB, set from outside the store.
    state.setProperty (SnapshotStore::stateProperty, expectedProperty (other), nullptr);
    ASSERT_TRUE (store.synchroniseState());
    EXPECT_EQ (store.snapshots[0].gainDb, -7.0f);

    store.snapshots[1].gainDb = 2.0f;
    // The later edit writes onto the restored bytes, so slot 0 keeps −7 dB alongside slot 1's new
    // 2 dB.
    store.persistState();
    EXPECT_EQ (state.getProperty (SnapshotStore::stateProperty), expectedProperty (store));
    EXPECT_EQ (store.snapshots[0].gainDb, -7.0f);

    // A restore that replaces the whole tree (as the processor's does) is seen as well.
    juce::ValueTree restored ("WEK_PARAMETERS");
    other.snapshots[0].gainDb = 9.0f;
    restored.setProperty (SnapshotStore::stateProperty, expectedProperty (other), nullptr);
    // Reassigns the state tree itself, not just its property; synchroniseState must still see the
    // new value.
    state = restored;
    ASSERT_TRUE (store.synchroniseState());
    EXPECT_EQ (store.snapshots[0].gainDb, 9.0f);
    // Slot 1's 2 dB edit is lost, because the restored value from `other` is 0 dB.
    EXPECT_EQ (store.snapshots[1].gainDb, 0.0f);
}

TEST (SnapshotState, EveryEditOfTheSnapshotRowReachesTheNextSave)
{
    PluginProcessor processor;
    SpecView page (processor);
    page.snapshotStore.snapshots.push_back (makeSlot ("A", true));
    page.snapshotStore.snapshots.push_back (makeSlot ("B", false));
    page.snapshotStore.persistState();
    // The row binds slot 0 to snapshot_gain_1, so automating that parameter should update the
    // stored gain.
    wek::spec::SnapshotRow row (page, 0, 8);
    auto* gain = processor.parameters.getParameter ("snapshot_gain_1");

    // Saves the processor's state, restores it into a second processor, and reads its slots, which
    // shows what the next session would load.
    const auto saved = [&processor]
    {
        juce::MemoryBlock chunk;
        processor.getStateInformation (chunk);
        PluginProcessor restored;
        restored.setStateInformation (chunk.getData(), (int) chunk.getSize());
        SnapshotStore store (restored);
        return store.snapshots;
    };

    for (const auto dB : { 1.5f, 1.75f, -12.0f })
    {
        gain->setValueNotifyingHost (gain->convertTo0to1 (dB)); // host automation
        const auto slots = saved();
        ASSERT_EQ (slots.size(), 2u);
        // Each automated gain must reach the saved chunk, within the parameter's rounding.
        EXPECT_NEAR (slots[0].gainDb, dB, 1.0e-3f);
    }
    row.colourTile.onStep (1);
    EXPECT_EQ (saved()[0].colour, page.snapshotStore.snapshots[0].colour);
    // Sets the slider with a synchronous notification so the row writes the change before saving.
    row.visibilitySlider.setValue (0.0, juce::sendNotificationSync);
    ASSERT_FALSE (page.snapshotStore.snapshots[0].visible);
    EXPECT_FALSE (saved()[0].visible);
    // Slot 1 was never edited and must save exactly as it is held.
    expectSameSlot (saved()[1], page.snapshotStore.snapshots[1]);
}
} // namespace

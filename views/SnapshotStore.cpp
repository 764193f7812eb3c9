/*
 * Mirrors the slot vector into one binary property of the state tree and back. Loading goes
 * through parseProperty, which validates the whole blob in a scratch store before any slot is
 * replaced; saving hands serialiseSlot to the writer, which serialises again only changed slots.
 * The listener callbacks clear propertyIsLastBlob on changes made from outside, so
 * synchroniseState compares nothing until the property may differ, and writingProperty keeps the
 * store's own writes from clearing it. Each edit calls synchroniseState before changing a slot and
 * persistState after.
 */
#include "views/SnapshotStore.h"

#include "processor/PluginProcessor.h"
#include "views/BinaryValueTreeCheck.h"

#include <cmath>

namespace wek::spec
{
const juce::Identifier SnapshotStore::stateProperty { "wek.spec.snapshots" };

namespace
{
const juce::Identifier rootType { "WEK_SNAPSHOTS" };
const juce::Identifier slotType { "SNAPSHOT" };
const juce::Identifier nameKey { "name" };
const juce::Identifier colourKey { "colour" };
const juce::Identifier gainKey { "gain" };
const juce::Identifier visibleKey { "visible" };
const juce::Identifier dataKey { "data" };

/** Initial block of the memory streams the state is written through, in bytes. */
constexpr size_t initialStreamBlock = 256;

bool isColourText (const juce::String& text)
{
    // Accepts what colourToText produces: one to eight hex digits, no prefix.
    return text.length() >= 1 && text.length() <= 8 && text.containsOnly ("0123456789abcdefABCDEF");
}

bool isValidGain (const juce::var& gain)
{
    // Only double and int vars pass; anything else, or a non-finite or out-of-range value, rejects
    // the whole property.
    if (! gain.isDouble() && ! gain.isInt())
        return false;
    const auto value = (double) gain;
    return std::isfinite (value) && std::abs (value) <= SnapshotStore::maximumGainDb;
}

/** The gain as the state can hold it: a gain outside +-48 dB would make the whole property
    unreadable, so it is stored clamped, and a non-finite one as 0. */
float storableGain (float gain)
{
    return std::isfinite (gain) ? juce::jlimit (-SnapshotStore::maximumGainDb, SnapshotStore::maximumGainDb, gain) : 0.0f;
}

bool isValidSlotTree (const juce::ValueTree& child)
{
    // A slot must be a leaf with all four plain properties; data is optional and is checked by
    // readSnapshot.
    if (child.getType() != slotType || child.getNumChildren() != 0)
        return false;
    for (const auto& key : { nameKey, colourKey, gainKey, visibleKey })
        if (! child.hasProperty (key))
            return false;

    const auto visibleText = child.getProperty (visibleKey).toString();
    return child.getProperty (nameKey).isString() && isColourText (child.getProperty (colourKey).toString())
        && isValidGain (child.getProperty (gainKey)) && (visibleText == "0" || visibleText == "1");
}
} // namespace

SnapshotStore::SnapshotStore (juce::ValueTree& tree) : stateTree (&tree)
{
    // The listener is added before the first load, so any outside change after it clears
    // propertyIsLastBlob.
    stateTree->addListener (this);
    synchroniseState();
}

SnapshotStore::~SnapshotStore()
{
    if (stateTree != nullptr)
        stateTree->removeListener (this);
}

void SnapshotStore::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // Notifications caused by this store's own write are ignored; any other change means the next
    // synchroniseState must compare again.
    if (! writingProperty && property == stateProperty && tree == *stateTree)
        propertyIsLastBlob.store (false);
}

void SnapshotStore::valueTreeRedirected (juce::ValueTree&) { propertyIsLastBlob.store (false); }

SnapshotStore::SnapshotStore (PluginProcessor& processor) : SnapshotStore (processor.parameters.state) {}

juce::String SnapshotStore::colourToText (std::uint32_t argb)
{
    char text[9] {};
    // %x writes at most eight digits for a 32-bit value, which with the terminator fills the
    // buffer: 0xff00ff00 gives "ff00ff00", 0xff gives "ff".
    std::snprintf (text, sizeof (text), "%x", (unsigned) argb);
    return text;
}

bool SnapshotStore::parseProperty (const juce::var& property, std::vector<SpectrumSnapshot>& slots)
{
    // An absent property means no slots: the caller keeps its empty vector.
    if (property.isVoid())
        return true;

    const auto* block = property.getBinaryData();
    if (block == nullptr || ! views::isWellFormedBinaryValueTree (block->getData(), block->getSize(), 1))
        return false;

    const auto root = juce::ValueTree::readFromData (block->getData(), block->getSize());
    if (! root.isValid() || root.getType() != rootType || root.getNumProperties() != 0)
        return false;

    // The scratch store has no tree, so readSnapshot neither synchronises nor persists, and a
    // failure part-way leaves the real slots untouched.
    SnapshotStore scratch;
    scratch.snapshots.reserve ((size_t) root.getNumChildren());

    for (const auto& child : root)
    {
        if (! isValidSlotTree (child))
            return false;

        scratch.snapshots.emplace_back();
        const auto index = (std::uint64_t) scratch.snapshots.size() - 1;

        if (child.hasProperty (dataKey))
        {
            const auto* data = child.getProperty (dataKey).getBinaryData();
            if (data == nullptr)
                return false;
            juce::MemoryInputStream record (*data, false);
            if (! scratch.readSnapshot (index, record))
                return false;
        }

        auto& slot = scratch.snapshots.back();
        slot.name = child.getProperty (nameKey).toString();
        // These override the colour, gain and visibility that readSnapshot took from the record.
        slot.colour = (std::uint32_t) child.getProperty (colourKey).toString().getHexValue32();
        slot.gainDb = (float) (double) child.getProperty (gainKey);
        slot.visible = child.getProperty (visibleKey).toString() == "1";
    }

    slots = std::move (scratch.snapshots);
    return true;
}

bool SnapshotStore::synchroniseState()
{
    if (stateTree == nullptr || propertyIsLastBlob.load())
        return false;

    // A reference: copying a binary var would copy all its bytes.
    const auto& property = stateTree->getProperty (stateProperty);
    // A write from outside of the same bytes is accepted here without parsing.
    if (property == lastBlob)
    {
        propertyIsLastBlob.store (true);
        return false;
    }

    std::vector<SpectrumSnapshot> loaded;
    // A malformed property leaves the flag false, so the next call parses it again.
    if (! parseProperty (property, loaded))
        return false;

    snapshots = std::move (loaded);
    lastBlob = property;
    // The writer's kept children and offsets describe the old bytes, so the next write must be
    // whole.
    writer.forget();
    propertyIsLastBlob.store (true);
    return true;
}

juce::MemoryBlock SnapshotStore::serialiseSlot (std::size_t index, bool& recordStored) const
{
    const auto& slot = snapshots[index];
    juce::ValueTree child (slotType);
    child.setProperty (nameKey, slot.name, nullptr);
    child.setProperty (colourKey, colourToText (slot.colour), nullptr);
    child.setProperty (gainKey, (double) storableGain (slot.gainDb), nullptr);
    child.setProperty (visibleKey, slot.visible, nullptr);

    if (slot.hasData)
    {
        juce::MemoryOutputStream record (initialStreamBlock);
        // If the record fails, the child is written without data and loads back as a slot without
        // data.
        recordStored = writeSnapshot ((std::uint64_t) index, record);
        if (recordStored)
            child.setProperty (dataKey, record.getMemoryBlock(), nullptr);
    }

    juce::MemoryBlock bytes;
    {
        juce::MemoryOutputStream stream (bytes, false);
        child.writeToStream (stream);
    }
    return bytes;
}

void SnapshotStore::persistState()
{
    if (stateTree == nullptr)
        return;
    if (batchDepth > 0)
    {
        batchPending = true;
        return;
    }

    // Marks this write as the store's own so valueTreePropertyChanged keeps propertyIsLastBlob.
    const juce::ScopedValueSetter<bool> own (writingProperty, true);
    writer.write (snapshots, [this] (std::size_t i, bool& recordStored) { return serialiseSlot (i, recordStored); }, *stateTree, stateProperty, rootType,
                  lastBlob, propertyIsLastBlob.load());
    propertyIsLastBlob.store (true);
}

void SnapshotStore::setName (std::uint64_t index, const juce::String& name)
{
    synchroniseState();
    // An unchanged name returns before persistState, so nothing is written.
    if (index >= snapshots.size() || snapshots[(size_t) index].name == name)
        return;

    snapshots[(size_t) index].name = name;
    persistState();
}

bool SnapshotStore::moveSnapshotSlot (std::uint64_t from, std::uint64_t to)
{
    synchroniseState();
    if (from == to || from >= snapshots.size() || to >= snapshots.size())
        return false;

    auto slot = std::move (snapshots[(size_t) from]);
    snapshots.erase (snapshots.begin() + (std::ptrdiff_t) from);
    // to indexes the vector after the erase: from 0 to 2 on A, B, C gives B, C, A.
    snapshots.insert (snapshots.begin() + (std::ptrdiff_t) to, std::move (slot));
    persistState();
    return true;
}
} // namespace wek::spec

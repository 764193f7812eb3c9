/*
 * Keeps, for each slot, its serialised child bytes and the fields they came from, so a write can
 * tell which slots changed. write matches each slot to a kept entry (same index first, then any
 * unused one), reuses its bytes and asks the serialiser only for the rest. When every slot kept
 * its index and byte size, the changed children are copied over their old spans in both the
 * property and lastBlob; otherwise writeWhole rebuilds the blob and the child offsets. forget
 * drops the kept state, so the next write is whole.
 */
#include "views/SnapshotStateWriter.h"

#include <bit>
#include <cstring>

namespace wek::spec
{
namespace
{
/** Whether count floats equal the little-endian floats at bytes. */
bool sameValues (const float* values, std::size_t count, const char* bytes) noexcept
{
    // On a little-endian host the stored bytes are the floats' own bytes, so one memcmp compares
    // them; the count check keeps an empty curve's data pointer away from memcmp.
    if constexpr (std::endian::native == std::endian::little)
        return count == 0 || std::memcmp (values, bytes, count * sizeof (float)) == 0;
    for (std::size_t i = 0; i < count; ++i)
    {
        const auto stored = juce::ByteOrder::littleEndianInt (bytes + 4 * i);
        std::uint32_t value;
        std::memcpy (&value, values + i, sizeof (value));
        // Values are compared as bit patterns, not as floats: 0.0 and -0.0 differ, and a NaN
        // matches the same NaN bits.
        if (stored != value)
            return false;
    }
    return true;
}
} // namespace

bool SnapshotStateWriter::Written::describes (const SpectrumSnapshot& slot) const noexcept
{
    // Gain and sample rate are compared by their bytes too, so a change from 0.0 to -0.0 counts as
    // a change.
    const auto same = colour == slot.colour && visible == slot.visible && hasData == slot.hasData
                   && hasSecondCurve == slot.hasSecondCurve && fftSize == slot.fftSize && sizeA == slot.curveA.size()
                   && sizeB == slot.curveB.size() && std::memcmp (&gainDb, &slot.gainDb, sizeof (float)) == 0
                   && std::memcmp (&sampleRate, &slot.sampleRate, sizeof (double)) == 0 && name == slot.name;
    if (! same || ! hasData)
        return same;
    // A slot whose record could not be written has no curves to compare with: written again.
    if (curveAOffset == 0)
        return false;
    const auto* a = static_cast<const char*> (bytes.getData()) + curveAOffset;
    // Curve B follows curve A and its own count.
    return sameValues (slot.curveA.data(), sizeA, a) && sameValues (slot.curveB.data(), sizeB, a + 4 * sizeA + 4);
}

SnapshotStateWriter::Written SnapshotStateWriter::Written::of (const SpectrumSnapshot& slot)
{
    Written w;
    w.name = slot.name;
    w.colour = slot.colour;
    w.gainDb = slot.gainDb;
    w.visible = slot.visible;
    w.hasData = slot.hasData;
    w.hasSecondCurve = slot.hasSecondCurve;
    w.fftSize = slot.fftSize;
    w.sampleRate = slot.sampleRate;
    w.sizeA = slot.curveA.size();
    w.sizeB = slot.curveB.size();
    return w;
}

void SnapshotStateWriter::forget() noexcept
{
    valid = false;
    written.clear();
    offsets.clear();
}

void SnapshotStateWriter::write (const std::vector<SpectrumSnapshot>& slots, const ChildSerialiser& serialise,
                                 juce::ValueTree& tree, const juce::Identifier& property,
                                 const juce::Identifier& rootType, juce::var& lastBlob, bool propertyIsLastWrite)
{
    const auto count = slots.size();
    // Patching needs a previous whole write that the property still holds, the same slot count,
    // and one offset per child plus the end.
    auto inPlace = valid && propertyIsLastWrite && written.size() == count && offsets.size() == count + 1;
    std::vector<std::size_t> changed;

    next.clear();
    next.resize (count);
    taken.assign (written.size(), false);
    lastSerialised = 0;

    for (std::size_t i = 0; i < count; ++i)
    {
        const auto& slot = slots[i];
        auto found = written.size();
        // Trying index i first keeps an unmoved slot at its place; the scan then finds a slot that
        // moved, e.g. after moveSnapshotSlot, so its bytes are reused, though the move rules out
        // patching.
        if (i < written.size() && ! taken[i] && written[i].describes (slot))
            found = i;
        else
            for (std::size_t j = 0; j < written.size() && found == written.size(); ++j)
                if (! taken[j] && written[j].describes (slot))
                    found = j;

        if (found < written.size())
        {
            // taken stops two equal slots from claiming one kept entry, whose bytes are moved out
            // of written.
            taken[found] = true;
            next[i] = std::move (written[found]);
            inPlace = inPlace && found == i;
            continue;
        }

        next[i] = Written::of (slot);
        auto recordStored = false;
        // recordStored must start false: the serialiser may leave it untouched for a slot without
        // data.
        next[i].bytes = serialise (i, recordStored);
        // The record is the child's last property; only the child count (one byte, 0) follows it.
        // Curve A's values follow the record's 22-byte header and their count; curve B's count
        // (4 bytes) follows them.
        const auto recordBytes = 30 + 4 * (slot.curveA.size() + slot.curveB.size());
        if (recordStored && next[i].bytes.getSize() > recordBytes + 1)
            next[i].curveAOffset = next[i].bytes.getSize() - 1 - recordBytes + 26;
        ++lastSerialised;
        // A new child can overwrite its old span only when it has exactly that span's size.
        if (inPlace && next[i].bytes.getSize() == offsets[i + 1] - offsets[i])
            changed.push_back (i);
        else
            inPlace = false;
    }
    std::swap (written, next);
    next.clear();

    if (inPlace)
    {
        if (changed.empty())
        {
            lastInPlace = true;
            return; // the property already holds these bytes
        }
        auto* target = tree.getProperty (property).getBinaryData();
        auto* mirror = lastBlob.getBinaryData();
        // Both blobs must still have the last whole write's length, or the offsets would point
        // into other bytes.
        if (target != nullptr && mirror != nullptr && target->getSize() == offsets.back()
            && mirror->getSize() == offsets.back())
        {
            for (const auto i : changed)
            {
                const auto& bytes = written[i].bytes;
                std::memcpy (static_cast<char*> (target->getData()) + offsets[i], bytes.getData(), bytes.getSize());
                std::memcpy (static_cast<char*> (mirror->getData()) + offsets[i], bytes.getData(), bytes.getSize());
            }
            lastInPlace = true;
            // The bytes changed underneath the var, which the tree cannot notice, so listeners are
            // told here.
            tree.sendPropertyChangeMessage (property);
            return;
        }
    }

    lastInPlace = false;
    writeWhole (tree, property, rootType, lastBlob);
}

void SnapshotStateWriter::writeWhole (juce::ValueTree& tree, const juce::Identifier& property,
                                      const juce::Identifier& rootType, juce::var& lastBlob)
{
    // The framework's binary form of a tree without properties: its type, the property count, the
    // child count, then every child's own form.
    std::size_t total = 64;
    for (const auto& w : written)
        total += w.bytes.getSize();

    juce::MemoryBlock block;
    block.ensureSize (total);
    offsets.resize (written.size() + 1);
    {
        juce::MemoryOutputStream stream (block, false);
        stream.writeString (rootType.toString());
        stream.writeCompressedInt (0);
        stream.writeCompressedInt ((int) written.size());
        for (std::size_t i = 0; i < written.size(); ++i)
        {
            offsets[i] = (std::size_t) stream.getPosition();
            stream.write (written[i].bytes.getData(), written[i].bytes.getSize());
        }
        offsets.back() = (std::size_t) stream.getPosition();
    }

    lastBlob = juce::var (block);
    tree.setProperty (property, lastBlob, nullptr);
    // From now on written and offsets describe the property's bytes, so the next write may patch
    // them.
    valid = true;
}
} // namespace wek::spec

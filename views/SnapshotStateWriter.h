#pragma once

#include "views/SpectrumSnapshot.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace wek::spec
{
/** Writes the snapshot slots into their state property so that an edit costs what it changes.

    The property is one binary value tree (root type, no properties, one child per slot), which is
    the root's header followed by each child's own serialisation. The writer keeps each slot's
    serialised child from its last write: a write serialises again only the slots that changed, and
    when every slot kept its place and its size it copies the changed children's bytes into the
    property in place and tells the tree's listeners, instead of building and setting all of it.

    A slot counts as unchanged when its name, colour, gain, visibility, flags, FFT size, sample rate
    and curves are the ones last written; the curves are compared with the record inside the kept
    bytes (one pass over them, far less than serialising them again). Message thread only. */
class SnapshotStateWriter
{
public:
    /** Serialises slot i as the property's child tree; sets recordStored when the child holds the
        slot's record (the last property, "data"). */
    using ChildSerialiser = std::function<juce::MemoryBlock (std::size_t index, bool& recordStored)>;

    /** [message thread] Writes the slots into the property of the tree and into lastBlob (which
        holds the same bytes). The in-place path is taken only when propertyIsLastWrite says that
        the property still holds this writer's last write. Writes nothing when no slot changed. */
    void write (const std::vector<SpectrumSnapshot>& slots, const ChildSerialiser& serialise, juce::ValueTree& tree,
                const juce::Identifier& property, const juce::Identifier& rootType, juce::var& lastBlob,
                bool propertyIsLastWrite);

    /** [message thread] Forgets the last write (the property was replaced from outside). */
    void forget() noexcept;

    /** [message thread] How many slots the last write serialised, and whether it patched the
        property in place (for tests and benchmarks). */
    std::size_t getLastSerialisedCount() const noexcept { return lastSerialised; }
    bool lastWriteWasInPlace() const noexcept { return lastInPlace; }

private:
    struct Written
    {
        juce::String name;
        std::uint32_t colour = 0;
        float gainDb = 0.0f;
        bool visible = false, hasData = false, hasSecondCurve = false;
        std::int32_t fftSize = 0;
        double sampleRate = 0.0;
        std::size_t sizeA = 0, sizeB = 0;
        juce::MemoryBlock bytes;
        /** Where curve A's values start in bytes, 0 when the child holds no record. */
        std::size_t curveAOffset = 0;

        bool describes (const SpectrumSnapshot& slot) const noexcept;
        static Written of (const SpectrumSnapshot& slot);
    };

    void writeWhole (juce::ValueTree& tree, const juce::Identifier& property, const juce::Identifier& rootType,
                     juce::var& lastBlob);

    std::vector<Written> written, next;
    std::vector<bool> taken;
    /** Offset of each child in the property's bytes. */
    std::vector<std::size_t> offsets;
    bool valid = false;
    std::size_t lastSerialised = 0;
    bool lastInPlace = false;
};
} // namespace wek::spec

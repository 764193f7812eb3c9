#pragma once

#include "views/SnapshotStateWriter.h"
#include "views/SpectrumSnapshot.h"

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <cstdint>
#include <vector>

class PluginProcessor;

namespace wek::spec
{
/** The ordered snapshot slots of the spectrum page and their mirror in the plug-in state.

    The slots live in `snapshots`, read by reference by the spectrum views and edited directly by
    the snapshots window. The state keeps them as the root property "wek.spec.snapshots" of the
    processor's parameter-state tree: a binary value holding a value tree "WEK_SNAPSHOTS" (framework
    binary format) with one "SNAPSHOT" child per slot carrying "name", "colour" (lower-case hex),
    "gain", "visible" and, for slots with data, "data" (the slot's snapshot record).

    Every edit runs synchroniseState first (so it applies to the state's current slots) and
    persistState after a change. A property from outside that fails any check is ignored as a whole:
    the slots stay as they were. An edit costs what it changes: the store watches the tree for
    changes of the property it did not make, so synchroniseState compares nothing while there was
    none, and persistState serialises only the slots that changed and patches their bytes in the
    property when their size stayed (SnapshotStateWriter). Message thread only; takes no lock.

    The snapshot record, little-endian: FFT size (int32, a power of two 512..16384), sample rate
    (double, finite, > 0), hasSecondCurve (byte 0/1), colour (uint32 ARGB), visible (byte 0/1), gain
    (float, finite, |gain| <= 48), then curve A and curve B, each a count (int32) and that many
    finite floats; A holds FFT size/2 + 1 values, B as many when hasSecondCurve is 1, else none.
    Nothing follows curve B. */
class SnapshotStore : private juce::ValueTree::Listener
{
public:
    /** The state property that holds the slots. */
    static const juce::Identifier stateProperty;
    /** Bytes of the record before curve A's count. */
    static constexpr int recordHeaderSize = 22;
    /** Largest |gain| in dB a record or the state may hold. */
    static constexpr float maximumGainDb = 48.0f;

    /** [message thread] A scratch store: never reads or writes any state. */
    SnapshotStore() = default;
    /** [message thread] A store mirrored into the root property of a state tree that outlives it
        (the tree may be reassigned, as a state restore does); loads its slots from it. */
    explicit SnapshotStore (juce::ValueTree& stateTree);
    /** [message thread] A store on the processor's parameter-state tree; loads its slots from it. */
    explicit SnapshotStore (PluginProcessor& processor);
    /** [message thread] Releases the slots; writes nothing (the slots are already in the state). */
    ~SnapshotStore() override;

    /** The slots in display order. */
    std::vector<SpectrumSnapshot> snapshots;

    /** [message thread] Reloads every slot from the state property when the property differs (by
        content) from the value last written or accepted. True only when the slots were replaced; a
        malformed property leaves the slots as they are and is checked again next time. */
    bool synchroniseState();

    /** [message thread] Writes every slot into the state property (the tree tells its listeners
        only when the bytes changed). A slot whose record cannot be written is stored without data.
        Only slots that changed since the last write are serialised again; when they kept their
        places and sizes their bytes are patched into the property in place (listeners are told).
        Inside a PersistBatch the write waits for the batch's end. */
    void persistState();

    /** [message thread] Holds back persistState for a run of edits made in one go on the message
        thread (each write serialises every slot), and writes once at the end when any edit asked
        for it: the state ends as the edits would have left it one by one. Nests. */
    class PersistBatch
    {
    public:
        explicit PersistBatch (SnapshotStore& storeToHold) : store (storeToHold) { ++store.batchDepth; }
        ~PersistBatch()
        {
            if (--store.batchDepth == 0 && store.batchPending)
            {
                store.batchPending = false;
                store.persistState();
            }
        }

    private:
        SnapshotStore& store;
        JUCE_DECLARE_NON_COPYABLE (PersistBatch)
    };

    /** [message thread] Reads one snapshot record, which must fill the rest of the stream exactly,
        into an existing slot: everything but the slot's name comes from the record. False, with the
        slot and the state untouched, for a bad index, an unknown stream length or a record that
        breaks any rule. */
    bool readSnapshot (std::uint64_t index, juce::InputStream& stream);

    /** [message thread] Writes one slot with data as a snapshot record. False for a bad index, a
        slot without data or a slot that breaks a rule of the record; bytes written before a
        failure stay in the stream. */
    bool writeSnapshot (std::uint64_t index, juce::OutputStream& stream) const;

    /** [message thread] Renames a slot (nothing for a bad index or an unchanged name). */
    void setName (std::uint64_t index, const juce::String& name);

    /** [message thread] Moves a slot to another position; the slots between shift by one place
        towards `from`. False when from equals to or either index is out of range. */
    bool moveSnapshotSlot (std::uint64_t from, std::uint64_t to);

    /** [any thread] Number of values of each curve for an FFT size: fftSize/2 + 1. */
    static int curveLength (int fftSize) noexcept { return fftSize / 2 + 1; }
    /** [any thread] Length in bytes of a record with one or two curves. */
    static std::int64_t recordLength (int fftSize, bool twoCurves) noexcept;
    /** [any thread] Whether an FFT size is a power of two from 512 to 16384. */
    static bool isValidFftSize (std::int64_t fftSize) noexcept;
    /** [any thread] The colour as the state writes it: lower-case hex without leading zeros. */
    static juce::String colourToText (std::uint32_t argb);

    /** [message thread] What the last persistState did (for tests and benchmarks). */
    const SnapshotStateWriter& getWriter() const noexcept { return writer; }

private:
    juce::ValueTree* stateTree = nullptr;
    /** The property value last written or accepted (void at first). */
    juce::var lastBlob;
    /** Open PersistBatch scopes, and whether a persist waits for the last one to close. */
    int batchDepth = 0;
    bool batchPending = false;

    /** Serialises the writer's patches and whole writes of the property. */
    SnapshotStateWriter writer;
    /** Whether the property is known to hold lastBlob: set by a write or a comparison, cleared
        when the tree reports a change of the property (or a new tree) that this store did not make. */
    std::atomic<bool> propertyIsLastBlob { false };
    bool writingProperty = false;

    /** The child tree of slot i in the framework's binary form; recordStored tells whether it
        holds the slot's record. */
    juce::MemoryBlock serialiseSlot (std::size_t index, bool& recordStored) const;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeRedirected (juce::ValueTree& tree) override;

    /** Parses a property into slots; false for anything malformed. */
    static bool parseProperty (const juce::var& property, std::vector<SpectrumSnapshot>& slots);

    JUCE_DECLARE_NON_COPYABLE (SnapshotStore)
};
} // namespace wek::spec

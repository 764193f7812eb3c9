// Feeds arbitrary bytes to the snapshot store, as the state property a host project hands back
// (first byte even) or as one snapshot record, as a snapshot file holds it (first byte odd), and
// checks after every input: a rejected input leaves the slots as they were; an accepted property
// persists to bytes that load back to themselves; an accepted record writes back byte for byte.

#include "views/SnapshotStore.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
using wek::spec::SnapshotStore;

[[noreturn]] void fail (const char* problem)
{
    std::fprintf (stderr, "snapshot state fuzzer: %s\n", problem);
    std::abort();
}

/** Two known slots, one with a two-curve record, one empty. */
void fillKnownSlots (SnapshotStore& store)
{
    store.snapshots.clear();
    auto& first = store.snapshots.emplace_back();
    first.name = "KNOWN";
    first.fftSize = 512;
    first.sampleRate = 44100.0;
    first.hasSecondCurve = true;
    first.hasData = true;
    first.curveA.assign (257, -40.0f);
    first.curveB.assign (257, -50.0f);
    store.snapshots.emplace_back().name = "EMPTY";
}

bool isKnown (const SnapshotStore& store)
{
    return store.snapshots.size() == 2 && store.snapshots[0].name == "KNOWN" && store.snapshots[0].hasData
        && store.snapshots[0].curveA.size() == 257 && store.snapshots[1].name == "EMPTY" && ! store.snapshots[1].hasData;
}

void checkProperty (const std::uint8_t* data, std::size_t size)
{
    juce::ValueTree state ("WEK_PARAMETERS");
    SnapshotStore store (state);
    fillKnownSlots (store);
    store.persistState();

    state.setProperty (SnapshotStore::stateProperty, juce::MemoryBlock (data, size), nullptr);
    if (! store.synchroniseState())
    {
        if (! isKnown (store))
            fail ("a rejected property changed the slots");
        return;
    }

    store.persistState();
    const auto written = state.getProperty (SnapshotStore::stateProperty);
    SnapshotStore reloaded (state);
    if (reloaded.snapshots.size() != store.snapshots.size())
        fail ("persisted slots did not load back");
    reloaded.persistState();
    if (! (state.getProperty (SnapshotStore::stateProperty) == written))
        fail ("persisting loaded slots changed the bytes");
}

void checkRecord (const std::uint8_t* data, std::size_t size)
{
    juce::ValueTree state ("WEK_PARAMETERS");
    SnapshotStore store (state);
    fillKnownSlots (store);
    store.persistState();

    juce::MemoryInputStream in (data, size, false);
    if (! store.readSnapshot (1, in))
    {
        if (! isKnown (store))
            fail ("a rejected record changed the slots");
        return;
    }

    juce::MemoryOutputStream out;
    if (! store.writeSnapshot (1, out))
        fail ("an accepted record cannot be written");
    if (out.getDataSize() != size || std::memcmp (out.getData(), data, size) != 0)
        fail ("an accepted record does not write back byte for byte");
    if (store.snapshots[1].name != "EMPTY")
        fail ("reading a record renamed the slot");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    if ((data[0] & 1) == 0)
        checkProperty (data + 1, size - 1);
    else
        checkRecord (data + 1, size - 1);
    return 0;
}

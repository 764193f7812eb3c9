// Feeds arbitrary bytes to the snapshot file reader, as a file the user imports, and checks after
// every input: a refused file leaves the slots and the state as they were; an accepted file is
// within the largest valid size, carries a name of at most 256 code points, and writes back to a
// file that reads into an equal slot.

#include "views/SnapshotFiles.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
using wek::spec::SnapshotStore;
namespace files = wek::spec::snapshot_files;

[[noreturn]] void fail (const char* problem)
{
    std::fprintf (stderr, "snapshot file fuzzer: %s\n", problem);
    std::abort();
}

/** A slot with a one-curve record and an empty one. */
void fillKnownSlots (SnapshotStore& store)
{
    store.snapshots.clear();
    auto& first = store.snapshots.emplace_back();
    first.name = "KNOWN";
    first.fftSize = 512;
    first.sampleRate = 44100.0;
    first.hasData = true;
    first.curveA.assign (257, -40.0f);
    store.snapshots.emplace_back().name = "EMPTY";
}

bool isKnown (const SnapshotStore& store)
{
    return store.snapshots.size() == 2 && store.snapshots[0].name == "KNOWN" && store.snapshots[0].hasData
        && store.snapshots[1].name == "EMPTY" && ! store.snapshots[1].hasData;
}

bool sameSlot (const wek::spec::SpectrumSnapshot& a, const wek::spec::SpectrumSnapshot& b)
{
    return a.name == b.name && a.curveA == b.curveA && a.curveB == b.curveB && a.fftSize == b.fftSize
        && a.sampleRate == b.sampleRate && a.hasSecondCurve == b.hasSecondCurve && a.colour == b.colour
        && a.gainDb == b.gainDb && a.visible == b.visible && a.hasData == b.hasData;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    juce::ValueTree state ("WEK_PARAMETERS");
    SnapshotStore store (state);
    fillKnownSlots (store);
    store.persistState();
    const auto before = state.getProperty (SnapshotStore::stateProperty);

    juce::MemoryInputStream in (data, size, false);
    if (! files::readSnapshotFile (store, 1, in))
    {
        if (! isKnown (store) || ! (state.getProperty (SnapshotStore::stateProperty) == before))
            fail ("a refused file changed the slots or the state");
        return 0;
    }

    if ((std::int64_t) size > files::maximumFileSize())
        fail ("a file over the largest valid size was accepted");
    const auto& read = store.snapshots[1];
    if (read.name.isEmpty() || read.name.length() > files::maximumNameLength || read.name != read.name.trim())
        fail ("an accepted file gave a bad name");

    juce::MemoryOutputStream out;
    if (! files::writeSnapshotFile (store, 1, out))
        fail ("an accepted file cannot be written back");

    juce::ValueTree otherState ("WEK_PARAMETERS");
    SnapshotStore other (otherState);
    fillKnownSlots (other);
    juce::MemoryInputStream again (out.getData(), out.getDataSize(), false);
    if (! files::readSnapshotFile (other, 1, again) || ! sameSlot (other.snapshots[1], read))
        fail ("a written file does not read back into an equal slot");
    return 0;
}

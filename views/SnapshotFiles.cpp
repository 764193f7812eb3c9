// Snapshot files: one slot with its name, wrapped around the store's snapshot record.

#include "views/SnapshotFiles.h"

#include "ui/Utf8.h"

#include <vector>

namespace wek::spec::snapshot_files
{
std::int64_t maximumFileSize() noexcept
{
    // 8 bytes for magic and version, 1025 for the longest name with its zero byte, plus the record
    // length at FFT size 16384 with two curves.
    return 8 + (maximumNameBytes + 1) + SnapshotStore::recordLength (16384, true);
}

// Slot 0 gives "SNAPS 1".
juce::String defaultSlotName (std::uint64_t slot) { return "SNAPS " + juce::String ((juce::uint64) slot + 1); }

bool writeSnapshotFile (const SnapshotStore& store, std::uint64_t slot, juce::OutputStream& stream)
{
    if (slot >= store.snapshots.size() || ! store.snapshots[(size_t) slot].hasData)
        return false;
    const auto& name = store.snapshots[(size_t) slot].name;
    // A name the reader would refuse must not produce a file that cannot be imported again.
    if (name.getNumBytesAsUTF8() > (size_t) maximumNameBytes || name.trim().length() > maximumNameLength)
        return false;
    // writeString writes the name as UTF-8 with its zero byte; the chain stops at the first failed
    // write, but bytes already written stay in the stream.
    return stream.writeInt ((int) magic) && stream.writeInt (version) && stream.writeString (name)
        && store.writeSnapshot (slot, stream);
}

bool readSnapshotFile (SnapshotStore& store, std::uint64_t slot, juce::InputStream& stream)
{
    const auto total = stream.getTotalLength();
    // An unknown length is reported as a negative total and refused; only the bytes from the
    // current position count against the limit.
    if (total < 0 || total - stream.getPosition() > maximumFileSize())
        return false;
    // 9 bytes are the 8 header bytes plus at least the name's zero byte.
    if (stream.getTotalLength() - stream.getPosition() < 9)
        return false;
    // The version is read only when the magic matches, since || stops at the first failure.
    if ((std::uint32_t) stream.readInt() != magic || stream.readInt() != version)
        return false;

    // The name is read with a bound: its zero byte must come within maximumNameBytes + 1 bytes.
    std::vector<char> nameBytes;
    nameBytes.reserve ((size_t) maximumNameBytes + 1);
    for (;;)
    {
        // Checked before each read: 1024 bytes followed by a zero are accepted, while a 1025th
        // non-zero byte is refused on the next pass.
        if (stream.isExhausted() || nameBytes.size() > (size_t) maximumNameBytes)
            return false;
        const auto byte = stream.readByte();
        if (byte == 0)
            break;
        nameBytes.push_back (byte);
    }
    // Malformed UTF-8 is refused before the bytes ever reach juce::String.
    if (! wek::ui::isWellFormedUtf8 (reinterpret_cast<const std::uint8_t*> (nameBytes.data()), nameBytes.size()))
        return false;
    auto name = juce::String::fromUTF8 (nameBytes.data(), (int) nameBytes.size()).trim();
    if (name.length() > maximumNameLength)
        return false;

    // The name is set only after the record was accepted, so a bad record leaves the slot's name
    // as it was.
    if (! store.readSnapshot (slot, stream))
        return false;
    store.setName (slot, name.isEmpty() ? defaultSlotName (slot) : name);
    return true;
}

juce::File exportTarget (const juce::File& chosen)
{
    if (chosen.getFullPathName().isEmpty())
        return {};
    // The extension is compared without its dot.
    if (chosen.hasFileExtension (juce::String (extension).substring (1)))
        return chosen;
    const auto fileName = chosen.getFileName();
    const auto dot = fileName.lastIndexOfChar ('.');
    // "take.wav" gives the stem "take", and a name without a dot keeps all of it.
    const auto stem = dot >= 0 ? fileName.substring (0, dot) : fileName;
    return chosen.getSiblingFile (stem + extension);
}

bool exportSnapshotToFile (const SnapshotStore& store, std::uint64_t slot, const juce::File& file)
{
    const auto target = exportTarget (file);
    // The whole file is built in memory first, so a failed write never touches the target file.
    juce::MemoryOutputStream bytes (256);
    if (! writeSnapshotFile (store, slot, bytes))
        return false;
    if (target.getFullPathName().isEmpty())
        return false;
    return target.replaceWithData (bytes.getData(), bytes.getDataSize());
}

bool importSnapshotFromFile (SnapshotStore& store, std::uint64_t slot, const juce::File& file)
{
    // A directory is refused before any attempt to open it as a stream.
    if (slot >= store.snapshots.size() || file.getFullPathName().isEmpty() || file.isDirectory())
        return false;
    juce::FileInputStream stream (file);
    if (stream.failedToOpen())
        return false;
    return readSnapshotFile (store, slot, stream);
}

juce::String snapshotFileStem (const SnapshotStore& store, std::uint64_t slot)
{
    const auto name = slot < store.snapshots.size() ? store.snapshots[(size_t) slot].name : juce::String();
    // Characters not allowed in file names are removed from the trimmed name.
    const auto stem = juce::File::createLegalFileName (name.trim());
    return stem.isEmpty() ? juce::String ("snapshot") : stem;
}

int exportAllSnapshots (const SnapshotStore& store, const juce::File& folder)
{
    if (! folder.isDirectory())
        return 0;
    int failures = 0;
    for (size_t i = 0; i < store.snapshots.size(); ++i)
        if (store.snapshots[i].hasData)
        {
            // With numbers outside brackets the free names run "stem", then "stem2", "stem3", and
            // so on.
            const auto file = folder.getNonexistentChildFile (snapshotFileStem (store, i), extension, false);
            if (! exportSnapshotToFile (store, i, file))
                ++failures;
        }
    return failures;
}
} // namespace wek::spec::snapshot_files

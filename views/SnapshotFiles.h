#pragma once

#include "views/SnapshotStore.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace wek::spec::snapshot_files
{
/** A snapshot file, little-endian: magic 0x4B455753 (the bytes 'S' 'W' 'E' 'K'), version 3 (int32),
    the slot's name as UTF-8 followed by one zero byte, then one snapshot record (see SnapshotStore)
    that ends exactly at the end of the file. The file carries the slot's name, curves, FFT size,
    sample rate, colour, gain and visibility. Message thread only. */
inline constexpr std::uint32_t magic = 0x4B455753u;
inline constexpr std::int32_t version = 3;
/** Extension of snapshot files, with its dot. */
inline constexpr const char* extension = ".weksnapshot";
/** Longest name a file may carry, in code points after trimming. */
inline constexpr int maximumNameLength = 256;
/** Longest name field, in bytes before its zero byte: 256 code points of at most 4 bytes each. */
inline constexpr int maximumNameBytes = 4 * maximumNameLength;

/** [any thread] Size of the largest valid file: header, the longest name field and the longest
    record (FFT size 16384, two curves): 66,607 bytes. Longer files are refused unread. */
std::int64_t maximumFileSize() noexcept;

/** [message thread] Writes a slot with data as a whole file into a stream. False for a bad index,
    a slot without data, a record that breaks a rule or a name longer than the reader accepts. */
bool writeSnapshotFile (const SnapshotStore& store, std::uint64_t slot, juce::OutputStream& stream);

/** [message thread] Reads a whole file from a stream of known length into an existing slot: every
    field, the name included (an empty name becomes "SNAPS " + slot number), comes from the file.
    False, with the slot and the state untouched, for a bad index or any broken rule: a stream of
    unknown length or longer than maximumFileSize(), wrong magic or version, a name field without
    its zero byte within maximumNameBytes, a name that is not UTF-8 or has more than 256 code points
    after trimming, a bad record or bytes after it. */
bool readSnapshotFile (SnapshotStore& store, std::uint64_t slot, juce::InputStream& stream);

/** [any thread] The file an export to a chosen file writes: the chosen file itself when its
    extension is ".weksnapshot" (any case), else the sibling named by the chosen name up to its last
    "." (the whole name without one) followed by ".weksnapshot". An empty path gives an empty file. */
juce::File exportTarget (const juce::File& chosen);

/** [message thread] Writes a slot with data to a file (replacing it through a temporary file
    beside it). Nothing is touched unless the whole file could be built. */
bool exportSnapshotToFile (const SnapshotStore& store, std::uint64_t slot, const juce::File& file);

/** [message thread] Reads a file into an existing slot as readSnapshotFile does; false for a file
    that cannot be opened. */
bool importSnapshotFromFile (SnapshotStore& store, std::uint64_t slot, const juce::File& file);

/** [message thread] Stem of a slot's export file name: its stored name, trimmed and made a legal
    file name; "snapshot" when that leaves nothing or the slot does not exist. */
juce::String snapshotFileStem (const SnapshotStore& store, std::uint64_t slot);

/** [message thread] Writes every slot with data into a folder, in slot order, each under the first
    free name for its stem ("stem.weksnapshot", then "stem2.weksnapshot", ...); never overwrites a
    file. Returns the number of files that could not be written. */
int exportAllSnapshots (const SnapshotStore& store, const juce::File& folder);

/** [message thread] The name a slot shows when its stored name is empty: "SNAPS " + (slot + 1). */
juce::String defaultSlotName (std::uint64_t slot);
} // namespace wek::spec::snapshot_files

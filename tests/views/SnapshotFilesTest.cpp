/*
 * Tests the single-snapshot file format and its import and export helpers in snapshot_files. A
 * file is an 8-byte header (magic and version), the slot name as raw bytes ending in a zero byte,
 * then a snapshot record. Files are built by hand from the header and concat helpers and the
 * record makers in SnapshotTestBytes, so the expected bytes never come from the code under test.
 * Each test works on a Fixture: a SnapshotStore over a bare state tree, plus a temporary folder.
 * Export writes a slot's bytes to disk and import reads them into an existing slot. A refused
 * import must leave the slot and the persisted state property byte-for-byte unchanged.
 */
#include "views/SnapshotFiles.h"
#include "SnapshotTestBytes.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using wek::spec::SnapshotStore;
using wek::spec::SpectrumSnapshot;
using wek::spec::testing::Bytes;
using wek::spec::testing::makeRecord;
using wek::spec::testing::RecordSpec;
using wek::spec::testing::twoCurves;
namespace files = wek::spec::snapshot_files;

/** The file header written by hand: magic, version and the raw name bytes with their zero byte. */
Bytes header (const std::string& nameBytes, std::uint32_t magic = 0x4B455753u, std::int32_t version = 3)
{
    // With the defaults the header is valid; the refusal cases pass another magic or version. The
    // name goes in byte by byte, so strings that are not UTF-8 reach the file unchanged.
    Bytes b;
    b.u32 (magic).i32 (version);
    for (const auto c : nameBytes)
        b.u8 ((std::uint8_t) c);
    return b.u8 (0);
}

// Takes `a` by value so the result can be grown and returned without touching the caller's copy.
Bytes concat (Bytes a, const Bytes& b)
{
    a.data.insert (a.data.end(), b.data.begin(), b.data.end());
    return a;
}

/** A store on a bare state tree, in a temporary folder that goes away with it. */
struct Fixture
{
    // Member order matters: `state` is built before `store`, which is constructed over it, and
    // `folderName` is built before `folder`, which takes its path.
    juce::ValueTree state { "WEK_PARAMETERS" };
    SnapshotStore store { state };
    // TemporaryFile only supplies a unique path that nothing else uses; the constructor turns that
    // path into a directory.
    juce::TemporaryFile folderName;
    juce::File folder = folderName.getFile();

    Fixture() { folder.createDirectory(); }
    // The directory is removed recursively, so every file a test writes into it goes with it.
    ~Fixture() { folder.deleteRecursively(); }

    /** A slot as the hand-built record of `r` describes it, named `name`. */
    SpectrumSnapshot& addSlot (const juce::String& name, const RecordSpec& r = {})
    {
        // The new slot is appended, so `size() - 1` below is its index.
        auto& slot = store.snapshots.emplace_back();
        slot.name = name;
        // A spec whose valuesA is 0 leaves the slot without data; tests use that for slots that
        // cannot be exported.
        if (r.valuesA > 0)
        {
            const auto record = makeRecord (r).block();
            juce::MemoryInputStream in (record, false);
            // Loading the slot from the hand-built record makes its fields match exactly what a
            // golden file of the same spec contains.
            EXPECT_TRUE (store.readSnapshot (store.snapshots.size() - 1, in));
        }
        // Persisting here makes every slot part of the state property, so refusal tests can
        // compare that property before and after an import.
        store.persistState();
        return store.snapshots.back();
    }

    juce::File write (const juce::String& fileName, const Bytes& bytes) const
    {
        const auto file = folder.getChildFile (fileName);
        // replaceWithData replaces any existing file as a whole, so tests can reuse one file name.
        EXPECT_TRUE (file.replaceWithData (bytes.data.data(), bytes.data.size()));
        return file;
    }

    // The persisted snapshot property as a var, compared whole in the refusal cases.
    juce::var property() const { return state.getProperty (SnapshotStore::stateProperty); }
};

std::vector<std::uint8_t> bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    // Copies the loaded block into a vector so written files can be compared with Bytes::data and
    // their sizes checked.
    const auto* p = static_cast<const std::uint8_t*> (block.getData());
    return { p, p + block.getSize() };
}

TEST (SnapshotFile, KickAtFft1024WritesTheHandBuiltBytesAndReadsBack)
{
    Fixture f;
    f.addSlot ("KICK");
    // 2095 bytes = 8 header bytes + 5 for "KICK" and its zero byte + 2082 for the default record
    // (the same 2082 appears in the bulk-export sizes).
    const auto golden = concat (header ("KICK"), makeRecord ({}));
    ASSERT_EQ (golden.data.size(), 2095u);

    const auto target = f.folder.getChildFile ("kick.weksnapshot");
    // Export must give the exact hand-built bytes, so any change to field order, endianness or
    // name encoding shows up here.
    ASSERT_TRUE (files::exportSnapshotToFile (f.store, 0, target));
    const auto written = bytesOf (target);
    EXPECT_EQ (written, golden.data);
    // The first 13 bytes written out literally: the magic as it lands on disk, version 3 as a
    // little-endian int32 (3, 0, 0, 0), then KICK and its zero byte.
    const std::uint8_t start[] = { 'S', 'W', 'E', 'K', 3, 0, 0, 0, 'K', 'I', 'C', 'K', 0 };
    ASSERT_GE (written.size(), sizeof (start));
    EXPECT_EQ (std::memcmp (written.data(), start, sizeof (start)), 0);

    // Every field, the name included, comes from the file.
    f.addSlot ("OTHER");
    // Imports into slot 1, named OTHER, so the name check below shows that the name comes from the
    // file and not from the slot.
    ASSERT_TRUE (files::importSnapshotFromFile (f.store, 1, target));
    const auto& a = f.store.snapshots[0];
    const auto& b = f.store.snapshots[1];
    EXPECT_EQ (b.name, "KICK");
    EXPECT_TRUE (b.hasData);
    EXPECT_EQ (b.fftSize, a.fftSize);
    EXPECT_EQ (b.sampleRate, a.sampleRate);
    EXPECT_EQ (b.colour, a.colour);
    EXPECT_EQ (b.gainDb, a.gainDb);
    EXPECT_EQ (b.curveA, a.curveA);
    // The state holds the imported slot too.
    SnapshotStore reloaded (f.state);
    ASSERT_EQ (reloaded.snapshots.size(), 2u);
    EXPECT_EQ (reloaded.snapshots[1].name, "KICK");
    EXPECT_EQ (reloaded.snapshots[1].curveA, a.curveA);
}

TEST (SnapshotFile, NamesAreTrimmedAndAnEmptyNameBecomesTheSlotNumber)
{
    Fixture f;
    f.addSlot ("A");
    f.addSlot ("B");
    // twoCurves() gives a record with a second curve; the 513 values of curveB are checked after
    // import.
    const auto twoCurveRecord = makeRecord (twoCurves());

    // An empty name is replaced by "SNAPS " plus the slot number counted from 1, so slot index 1
    // becomes "SNAPS 2".
    ASSERT_TRUE (files::importSnapshotFromFile (f.store, 1, f.write ("empty.weksnapshot", concat (header (""), twoCurveRecord))));
    EXPECT_EQ (f.store.snapshots[1].name, "SNAPS 2");
    EXPECT_TRUE (f.store.snapshots[1].hasSecondCurve);
    EXPECT_EQ (f.store.snapshots[1].curveB.size(), 513u);

    // Leading and trailing spaces and tabs are trimmed: "  snare \t" is stored as "snare".
    ASSERT_TRUE (files::importSnapshotFromFile (f.store, 0, f.write ("pad.weksnapshot", concat (header ("  snare \t"), makeRecord ({})))));
    EXPECT_EQ (f.store.snapshots[0].name, "snare");

    // 256 four-byte code points fill the name field exactly: the largest valid file is accepted.
    std::string longest;
    for (int i = 0; i < 256; ++i)
        longest += "\xF0\x9F\x98\x80";
    RecordSpec biggest;
    biggest.fftSize = 16384;
    biggest.second = 1;
    // 8193 values per curve goes with the 16384-point FFT; setting second = 1 adds curve B, which
    // gives the largest possible record.
    biggest.countA = biggest.valuesA = biggest.countB = biggest.valuesB = 8193;
    const auto largest = concat (header (longest), makeRecord (biggest));
    // 256 code points × 4 bytes = 1024 name bytes, plus the zero byte and the 8-byte header, is
    // 1033; so the 16384-point record with two curves takes 66607 − 1033 = 65574 bytes. A file of
    // exactly maximumFileSize() must be accepted.
    ASSERT_EQ ((std::int64_t) largest.data.size(), files::maximumFileSize());
    EXPECT_EQ (files::maximumFileSize(), 66607);
    ASSERT_TRUE (files::importSnapshotFromFile (f.store, 0, f.write ("largest.weksnapshot", largest)));
    // length() counts characters, so the 1024 bytes of the name read back as 256.
    EXPECT_EQ (f.store.snapshots[0].name.length(), 256);
    EXPECT_EQ (f.store.snapshots[0].fftSize, 16384);
}

/** Counts the bytes taken from a memory stream, to show what a refusal read. */
struct CountingStream : juce::MemoryInputStream
{
    using juce::MemoryInputStream::MemoryInputStream;
    std::int64_t bytesRead = 0;
    // Only read() is overridden, and it adds up the bytes returned, so bytesRead counts what
    // readSnapshotFile pulled through this path.
    int read (void* dest, int n) override
    {
        const auto got = juce::MemoryInputStream::read (dest, n);
        bytesRead += got;
        return got;
    }
};

TEST (SnapshotFile, BadFilesAreRefusedAndLeaveTheSlotAndStateAlone)
{
    const auto record = makeRecord ({});
    RecordSpec badFft;
    badFft.fftSize = 1000;
    const auto oversized = [&]
    {
        auto b = concat (header ("BIG"), record);
        // Zero-pads a valid file to 70000 bytes, above the 66607-byte maximum, so only its size
        // makes it invalid.
        b.data.resize (70000, 0);
        return b;
    }();

    struct Case
    {
        const char* what;
        Bytes bytes;
    };
    // Each case breaks one rule and leaves the rest valid: header fields, name termination, length
    // or encoding, exact total length (one extra or one missing byte), the record itself, and the
    // size cap.
    const Case cases[] = {
        { "wrong magic", concat (header ("KICK", 0x4B455754u), record) },
        { "version 2", concat (header ("KICK", 0x4B455753u, 2), record) },
        { "truncated header", [] { Bytes b; b.u32 (0x4B455753u).u8 (3).u8 (0); return b; }() },
        { "empty file", Bytes {} },
        { "name of 257 characters", concat (header (std::string (257, 'x')), record) },
        { "name without its zero byte", [] { Bytes b; b.u32 (0x4B455753u).i32 (3); for (auto c : std::string ("KICK")) b.u8 ((std::uint8_t) c); return b; }() },
        { "name field over 1024 bytes", concat (header (std::string (1025, ' ') + "K"), record) },
        { "name that is not UTF-8", concat (header ("K\xC3("), record) },
        { "name with an overlong UTF-8 form", concat (header ("`\xC1\x9Cn"), record) },
        { "name with a UTF-16 surrogate", concat (header ("K\xED\xA0\x80"), record) },
        { "one trailing byte", [&] { auto b = concat (header ("KICK"), record); b.u8 (0); return b; }() },
        { "one byte short", [&] { auto b = concat (header ("KICK"), record); b.data.pop_back(); return b; }() },
        { "bad record", concat (header ("KICK"), makeRecord (badFft)) },
        { "file of 70,000 bytes", oversized },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A fresh fixture for each case, so a partial write by one case cannot hide a failure in
        // the next.
        Fixture f;
        // The kept slot has two curves, so a refusal that cleared or replaced curve B would show
        // up in hasSecondCurve and curveB.
        f.addSlot ("KEEP", twoCurves());
        const auto before = f.property();
        const auto kept = f.store.snapshots[0].curveB;

        EXPECT_FALSE (files::importSnapshotFromFile (f.store, 0, f.write ("bad.weksnapshot", c.bytes)));
        EXPECT_EQ (f.store.snapshots[0].name, "KEEP");
        EXPECT_TRUE (f.store.snapshots[0].hasSecondCurve);
        EXPECT_EQ (f.store.snapshots[0].curveB, kept);
        // Compares the whole persisted property, not just the fields in memory, so a refused
        // import that still called persistState fails here.
        EXPECT_TRUE (f.property() == before);
    }

    // A file over the largest valid size is refused before a byte of it is read.
    Fixture f;
    f.addSlot ("KEEP");
    const auto block = oversized.block();
    CountingStream stream (block, false);
    // Calls readSnapshotFile on a stream directly; a bytesRead of zero shows the size check comes
    // before any read.
    EXPECT_FALSE (files::readSnapshotFile (f.store, 0, stream));
    EXPECT_EQ (stream.bytesRead, 0);

    // Bad slots and unreadable files.
    const auto good = f.write ("good.weksnapshot", concat (header ("KICK"), record));
    // Slot 1 does not exist here because only KEEP was added, so even a valid file is refused.
    EXPECT_FALSE (files::importSnapshotFromFile (f.store, 1, good));
    EXPECT_FALSE (files::importSnapshotFromFile (f.store, 0, f.folder.getChildFile ("missing.weksnapshot")));
    // A directory in place of a file must also fail.
    EXPECT_FALSE (files::importSnapshotFromFile (f.store, 0, f.folder));
    // The same file is accepted into a valid slot, so the refusals above came from the slot or
    // path and not from the file.
    EXPECT_TRUE (files::importSnapshotFromFile (f.store, 0, good));
}

TEST (SnapshotFile, ExportTargetFollowsTheChosenName)
{
    Fixture f;
    f.addSlot ("KICK");
    const struct
    {
        const char* chosen;
        const char* written;
    } cases[] = {
        { "take.txt", "take.weksnapshot" },
        { "take.WEKSNAPSHOT", "take.WEKSNAPSHOT" },
        { "take", "take.weksnapshot" },
        { "a.b.c", "a.b.weksnapshot" },
        { "mix.weksnapshot", "mix.weksnapshot" },
    };
    // Every case exports slot 0 again into the same folder; "take.txt" and "take" both map to
    // take.weksnapshot, so the later export replaces the earlier one.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.chosen);
        const auto chosen = f.folder.getChildFile (c.chosen);
        // exportTarget swaps any last extension for .weksnapshot and keeps an existing
        // .weksnapshot whatever its case: "a.b.c" becomes "a.b.weksnapshot" and "take.WEKSNAPSHOT"
        // stays as is.
        EXPECT_EQ (files::exportTarget (chosen).getFileName(), c.written);
        ASSERT_TRUE (files::exportSnapshotToFile (f.store, 0, chosen));
        EXPECT_EQ (bytesOf (f.folder.getChildFile (c.written)).size(), 2095u);
    }
    // Only the mapped name is written; the chosen name itself is never created.
    EXPECT_FALSE (f.folder.getChildFile ("take.txt").exists());
    // An empty File maps to an empty File and is not given an extension.
    EXPECT_EQ (files::exportTarget (juce::File()), juce::File());

    // An existing sibling is replaced as a whole by the chosen export.
    f.write ("old.weksnapshot", Bytes {}.u8 (1).u8 (2));
    // Choosing "old.wav" targets old.weksnapshot, so the 2-byte file written there before is
    // replaced with a full 2095-byte export.
    ASSERT_TRUE (files::exportSnapshotToFile (f.store, 0, f.folder.getChildFile ("old.wav")));
    EXPECT_EQ (bytesOf (f.folder.getChildFile ("old.weksnapshot")).size(), 2095u);

    // Slots without data, bad indices and empty paths write nothing.
    f.addSlot ("EMPTY", [] { RecordSpec r; r.valuesA = 0; return r; }());
    // Slot 1 has no data, slot 7 does not exist, and an empty File has no path, so each export
    // returns false.
    EXPECT_FALSE (files::exportSnapshotToFile (f.store, 1, f.folder.getChildFile ("empty.weksnapshot")));
    EXPECT_FALSE (files::exportSnapshotToFile (f.store, 7, f.folder.getChildFile ("none.weksnapshot")));
    EXPECT_FALSE (files::exportSnapshotToFile (f.store, 0, juce::File()));
    EXPECT_FALSE (f.folder.getChildFile ("empty.weksnapshot").exists());
    EXPECT_FALSE (f.folder.getChildFile ("none.weksnapshot").exists());
}

TEST (SnapshotFile, BulkExportNeverOverwritesAndCountsFailures)
{
    Fixture f;
    RecordSpec noData;
    noData.valuesA = 0;
    // The unnamed slots, the literal "SNAPS 1", and the existing files below set up name clashes;
    // export must choose new file names and never replace these files.
    f.addSlot ("");
    f.addSlot ("");
    f.addSlot ("SNAPS 1");
    f.addSlot ("NODATA", noData);
    // A name with path and drive separators, padded with spaces, tests the file-name cleaning.
    f.addSlot ("  a/b:c  ");
    f.write ("snapshot.weksnapshot", Bytes {}.u8 (7));
    f.write ("SNAPS 1.weksnapshot", Bytes {}.u8 (8));

    // An unnamed slot's stem is "snapshot", and an index with no slot gives the same stem.
    EXPECT_EQ (files::snapshotFileStem (f.store, 0), "snapshot");
    EXPECT_EQ (files::snapshotFileStem (f.store, 99), "snapshot");
    // The return value counts failures only; the NODATA slot is skipped without adding to it, so
    // the total here is 0.
    EXPECT_EQ (files::exportAllSnapshots (f.store, f.folder), 0);

    // The existing files keep their single bytes, which shows bulk export does not overwrite.
    EXPECT_EQ (bytesOf (f.folder.getChildFile ("snapshot.weksnapshot")), std::vector<std::uint8_t> { 7 });
    EXPECT_EQ (bytesOf (f.folder.getChildFile ("SNAPS 1.weksnapshot")), std::vector<std::uint8_t> { 8 });
    // Header, stored name with its zero byte, record: the unnamed slots carry an empty name.
    EXPECT_EQ (bytesOf (f.folder.getChildFile ("snapshot2.weksnapshot")).size(), 8u + 1u + 2082u);
    EXPECT_EQ (bytesOf (f.folder.getChildFile ("snapshot3.weksnapshot")).size(), 8u + 1u + 2082u);
    // The clash on "SNAPS 1" is resolved as "SNAPS 1_2"; its name field is 7 characters plus the
    // zero byte, so 8 bytes.
    EXPECT_EQ (bytesOf (f.folder.getChildFile ("SNAPS 1_2.weksnapshot")).size(), 8u + 8u + 2082u);
    const auto legal = files::snapshotFileStem (f.store, 4);
    EXPECT_FALSE (legal.containsAnyOf ("/:"));
    EXPECT_TRUE (f.folder.getChildFile (legal + ".weksnapshot").existsAsFile()) << legal;
    // Six files: the two that were already there, snapshot2, snapshot3, SNAPS 1_2, and the cleaned
    // name; NODATA wrote none.
    EXPECT_EQ (f.folder.getNumberOfChildFiles (juce::File::findFiles), 6);

    // A name the file cannot carry fails that file only, and is counted.
    f.store.snapshots[1].name = juce::String::repeatedString ("n", 300);
    Fixture other;
    // Clears the second fixture's slots so only the exported files end up in its folder.
    other.store.snapshots = {};
    // The oversized name is the single failure. Slots 0, 2 and 4 still produce three files,
    // because the new folder has no clashes; NODATA again writes nothing.
    EXPECT_EQ (files::exportAllSnapshots (f.store, other.folder), 1);
    EXPECT_EQ (other.folder.getNumberOfChildFiles (juce::File::findFiles), 3);
}
} // namespace

/*
 * Pins the binary snapshot record format by checking SnapshotStore's reader and writer against
 * records built byte by byte in SnapshotTestBytes.h, independent of the store's own stream code.
 * Each test builds a store on a bare ValueTree through StoreOnTree and feeds records into a slot
 * through readInto. It then checks the slot fields, the bytes written back, or that a refused
 * record changed neither the slots nor the persisted state property. Refusal cases cover bad
 * header fields, curve counts, record lengths, non-finite values, streams of unknown length and
 * out-of-range slot indices, on both the read and the write side.
 */
#include "processor/PluginProcessor.h"
#include "views/SnapshotStore.h"
#include "SnapshotTestBytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace
{
using wek::spec::SnapshotStore;
using wek::spec::SpectrumSnapshot;
using wek::spec::testing::Bytes;
using wek::spec::testing::makeRecord;
using wek::spec::testing::RecordSpec;
using wek::spec::testing::twoCurves;


// Returns whether the store accepted the record into slot index. The stream is built with false,
// so it reads straight from block instead of copying it; block is a local so it outlives the
// stream for the whole call.
bool readInto (SnapshotStore& store, std::uint64_t index, const Bytes& bytes)
{
    const auto block = bytes.block();
    juce::MemoryInputStream stream (block, false);
    return store.readSnapshot (index, stream);
}

/** A store on a bare state tree with `count` empty slots named A, B, C... */
struct StoreOnTree
{
    juce::ValueTree state { "WEK_PARAMETERS" };
    SnapshotStore store { state };

    // Slots go straight into the public vector, so persistState has to run afterwards to put them
    // into the tree property. With count 0 the property is never written.
    explicit StoreOnTree (int count = 0)
    {
        for (int i = 0; i < count; ++i)
        {
            store.snapshots.emplace_back();
            // 'A' + i names the slots A, B, C in order.
            store.snapshots.back().name = juce::String::charToString ((juce::juce_wchar) ('A' + i));
        }
        if (count > 0)
            store.persistState();
    }

    // Returns a reference into the tree. Tests copy the value before comparing, because a later
    // persist replaces it.
    const juce::var& property() const { return state.getProperty (SnapshotStore::stateProperty); }
};

std::vector<juce::String> names (const SnapshotStore& store)
{
    std::vector<juce::String> result;
    for (const auto& slot : store.snapshots)
        result.push_back (slot.name);
    return result;
}

TEST (SnapshotRecord, HandBuiltRecordsOfOneAndTwoCurvesReadIntoTheSlot)
{
    // The header is 22 bytes: i32 FFT size, f64 rate, flag byte, u32 colour, visible byte and f32
    // gain. Then come an i32 count with 513 floats for curve A, and an i32 count for curve B. That
    // gives 22 + 4 + 2052 + 4 = 2082, and with 513 B floats 2052 more, 4134. 513 is 1024 / 2 + 1
    // bins.
    EXPECT_EQ (makeRecord ({}).data.size(), 2082u);
    EXPECT_EQ (makeRecord (twoCurves()).data.size(), 4134u);
    EXPECT_EQ (SnapshotStore::recordLength (1024, false), 2082);
    EXPECT_EQ (SnapshotStore::recordLength (1024, true), 4134);

    StoreOnTree s (2);
    ASSERT_TRUE (readInto (s.store, 1, makeRecord ({})));
    const auto& one = s.store.snapshots[1];
    EXPECT_EQ (one.name, "B"); // the record carries no name
    EXPECT_TRUE (one.hasData);
    EXPECT_EQ (one.fftSize, 1024);
    EXPECT_EQ (one.sampleRate, 48000.0);
    EXPECT_FALSE (one.hasSecondCurve);
    EXPECT_EQ (one.colour, 0xff336699u);
    EXPECT_TRUE (one.visible);
    EXPECT_EQ (one.gainDb, -3.5f);
    ASSERT_EQ (one.curveA.size(), 513u);
    // Curve A values are k * 0.5 - 100, so index 0 gives -100 and index 512 gives 156.
    EXPECT_EQ (one.curveA[0], -100.0f);
    EXPECT_EQ (one.curveA[512], 156.0f);
    EXPECT_TRUE (one.curveB.empty());

    auto spec = twoCurves();
    spec.visible = 0;
    // Reading a second record into slot 0 checks that the two-curve flag and visible = 0 come
    // through as well.
    ASSERT_TRUE (readInto (s.store, 0, makeRecord (spec)));
    const auto& two = s.store.snapshots[0];
    EXPECT_TRUE (two.hasSecondCurve);
    EXPECT_FALSE (two.visible);
    ASSERT_EQ (two.curveB.size(), 513u);
    // Curve B values are -k, so index 7 holds -7.
    EXPECT_EQ (two.curveB[7], -7.0f);
}

// Reading a hand-built record and writing the slot back must give the same bytes, for one curve
// and for two, so reader and writer agree on field order and byte order.
TEST (SnapshotRecord, WriterReproducesTheHandBuiltBytes)
{
    for (const auto& spec : { RecordSpec {}, twoCurves() })
    {
        StoreOnTree s (1);
        const auto bytes = makeRecord (spec);
        ASSERT_TRUE (readInto (s.store, 0, bytes));

        juce::MemoryOutputStream written;
        ASSERT_TRUE (s.store.writeSnapshot (0, written));
        ASSERT_EQ (written.getDataSize(), bytes.data.size());
        EXPECT_EQ (std::memcmp (written.getData(), bytes.data.data(), bytes.data.size()), 0);
    }
}

// Each case is tried on slot 0, which already holds a valid record, and on slot 1, which is empty.
// After each refusal slot 0 keeps its curve and colour, slot 1 stays without data, and the
// persisted property equals the copy taken before the loop.
TEST (SnapshotRecord, BrokenRecordsAreRefusedAndLeaveTheSlotAndStateUntouched)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        std::function<void (RecordSpec&)> mutate;
    };
    // Every mutation starts from the valid one-curve defaults. The cases that change the FFT size
    // also set a matching count (1000 gives 501, 256 gives 129), so a wrong count is not what
    // refuses them. "Header only" keeps the 22 header bytes and nothing after them.
    const std::vector<Case> cases {
        { "one trailing byte", [] (RecordSpec& r) { r.tail = [] (Bytes& b) { b.u8 (0); }; } },
        { "second curve flagged absent but counted", [] (RecordSpec& r) { r.countB = r.valuesB = 513; } },
        { "second curve flag 2", [] (RecordSpec& r) { r.second = 2; } },
        { "visible byte 2", [] (RecordSpec& r) { r.visible = 2; } },
        { "FFT size not a power of two", [] (RecordSpec& r) { r.fftSize = 1000; r.countA = r.valuesA = 501; } },
        { "FFT size 256", [] (RecordSpec& r) { r.fftSize = 256; r.countA = r.valuesA = 129; } },
        { "FFT size 32768", [] (RecordSpec& r) { r.fftSize = 32768; } },
        { "sample rate 0", [] (RecordSpec& r) { r.sampleRate = 0.0; } },
        { "sample rate NaN", [] (RecordSpec& r) { r.sampleRate = std::nan (""); } },
        { "gain 48.001", [] (RecordSpec& r) { r.gain = 48.001f; } },
        { "gain infinite", [] (RecordSpec& r) { r.gain = std::numeric_limits<float>::infinity(); } },
        { "curve A count too small", [] (RecordSpec& r) { r.countA = r.valuesA = 512; } },
        { "curve A count says more than the bytes hold", [] (RecordSpec& r) { r.countA = 0x7fffffff; } },
        { "curve A count negative", [] (RecordSpec& r) { r.countA = -513; } },
        { "curve B count huge with flag set", [] (RecordSpec& r) { r.second = 1; r.countB = 0x40000000; r.valuesB = 513; } },
        { "curve B missing with flag set", [] (RecordSpec& r) { r.second = 1; } },
        { "a NaN value", [nan] (RecordSpec& r) { r.editA = [nan] (std::vector<float>& a) { a[17] = nan; }; } },
        { "an infinite value", [] (RecordSpec& r) { r.editA = [] (std::vector<float>& a) { a[512] = -INFINITY; }; } },
        { "cut one byte short", [] (RecordSpec& r) { r.tail = [] (Bytes& b) { b.data.pop_back(); }; } },
        { "header only", [] (RecordSpec& r) { r.tail = [] (Bytes& b) { b.data.resize (22); }; } },
        { "shorter than the header", [] (RecordSpec& r) { r.tail = [] (Bytes& b) { b.data.resize (21); }; } },
    };

    StoreOnTree s (2);
    ASSERT_TRUE (readInto (s.store, 0, makeRecord ({})));
    // The property and the slot are copied here, so the comparisons inside the loop measure
    // against the state after the one valid read.
    const auto before = s.property();
    const auto slotBefore = s.store.snapshots[0];

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        RecordSpec spec;
        c.mutate (spec);
        EXPECT_FALSE (readInto (s.store, 0, makeRecord (spec)));
        EXPECT_FALSE (readInto (s.store, 1, makeRecord (spec)));
        EXPECT_EQ (s.store.snapshots[0].curveA, slotBefore.curveA);
        EXPECT_EQ (s.store.snapshots[0].colour, slotBefore.colour);
        EXPECT_FALSE (s.store.snapshots[1].hasData);
        EXPECT_TRUE (s.property() == before);
    }
}

// Both plus and minus 48 dB are accepted, while 48.001 is refused in the broken-records cases.
TEST (SnapshotRecord, GainLimitsAreInclusive)
{
    StoreOnTree s (1);
    for (const auto gain : { 48.0f, -48.0f })
    {
        RecordSpec spec;
        spec.gain = gain;
        EXPECT_TRUE (readInto (s.store, 0, makeRecord (spec))) << gain;
    }
}

TEST (SnapshotRecord, StreamOfUnknownLengthAndBadIndicesAreRefused)
{
    // Reports a total length of -1 while still holding valid record bytes, so the refusal comes
    // from the unknown length alone.
    struct UnknownLength : juce::MemoryInputStream
    {
        using juce::MemoryInputStream::MemoryInputStream;
        juce::int64 getTotalLength() override { return -1; }
    };
    StoreOnTree s (1);
    const auto block = makeRecord ({}).block();
    UnknownLength stream (block, false);
    EXPECT_FALSE (s.store.readSnapshot (0, stream));
    // A one-slot store has no index 1.
    EXPECT_FALSE (readInto (s.store, 1, makeRecord ({})));

    juce::MemoryOutputStream out;
    EXPECT_FALSE (s.store.writeSnapshot (0, out)); // no data
    EXPECT_FALSE (s.store.writeSnapshot (5, out));
    // Neither failed write may leave bytes in the output stream.
    EXPECT_EQ (out.getDataSize(), 0u);
}

// Each case damages a slot that was first loaded from a valid record. The writer must then refuse
// the slot.
TEST (SnapshotRecord, WriterRefusesSlotsThatBreakTheRules)
{
    const std::vector<std::pair<const char*, std::function<void (SpectrumSnapshot&)>>> cases {
        { "curve A one short", [] (SpectrumSnapshot& s) { s.curveA.pop_back(); } },
        { "curve B without the flag", [] (SpectrumSnapshot& s) { s.curveB.assign (513, 0.0f); } },
        { "flag without curve B", [] (SpectrumSnapshot& s) { s.hasSecondCurve = true; } },
        { "FFT size 100", [] (SpectrumSnapshot& s) { s.fftSize = 100; } },
        { "sample rate negative", [] (SpectrumSnapshot& s) { s.sampleRate = -1.0; } },
        { "gain 60", [] (SpectrumSnapshot& s) { s.gainDb = 60.0f; } },
        { "gain NaN", [] (SpectrumSnapshot& s) { s.gainDb = std::nanf (""); } },
        { "NaN in the curve", [] (SpectrumSnapshot& s) { s.curveA[3] = std::nanf (""); } },
    };
    for (const auto& [what, mutate] : cases)
    {
        SCOPED_TRACE (what);
        StoreOnTree s (1);
        ASSERT_TRUE (readInto (s.store, 0, makeRecord ({})));
        mutate (s.store.snapshots[0]);
        juce::MemoryOutputStream out;
        EXPECT_FALSE (s.store.writeSnapshot (0, out));

        // Such a slot is kept in the state without its data, and never costs the other slots.
        s.store.snapshots.emplace_back().name = "B";
        // Persisting a store that holds the damaged slot and reloading it from the same tree must
        // still give both slots in order. The damaged slot keeps its name but loses its data.
        s.store.persistState();
        SnapshotStore reloaded (s.state);
        ASSERT_EQ (reloaded.snapshots.size(), 2u);
        EXPECT_FALSE (reloaded.snapshots[0].hasData);
        EXPECT_EQ (reloaded.snapshots[0].name, "A");
        EXPECT_EQ (reloaded.snapshots[1].name, "B");
    }
}
} // namespace

/*
 * Checks that capturing a spectrum snapshot copies the curves chosen by monitor mode, split view
 * and graph 2 into slot 0 of a SnapshotStore, from either the live processor or an offline result.
 * The capture keeps the slot's name, colour and gain, shows the slot, and writes it to the
 * processor's state. Captures the record cannot hold leave both the slot and the state untouched.
 * The fixture publishes a distinct level per channel view and per average or maximum, so one value
 * from a curve tells where it came from.
 */
#include "SpecTestFixture.h"
#include "offline/AnalysisResult.h"
#include "views/SnapshotCapture.h"
#include "views/SnapshotStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using namespace wek::spec;
namespace capture = wek::spec::snapshot_capture;

/** Channel view v publishes -10 (v + 1) dB as its average and 5 dB more as its maximum, so a curve
    tells which view and which source it came from. */
float level (int view, bool maximum) { return -10.0f * (float) (view + 1) + (maximum ? 5.0f : 0.0f); }

// SetUp publishes live levels and adds one hidden slot with a name, colour and gain. It persists
// that slot, so the state starts out holding it.
class SnapshotCapture : public wek::spec::testing::SpecViewFixture
{
protected:
    // Reads from and persists to the processor's state, which a second store built on the same
    // processor reloads.
    SnapshotStore store { processor };

    void SetUp() override
    {
        SpecViewFixture::SetUp();
        publishLive ([] (int view, bool maximum, int) { return level (view, maximum); });
        auto& slot = store.snapshots.emplace_back();
        slot.name = "VOX";
        slot.colour = 0xff99ff99u;
        slot.gainDb = -6.0f;
        slot.visible = false;
        store.persistState();
    }

    const SpectrumSnapshot& slot() const { return store.snapshots[0]; }

    juce::var property() const { return processor.parameters.state.getProperty (SnapshotStore::stateProperty); }
};

TEST_F (SnapshotCapture, CurvesFollowMonitorModeSplitViewAndGraph2LiveAndOffline)
{
    constexpr int none = -1;
    const struct
    {
        float mode;
        bool split, graph2, offline;
        // a and b are the channel views expected for the first and second curve. In every offline
        // row the second curve depends only on the mode: modes 1 and 4 give two curves, the rest
        // one. Split view and graph 2 have no effect there.
        int a, b;
    } cases[] = {
        { 0, false, false, false, st, none },   { 0, false, true, false, st, st },
        { 1, false, false, false, left, none }, { 1, true, false, false, left, right },
        { 1, false, true, false, left, right }, { 2, true, true, false, left, left },
        { 3, false, true, false, right, right }, { 4, true, false, false, mid, side },
        { 4, false, false, false, mid, none },  { 5, true, false, false, mid, none },
        { 6, false, true, false, side, side },  { 0, true, true, true, st, none },
        { 1, false, false, true, left, right }, { 2, false, true, true, left, none },
        { 3, false, false, true, right, none }, { 4, false, false, true, mid, side },
        { 5, false, false, true, mid, none },   { 6, false, true, true, side, none },
    };

    // The offline result has its own spectrum processor, rate and FFT size.
    auto result = std::make_shared<wek::offline::AnalysisResult>();
    result->spec = std::make_shared<SpecProcessor>();
    result->specSampleRate = 44100.0;
    // Offline levels sit 1 dB below live ones, so a curve's value shows which source it came from.
    // A 2048-point FFT gives 1025 bins (N/2 + 1).
    result->spec->publishLiveLevels (2048, [] (int view, bool maximum, int) { return level (view, maximum) - 1.0f; });

    const capture::ParameterReader read = [this] (const char* id) { return processor.getRawParameterValue (id); };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "mode " << c.mode << " split " << c.split << " graph2 " << c.graph2
                                           << (c.offline ? " offline" : " live"));
        set ("spec/freq/monitor-mode", c.mode);
        set ("spec/freq/split-view", c.split ? 1.0f : 0.0f);
        set ("spec/freq/graph-2", c.graph2 ? 1.0f : 0.0f);
        const capture::Source source = c.offline ? capture::Source { result->spec.get(), 44100.0, true }
                                                 : capture::Source { &processor.specProcessor, sampleRate, false };
        // Hidden before each capture, so visible afterwards proves the capture switched the slot
        // on.
        store.snapshots[0].visible = false;
        store.persistState();
        ASSERT_TRUE (capture::captureInto (store, 0, source, read));

        const auto offset = c.offline ? -1.0f : 0.0f;
        const auto bins = (size_t) (c.offline ? 1025 : SpecViewFixture::bins);
        EXPECT_EQ (slot().fftSize, c.offline ? 2048 : SpecViewFixture::fftSize);
        EXPECT_EQ (slot().sampleRate, c.offline ? 44100.0 : sampleRate);
        ASSERT_EQ (slot().curveA.size(), bins);
        // Every bin holds the same level, so checking one end of each curve suffices.
        EXPECT_EQ (slot().curveA.back(), level (c.a, false) + offset);
        EXPECT_EQ (slot().hasSecondCurve, c.b != none);
        if (c.b != none)
        {
            ASSERT_EQ (slot().curveB.size(), bins);
            EXPECT_EQ (slot().curveB.front(), level (c.b, false) + offset);
        }
        else
            EXPECT_TRUE (slot().curveB.empty());

        // Name, colour and gain stay; the slot is shown; the state holds the capture.
        EXPECT_EQ (slot().name, "VOX");
        EXPECT_EQ (slot().colour, 0xff99ff99u);
        EXPECT_EQ (slot().gainDb, -6.0f);
        EXPECT_TRUE (slot().visible);
        // A new store on the same processor proves the capture reached the saved state, not just
        // the in-memory slot.
        SnapshotStore reloaded (processor);
        ASSERT_EQ (reloaded.snapshots.size(), 1u);
        EXPECT_TRUE (reloaded.snapshots[0].hasData);
        EXPECT_EQ (reloaded.snapshots[0].curveA, slot().curveA);
        EXPECT_EQ (reloaded.snapshots[0].curveB, slot().curveB);
    }
}

TEST_F (SnapshotCapture, GraphTypesPickMaxHoldPerCurveAndTheProcessorChoosesLive)
{
    set ("spec/freq/monitor-mode", 1.0f);
    set ("spec/freq/graph-2", 1.0f);
    // Graph type 1 takes the maximum, level + 5 dB; type 0 takes the average.
    set ("spec/freq/graph-1-type", 1.0f);
    set ("spec/freq/graph-2-type", 0.0f);
    ASSERT_FALSE (processor.isOfflineModeActive());
    ASSERT_TRUE (capture::captureSnapshot (processor, store, 0));
    EXPECT_EQ (slot().curveA[3], level (left, true));
    EXPECT_EQ (slot().curveB[3], level (right, false));

    set ("spec/freq/graph-1-type", 0.0f);
    set ("spec/freq/graph-2-type", 1.0f);
    ASSERT_TRUE (capture::captureSnapshot (processor, store, 0));
    EXPECT_EQ (slot().curveA[3], level (left, false));
    EXPECT_EQ (slot().curveB[3], level (right, true));

    // Only one slot exists, so index 1 fails.
    EXPECT_FALSE (capture::captureSnapshot (processor, store, 1));
}

TEST_F (SnapshotCapture, CapturesTheRecordCannotHoldStoreNothing)
{
    // The state property before any attempt; every rejected case must leave it equal to this.
    const auto before = property();
    const struct
    {
        const char* what;
        int fftSize;
        double rate;
        float value;
    } cases[] = {
        { "no frame yet", 0, sampleRate, -20.0f },
        { "FFT size not a power of two", 768, sampleRate, -20.0f },
        { "FFT size above 16384", 32768, sampleRate, -20.0f },
        { "FFT size below 512", 256, sampleRate, -20.0f },
        { "zero sample rate", 512, 0.0, -20.0f },
        { "infinite sample rate", 512, std::numeric_limits<double>::infinity(), -20.0f },
        { "NaN value", 512, sampleRate, std::numeric_limits<float>::quiet_NaN() },
        { "infinite value", 512, sampleRate, -std::numeric_limits<float>::infinity() },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Republishes at each case's FFT size, putting the case's value at bin 5 only, so one bad
        // bin alone must reject the capture. The sample rate is then set directly on the live
        // stream.
        processor.specProcessor.publishLiveLevels (c.fftSize, [&c] (int, bool, int bin) { return bin == 5 ? c.value : -20.0f; });
        processor.specProcessor.liveStream.sampleRate = c.rate;
        EXPECT_FALSE (capture::captureSnapshot (processor, store, 0));
        EXPECT_FALSE (slot().hasData);
        EXPECT_FALSE (slot().visible);
        EXPECT_TRUE (property() == before);
    }
}
} // namespace

/*
 * Drives PluginProcessor through preparation, processing and release using synthetic stereo
 * blocks. It checks that audio passes through bit for bit, that blocks longer than the prepared
 * size are split without repeating once-per-block events, and that offline-mode switches and
 * releases restart the analysis engines a counted number of times. It also checks that transport,
 * tempo, clip counting and bus layouts follow the host. FakePlayHead supplies the transport, fill
 * writes a sine whose phase continues across blocks through its offset, and setPage selects the
 * analysis page through the host-facing parameter. The last two tests run processBlock under an
 * audit that reports any allocation or lock, and check that audit against known cases.
 */
#include "processor/PluginProcessor.h"
#include "state/ProcessorTestAccess.h"
#include "support/AudioThreadGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
/** A play head whose transport the test sets. */
class FakePlayHead : public juce::AudioPlayHead
{
public:
    // Returns an empty optional when hasPosition is false, so the processor sees a host that gives
    // no position. Otherwise it reports the playing flag, and sets a tempo only when bpm holds
    // one, leaving the tempo unset rather than zero.
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};
        PositionInfo info;
        info.setIsPlaying (playing);
        if (bpm.has_value())
            info.setBpm (*bpm);
        return info;
    }

    // Plain public fields that the tests change between blocks; getPosition reports them as they
    // stand when it is called.
    bool hasPosition = true;
    bool playing = false;
    std::optional<double> bpm;
};

// Writes amplitude * sin (0.01 * (offset + i) * (channel + 2)), so channel 0 steps 0.02 rad per
// sample and channel 1 steps 0.03. Passing the running sample count as offset makes consecutive
// blocks one continuous signal. The default 0.5 stays well inside (-1, 1), so filled blocks never
// count as clipping.
void fill (juce::AudioBuffer<float>& buffer, int offset, float amplitude = 0.5f)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (channel, i, amplitude * (float) std::sin (0.01 * (offset + i) * (channel + 2)));
}

// convertTo0to1 maps the page index through the parameter's own range, so callers pass 0 to 3
// rather than a normalised value.
void setPage (PluginProcessor& p, int page)
{
    auto* module = p.parameters.getParameter ("module");
    module->setValueNotifyingHost (module->convertTo0to1 ((float) page));
}
} // namespace

// Covers every page, and prepared sizes of 0 and 1 as well as ordinary ones. A new processor is
// built for each pair, so no state carries over between them. The comparison is exact float
// equality: the analysis must never write into the buffer.
TEST (ProcessorAudio, PassesAudioThroughUnchangedWithLongAndShortBlocks)
{
    for (int page = 0; page < 4; ++page)
        for (const int prepared : { 0, 1, 64, 512 })
        {
            SCOPED_TRACE ("page " + std::to_string (page) + ", prepared " + std::to_string (prepared));
            auto p = std::make_unique<PluginProcessor>();
            setPage (*p, page);
            p->prepareToPlay (48000.0, prepared);

            juce::MidiBuffer midi;
            // Accumulates the lengths already sent, so each block continues the previous one's
            // sine.
            int offset = 0;
            // Shorter, equal and longer than the prepared size (longer ones run in several chunks).
            for (const int n : { 0, 1, 17, 64, 512, 1500, 4096 })
            {
                juce::AudioBuffer<float> block (2, n), expected (2, n);
                fill (block, offset);
                expected.makeCopyOf (block);
                p->processBlock (block, midi);
                for (int channel = 0; channel < 2; ++channel)
                    for (int i = 0; i < n; ++i)
                        ASSERT_EQ (block.getSample (channel, i), expected.getSample (channel, i));
                offset += n;
            }
            p->releaseResources();
        }
}

// A block may reach processBlock before any prepareToPlay; the processor must hand it back
// untouched and must not stall.
TEST (ProcessorAudio, BlockBeforePrepareReturnsWithoutAnalysing)
{
    PluginProcessor p;
    juce::AudioBuffer<float> block (2, 256), expected (2, 256);
    fill (block, 0);
    expected.makeCopyOf (block);
    juce::MidiBuffer midi;

    // A processBlock that never returns would otherwise hold the test until the runner's timeout.
    juce::WaitableEvent returned;
    // Running the call on its own thread lets the test bound its duration. The test aborts rather
    // than failing an expectation because a thread stuck inside processBlock could never be
    // joined.
    std::thread audio ([&] { p.processBlock (block, midi); returned.signal(); });
    if (! returned.wait (10000))
    {
        std::fprintf (stderr, "processBlock before prepareToPlay did not return within 10 s\n");
        std::abort();
    }
    audio.join();
    // The thread is joined before the buffer is read, so the comparison cannot race the call that
    // wrote it.
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (block.getSample (channel, i), expected.getSample (channel, i));
}

TEST (ProcessorAudio, PlayStartReachesOnlyTheFirstChunkOfALongBlock)
{
    // On the level page with clear-on-play, each play start the meters see resets them once.
    for (const int blockLength : { 64, 65, 640, 4000 })
    {
        SCOPED_TRACE (blockLength);
        PluginProcessor p;
        FakePlayHead playHead;
        p.setPlayHead (&playHead);
        setPage (p, 2);
        auto* clearOnPlay = p.parameters.getParameter ("lvls/clear-on-play");
        // A normalised 1.0 turns clear-on-play on, so a play start asks the level meter to reset.
        clearOnPlay->setValueNotifyingHost (1.0f);
        p.prepareToPlay (48000.0, 64);

        juce::MidiBuffer midi;
        juce::AudioBuffer<float> block (2, blockLength);
        fill (block, 0);
        // A first block while stopped sets the baseline, so the generation change measured next
        // comes only from the stopped-to-playing transition.
        p.processBlock (block, midi);
        const auto resets = p.peakRmsMeter.resetGeneration.load();

        playHead.playing = true;
        fill (block, blockLength);
        // One play start moves the generation twice: the feed's request, then the reset the meter
        // carries out. A play start handed to every chunk would move it twice per chunk.
        p.processBlock (block, midi); // in ceil (length / 64) chunks
        // Example: 4000 samples run as 63 chunks of at most 64, and 65 samples as 2 chunks. A play
        // start handed to each chunk would move the generation by 126 or 4 instead of 2.
        EXPECT_EQ (p.peakRmsMeter.resetGeneration.load() - resets, 2u);
        p.processBlock (block, midi); // still playing: no play start
        EXPECT_EQ (p.peakRmsMeter.resetGeneration.load() - resets, 2u);

        p.releaseResources();
        p.setPlayHead (nullptr);
    }
}

TEST (ProcessorAudio, AnOfflineModeFlipRestartsTheEnginesOnceEachWay)
{
    PluginProcessor p;
    setPage (p, 3); // the scope store counts its restarts and the samples written since
    p.prepareToPlay (48000.0, 256);
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> block (2, 256);
    fill (block, 0);
    const auto& scope = p.scopeStore;
    // Read after prepareToPlay, so every difference below counts only restarts caused by the mode
    // switches.
    const auto generation = scope.getScopeGeneration();
    auto* mode = p.parameters.getParameter ("mode");

    p.processBlock (block, midi);
    // While the engines are fed, each 256-sample block advances the write position by 256.
    EXPECT_EQ (scope.getWritePosition(), 256u);

    // OFFLINE while offline analysis is not available: the realtime engines go on.
    mode->setValueNotifyingHost (1.0f);
    p.processBlock (block, midi);
    EXPECT_EQ (scope.getScopeGeneration(), generation);
    EXPECT_EQ (scope.getWritePosition(), 512u);

    // REAPER appears: offline mode is active, the engines are cleared once and no longer fed.
    PluginProcessorTestAccess::ownTrackBridge (p).haveCatalogue = true;
    // Three blocks in a row show the clear happens once, on entering offline mode: the generation
    // stays at +1 and the position stays at 0 instead of growing.
    for (int i = 0; i < 3; ++i)
    {
        p.processBlock (block, midi);
        EXPECT_EQ (scope.getScopeGeneration(), generation + 1);
        EXPECT_EQ (scope.getWritePosition(), 0u);
    }

    // Back to REALTIME: cleared once more, then fed again.
    mode->setValueNotifyingHost (0.0f);
    // The first block after returning to realtime both restarts the engines (+2) and is written
    // into them, which is why the position is 256 rather than 0.
    p.processBlock (block, midi);
    EXPECT_EQ (scope.getScopeGeneration(), generation + 2);
    EXPECT_EQ (scope.getWritePosition(), 256u);
    p.processBlock (block, midi);
    EXPECT_EQ (scope.getScopeGeneration(), generation + 2);
    EXPECT_EQ (scope.getWritePosition(), 512u);
    p.releaseResources();
}

TEST (ProcessorAudio, ReleaseClearsTheEnginesOnceUntilABlockOrAPreparationComes)
{
    // The framework's VST3 wrapper releases twice when a host removes the plug-in (deactivation,
    // then termination); the second finds nothing to clear. The scope store counts its restarts.
    enum class Step { block, prepare, release };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        std::uint64_t restarts; // by the steps after the first block (a preparation restarts too)
    };
    // Worked counts: release, prepare, release gives 3, because the release clears, the
    // preparation restarts, and the second release again has data to clear. Two releases in a row
    // give 1, because the second finds the engines already clear.
    const Case cases[] {
        { "one release", { Step::release }, 1 },
        { "two releases in a row", { Step::release, Step::release }, 1 },
        { "a block between two releases", { Step::release, Step::block, Step::release }, 2 },
        { "a preparation between two releases", { Step::release, Step::prepare, Step::release }, 3 },
        { "a preparation and two releases, twice", { Step::release, Step::release, Step::prepare, Step::release, Step::release }, 3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PluginProcessor p;
        setPage (p, 3);
        p.prepareToPlay (48000.0, 256);
        juce::MidiBuffer midi;
        juce::AudioBuffer<float> block (2, 256);
        fill (block, 0);
        // One block after preparation puts data into the engines, so the first release has
        // something to clear. The generation is read after this block.
        p.processBlock (block, midi);
        const auto generation = p.scopeStore.getScopeGeneration();

        for (const auto step : c.steps)
        {
            if (step == Step::block)
                p.processBlock (block, midi);
            else if (step == Step::prepare)
                p.prepareToPlay (48000.0, 256);
            else
                p.releaseResources();
        }
        EXPECT_EQ (p.scopeStore.getScopeGeneration() - generation, c.restarts);
        EXPECT_EQ (p.scopeStore.getWritePosition(), 0u) << "released last: the engines are clear";
    }
}

// The counter rises by at most one per block, however many samples clip on one or both channels. A
// sample of magnitude exactly 1 counts as clipping, while 0.999 does not.
TEST (ProcessorAudio, ClipCounterCountsEachClippingBlockOnce)
{
    struct Case
    {
        const char* name;
        float left, right;
        int expectedIncrement;
    };
    const Case cases[] = {
        { "inside (-1, 1)", 0.999f, -0.999f, 0 },
        { "one sample at exactly -1", -1.0f, 0.0f, 1 },
        { "both channels clip", 1.5f, -2.0f, 1 },
        { "only the right channel", 0.0f, 1.0f, 1 },
    };

    PluginProcessor p;
    p.prepareToPlay (44100.0, 128);
    juce::MidiBuffer midi;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::AudioBuffer<float> block (2, 128);
        block.clear();
        // The left value is written at two positions to show that repeated clipping within one
        // channel still adds only one.
        block.setSample (0, 5, c.left);
        block.setSample (0, 90, c.left);
        block.setSample (1, 7, c.right);
        const auto before = p.clipCounter.load();
        p.processBlock (block, midi);
        EXPECT_EQ (p.clipCounter.load() - before, c.expectedIncrement);
    }

    // An empty block counts nothing.
    juce::AudioBuffer<float> empty (2, 0);
    const auto before = p.clipCounter.load();
    p.processBlock (empty, midi);
    EXPECT_EQ (p.clipCounter.load(), before);
}

// playingState uses -1 for an unknown transport, 1 for playing and 0 for stopped. After
// preparation it starts at -1, with the tempo at 120.
TEST (ProcessorAudio, FollowsTheHostTransportAndTempo)
{
    PluginProcessor p;
    FakePlayHead playHead;
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> block (2, 64);
    block.clear();

    p.prepareToPlay (48000.0, 64);
    EXPECT_EQ (p.playingState.load(), -1);
    EXPECT_DOUBLE_EQ (p.tempo.load(), 120.0);

    // No play head: unknown transport, tempo kept.
    p.processBlock (block, midi);
    EXPECT_EQ (p.playingState.load(), -1);

    p.setPlayHead (&playHead);
    playHead.playing = true;
    playHead.bpm = 98.5;
    p.processBlock (block, midi);
    EXPECT_EQ (p.playingState.load(), 1);
    EXPECT_DOUBLE_EQ (p.tempo.load(), 98.5);

    // Zero, negative, NaN and infinite tempos are each ignored, so the last valid tempo of 98.5
    // survives all four.
    for (const double bad : { 0.0, -10.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        playHead.bpm = bad;
        p.processBlock (block, midi);
        EXPECT_DOUBLE_EQ (p.tempo.load(), 98.5);
    }

    playHead.playing = false;
    p.processBlock (block, midi);
    EXPECT_EQ (p.playingState.load(), 0);

    // A play head that reports no position drops the transport back to unknown, not to stopped.
    playHead.hasPosition = false;
    p.processBlock (block, midi);
    EXPECT_EQ (p.playingState.load(), -1);

    p.releaseResources();
    EXPECT_EQ (p.playingState.load(), -1);
    p.setPlayHead (nullptr);
}

// Only equal input and output sets that are mono or stereo are accepted. The same test pins the
// plug-in's name, its single program and a zero tail.
TEST (ProcessorAudio, BusLayoutsAreMonoOrStereoWithEqualSides)
{
    PluginProcessor p;
    auto layout = [] (juce::AudioChannelSet in, juce::AudioChannelSet out)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    };
    EXPECT_TRUE (p.checkBusesLayoutSupported (layout (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo())));
    EXPECT_TRUE (p.checkBusesLayoutSupported (layout (juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono())));
    EXPECT_FALSE (p.checkBusesLayoutSupported (layout (juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo())));
    EXPECT_FALSE (p.checkBusesLayoutSupported (layout (juce::AudioChannelSet::create5point1(), juce::AudioChannelSet::create5point1())));
    EXPECT_EQ (p.getName(), "WEK");
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getProgramName (0), "WEK");
    EXPECT_DOUBLE_EQ (p.getTailLengthSeconds(), 0.0);
}

// Each audited call must neither allocate nor lock, on every page and at two sample rates.
TEST (ProcessorAudio, ProcessBlockNeitherAllocatesNorBlocksOnAnyPage)
{
    if (! wek::test::AudioThreadGuard::available())
        GTEST_SKIP() << "allocation hooks are off in sanitizer builds";

    for (const double rate : { 44100.0, 96000.0 })
        for (int page = 0; page < 4; ++page)
        {
            SCOPED_TRACE ("page " + std::to_string (page) + " at " + std::to_string ((int) rate));
            auto p = std::make_unique<PluginProcessor>();
            FakePlayHead playHead;
            playHead.playing = true;
            playHead.bpm = 120.0;
            p->setPlayHead (&playHead);
            setPage (*p, page);
            p->prepareToPlay (rate, 512);

            juce::MidiBuffer midi;
            juce::AudioBuffer<float> block (2, 2048);
            // Warm up once, then every block must be clean, including blocks longer than prepared
            // and blocks with non-finite samples.
            for (int round = 0; round < 40; ++round)
            {
                // Every fourth round sends 2048 samples, four times the prepared 512, so the
                // chunked path is audited too.
                const int n = (round % 4 == 3) ? 2048 : 512;
                // The last argument avoids reallocation: shrinking to 512 keeps the 2048-sample
                // storage, so growing back needs no new memory.
                block.setSize (2, n, false, false, true);
                fill (block, round * 512);
                // Every fifth round puts a NaN into the right channel, starting with round 0.
                if (round % 5 == 0)
                    block.setSample (1, 3, std::numeric_limits<float>::quiet_NaN());
                // playing is true for rounds 0 to 9 and 20 to 29. Round 20 therefore brings a play
                // start under the audit, and rounds 10 and 30 bring a stop.
                playHead.playing = (round / 10) % 2 == 0;
                if (round == 0)
                    p->processBlock (block, midi);
                else
                    EXPECT_REALTIME_SAFE (p->processBlock (block, midi));
            }
            p->releaseResources();
        }
}

// Checks the audit itself. Each of the five allocating or locking cases must produce a non-empty
// report, and the two cases that do neither must produce an empty one.
TEST (AudioThreadGuard, CatchesAllocationsAndLocks)
{
    if (! wek::test::AudioThreadGuard::available())
        GTEST_SKIP() << "allocation hooks are off in sanitizer builds";

    // The pointers escape through a volatile, so the compiler cannot elide the allocations.
    static void* volatile escape = nullptr;
    EXPECT_FALSE (wek::test::auditAudioThread ([] { auto* v = new int (3); escape = v; delete (int*) escape; }).empty());
    EXPECT_FALSE (wek::test::auditAudioThread ([] { escape = std::malloc (16); std::free (escape); }).empty());
    EXPECT_FALSE (wek::test::auditAudioThread ([] { juce::String text ("a fairly long text that cannot stay inline"); escape = &text; }).empty());
    std::mutex mutex;
    // Even an uncontended mutex is reported, so the audit flags a blocking lock whether or not it
    // would actually wait.
    EXPECT_FALSE (wek::test::auditAudioThread ([&] { const std::lock_guard<std::mutex> lock (mutex); }).empty());
    juce::CriticalSection section;
    EXPECT_FALSE (wek::test::auditAudioThread ([&] { const juce::ScopedLock lock (section); }).empty());
    // A try-lock that succeeds is allowed; plain arithmetic is clean.
    EXPECT_TRUE (wek::test::auditAudioThread ([&] { if (section.tryEnter()) section.exit(); }).empty());
    int x = 0;
    EXPECT_TRUE (wek::test::auditAudioThread ([&] { x += 2; }).empty());
}

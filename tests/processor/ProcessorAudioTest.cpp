#include "processor/PluginProcessor.h"
#include "support/AudioThreadGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <mutex>

namespace
{
/** A play head whose transport the test sets. */
class FakePlayHead : public juce::AudioPlayHead
{
public:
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

    bool hasPosition = true;
    bool playing = false;
    std::optional<double> bpm;
};

void fill (juce::AudioBuffer<float>& buffer, int offset, float amplitude = 0.5f)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (channel, i, amplitude * (float) std::sin (0.01 * (offset + i) * (channel + 2)));
}

void setPage (PluginProcessor& p, int page)
{
    auto* module = p.parameters.getParameter ("module");
    module->setValueNotifyingHost (module->convertTo0to1 ((float) page));
}
} // namespace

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

TEST (ProcessorAudio, BlockBeforePrepareReturnsWithoutAnalysing)
{
    PluginProcessor p;
    juce::AudioBuffer<float> block (2, 256), expected (2, 256);
    fill (block, 0);
    expected.makeCopyOf (block);
    juce::MidiBuffer midi;
    p.processBlock (block, midi);
    EXPECT_EQ (block.getSample (1, 100), expected.getSample (1, 100));
}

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

    for (const double bad : { 0.0, -10.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        playHead.bpm = bad;
        p.processBlock (block, midi);
        EXPECT_DOUBLE_EQ (p.tempo.load(), 98.5);
    }

    playHead.playing = false;
    p.processBlock (block, midi);
    EXPECT_EQ (p.playingState.load(), 0);

    playHead.hasPosition = false;
    p.processBlock (block, midi);
    EXPECT_EQ (p.playingState.load(), -1);

    p.releaseResources();
    EXPECT_EQ (p.playingState.load(), -1);
    p.setPlayHead (nullptr);
}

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
                const int n = (round % 4 == 3) ? 2048 : 512;
                block.setSize (2, n, false, false, true);
                fill (block, round * 512);
                if (round % 5 == 0)
                    block.setSample (1, 3, std::numeric_limits<float>::quiet_NaN());
                playHead.playing = (round / 10) % 2 == 0;
                if (round == 0)
                    p->processBlock (block, midi);
                else
                    EXPECT_REALTIME_SAFE (p->processBlock (block, midi));
            }
            p->releaseResources();
        }
}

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
    EXPECT_FALSE (wek::test::auditAudioThread ([&] { const std::lock_guard<std::mutex> lock (mutex); }).empty());
    juce::CriticalSection section;
    EXPECT_FALSE (wek::test::auditAudioThread ([&] { const juce::ScopedLock lock (section); }).empty());
    // A try-lock that succeeds is allowed; plain arithmetic is clean.
    EXPECT_TRUE (wek::test::auditAudioThread ([&] { if (section.tryEnter()) section.exit(); }).empty());
    int x = 0;
    EXPECT_TRUE (wek::test::auditAudioThread ([&] { x += 2; }).empty());
}

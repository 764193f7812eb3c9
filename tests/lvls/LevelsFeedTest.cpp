// The levels feed of the processor's audio callback: which meter gets which options, windows and
// requests, checked through the real processor against meters fed directly.

#include "LvlsTestSignals.h"
#include "processor/PluginProcessor.h"
#include "support/AudioThreadGuard.h"

#include <gtest/gtest.h>

using namespace wek::test::lvls;
namespace rec = wek::lvls::rec;

namespace
{
// A play head that reports only whether the transport is playing; the tests flip `playing` between
// blocks to stop or start playback.
class FakePlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (playing);
        return info;
    }
    bool playing = false;
};

// Converts the plain value into the parameter's 0 to 1 range before setting it. An unknown id
// fails the test and leaves this helper without setting anything.
void setParameter (PluginProcessor& p, const char* id, float value)
{
    auto* parameter = p.parameters.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** Runs a signal through the processor in blocks of `block` samples. */
void play (PluginProcessor& p, Stereo& signal, int block)
{
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer (2, block);
    // Only whole blocks are played, and any tail shorter than a block is dropped. For example, 0.5
    // s at 48 kHz is 24000 samples, which gives 93 blocks of 256, with 192 samples left unplayed.
    for (std::size_t start = 0; start + (std::size_t) block <= signal.size(); start += (std::size_t) block)
    {
        buffer.copyFrom (0, 0, signal.left.data() + start, block);
        buffer.copyFrom (1, 0, signal.right.data() + start, block);
        p.processBlock (buffer, midi);
    }
}

// A processor prepared at 48 kHz with the module parameter at 2, which every test here builds on.
std::unique_ptr<PluginProcessor> levelsProcessor (int block)
{
    auto p = std::make_unique<PluginProcessor>();
    setParameter (*p, "module", 2.0f);
    p->prepareToPlay (48000.0, block);
    return p;
}
} // namespace

TEST (LevelsFeed, FeedsEachMeterWithItsOptionsAndWindows)
{
    auto p = levelsProcessor (512);
    setParameter (*p, "lvls/peak-rms/rms-window", 1000.0f);
    setParameter (*p, "lvls/peak-rms/peak-hold", 500.0f);
    auto signal = multitone (48000.0, 3.5, 21);
    auto quieter = multitone (48000.0, 3.0, 22);
    // Scaling by 0.3 is about -10.5 dB, so the quieter part gives a level change. This is what
    // makes the loudness range non-zero, as the last check requires.
    for (std::size_t n = 0; n < quieter.size(); ++n)
    {
        quieter.left[n] *= 0.3f;
        quieter.right[n] *= 0.3f;
    }
    signal.append (quieter);
    play (*p, signal, 512);

    // The same audio fed straight into meters configured as the levels page configures them.
    wek::lvls::LvlsProcessor peakRms, loudness, metrics;
    for (auto* m : { &peakRms, &loudness, &metrics })
        m->prepare (48000.0, 512);
    // The same 512-sample chunks feed each direct meter. Only the peak-rms meter gets the window
    // and hold set above, while the other two get fixed values, so the processor must keep the
    // peak-rms settings to that meter alone.
    for (std::size_t start = 0; start + 512 <= signal.size(); start += 512)
    {
        feedRange (peakRms, signal, start, 512, { true, false, false, false }, 1000.0f, 500.0f);
        feedRange (loudness, signal, start, 512, { false, true, false, false }, 300.0f, 1000.0f);
        feedRange (metrics, signal, start, 512, { true, false, true, false }, 1000.0f, 1000.0f);
    }
    EXPECT_EQ (p->peakRmsMeter.readRecord(), peakRms.readRecord());
    EXPECT_EQ (p->loudnessMeter.readRecord(), loudness.readRecord());
    EXPECT_EQ (p->metricsMeter.readRecord(), metrics.readRecord());
    // 1000 ms at 48 kHz is 48000 samples.
    EXPECT_EQ (p->peakRmsMeter.getRmsWindowLength(), 48000u);
    EXPECT_NE (metrics.readRecord()[rec::loudnessRange], 0.0f); // the comparison covers the range
}

TEST (LevelsFeed, HiddenPartsAreNotMetered)
{
    // `hidden` indexes the order of `meters` below: it is the one meter whose part is made
    // invisible.
    struct Case { const char* visibility; int hidden; };
    for (const auto c : { Case { "lvls/peak-rms/visible", 0 }, Case { "lvls/loudness/visible", 1 }, Case { "lvls/metrics/visible", 2 } })
    {
        SCOPED_TRACE (c.visibility);
        auto p = levelsProcessor (256);
        setParameter (*p, c.visibility, 0.0f);
        wek::lvls::LvlsProcessor* meters[] = { &p->peakRmsMeter, &p->loudnessMeter, &p->metricsMeter };
        std::uint64_t before[3];
        for (int i = 0; i < 3; ++i)
            before[i] = meters[i]->frameCounter.load();
        auto signal = noise (48000.0, 0.5, -20.0, 4);
        play (*p, signal, 256);
        for (int i = 0; i < 3; ++i)
        {
            // The hidden meter's frame counter must not move, while the other two advance.
            if (i == c.hidden)
                EXPECT_EQ (meters[i]->frameCounter.load(), before[i]) << i;
            else
                EXPECT_GT (meters[i]->frameCounter.load(), before[i]) << i;
        }
    }
}

// With "lvls/clear-on-play" on, the first block of playback starts all three meters afresh; while
// the transport is stopped, silence is not metered.
TEST (LevelsFeed, PlaybackStartClearsTheMetersWhenAsked)
{
    for (const bool clearOnPlay : { true, false })
    {
        SCOPED_TRACE (clearOnPlay);
        auto p = levelsProcessor (512);
        setParameter (*p, "lvls/clear-on-play", clearOnPlay ? 1.0f : 0.0f);
        FakePlayHead head;
        p->setPlayHead (&head);

        auto loud = sine (48000.0, 1000.0, 0.9, 0.2);
        // The play head starts out stopped, yet loud audio is still metered.
        play (*p, loud, 512); // stopped but loud: metered
        auto silent = sine (48000.0, 1000.0, 0.0, 0.1);
        const auto frames = p->peakRmsMeter.frameCounter.load();
        play (*p, silent, 512); // stopped and silent: not metered
        EXPECT_EQ (p->peakRmsMeter.frameCounter.load(), frames);

        wek::lvls::LvlsProcessor* meters[] = { &p->peakRmsMeter, &p->loudnessMeter, &p->metricsMeter };
        std::uint64_t generations[3];
        for (int i = 0; i < 3; ++i)
            generations[i] = meters[i]->resetGeneration.load();
        head.playing = true;
        auto quiet = sine (48000.0, 1000.0, 0.1, 0.2);
        play (*p, quiet, 512);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (meters[i]->resetGeneration.load(), generations[i] + (clearOnPlay ? 2u : 0u)) << i; // request + reset
        const auto maximum = p->peakRmsMeter.readRecord()[rec::maxTruePeak];
        // A cleared meter's maximum reads only the quiet tone's 0.1. An uncleared one keeps the
        // 0.9 of the loud block played while stopped.
        EXPECT_NEAR (maximum, clearOnPlay ? 0.1 : 0.9, 0.01);
        // Detached before `head` goes out of scope at the end of the iteration, so the processor
        // holds no pointer to it.
        p->setPlayHead (nullptr);
    }
}

TEST (LevelsFeed, CallbackOnTheLevelsPageNeitherAllocatesNorBlocks)
{
    auto p = levelsProcessor (512);
    FakePlayHead head;
    head.playing = true;
    p->setPlayHead (&head);
    setParameter (*p, "lvls/clear-on-play", 1.0f);
    juce::AudioBuffer<float> buffer (2, 1500); // longer than prepared: three chunks
    auto signal = noise (48000.0, 0.1, -10.0, 6);
    buffer.copyFrom (0, 0, signal.left.data(), 1500);
    buffer.copyFrom (1, 0, signal.right.data(), 1500);
    juce::MidiBuffer midi;
    // Each call meets a new RMS window and, from the second on, a transport change made just
    // before it. Those changes are handled inside the checked callback.
    for (const float window : { 300.0f, 10.0f, 3000.0f })
    {
        setParameter (*p, "lvls/peak-rms/rms-window", window);
        EXPECT_REALTIME_SAFE (p->processBlock (buffer, midi));
        head.playing = ! head.playing;
    }
    // After re-preparing at 96 kHz with 128-sample blocks, the same 1500-sample buffer is more
    // than eleven blocks of the new size. The meter must then report the new rate.
    p->prepareToPlay (96000.0, 128);
    EXPECT_REALTIME_SAFE (p->processBlock (buffer, midi));
    EXPECT_EQ (p->peakRmsMeter.getSampleRate(), 96000.0);
    p->setPlayHead (nullptr);
}

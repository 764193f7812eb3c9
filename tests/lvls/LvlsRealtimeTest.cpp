#include "LvlsTestSignals.h"
#include "support/AudioThreadGuard.h"
#include "support/RepeatUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using namespace wek::test::lvls;
namespace rec = wek::lvls::rec;
using wek::lvls::LvlsProcessor;

// The guard in this binary does catch an allocation, so the checks below can fail.
TEST (LvlsRealtime, GuardCatchesAnAllocation)
{
    if (! wek::test::AudioThreadGuard::available())
        GTEST_SKIP() << "allocation hooks are off in sanitizer builds";
    EXPECT_FALSE (wek::test::auditAudioThread ([] { std::vector<int> v (100); v[0] = 1; }).empty());
}

// Metering allocates and blocks nowhere: every option set, a change of RMS window on every call,
// reset requests, mono blocks, blocks longer than the prepared size, and again after the rate
// changed.
TEST (LvlsRealtime, ProcessBlockNeitherAllocatesNorBlocksAcrossWindowAndRateChanges)
{
    LvlsProcessor meter;
    auto signal = noise (192000.0, 0.2, -12.0, 1);
    const Options sets[] = { allRealtime(), { true, false, false, false }, { false, true, false, false },
                             { false, false, true, false }, { true, true, true, true } };
    const float windows[] = { 300.0f, 10.0f, 3000.0f, 1234.5f, 5.0f, 5000.0f };

    for (const auto rate : { 44100.0, 48000.0, 96000.0, 192000.0, 8000.0 })
    {
        SCOPED_TRACE (rate);
        meter.prepare (rate, 512); // allocates: the host's preparation call, off the audio thread
        std::size_t start = 0;
        for (const auto& options : sets)
        {
            for (const auto window : windows)
            {
                for (const auto length : { 1, 512, 2000 })
                {
                    EXPECT_REALTIME_SAFE (feedRange (meter, signal, start, (std::size_t) length, options, window, 1000.0f));
                    start = (start + 2000) % (signal.size() - 2000);
                }
            }
            meter.resetRequested = true;
            EXPECT_REALTIME_SAFE (feedRange (meter, signal, start, 256, options));
            float* mono[] = { signal.left.data() };
            const juce::AudioBuffer<float> monoBlock (mono, 1, 300);
            EXPECT_REALTIME_SAFE (meter.processBlock (monoBlock, 700.0f, 0.0f, true, options));
        }
    }
}

// A metering thread against a reading thread that also requests resets, as the audio thread and
// the view share a meter. Every value the reader sees is a whole value inside its range, and the
// counters only move forward.
TEST (LvlsProcessorConcurrency, ReaderAndResetRequestsAlongsideTheMeteringThread)
{
    LvlsProcessor meter;
    meter.prepare (48000.0, 512);
    auto signal = multitone (48000.0, 4.0, 8);

    // Three passes, and on until the reader has read enough frames the metering thread published
    // beside it, however little of the processor either thread gets.
    constexpr int wantedFrames = 100;
    std::atomic<bool> done { false };
    std::atomic<int> newFrames { 0 };
    std::thread writer ([&] {
        wek::test::repeatUntil (3, [&] { return newFrames.load() >= wantedFrames; }, [&] (int) { feed (meter, signal, 512, allRealtime()); });
        done = true;
    });

    std::uint64_t lastFrame = 0, lastGeneration = 0, reads = 0;
    bool ranges = true, monotonic = true;
    while (! done.load())
    {
        const auto frame = meter.frameCounter.load();
        const auto generation = meter.resetGeneration.load();
        monotonic = monotonic && frame >= lastFrame && generation >= lastGeneration;
        if (frame > lastFrame)
            ++newFrames;
        lastFrame = frame;
        lastGeneration = generation;

        const auto r = meter.readRecord();
        for (int i = 0; i < rec::size; ++i)
        {
            const auto v = r[(size_t) i];
            const bool linear = i >= rec::maxTruePeak;
            const bool percent = i == rec::positiveEnergy || i == rec::polarityBalance;
            const auto low = linear || i == rec::loudnessRange ? 0.0f : percent ? -100.0f : -120.0f;
            const auto high = percent ? 100.0f : linear ? 4.0f : 40.0f;
            ranges = ranges && std::isfinite (v) && v >= low && v <= high;
        }
        if (++reads % 64 == 0)
        {
            meter.resetRequested = true;
            meter.resetGeneration.fetch_add (1);
            // A frame of the reader's own: only a frame after it counts as one the thread published.
            lastFrame = meter.frameCounter.fetch_add (1) + 1;
        }
    }
    writer.join();

    EXPECT_TRUE (ranges);
    EXPECT_TRUE (monotonic);
    EXPECT_GE (newFrames.load(), wantedFrames) << "frames read while the metering thread published, in " << reads << " reads";
    // Requests are carried out: after one more block none is left pending.
    feedRange (meter, signal, 0, 512, allRealtime());
    EXPECT_FALSE (meter.resetRequested.load());
}

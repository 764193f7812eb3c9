/*
 * Exercises the realtime path of CorrProcessor with anti-phase and in-phase stereo noise, its
 * offline pass-2 history, and a reader thread that copies published bins while the feed writes
 * them. A shared anti-phase buffer goes through feed in 512-sample chunks. The tests then check
 * the published average and minimum arrays, frameCounter and publishedFftSize for each mode.
 * Working arrays and published bins are separate: a size change restarts the former, while
 * published bins above the new size keep their old values. Resets come from resetRequested or from
 * a play start with clearOnPlay, and each reset publishes one frame.
 */
#include "engines/CorrProcessor.h"
#include "engines/PublishedBins.h"
#include "spectrum/SpecTestSignals.h"
#include "spectrum/RealtimeCheck.h"
#include "support/RepeatUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace
{
using wek::corr::CorrProcessor;
using Settings = CorrProcessor::RealtimeSettings;

// Built once, on the first call, as function-local statics returned by reference, so later calls
// allocate nothing. The right channel is the negated left, which drives PHASE and SIGNED towards
// -1.
const juce::AudioBuffer<float>& antiPhaseNoise()
{
    static const auto noise = wek::test::whiteNoise (51);
    static const auto buffer = wek::test::makeStereo (40000, noise, [] (int i) { return -noise (i); });
    return buffer;
}

void feed (CorrProcessor& p, const Settings& settings, int samples, bool playStart = false)
{
    // Wraps the first samples of the shared buffer without copying, so samples must not exceed its
    // 40000. The const_cast is needed because the referring constructor takes non-const channel
    // pointers.
    const juce::AudioBuffer<float> part (const_cast<float* const*> (antiPhaseNoise().getArrayOfReadPointers()), 2, samples);
    bool first = true;
    wek::test::forEachChunk (part, 512, [&] (const auto& chunk)
    {
        // The play start is flagged on the first chunk only, so one feed call models a single
        // transport start.
        p.processRealtimeChunk (chunk, settings, first && playStart);
        first = false;
    });
}

TEST (CorrProcessorRealtime, OnlyTheSelectedModeChangesAndTheMinimumFollowsTheAverage)
{
    auto processor = std::make_unique<CorrProcessor>();
    processor->prepare (48000.0);
    Settings settings;
    settings.mode = CorrProcessor::SIGNED;
    settings.averageTimeMs = 200.0f;

    const auto a = wek::fft::StereoFftStream::averagingCoefficient (512, 48000.0, 200.0f);
    feed (*processor, settings, 2048); // the first frame: 1 -> (1 - a) (-1) + a
    EXPECT_EQ (processor->frameCounter.load(), 3u);
    EXPECT_NEAR (processor->publishedAverage (CorrProcessor::SIGNED)[100].load(), a - (1.0f - a), 1.0e-5);
    // The minimum tracks the lowest average reached, so here it equals the average.
    EXPECT_NEAR (processor->publishedMinimum (CorrProcessor::SIGNED)[100].load(), a - (1.0f - a), 1.0e-5);
    for (const auto other : { CorrProcessor::PHASE, CorrProcessor::FREQ })
        for (int k = 0; k < CorrProcessor::maxBins; k += 101)
        {
            // Only SIGNED is computed: the other modes' published bins, sampled at every 101st
            // bin, keep their initial 1.
            ASSERT_EQ (processor->publishedAverage (other)[k].load(), 1.0f);
            ASSERT_EQ (processor->publishedMinimum (other)[k].load(), 1.0f);
        }

    // Back to in-phase material: the average rises, the minimum keeps the lowest average.
    const auto noise = wek::test::whiteNoise (52);
    const auto inPhase = wek::test::makeStereo (20000, noise, noise);
    wek::test::forEachChunk (inPhase, 512, [&] (const auto& chunk) { processor->processRealtimeChunk (chunk, settings, false); });
    EXPECT_GT (processor->publishedAverage (CorrProcessor::SIGNED)[100].load(), 0.99f);
    // The minimum must not rise with the average: it stays at or below the anti-phase value plus a
    // small tolerance.
    EXPECT_LT (processor->publishedMinimum (CorrProcessor::SIGNED)[100].load(), a - (1.0f - a) + 1.0e-5f);
}

TEST (CorrProcessorRealtime, SizeChangeRestartsWorkingArraysAndKeepsStalePublishedBins)
{
    auto processor = std::make_unique<CorrProcessor>();
    processor->prepare (48000.0);
    Settings settings;
    settings.sizeIndex = 2; // 2048
    settings.averageTimeMs = 20.0f;
    feed (*processor, settings, 20000);
    // 20000 anti-phase samples at 20 ms averaging settle bin 900 of the 2048-point analysis at -1.
    ASSERT_NEAR (processor->publishedAverage (CorrProcessor::PHASE)[900].load(), -1.0f, 1.0e-3);

    settings.sizeIndex = 0; // 512
    const auto frames = processor->frameCounter.load();
    feed (*processor, settings, 511);
    EXPECT_EQ (processor->frameCounter.load(), frames); // a new size needs N new samples
    feed (*processor, settings, 1);
    // The 512th sample completes the first 512-point frame, and only then does publishedFftSize
    // switch.
    EXPECT_EQ (processor->publishedFftSize.load(), 512);
    // The working arrays restarted at 1: one frame moves them by (1 - a) only.
    const auto a = wek::fft::StereoFftStream::averagingCoefficient (128, 48000.0, 20.0f);
    EXPECT_NEAR (processor->publishedAverage (CorrProcessor::PHASE)[100].load(), a - (1.0f - a), 1.0e-5);
    EXPECT_NEAR (processor->average (CorrProcessor::PHASE)[100], a - (1.0f - a), 1.0e-5);
    // Bin 900 lies beyond the 257 bins of a 512-point frame, so the working array still holds its
    // restart value of 1 there.
    EXPECT_EQ (processor->average (CorrProcessor::PHASE)[900], 1.0f);
    // Above the new N/2 the published bins still hold the old size's values.
    EXPECT_NEAR (processor->publishedAverage (CorrProcessor::PHASE)[900].load(), -1.0f, 1.0e-3);
}

TEST (CorrProcessorRealtime, ResetRequestsAreConsumedBeforePauseAndEmptyChunks)
{
    auto processor = std::make_unique<CorrProcessor>();
    Settings settings;
    // Default settings: 20000 anti-phase samples drive PHASE bin 100 below zero before any case
    // runs.
    feed (*processor, settings, 20000);
    ASSERT_LT (processor->publishedAverage (CorrProcessor::PHASE)[100].load(), 0.0f);

    // Columns: paused, empty chunk, clearOnPlay, playStart, resetRequested before the call, and
    // whether the bins must reset.
    struct Case { const char* name; bool paused, empty, clearOnPlay, playStart, request; bool resets; };
    for (const auto c : { Case { "request while paused", true, false, false, false, true, true },
                          Case { "request with an empty chunk", false, true, false, false, true, true },
                          Case { "play start with clear on play", false, false, true, true, false, true },
                          Case { "play start without clear on play", false, false, false, true, false, false } })
    {
        SCOPED_TRACE (c.name);
        processor->paused = false;
        // Each case starts unpaused and drives bin 100 negative again, so a reset shows as a jump
        // back to 1.
        feed (*processor, settings, 20000);
        ASSERT_LT (processor->publishedAverage (CorrProcessor::PHASE)[100].load(), 0.0f);

        processor->paused = c.paused;
        processor->resetRequested = c.request;
        settings.clearOnPlay = c.clearOnPlay;
        const auto frames = processor->frameCounter.load();
        // One sample is too few to finish a frame, so the frame counter can move only through a
        // reset.
        feed (*processor, settings, c.empty ? 0 : 1, c.playStart);
        if (c.empty)
            processor->processRealtimeChunk (juce::AudioBuffer<float> (2, 0), settings, c.playStart);
        // The request is consumed in every case, including when paused or given no samples.
        EXPECT_FALSE (processor->resetRequested.load());
        EXPECT_EQ (processor->publishedAverage (CorrProcessor::PHASE)[100].load() == 1.0f, c.resets);
        // A reset publishes one frame, with publishedFftSize 0. The last case, a play start
        // without clearOnPlay, changes nothing.
        EXPECT_EQ (processor->frameCounter.load(), frames + (c.resets ? 1u : 0u));
        if (c.resets)
            EXPECT_EQ (processor->publishedFftSize.load(), 0);

        // Paused: nothing more is analysed.
        if (c.paused)
        {
            feed (*processor, settings, 20000);
            // While paused, 20000 more samples add no frame beyond the one the reset published.
            EXPECT_EQ (processor->frameCounter.load(), frames + 1);
        }
    }
}

TEST (CorrProcessorRealtime, FeedingAllocatesAndLocksNothingAcrossSizeAndModeChanges)
{
    auto processor = std::make_unique<CorrProcessor>();
    processor->prepare (44100.0);
    // Forces the static allocation of the test signal to happen outside the checked region.
    antiPhaseNoise(); // the test signal is built before the checked region
    const auto run = [&]
    {
        Settings settings;
        int step = 0;
        // Six sizes times three modes give 18 steps. Mode 2 gets overlap -1; modes 0 and 1 get 0
        // and 0.3.
        for (int size = 0; size < 6; ++size)
            for (int mode = 0; mode < 3; ++mode)
            {
                settings.sizeIndex = size, settings.mode = mode;
                settings.overlap = mode == 2 ? -1.0f : 0.3f * (float) mode;
                // Resets are requested on steps 0, 4, 8, 12 and 16, and the processor is paused on
                // steps 5 and 12.
                processor->resetRequested = step % 4 == 0;
                processor->paused = step % 7 == 5;
                // Sample counts vary with the step: step 5 feeds 1 + 7715 = 7716 samples, and step
                // 13 feeds 1 + 20059 mod 20000 = 60. Every third step starts playback.
                feed (*processor, settings, 1 + (step * 1543) % 20000, step % 3 == 0);
                ++step;
            }
        // The reset and the new prepare at 96000 Hz run inside the checked region too.
        processor->reset();
        processor->prepare (96000.0);
    };
    wek::test::runRealtimeChecked (run);
    EXPECT_EQ (processor->getHistoryCapacity(), 0u); // the realtime path never touches the pass-2 history
}

TEST (CorrProcessorLifetime, Pass2HistoryIsSizedOnTheAnalysisThreadAndKeptByReset)
{
    auto processor = std::make_unique<CorrProcessor>();
    const auto buffer = wek::test::makeStereo (6000, wek::test::whiteNoise (53), wek::test::whiteNoise (54));
    // Pass 1 of the offline analysis: 6000 samples of two independent noises at size 512, overlap
    // 0.75, FREQ mode.
    processor->processOfflineBlock (buffer, 512, 0.75f, CorrProcessor::FREQ);
    EXPECT_FALSE (processor->isMinimumPass());
    processor->beginOfflineMinimumPass();
    EXPECT_TRUE (processor->isMinimumPass());
    processor->processOfflineBlock (buffer, 512, 0.75f, CorrProcessor::FREQ);
    EXPECT_EQ (processor->getWindowFrames(), 4);
    const auto capacity = processor->getHistoryCapacity();
    // 257 bins per 512-point frame, times the four window frames, give the lower bound on the
    // history capacity.
    EXPECT_GE (capacity, 4u * 257u);

    // A reset on the feeding thread clears the history without freeing it.
    wek::test::runRealtimeChecked ([&] { processor->reset(); });
    EXPECT_EQ (processor->getHistoryCapacity(), capacity);
    EXPECT_FALSE (processor->isMinimumPass());
    EXPECT_EQ (processor->getWindowFrames(), 0);

    // A pass-1 size change also returns to a clean pass 1.
    processor->beginOfflineMinimumPass();
    processor->processOfflineBlock (buffer, 512, 0.75f, CorrProcessor::FREQ);
    // Processing a block leaves the engine in pass 2 until the next reset.
    EXPECT_TRUE (processor->isMinimumPass());
    processor->reset();
    // After the reset, a block at another size (1024, no overlap) publishes that size.
    processor->processOfflineBlock (buffer, 1024, 0.0f, CorrProcessor::FREQ);
    EXPECT_EQ (processor->publishedFftSize.load(), 1024);
    processor.reset(); // the history and the stream are freed with the engine
}

TEST (CorrPublicationConcurrency, ReaderCopiesWhileTheFeedPublishes)
{
    auto processor = std::make_unique<CorrProcessor>();
    processor->prepare (48000.0);
    std::atomic<bool> done { false };
    // valuesValid is a plain bool written only by the reader and read after join, which orders the
    // accesses.
    bool valuesValid = true;
    std::atomic<int> framesSeen { 0 };
    std::atomic<bool> readerRunning { false };
    // The reader polls frameCounter. On each new value it copies every mode's published average
    // and minimum while the feed keeps writing.
    std::thread reader ([&]
    {
        std::vector<float> copy (CorrProcessor::maxBins);
        std::uint64_t last = 0;
        readerRunning = true;
        while (! done.load())
        {
            const auto frame = processor->frameCounter.load();
            if (frame == last)
            {
                std::this_thread::yield();
                continue;
            }
            last = frame;
            // After a reset, publishedFftSize can be 0, in which case one bin is copied.
            const auto size = processor->publishedFftSize.load();
            for (int mode = 0; mode < 3; ++mode)
            {
                wek::dsp::copyPublishedBins (processor->publishedAverage (mode), copy.data(), size / 2 + 1);
                for (int k = 0; k <= size / 2; ++k)
                    valuesValid = valuesValid && copy[(size_t) k] >= -1.0f && copy[(size_t) k] <= 1.0f;
                wek::dsp::copyPublishedBins (processor->publishedMinimum (mode), copy.data(), CorrProcessor::maxBins);
            }
            // The reader also requests a reset on every frame value divisible by 17, so resets
            // race with publication.
            processor->resetRequested = frame % 17 == 0;
            ++framesSeen;
        }
    });
    // Feeding starts only once the reader is running.
    while (! readerRunning.load())
        std::this_thread::yield();
    // Every mode and size in turn, and on until the reader has copied enough frames published
    // while it read, however little of the processor it gets beside the feed.
    constexpr int wantedFrames = 100;
    Settings settings;
    // Each round feeds 8000 samples with mode round % 3 and size index round % 4. repeatUntil
    // reports whether 100 new frames were seen within its limit of 30.
    const bool readEnough = wek::test::repeatUntil (30, [&] { return framesSeen.load() >= wantedFrames; }, [&] (int round)
    {
        settings.mode = round % 3;
        settings.sizeIndex = round % 4;
        feed (*processor, settings, 8000);
    });
    done = true;
    reader.join();
    EXPECT_TRUE (valuesValid);
    EXPECT_TRUE (readEnough) << "the reader copied " << framesSeen.load() << " new frames";
}
} // namespace

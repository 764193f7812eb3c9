/*
 * Tests how SpecProcessor carries out reset and new-pass requests, play starts, view switches and
 * time-overlap changes when chunks arrive through processRealtimeChunk. Each test feeds
 * reproducible stereo white noise, takes a Snapshot of the counters and published bins, acts, and
 * compares a second Snapshot with the first. `nudge` pushes a single sample, so pending requests
 * are handled but no new frame can finish afterwards. The last tests run a changing sequence of
 * settings under the realtime check, and run two reader threads against the feed to exercise
 * concurrent publication.
 */
#include "engines/PublishedBins.h"
#include "engines/SpecProcessor.h"
#include "spectrum/SpecTestSignals.h"
#include "spectrum/RealtimeCheck.h"
#include "support/RepeatUntil.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <memory>
#include <thread>

namespace
{
using wek::spec::SpecProcessor;
using Settings = SpecProcessor::RealtimeSettings;

/** What a reader can observe of the engine. */
struct Snapshot
{
    // The counters only matter as differences between two snapshots, so the tests never depend on
    // their starting values.
    std::uint64_t generation, liveFrames, mapRows;
    // A cleared bin reads -300 dB in these tests, so every check for "cleared" compares against
    // -300.
    float average, maximum, row;
    int liveSize, mapSize;
};

// Reads the left view at one bin, 100 by default.
Snapshot snapshot (const SpecProcessor& p, int bin = 100)
{
    // The published average and maximum are both read from this one `live` handle, so they come
    // from the same publication.
    const auto live = p.readPublishedLive();
    return { p.resetGeneration.load(), p.liveFrameCounter.load(), p.mapRowCounter.load(),
             live.publishedAverage (wek::spec::left)[bin], live.publishedMaximum (wek::spec::left)[bin],
             p.mapRows (wek::spec::left)[bin].load(), p.publishedLiveFftSize.load(), p.publishedMapFftSize.load() };
}

// Built once and shared by every test: 32768 samples per channel, seeded 21 and 22, so each run
// sees the same signal. Every feed length below must stay within 32768 samples.
const juce::AudioBuffer<float>& noise()
{
    static const auto buffer = wek::test::makeStereo (32768, wek::test::whiteNoise (21), wek::test::whiteNoise (22));
    return buffer;
}

void feed (SpecProcessor& p, const Settings& settings, int samples = 20000)
{
    // Wraps the first `samples` samples of the shared noise without copying them. The const_cast
    // only satisfies the buffer constructor, and the wrapping buffer is const.
    const juce::AudioBuffer<float> part (const_cast<float* const*> (noise().getArrayOfReadPointers()), 2, samples);
    // Blocks of 512 samples, never flagged as a play start.
    wek::test::forEachChunk (part, 512, [&] (const auto& chunk) { p.processRealtimeChunk (chunk, settings, false); });
}

/** One sample: enough to run the request handling, too little to complete a frame after a restart. */
void nudge (SpecProcessor& p, const Settings& settings, bool playStart = false)
{
    // Same one-sample wrapping as `feed`, with the play-start flag passed through.
    const juce::AudioBuffer<float> one (const_cast<float* const*> (noise().getArrayOfReadPointers()), 2, 1);
    p.processRealtimeChunk (one, settings, playStart);
}

// Every action clears the average and the map row and restarts both streams. Only a reset, or a
// play start with clearOnPlay set, also clears the maximum and advances the generation. A view
// switch advances the map row counter by two instead of one.
TEST (SpecProcessorRequests, EachActionClearsWhatItShould)
{
    struct Case
    {
        const char* name;
        std::function<void (SpecProcessor&, Settings&)> act;
        bool clearsMaximum;
        int generationSteps, liveSteps, mapSteps;
    };
    // Each row lists: whether the maximum is cleared, then the expected steps of the generation,
    // live frame and map row counters.
    const std::array<Case, 6> cases { {
        { "reset request", [] (SpecProcessor& p, Settings& s) { p.resetRequested = true; nudge (p, s); }, true, 1, 1, 1 },
        { "new-pass request", [] (SpecProcessor& p, Settings& s) { p.newPassRequested = true; nudge (p, s); }, false, 0, 1, 1 },
        { "play start, clear on play", [] (SpecProcessor& p, Settings& s) { s.clearOnPlay = true; nudge (p, s, true); }, true, 1, 1, 1 },
        { "play start", [] (SpecProcessor& p, Settings& s) { nudge (p, s, true); }, false, 0, 1, 1 },
        // Entering the map also builds the spectrogram state for its time overlap: one more row step.
        { "view switch", [] (SpecProcessor& p, Settings& s) { s.mapView = true; nudge (p, s); }, false, 0, 1, 2 },
        { "both requests", [] (SpecProcessor& p, Settings& s) { p.resetRequested = true; p.newPassRequested = true; nudge (p, s); }, true, 1, 1, 1 },
    } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh processor for each case, so counter steps and cleared bins do not carry over
        // from the previous case.
        auto processor = std::make_unique<SpecProcessor>();
        processor->prepare (48000.0);
        Settings settings;
        feed (*processor, settings);
        const auto before = snapshot (*processor);
        // The 20000 samples of noise must first lift both bins above -300, otherwise clearing them
        // could not be observed.
        ASSERT_GT (before.average, -300.0f);
        ASSERT_GT (before.maximum, -300.0f);

        c.act (*processor, settings);
        const auto after = snapshot (*processor);
        // The counters are unsigned, so the expected step is cast to match before comparing.
        EXPECT_EQ (after.generation - before.generation, (std::uint64_t) c.generationSteps);
        EXPECT_EQ (after.liveFrames - before.liveFrames, (std::uint64_t) c.liveSteps);
        EXPECT_EQ (after.mapRows - before.mapRows, (std::uint64_t) c.mapSteps);
        EXPECT_EQ (after.average, -300.0f);
        EXPECT_EQ (after.maximum, c.clearsMaximum ? -300.0f : before.maximum);
        EXPECT_EQ (after.row, -300.0f);
        EXPECT_FALSE (processor->resetRequested.load());
        EXPECT_FALSE (processor->newPassRequested.load());
        // Only the nudge's one sample is in whichever stream is active after the restart, so the
        // two fills sum to exactly 1.
        EXPECT_EQ (processor->liveStream.getFilled() + processor->mapStream.getFilled(), 1); // streams restarted
    }
}

// While paused, 20000 fed samples still carry out a pending reset and a view switch, but they
// produce no new frame. Frames return once the pause ends.
TEST (SpecProcessorRequests, RequestsAreCarriedOutWhilePausedAndNothingElseIs)
{
    auto processor = std::make_unique<SpecProcessor>();
    processor->prepare (48000.0);
    Settings settings;
    feed (*processor, settings);
    processor->paused = true;
    processor->resetRequested = true;
    const auto before = snapshot (*processor);
    feed (*processor, settings);
    const auto after = snapshot (*processor);
    EXPECT_EQ (after.generation, before.generation + 1);
    // The +1 comes from the reset alone. No analysis frame was added while paused.
    EXPECT_EQ (after.liveFrames, before.liveFrames + 1); // the reset's step, no frame
    EXPECT_EQ (after.average, -300.0f);
    EXPECT_EQ (after.maximum, -300.0f);

    // A view switch is also handled while paused.
    settings.mapView = true;
    // Switching to the map view while paused advances the live frame counter by one more step.
    feed (*processor, settings, 1000);
    EXPECT_TRUE (processor->mapView.load());
    EXPECT_EQ (snapshot (*processor).liveFrames, after.liveFrames + 1);
    // An index of -1 shows the map state was never built while paused.
    EXPECT_EQ (processor->getMapTimeOverlapIndex(), -1); // the map path did not run

    processor->paused = false;
    feed (*processor, settings);
    // Only after unpausing does the map row leave -300.
    EXPECT_GT (snapshot (*processor).row, -300.0f);
}

// A chunk with zero samples, or with zero channels, leaves every request pending and the published
// values untouched. The play-start flag is still recorded as a new-pass request. The first real
// sample then handles both requests together in one generation step.
TEST (SpecProcessorRequests, AnEmptyChunkLeavesRequestsPending)
{
    auto processor = std::make_unique<SpecProcessor>();
    Settings settings;
    feed (*processor, settings);
    const juce::AudioBuffer<float> empty (2, 0), noChannels (0, 64);
    const auto before = snapshot (*processor);

    processor->resetRequested = true;
    processor->processRealtimeChunk (empty, settings, false);
    // Even with no channels, the play-start flag sets newPassRequested.
    processor->processRealtimeChunk (noChannels, settings, true); // play start: new pass requested
    EXPECT_TRUE (processor->resetRequested.load());
    EXPECT_TRUE (processor->newPassRequested.load());
    EXPECT_EQ (snapshot (*processor).generation, before.generation);
    EXPECT_EQ (snapshot (*processor).average, before.average);

    // One real sample handles both the reset and the new pass, and the generation moves by one,
    // not two.
    nudge (*processor, settings);
    EXPECT_EQ (snapshot (*processor).generation, before.generation + 1);
    EXPECT_FALSE (processor->resetRequested.load());
    EXPECT_FALSE (processor->newPassRequested.load());
}

// With the default map size the hop here is 2048/8/oversampling. Overlap index 1 gives
// oversampling 2. Index 3 gives oversampling 8, so the hop becomes 2048/8/8 = 32 samples.
TEST (SpecProcessorRequests, LeavingTheMapAndChangingTheTimeOverlapRestartTheSpectrogram)
{
    auto processor = std::make_unique<SpecProcessor>();
    Settings settings;
    settings.mapView = true;
    settings.timeOverlapIndex = 1;
    feed (*processor, settings);
    EXPECT_EQ (processor->getMapTimeOverlapIndex(), 1);
    EXPECT_EQ (processor->getMapTimeOversampling(), 2);
    ASSERT_GT (snapshot (*processor).row, -300.0f);

    settings.timeOverlapIndex = 3;
    auto before = snapshot (*processor);
    nudge (*processor, settings);
    auto after = snapshot (*processor);
    // Changing the overlap restarts only the map: one map row step, no live frame step, the row
    // cleared, and the published map size 0 until a new row is made.
    EXPECT_EQ (after.mapRows, before.mapRows + 1);
    EXPECT_EQ (after.liveFrames, before.liveFrames);
    EXPECT_EQ (after.row, -300.0f);
    EXPECT_EQ (after.mapSize, 0);
    EXPECT_EQ (processor->getMapTimeOversampling(), 8);
    EXPECT_EQ (processor->mapStream.getHop(), 2048 / 8 / 8);

    // Leaving the map view drops the map state, which the -1 index shows.
    settings.mapView = false;
    nudge (*processor, settings);
    EXPECT_EQ (processor->getMapTimeOverlapIndex(), -1);
    EXPECT_FALSE (processor->mapView.load());
}

// Factor indices 0 to 4 give oversampling 1, 2, 4, 8 and 16, and the hop is N/8 divided by that
// factor. For example, size 0 (N = 512) at factor index 2 gives a hop of 512/8/4 = 16. Feeding hop
// × factor × 3 = 192 samples then yields exactly 3 rows.
TEST (SpecProcessorRequests, MapHopGivesOneRowEveryEighthOfAFrame)
{
    struct Case { int sizeIndex, factorIndex, hop; };
    for (const auto c : std::array<Case, 10> { { { 0, 0, 64 }, { 0, 1, 32 }, { 0, 2, 16 }, { 0, 3, 8 }, { 0, 4, 4 },
                                                  { 5, 0, 2048 }, { 5, 1, 1024 }, { 5, 2, 512 }, { 5, 3, 256 }, { 5, 4, 128 } } })
    {
        auto processor = std::make_unique<SpecProcessor>();
        Settings settings;
        settings.mapView = true;
        settings.sizeIndex = c.sizeIndex;
        settings.timeOverlapIndex = c.factorIndex;
        // 16384 + 8192 samples fill even the largest frame, so rows are arriving steadily before
        // they are counted.
        feed (*processor, settings, 16384 + 4 * 2048);
        EXPECT_EQ (processor->mapStream.getHop(), c.hop);
        // Rows every N/8 samples whatever the factor.
        const auto rows = processor->mapRowCounter.load();
        feed (*processor, settings, c.hop * SpecProcessor::mapTimeOversamplingFactor (c.factorIndex) * 3);
        EXPECT_EQ (processor->mapRowCounter.load() - rows, 3u) << c.sizeIndex << " " << c.factorIndex;
    }
    // Out-of-range indices are clamped to the ends, giving factors 1 and 16.
    EXPECT_EQ (SpecProcessor::mapTimeOversamplingFactor (-3), 1);
    EXPECT_EQ (SpecProcessor::mapTimeOversamplingFactor (9), 16);
}

// A new engine starts every counter at 1, and its streams at 44100 Hz. prepare with a non-positive
// rate leaves the streams at 1.0, advances the generation to 2, and leaves every checked average
// bin (one in every 97) at -300.
TEST (SpecProcessorRequests, ConstructionAndPrepareLeaveACleanEngine)
{
    auto processor = std::make_unique<SpecProcessor>();
    EXPECT_EQ (processor->resetGeneration.load(), 1u);
    EXPECT_EQ (processor->liveFrameCounter.load(), 1u);
    EXPECT_EQ (processor->mapRowCounter.load(), 1u);
    EXPECT_EQ (processor->liveStream.sampleRate, 44100.0);
    processor->prepare (-5.0);
    EXPECT_EQ (processor->liveStream.sampleRate, 1.0);
    EXPECT_EQ (processor->mapStream.sampleRate, 1.0);
    EXPECT_EQ (processor->resetGeneration.load(), 2u);
    for (int view = 0; view < wek::spec::numChannelViews; ++view)
        for (int bin = 0; bin < SpecProcessor::maxBins; bin += 97)
            EXPECT_EQ (processor->liveAverage (view)[bin], -300.0f);
}

//==============================================================================
TEST (SpecProcessorRealtime, FeedingAllocatesAndLocksNothingAcrossEveryChange)
{
    // The sequence holds 6 sizes × 3 view states × 3 factors = 54 settings. Overlap steps through
    // 0, 0.4 and 0.8, and the averaging time runs from 100 to 600 ms.
    auto processor = std::make_unique<SpecProcessor>();
    processor->prepare (44100.0);
    const auto& buffer = noise();
    Settings settings;
    std::vector<Settings> sequence;
    for (int size = 0; size < 6; ++size)
        for (const auto map : { false, true, false })
            for (int factor = 0; factor < 5; factor += 2)
            {
                settings.sizeIndex = size, settings.mapView = map, settings.timeOverlapIndex = factor;
                settings.overlap = 0.2f * (float) factor, settings.averageTimeMs = 100.0f * (float) (size + 1);
                sequence.push_back (settings);
            }

    // The checked body also includes reset() and prepare(), so both are held to the same realtime
    // check as the feeding.
    wek::test::runRealtimeChecked ([&]
    {
        int step = 0;
        for (const auto& s : sequence)
        {
            // Reset requests come every 7th step and new-pass requests every 5th. The engine is
            // paused on steps 3, 14, 25 and so on.
            if (step % 7 == 0)
                processor->resetRequested = true;
            if (step % 5 == 0)
                processor->newPassRequested = true;
            processor->paused = step % 11 == 3;
            // Chunk lengths run from 1 to 8000 samples, all within the shared noise. For example,
            // step 9 gives 1 + 8973 % 8000 = 974.
            const auto length = 1 + (step * 997) % 8000;
            const juce::AudioBuffer<float> chunk (const_cast<float* const*> (buffer.getArrayOfReadPointers()), 2, length);
            // Every third chunk is flagged as a play start.
            processor->processRealtimeChunk (chunk, s, step % 3 == 0);
            ++step;
        }
        processor->reset();
        processor->prepare (96000.0);
    });
}

/** Two readers copying the published spectra while the feeding thread publishes (so that at times
    they hold both spare frames): under the thread sanitizer this proves the publication free of
    data races. */
TEST (SpecPublicationConcurrency, ReadersCopyWhileTheFeedPublishes)
{
    auto processor = std::make_unique<SpecProcessor>();
    processor->prepare (48000.0);
    std::atomic<bool> done { false };
    std::array<std::atomic<int>, 2> framesSeen {};
    std::array<bool, 2> valuesValid { true, true };

    std::atomic<int> readersRunning { 0 };
    // Each reader waits until liveFrameCounter changes, then copies either the stereo average or
    // the side maximum, followed by the side map rows. It requires every value to be finite and
    // within [-300, 40). Reader 0 also writes resetRequested from its own thread, setting it on
    // frames divisible by 13 and clearing it on all others.
    const auto read = [&] (int index)
    {
        std::vector<float> copy (SpecProcessor::maxBins);
        std::uint64_t last = 0;
        auto& valid = valuesValid[(std::size_t) index];
        readersRunning.fetch_add (1);
        while (! done.load())
        {
            const auto frame = processor->liveFrameCounter.load();
            if (frame == last)
            {
                std::this_thread::yield();
                continue;
            }
            last = frame;
            {
                const auto live = processor->readPublishedLive();
                const auto* source = index == 0 ? live.publishedAverage (wek::spec::st) : live.publishedMaximum (wek::spec::side);
                copy.assign (source, source + live.bins());
            }
            wek::dsp::copyPublishedBins (processor->mapRows (wek::spec::side), copy.data(), SpecProcessor::maxBins);
            for (auto v : copy)
                valid = valid && std::isfinite (v) && v >= -300.0f && v < 40.0f;
            ++framesSeen[(std::size_t) index];
            if (index == 0)
                processor->resetRequested = (frame % 13) == 0;
        }
    };
    std::thread reader0 (read, 0), reader1 (read, 1);

    // Feeding starts only once both readers are looping, so they read while frames are being
    // published.
    while (readersRunning.load() < 2)
        std::this_thread::yield();
    // Every view and size in turn, and on until each reader has copied enough frames published
    // while it read, however little of the processor the readers get beside the feed.
    constexpr int wantedFrames = 100;
    Settings settings;
    settings.sizeIndex = 0;
    // Runs at most 40 rounds and reports whether both readers reached 100 frames. Map view is on
    // every fourth round, and the size cycles through indices 0 to 2.
    const bool readEnough = wek::test::repeatUntil (40, [&] { return framesSeen[0].load() >= wantedFrames && framesSeen[1].load() >= wantedFrames; },
                                                    [&] (int round)
    {
        settings.mapView = round % 4 == 3;
        settings.sizeIndex = round % 3;
        feed (*processor, settings, 5000);
    });
    // The readers are stopped and joined before valuesValid is read, since those plain bools are
    // written by the reader threads.
    done = true;
    reader0.join();
    reader1.join();
    EXPECT_TRUE (valuesValid[0] && valuesValid[1]);
    EXPECT_TRUE (readEnough) << "the readers copied " << framesSeen[0].load() << " and " << framesSeen[1].load() << " new frames";
}
} // namespace

/*
 * Exercises the multiband store through its public calls: each test prepares a store, feeds stereo
 * or mono chunks through writeChunk with per-chunk settings, then reads back with copy calls that
 * advance a position the caller holds. The helpers build settings, split a channel pair into
 * writes, and write a ramp whose left sample equals its index and whose right is the negation, so
 * every value read back names the index it came from. Batches hold twenty vectors. The tests read
 * 0..11 as interleaved left/right bands and 12..15 as left, right, mid and side, while peak copies
 * put minima in 12..15 and maxima in 16..19. The last groups run a writer thread against a reader
 * thread and destroy stores while the kernel designer is busy.
 */
#include "ScopTestSupport.h"
#include "engines/MultibandScop.h"
#include "support/AudioThreadGuard.h"
#include "support/RepeatUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <memory>
#include <thread>

using wek::MultibandScop;
using wek::dsp::LinkwitzRileyCrossover;
using namespace wek::test::scop;

namespace
{
// Fed as samples, slopes, counts and frequencies to check that non-finite values are replaced
// before they reach the output.
constexpr float qnanf = std::numeric_limits<float>::quiet_NaN();
constexpr float inff = std::numeric_limits<float>::infinity();

// Only the count and slope are set and everything else keeps its default. The count is a float
// that the store rounds, so 2.6 becomes 3 in the crossover-count test.
MultibandScop::ChunkSettings settingsWith (float count, float slope = 0.0f)
{
    MultibandScop::ChunkSettings settings;
    settings.crossoverCount = count;
    settings.slope = slope;
    return settings;
}

/** A prepared store on the heap (its rings are 48 MiB). */
std::unique_ptr<MultibandScop> makeStore (double rate = 48000.0)
{
    auto store = std::make_unique<MultibandScop>();
    store->prepare (rate);
    return store;
}

// Sends the pair in pieces of at most chunk samples, with the last piece shorter, so 1000 samples
// at 512 go out as 512 and then 488. The right vector must be at least as long as the left.
void write (MultibandScop& store, const std::vector<float>& left, const std::vector<float>& right,
            const MultibandScop::ChunkSettings& settings, std::size_t chunk = 512)
{
    for (std::size_t start = 0; start < left.size(); start += chunk)
    {
        const auto n = std::min (chunk, left.size() - start);
        const float* channels[] = { left.data() + start, right.data() + start };
        store.writeChunk (channels, 2, (int) n, settings);
    }
}

/** Sample s as left and -s as right: exact in float up to 2^24, mid 0, side s. */
void writeRamp (MultibandScop& store, std::uint64_t from, std::uint64_t count, std::size_t chunk = 4096)
{
    std::vector<float> left (count), right (count);
    for (std::uint64_t i = 0; i < count; ++i)
    {
        left[i] = (float) (from + i);
        right[i] = -left[i];
    }
    // A count of 0 puts the whole signal into band 0, so the band vectors repeat the wideband
    // ramp.
    write (store, left, right, settingsWith (0.0f), chunk);
}
} // namespace

TEST (MultibandScop, StartsAtGenerationOneWithNothingWritten)
{
    auto store = std::make_unique<MultibandScop>();
    EXPECT_EQ (store->getScopeGeneration(), 1u);
    EXPECT_EQ (store->getWritePosition(), 0u);
    EXPECT_EQ (store->getPeakPosition(), 0u);
    EXPECT_EQ (store->getSampleRate(), 44100.0);
    EXPECT_EQ (store->getAppliedCrossoverCount(), 5u);

    // Each prepare and each restart raises the generation by one: 1, then 2, then 3.
    store->prepare (96000.0);
    EXPECT_EQ (store->getScopeGeneration(), 2u);
    EXPECT_EQ (store->getSampleRate(), 96000.0);
    store->restart();
    EXPECT_EQ (store->getScopeGeneration(), 3u);

    // A NaN rate falls back to 44100. A rate of 0.25 is raised to 1 for the store, while the
    // crossover is given minimumCrossoverRate instead.
    store->prepare (std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ (store->getSampleRate(), 44100.0);
    store->prepare (0.25);
    EXPECT_EQ (store->getSampleRate(), 1.0);
    EXPECT_EQ (store->getCrossover().sampleRate, MultibandScop::minimumCrossoverRate);
}

TEST (MultibandScop, CopiesReturnExactlyWhatWasWrittenSinceThePosition)
{
    auto store = makeStore();
    MultibandScop::SampleBatch batch;

    // A reader at 0 after 600000 samples gets the newest ring length of them.
    writeRamp (*store, 0, 600000);
    std::uint64_t position = 0;
    store->copySince (batch, position);
    EXPECT_EQ (position, 600000u);
    ASSERT_EQ (batch.vectors[12].size(), MultibandScop::ringLength);
    // The first sample returned is the oldest one still in the ring, and on the ramp its value
    // equals its index.
    const auto start = 600000 - MultibandScop::ringLength;
    for (std::size_t i = 0; i < MultibandScop::ringLength; ++i)
    {
        const auto s = (float) (start + i);
        ASSERT_EQ (batch.vectors[0][i], s);   // band 0 carries everything at count 0
        ASSERT_EQ (batch.vectors[1][i], -s);
        ASSERT_EQ (batch.vectors[2][i], 0.0f);
        ASSERT_EQ (batch.vectors[12][i], s);  // left
        ASSERT_EQ (batch.vectors[13][i], -s); // right
        ASSERT_EQ (batch.vectors[14][i], 0.0f);
        ASSERT_EQ (batch.vectors[15][i], s);  // side
        ASSERT_EQ (batch.vectors[16][i], s);
        ASSERT_EQ (batch.vectors[19][i], s);
    }

    // A reader just below the wrap point gets the samples across the wrap in order.
    position = 2 * MultibandScop::ringLength - 100;
    // Writing up to 2 * ringLength + 100 leaves the reader 100 samples before the second wrap
    // point, so it gets 200 samples, 100 on each side of the wrap. The 3000-sample chunks do not
    // line up with the wrap.
    writeRamp (*store, 600000, 2 * MultibandScop::ringLength + 100 - 600000, 3000);
    store->copyWidebandSince (batch, position);
    ASSERT_EQ (batch.vectors[12].size(), 200u);
    for (std::size_t i = 0; i < 200; ++i)
        ASSERT_EQ (batch.vectors[12][i], (float) (2 * MultibandScop::ringLength - 100 + i));
    EXPECT_EQ (batch.vectors[0].size(), MultibandScop::ringLength) << "bands are not touched by a wideband copy";

    // Nothing new: the wideband copy empties 12..19 and keeps 0..11; the full copy empties all.
    store->copyWidebandSince (batch, position);
    for (std::size_t v = 0; v < 20; ++v)
        EXPECT_EQ (batch.vectors[v].size(), v < 12 ? MultibandScop::ringLength : 0u) << v;
    store->copySince (batch, position);
    for (std::size_t v = 0; v < 20; ++v)
        EXPECT_EQ (batch.vectors[v].size(), 0u) << v;

    // After a restart a reader above the write position gets nothing and moves down to it.
    store->restart();
    writeRamp (*store, 0, 10);
    store->copySince (batch, position);
    EXPECT_EQ (position, 10u);
    EXPECT_TRUE (batch.vectors[12].empty());
}

TEST (MultibandScop, ChunkedCopiesConcatenateToTheWrittenSignal)
{
    auto store = makeStore();
    MultibandScop::SampleBatch batch;
    std::uint64_t position = 0;
    std::vector<float> collected;
    std::uint64_t written = 0;
    const std::array<std::size_t, 6> chunks { 1, 250, 512, 4096, 77, 10000 };
    for (int round = 0; round < 40; ++round)
    {
        // Sizes cycle through the six lengths times 1, 2 or 3, each fed in chunks of the next list
        // entry. Round 5, for example, writes 10000 * 3 = 30000 samples in chunks of 1.
        const auto n = chunks[(std::size_t) round % chunks.size()] * (std::size_t) (1 + round % 3);
        writeRamp (*store, written, n, chunks[(std::size_t) (round + 1) % chunks.size()]);
        written += n;
        if (round % 2 == 1)
        {
            store->copyWidebandSince (batch, position);
            collected.insert (collected.end(), batch.vectors[12].begin(), batch.vectors[12].end());
        }
    }
    // A last read picks up anything still left, and the joined reads must equal the ramp with no
    // gap or repeat.
    store->copyWidebandSince (batch, position);
    collected.insert (collected.end(), batch.vectors[12].begin(), batch.vectors[12].end());
    ASSERT_EQ (collected.size(), written);
    for (std::size_t i = 0; i < collected.size(); ++i)
        ASSERT_EQ (collected[i], (float) i);
}

TEST (MultibandScop, PeaksHoldTheExtremaOfEach64Samples)
{
    auto store = makeStore();
    // That is 40 full 64-sample blocks plus 63 extra samples. Writing them in 333-sample chunks
    // puts block edges inside chunks.
    const auto left = noise (64 * 40 + 63, 71), right = noise (64 * 40 + 63, 72);
    write (*store, left, right, settingsWith (5.0f), 333);
    EXPECT_EQ (store->getPeakPosition(), 40u) << "63 trailing samples make no entry";

    MultibandScop::SampleBatch samples, peaks;
    std::uint64_t samplePosition = 0, peakPosition = 0;
    store->copyWidebandSince (samples, samplePosition);
    store->copyWidebandPeaksSince (peaks, peakPosition);
    EXPECT_EQ (peakPosition, 40u);
    // Peak entry e of trace t must hold the minimum (in 12 + t) and the maximum (in 16 + t) of
    // samples 64e to 64e + 63 of the same trace.
    for (std::size_t t = 0; t < 4; ++t)
        for (std::size_t e = 0; e < 40; ++e)
        {
            const auto begin = samples.vectors[12 + t].begin() + (std::ptrdiff_t) (64 * e);
            EXPECT_EQ (peaks.vectors[12 + t][e], *std::min_element (begin, begin + 64)) << t << " " << e;
            EXPECT_EQ (peaks.vectors[16 + t][e], *std::max_element (begin, begin + 64)) << t << " " << e;
        }

    store->restart();
    EXPECT_EQ (store->getPeakPosition(), 0u);
}

TEST (MultibandScop, PeakCopiesReachOnePeakRingBack)
{
    auto store = makeStore (8000.0);
    const std::vector<float> silence (1 << 16, 0.0f);
    // Silence is written at 8000 Hz until there are peakRingLength + 10 entries. The loop works in
    // 65536-sample steps, so it may write more than that.
    const auto wanted = (MultibandScop::peakRingLength + 10) * MultibandScop::samplesPerPeak;
    for (std::uint64_t written = 0; written < wanted; written += silence.size())
        write (*store, silence, silence, settingsWith (0.0f), silence.size());

    MultibandScop::SampleBatch peaks;
    std::uint64_t position = 0;
    // A read from 0 is clipped to one peak ring and fills only the wideband vectors 12..19.
    store->copyWidebandPeaksSince (peaks, position);
    EXPECT_EQ (position, store->getPeakPosition());
    EXPECT_EQ (peaks.vectors[12].size(), MultibandScop::peakRingLength);
    EXPECT_EQ (peaks.vectors[19].size(), MultibandScop::peakRingLength);
    EXPECT_TRUE (peaks.vectors[0].empty());
}

TEST (MultibandScop, KernelChangeRestartsThePeakCount)
{
    auto store = makeStore();
    const std::vector<float> x (100, 0.25f);
    const float* channels[] = { x.data(), x.data() };

    // 100 samples: one peak entry and 36 samples towards the next. The compensator adopts kernels
    // only at its 256-sample block steps, which fall on 64-sample boundaries of the store; running
    // the block step here brings the change 36 samples into a peak entry.
    store->writeChunk (channels, 2, 100, settingsWith (5.0f, 2.0f));
    ASSERT_EQ (store->getPeakPosition(), 1u);
    const auto generation = store->getKernelGeneration();
    // The kernel is designed off this thread, so the compensator's block step is run and polled
    // for up to 30 s until a new kernel generation shows.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);
    while (store->getKernelGeneration() == generation && std::chrono::steady_clock::now() < deadline)
    {
        store->getCompensator().processCompletedBlock();
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    ASSERT_NE (store->getKernelGeneration(), generation);

    // Counting starts again at the change and the 36 pending samples are dropped. After 28 and
    // then 35 samples the position is still 1, and the 64th sample after the change makes entry 2.
    store->writeChunk (channels, 2, 28, settingsWith (5.0f, 2.0f));
    EXPECT_EQ (store->getPeakPosition(), 1u) << "the samples before the change completed an entry";
    store->writeChunk (channels, 2, 35, settingsWith (5.0f, 2.0f));
    EXPECT_EQ (store->getPeakPosition(), 1u);
    store->writeChunk (channels, 2, 1, settingsWith (5.0f, 2.0f));
    EXPECT_EQ (store->getPeakPosition(), 2u) << "64 samples after the change make one entry";
}

TEST (MultibandScop, CrossoverCountFollowsTheParameter)
{
    struct Case
    {
        std::optional<float> value;
        std::uint64_t expected;
    };
    // Values round to the nearest integer (0.49 gives 0, 0.5 gives 1, 2.5 gives 3) and are clamped
    // to 0..5. A missing value gives 5, and NaN gives 2, which is the value passed as the second
    // argument.
    const std::array<Case, 10> cases { { { 0.0f, 0 }, { 2.6f, 3 }, { -1.0f, 0 }, { 9.0f, 5 }, { 0.49f, 0 }, { 0.5f, 1 },
                                         { 2.5f, 3 }, { std::nullopt, 5 }, { qnanf, 2 }, { -inff, 0 } } };
    for (const auto& c : cases)
        EXPECT_EQ (MultibandScop::crossoverCountFor (c.value, 2), c.expected) << (c.value ? *c.value : -99.0f);

    auto store = makeStore();
    const auto x = noise (1000, 81);
    write (*store, x, x, settingsWith (2.6f));
    EXPECT_EQ (store->getAppliedCrossoverCount(), 3u);
    EXPECT_EQ (store->getCrossover().crossoverCount, 3u);
    // A NaN count leaves the applied count at its previous value of 3.
    write (*store, x, x, settingsWith (qnanf));
    EXPECT_EQ (store->getAppliedCrossoverCount(), 3u);
}

TEST (MultibandScop, BandsMatchTheCrossoverAndSumToAnAllPassOfTheWideband)
{
    // The check runs once without tilt and once with a slope of -3.
    for (const float slope : { 0.0f, -3.0f })
    {
        SCOPED_TRACE (slope);
        auto store = makeStore (48000.0);
        auto settings = settingsWith (5.0f, slope);
        settings.crossoverFrequencies = { 300.0, 120.0, 4000.0, 2500.0, 9000.0 }; // ordered by the crossover

        // Let a tilt kernel arrive before the measured run.
        const std::vector<float> zeros (256, 0.0f);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);
        while (slope != 0.0f && store->getKernelGeneration() == 0 && std::chrono::steady_clock::now() < deadline)
        {
            write (*store, zeros, zeros, settings);
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        // Restarting puts the measured run at position 0 while the kernel that arrived is kept in
        // place.
        store->restart();

        constexpr std::size_t length = 1 << 16;
        std::vector<float> left (length, 0.0f), right (length, 0.0f);
        // An impulse goes on both channels, then noise on the left from sample 40000. The first
        // 40000 samples are therefore the impulse response used for the all-pass check.
        left[0] = 1.0f;
        right[0] = -0.5f;
        const auto tail = noise (4000, 82);
        std::copy (tail.begin(), tail.end(), left.begin() + 40000);
        write (*store, left, right, settings, 480);

        MultibandScop::SampleBatch batch;
        std::uint64_t position = 0;
        store->copySince (batch, position);
        ASSERT_EQ (batch.vectors[12].size(), length);

        // The same crossover, fed the stored wideband signal, gives the stored bands exactly.
        LinkwitzRileyCrossover reference;
        reference.sampleRate = 48000.0;
        reference.crossoverCount = 5;
        reference.setCrossoverFrequencies (settings.crossoverFrequencies);
        std::vector<double> bandSum (40000, 0.0);
        for (std::size_t i = 0; i < length; ++i)
        {
            // The reference gets the store's own stored left and right, so any tilt is already in
            // its input, and each band must match exactly once rounded to float.
            const auto bands = reference.processSample (batch.vectors[12][i], batch.vectors[13][i]);
            for (std::size_t v = 0; v < 12; ++v)
                ASSERT_EQ (batch.vectors[v][i], (float) bands[v]) << "sample " << i << " vector " << v;
            // The even vectors are the six left bands, and they are summed over the impulse part
            // only.
            if (i < bandSum.size())
                for (std::size_t b = 0; b < 6; ++b)
                    bandSum[i] += batch.vectors[2 * b][i];
        }

        // The bands of the tilted impulse add up to an all-pass copy of the tilted impulse.
        std::vector<double> wideband (batch.vectors[12].begin(), batch.vectors[12].begin() + 40000);
        // Only magnitudes are compared, each scaled by the largest wideband bin, so phase
        // differences do not count. A bin that is off by 2e-5 of the peak fails.
        const auto sumSpectrum = realSpectrum (bandSum);
        const auto widebandSpectrum = realSpectrum (wideband);
        double worst = 0.0, peak = 0.0;
        for (std::size_t k = 0; k < sumSpectrum.size(); ++k)
            peak = std::max (peak, std::abs (widebandSpectrum[k]));
        for (std::size_t k = 0; k < sumSpectrum.size(); ++k)
            worst = std::max (worst, std::abs (std::abs (sumSpectrum[k]) - std::abs (widebandSpectrum[k])) / peak);
        EXPECT_LT (worst, 1e-5);
    }
}

TEST (MultibandScop, MonoChunksFeedBothSidesAndNonFiniteInputBecomesZero)
{
    auto store = makeStore();
    std::vector<float> x { 0.5f, qnanf, -0.25f, inff, -inff, 0.125f };
    const float* channels[] = { x.data() };
    // A single channel feeds both sides, so left, right and mid equal the input and side is zero.
    // NaN and ±inf samples come back as 0.
    store->writeChunk (channels, 1, (int) x.size(), settingsWith (0.0f));

    MultibandScop::SampleBatch batch;
    std::uint64_t position = 0;
    store->copySince (batch, position);
    const std::vector<float> expected { 0.5f, 0.0f, -0.25f, 0.0f, 0.0f, 0.125f };
    EXPECT_EQ (batch.vectors[12], expected);
    EXPECT_EQ (batch.vectors[13], expected);
    EXPECT_EQ (batch.vectors[14], expected);
    EXPECT_EQ (batch.vectors[15], std::vector<float> (6, 0.0f)) << "side of a mono chunk";
}

TEST (MultibandScop, NonFiniteSettingsNeverReachTheFilters)
{
    auto store = makeStore();
    const auto x = noise (20000, 91);
    auto settings = settingsWith (5.0f, qnanf);
    // Every frequency except one is non-finite, the slope is NaN, and a second write adds a NaN
    // count.
    settings.crossoverFrequencies = { qnanf, 600.0, inff, -inff, qnanf };
    write (*store, x, x, settings);
    settings.crossoverCount = qnanf;
    write (*store, x, x, settings);

    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_TRUE (std::isfinite (store->getCrossover().frequencies[i])) << i;
    // A NaN first frequency ends up as the crossover's default first frequency.
    EXPECT_EQ (store->getAppliedFrequencies()[0], LinkwitzRileyCrossover::defaultFrequencies[0]);

    MultibandScop::SampleBatch batch;
    std::uint64_t position = 0;
    store->copySince (batch, position);
    for (const auto& vector : batch.vectors)
        for (auto v : vector)
            ASSERT_TRUE (std::isfinite (v));
    // x was written twice, so the stored wideband left must be x twice over with no change.
    auto twice = x;
    twice.insert (twice.end(), x.begin(), x.end());
    EXPECT_EQ (batch.vectors[12], twice) << "a NaN slope is the unit kernel";
}

TEST (MultibandScop, WriteChunkIsRealtimeSafe)
{
    auto store = makeStore();
    const auto left = noise (512, 101), right = noise (512, 102);
    const float* channels[] = { left.data(), right.data() };
    auto settings = settingsWith (5.0f, 0.0f);
    const auto generation = store->getKernelGeneration();

    // Changes frequency, count and slope, writes until the new kernel is adopted, then does a mono
    // write and a restart. All of this runs inside the real-time check.
    const auto work = [&] {
        settings.crossoverFrequencies[2] = 1500.0;
        settings.crossoverCount = 3.0f;
        settings.slope = 6.0f;
        // Until the designer thread's kernel arrives, however little of the processor it gets.
        wek::test::repeatUntil (0, [&] { return store->getKernelGeneration() != generation; },
                                [&] (int) { store->writeChunk (channels, 2, 512, settings); });
        store->writeChunk (channels, 1, 512, settings);
        store->restart();
    };
    EXPECT_REALTIME_SAFE (work());
    if (! wek::test::AudioThreadGuard::available())
        work(); // sanitizer builds have no guard; the behaviour below is still checked
    // The kernel generation must have moved whichever path ran the work.
    EXPECT_NE (store->getKernelGeneration(), generation);
}

//==============================================================================
// A writer thread against a reader thread; run under ThreadSanitizer.

TEST (MultibandScopConcurrency, ReaderNeverSeesDataOlderThanItsWindowOrTornPositions)
{
    auto store = makeStore();
    // More than four ring lengths, and on until the reader has copied often enough while the writer
    // wrote (however little of the processor it gets beside it), as long as the ramp stays exact in float.
    constexpr int chunk = 1024, leastChunks = 2400, mostChunks = (1 << 24) / chunk, wantedCopies = 100;
    // total counts samples handed to the writer, and writing stays true until its last chunk has
    // gone out.
    std::atomic<std::uint64_t> total { 0 };
    std::atomic<bool> writing { true };
    std::atomic<int> copiesWhileWriting { 0 };

    std::thread writer ([&] {
        std::vector<float> left (chunk), right (chunk);
        wek::test::repeatUntil (leastChunks, [&] { return copiesWhileWriting.load() >= wantedCopies || total.load() >= (std::uint64_t) mostChunks * chunk; },
                                [&] (int)
        {
            // Counted before the chunk goes out: the reader never gets past the count.
            const auto written = total.fetch_add (chunk);
            for (std::size_t i = 0; i < left.size(); ++i)
            {
                left[i] = (float) (written + i);
                right[i] = -left[i];
            }
            const float* channels[] = { left.data(), right.data() };
            store->writeChunk (channels, 2, chunk, settingsWith (0.0f));
        });
        // The flag is cleared only after the last write, so the reader's loop runs until it has
        // caught up with total.
        writing.store (false);
    });

    MultibandScop::SampleBatch batch, peaks;
    std::uint64_t position = 0, peakPosition = 0, lastEnd = 0;
    std::size_t failures = 0;
    while (writing.load() || position < total.load())
    {
        const auto before = position;
        // A copy counts as concurrent only if writing was true both before and after it.
        const bool wasWriting = writing.load();
        store->copySince (batch, position);
        store->copyWidebandPeaksSince (peaks, peakPosition);
        if (wasWriting && writing.load())
            ++copiesWhileWriting;

        if (position < lastEnd || position % chunk != 0 || position > total.load())
            ++failures; // positions only grow and stand at chunk ends
        lastEnd = position;

        const auto count = batch.vectors[12].size();
        const auto start = position - count;
        // A copy never returns more than a ring and never starts before where the reader stood.
        // When the reader fell more than a ring behind, it gets exactly a full ring.
        if (count > MultibandScop::ringLength || start < before || (before + MultibandScop::ringLength < position && count != MultibandScop::ringLength))
            ++failures;

        // Each slot holds the sample the reader asked for, or one a lap newer: never older. The
        // vectors are copied one after the other, so each may have been lapped on its own.
        for (const auto& [vector, sign] : { std::pair { 0, 1.0f }, std::pair { 1, -1.0f }, std::pair { 12, 1.0f },
                                            std::pair { 13, -1.0f }, std::pair { 15, 1.0f }, std::pair { 19, 1.0f } })
        {
            if (batch.vectors[(std::size_t) vector].size() != count)
                ++failures;
            for (std::size_t i = 0; i < count && failures == 0; ++i)
            {
                // The sign undoes the negated channel, so each value is a ramp index. Asked index
                // 5 may hold 5 or 5 + ringLength, but never 4.
                const auto value = (std::uint64_t) (sign * batch.vectors[(std::size_t) vector][i]);
                const auto asked = start + i;
                if (value < asked || (value - asked) % MultibandScop::ringLength != 0)
                    ++failures;
            }
        }
        // Left maxima are ramp values, so each must come from a sample below 64 times the peak
        // position just read.
        for (auto v : peaks.vectors[16])
            if ((std::uint64_t) v >= peakPosition * 64)
                ++failures;
        // The loop stops at the first failure so that later checks do not pile up on a broken
        // state.
        if (failures > 0)
            break;
    }
    writer.join();

    EXPECT_EQ (failures, 0u);
    // After the writer stops, the reader must end exactly at the last sample counted.
    EXPECT_EQ (position, total.load());
    EXPECT_GE (copiesWhileWriting.load(), wantedCopies) << "copies while the writer wrote, in " << total.load() / chunk << " chunks";
}

//==============================================================================
// Teardown with the designer busy; run under AddressSanitizer and LeakSanitizer.

TEST (MultibandScopLifetime, DestructionWithTheDesignerBusyIsClean)
{
    // Each of the three rounds writes with slopes from -10 to 9 to keep the designer busy. Round 1
    // also prepares again at 96000 in the middle, and each round ends by destroying its store.
    for (int round = 0; round < 3; ++round)
    {
        auto store = std::make_unique<MultibandScop>();
        store->prepare (44100.0);
        const auto x = noise (256, 111);
        for (int step = 0; step < 20; ++step)
            write (*store, x, x, settingsWith (5.0f, (float) step - 10.0f), 256);
        if (round == 1)
            store->prepare (96000.0);
        write (*store, x, x, settingsWith (5.0f, 12.0f), 256);
        MultibandScop::SampleBatch batch;
        std::uint64_t position = 0;
        store->copySince (batch, position);
    }
}

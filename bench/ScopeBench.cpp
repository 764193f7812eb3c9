/*
 * Times the scope's DSP stages per stereo sample, and compares them with a plain double-precision
 * biquad cascade. These stages are the slope compensator at two rates and a five-crossover
 * Linkwitz-Riley split, run per sample and per block. Kernel design is timed at four rates.
 * Writing one second into a `MultibandScop` store is compared with running its filters alone, and
 * copying a second back out is compared with copying plain vectors. Per-sample stages report a
 * "per_sample" counter.
 */
#include "BenchSupport.h"
#include "engines/MultibandScop.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <thread>
#include <vector>

namespace
{
constexpr int scopeRate = 48000;
constexpr std::size_t blockLength = 4096;
constexpr std::size_t chunkLength = 512;
// One slope shared by the compensator, kernel design and store settings, so all of them measure
// the same configuration.
constexpr float benchSlope = 3.0f;

std::vector<float> benchNoise (std::size_t count, unsigned seed)
{
    // A fixed seed per call: seeds 1 and 2 give every per-sample benchmark the same left and right
    // inputs.
    std::mt19937 engine (seed);
    std::uniform_real_distribution<float> distribution (-0.5f, 0.5f);
    std::vector<float> samples (count);
    for (auto& s : samples)
        s = distribution (engine);
    return samples;
}

/** Reports the time per stereo sample as the counter "per_sample" (seconds). */
void countSamples (benchmark::State& state, std::size_t samplesPerIteration)
{
    // kIsIterationInvariantRate multiplies the count by the iterations and divides by elapsed
    // time, giving samples per second; kInvert turns that into seconds per sample. For example,
    // 4096 samples in 41 µs gives about 1e-8.
    state.counters["per_sample"] = benchmark::Counter ((double) samplesPerIteration,
                                                       benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

wek::dsp::LinkwitzRileyCrossover makeCrossover (double rate)
{
    wek::dsp::LinkwitzRileyCrossover crossover;
    crossover.sampleRate = rate;
    crossover.crossoverCount = 5;
    // Five crossovers split the signal into six bands.
    crossover.setCrossoverFrequencies (wek::dsp::LinkwitzRileyCrossover::defaultFrequencies);
    return crossover;
}

//==============================================================================
void BM_SlopeCompensator (benchmark::State& state)
{
    auto compensator = std::make_unique<wek::scop::SlopeCompensator>();
    compensator->prepare ((double) state.range (0), false);
    compensator->setSlope (benchSlope);
    const auto left = benchNoise (blockLength, 1), right = benchNoise (blockLength, 2);
    for (auto _ : state)
        for (std::size_t i = 0; i < blockLength; ++i)
            benchmark::DoNotOptimize (compensator->filterSample (left[i], right[i]));
    countSamples (state, blockLength);
}
BENCHMARK (BM_SlopeCompensator)->Arg (48000)->Arg (192000);

void BM_Crossover5 (benchmark::State& state)
{
    auto crossover = makeCrossover (scopeRate);
    const auto left = benchNoise (blockLength, 1), right = benchNoise (blockLength, 2);
    for (auto _ : state)
        for (std::size_t i = 0; i < blockLength; ++i)
            benchmark::DoNotOptimize (crossover.processSample (left[i], right[i]));
    countSamples (state, blockLength);
}
BENCHMARK (BM_Crossover5);

/** The same crossover run a block at a time, as the scope store runs it. */
void BM_Crossover5Blocks (benchmark::State& state)
{
    auto crossover = makeCrossover (scopeRate);
    const auto left = benchNoise (blockLength, 1), right = benchNoise (blockLength, 2);
    // The block interface takes double input, so the float noise is widened once, outside the
    // timed loop.
    const std::vector<double> l (left.begin(), left.end()), r (right.begin(), right.end());
    std::vector<double> bands (blockLength * 2 * wek::dsp::LinkwitzRileyCrossover::maxBands);
    for (auto _ : state)
    {
        // 4096 / 512 gives 8 calls per iteration, matching the chunked way the comment above
        // describes.
        for (std::size_t start = 0; start < blockLength; start += chunkLength)
            crossover.processBlock (l.data() + start, r.data() + start, chunkLength, bands.data() + start * 12);
        benchmark::DoNotOptimize (bands.data());
    }
    countSamples (state, blockLength);
}
BENCHMARK (BM_Crossover5Blocks);

/** The reference: a plain direct-form I biquad cascade with as many sections as the crossover runs
    at five crossovers (40 for the split, 80 for the compensation), per channel, in double. */
void BM_BiquadReference (benchmark::State& state)
{
    constexpr std::size_t sections = 120;
    struct Biquad
    {
        // The feedback polynomial z² − 0.6z + 0.2 has roots of magnitude √0.2 ≈ 0.45, inside the
        // unit circle. The cascade therefore stays bounded while its state carries across
        // iterations.
        double b0 = 0.2, b1 = 0.4, b2 = 0.2, a1 = -0.6, a2 = 0.2;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        double run (double x) noexcept
        {
            const auto y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            return y;
        }
    };
    std::vector<Biquad> left (sections), right (sections);
    const auto inLeft = benchNoise (blockLength, 1), inRight = benchNoise (blockLength, 2);
    for (auto _ : state)
        for (std::size_t i = 0; i < blockLength; ++i)
        {
            // Inputs are widened to double, so the cascade runs in the same precision as the
            // crossover.
            double l = inLeft[i], r = inRight[i];
            for (std::size_t s = 0; s < sections; ++s)
            {
                l = left[s].run (l);
                r = right[s].run (r);
            }
            benchmark::DoNotOptimize (l);
            benchmark::DoNotOptimize (r);
        }
    countSamples (state, blockLength);
}
BENCHMARK (BM_BiquadReference);

void BM_KernelDesign (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (wek::scop::SlopeCompensator::designKernel ((double) state.range (0), benchSlope));
}
BENCHMARK (BM_KernelDesign)->Arg (44100)->Arg (48000)->Arg (96000)->Arg (192000)->Unit (benchmark::kMillisecond);

//==============================================================================
/** A store prepared at 48 kHz with the tilt kernel already adopted. */
std::unique_ptr<wek::MultibandScop> makeScope (const wek::MultibandScop::ChunkSettings& settings)
{
    auto store = std::make_unique<wek::MultibandScop>();
    store->prepare (scopeRate);
    const std::vector<float> silence (chunkLength, 0.0f);
    const float* channels[] = { silence.data(), silence.data() };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    // Silent chunks are written every 1 ms until the kernel generation leaves 0. After 10 s the
    // store is returned even if that never happens.
    while (store->getKernelGeneration() == 0 && std::chrono::steady_clock::now() < deadline)
    {
        store->writeChunk (channels, 2, (int) chunkLength, settings);
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return store;
}

wek::MultibandScop::ChunkSettings scopeSettings()
{
    wek::MultibandScop::ChunkSettings settings;
    // Five crossovers, as in makeCrossover, so the write and filters-only runs do the same split.
    settings.crossoverCount = 5.0f;
    settings.slope = benchSlope;
    return settings;
}

void BM_ScopeWriteSecond (benchmark::State& state)
{
    const auto settings = scopeSettings();
    auto store = makeScope (settings);
    const auto left = benchNoise (scopeRate, 3), right = benchNoise (scopeRate, 4);
    for (auto _ : state)
        for (std::size_t start = 0; start < left.size(); start += chunkLength)
        {
            const float* channels[] = { left.data() + start, right.data() + start };
            // 48000 samples form 93 full chunks of 512 and a last one of 384, which the min sizes
            // correctly.
            store->writeChunk (channels, 2, (int) std::min (chunkLength, left.size() - start), settings);
        }
    countSamples (state, left.size());
}
BENCHMARK (BM_ScopeWriteSecond)->Unit (benchmark::kMillisecond);

/** The filters of the store alone: the compensator and the crossover on the same second. */
void BM_ScopeFiltersOnly (benchmark::State& state)
{
    auto compensator = std::make_unique<wek::scop::SlopeCompensator>();
    compensator->prepare (scopeRate, false);
    compensator->setSlope (benchSlope);
    auto crossover = makeCrossover (scopeRate);
    const auto left = benchNoise (scopeRate, 3), right = benchNoise (scopeRate, 4);
    for (auto _ : state)
        for (std::size_t i = 0; i < left.size(); ++i)
        {
            const auto filtered = compensator->filterSample (left[i], right[i]);
            benchmark::DoNotOptimize (crossover.processSample (filtered.first, filtered.second));
        }
    countSamples (state, left.size());
}
BENCHMARK (BM_ScopeFiltersOnly)->Unit (benchmark::kMillisecond);

void BM_ScopeCopySecond (benchmark::State& state)
{
    const auto settings = scopeSettings();
    auto store = makeScope (settings);
    const auto left = benchNoise (scopeRate, 5);
    for (std::size_t start = 0; start < left.size(); start += chunkLength)
    {
        const float* channels[] = { left.data() + start };
        store->writeChunk (channels, 1, (int) chunkLength, settings);
    }
    wek::MultibandScop::SampleBatch batch;
    for (auto _ : state)
    {
        // The read position is set one second behind the write position on every iteration, so
        // each pass copies the same 48,000 samples.
        std::uint64_t position = store->getWritePosition() - (std::uint64_t) scopeRate;
        store->copySince (batch, position);
        // Index 19 is the last of the twenty vectors.
        benchmark::DoNotOptimize (batch.vectors[19].data());
    }
}
BENCHMARK (BM_ScopeCopySecond)->Unit (benchmark::kMicrosecond);

/** The reference for the copy: the same twenty vectors of one second copied from plain arrays. */
void BM_PlainCopySecond (benchmark::State& state)
{
    // Every vector is a copy of the same second of noise; only the copy cost matters here.
    std::vector<std::vector<float>> source (wek::MultibandScop::batchVectorCount, benchNoise (scopeRate, 6));
    wek::MultibandScop::SampleBatch batch;
    for (auto _ : state)
    {
        for (std::size_t v = 0; v < source.size(); ++v)
            batch.vectors[v].assign (source[v].begin(), source[v].end());
        benchmark::DoNotOptimize (batch.vectors[19].data());
    }
}
BENCHMARK (BM_PlainCopySecond)->Unit (benchmark::kMicrosecond);
} // namespace

WEK_BENCH_RATIO ("BM_SlopeCompensator/48000", "BM_BiquadReference");
WEK_BENCH_RATIO ("BM_SlopeCompensator/192000", "BM_BiquadReference");
WEK_BENCH_RATIO ("BM_Crossover5", "BM_BiquadReference");
WEK_BENCH_RATIO ("BM_Crossover5Blocks", "BM_BiquadReference");
// The store write is read against its own filters on the same second, so the ratio shows what the
// store adds around them.
WEK_BENCH_RATIO ("BM_ScopeWriteSecond", "BM_ScopeFiltersOnly");
WEK_BENCH_RATIO ("BM_ScopeCopySecond", "BM_PlainCopySecond");

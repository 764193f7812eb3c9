/*
 * Times two parts of the offline playback path, each against a plain reference loop of about the
 * same arithmetic. The first pair builds the resampler's kernel table and compares it with a loop
 * over as many sines and cosines. The second pair renders blocks through a playback renderer bound
 * to a test ARA host, across stretch ratios and region counts. It compares them with a bare FIR
 * that has the same multiply-adds per region. Each `WEK_BENCH_RATIO` names a measured benchmark
 * and the reference it is read against.
 */
#include "BenchSupport.h"
#include "offline/BandlimitedResampler.h"
#include "offline/DocumentController.h"
#include "offline/PlaybackRenderer.h"
#include "platform/ara/AraTestHost.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
// Shared by both render benchmarks: the reference FIR runs over blocks of the same length and
// rate.
constexpr int blockSize = 512;
constexpr double renderRate = 48000.0;

void BM_KernelTable (benchmark::State& state)
{
    for (auto _ : state)
    {
        // A fresh table is constructed each iteration, so the whole build is inside the timed
        // loop.
        wek::offline::BandlimitedResampler::KernelTable table;
        // Reading one value of the result keeps the construction from being optimized away.
        benchmark::DoNotOptimize (table.kernel (15, 512)[64]);
    }
}
BENCHMARK (BM_KernelTable)->Unit (benchmark::kMillisecond);

/** The same number of sines and cosines as the table, in a plain loop. */
void BM_KernelTableReference (benchmark::State& state)
{
    // 16 × 513 × 128 = 1,050,624 values.
    constexpr std::size_t count = (std::size_t) 16 * 513 * 128;
    std::vector<float> values (count);
    for (auto _ : state)
    {
        for (std::size_t i = 0; i < count; ++i)
        {
            // x steps by 1e-5, so the last value is about 10.5; the x + 1 below keeps the divisor
            // at 1 or more, including at i = 0.
            const auto x = (double) i * 1e-5;
            values[i] = (float) (std::sin (x) / (x + 1.0) * (0.42 + 0.5 * std::cos (x) + 0.08 * std::cos (2.0 * x)));
        }
        benchmark::DoNotOptimize (values.data());
    }
}
BENCHMARK (BM_KernelTableReference)->Unit (benchmark::kMillisecond);
WEK_BENCH_RATIO ("BM_KernelTable", "BM_KernelTableReference");

struct Extension : juce::AudioProcessorARAExtension
{
};

/** Renders one 512-sample stereo block at 48 kHz with regions of stretch ratio = range(0) / 1000
    over 48 kHz stereo sources, the same playhead each time so that the read-ahead stays full. */
void BM_PlaybackRender (benchmark::State& state)
{
    // For example, range(0) = 1088 gives a ratio of 1.088.
    const auto ratio = (double) state.range (0) / 1000.0;
    const auto regionCount = (int) state.range (1);

    wek::ara::TestHost host (createARAFactory());
    std::vector<juce::ARAPlaybackRegion*> regions;
    for (int k = 0; k < regionCount; ++k)
    {
        wek::ara::TestHost::AudioSourceSpec spec;
        spec.persistentId = spec.name = "s" + std::to_string (k);
        spec.sampleRate = renderRate;
        // 12 s at 48 kHz is 576,000 samples per channel, more than the 2 × 4.0 = 8 s of source the
        // largest ratio reads.
        spec.samples.setSize (2, (int) renderRate * 12);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < spec.samples.getNumSamples(); ++i)
                spec.samples.setSample (c, i, (float) (0.1 * std::sin (0.01 * i * (c + 1) + k)));
        auto* source = host.addAudioSource (std::move (spec));
        // Each region plays 2 s from the start of the timeline and reads 2 × ratio seconds of
        // source from offset 0.01·k; with ratio 2.0 it reads 4 s of source in 2 s.
        regions.push_back (host.addPlaybackRegion (host.addAudioModification (source, "m" + std::to_string (k)), nullptr, 0.0, 2.0, 0.01 * k,
                                                   2.0 * ratio));
    }

    Extension extension;
    // The renderer is fetched only after binding in the playback renderer role, and regions are
    // added to it before prepareToPlay.
    host.bind (extension, ARA::kARAPlaybackRendererRole);
    auto& renderer = *extension.getPlaybackRenderer<wek::offline::PlaybackRenderer>();
    for (auto* region : regions)
        renderer.addPlaybackRegion (region);
    renderer.prepareToPlay (renderRate, blockSize, 2, juce::AudioProcessor::ProcessingPrecision::singlePrecision);

    juce::AudioBuffer<float> block (2, blockSize);
    juce::AudioPlayHead::PositionInfo position;
    // 24,000 samples is 0.5 s, inside every region's 2 s span.
    position.setTimeInSamples ((juce::int64) renderRate / 2);
    position.setIsPlaying (false);
    renderer.processBlock (block, juce::AudioProcessor::Realtime::yes, position);
    // Polls for up to about 5 s (5000 × 1 ms) until the read-ahead covers one block of source plus
    // 300 samples, e.g. 512 × 4.0 + 300 = 2348 at ratio 4. If it never does, timing starts anyway.
    for (int i = 0; i < 5000 && ! renderer.isReadAheadReady ((int) (blockSize * ratio) + 300); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    // The position is never advanced, so every timed block renders the same span.
    position.setIsPlaying (true);

    for (auto _ : state)
        if (! renderer.processBlock (block, juce::AudioProcessor::Realtime::yes, position))
        {
            // A false return from processBlock ends the run, so a failing configuration reports an
            // error instead of a time.
            state.SkipWithError ("a block failed");
            break;
        }
    renderer.releaseResources();
}
// The product gives eight runs named like BM_PlaybackRender/1088/8, the names the ratio lines at
// the end refer to.
BENCHMARK (BM_PlaybackRender)
    ->ArgsProduct ({ { 1000, 1088, 2000, 4000 }, { 1, 8 } })
    ->Unit (benchmark::kMicrosecond);

/** A plain 128-tap FIR over one 512-sample stereo block per region: the multiply-adds of the
    interpolation without the reading, phase choice or mixing. */
void BM_PlaybackRenderReference (benchmark::State& state)
{
    const auto regionCount = (int) state.range (0);
    // The 128 extra input samples keep input[i + l] in range: the largest index is 511 + 127 =
    // 639.
    std::vector<float> input ((size_t) blockSize + 128), kernel (128), output ((size_t) blockSize);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = (float) std::sin (0.01 * (double) i);
    for (size_t i = 0; i < kernel.size(); ++i)
        kernel[i] = 1.0f / 128.0f;
    for (auto _ : state)
        for (int r = 0; r < regionCount * 2; ++r)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                float sum = 0.0f;
                for (int l = 0; l < 128; ++l)
                    sum += input[(size_t) (i + l)] * kernel[(size_t) l];
                output[(size_t) i] = sum;
            }
            benchmark::DoNotOptimize (output.data());
        }
}
// Args 1 and 8 match the region counts of the render runs.
BENCHMARK (BM_PlaybackRenderReference)->Arg (1)->Arg (8)->Unit (benchmark::kMicrosecond);
} // namespace

// Each render run, at any ratio, is read against the reference with the same region count.
WEK_BENCH_RATIO ("BM_PlaybackRender/1000/1", "BM_PlaybackRenderReference/1");
WEK_BENCH_RATIO ("BM_PlaybackRender/1088/1", "BM_PlaybackRenderReference/1");
WEK_BENCH_RATIO ("BM_PlaybackRender/2000/1", "BM_PlaybackRenderReference/1");
WEK_BENCH_RATIO ("BM_PlaybackRender/4000/1", "BM_PlaybackRenderReference/1");
WEK_BENCH_RATIO ("BM_PlaybackRender/1000/8", "BM_PlaybackRenderReference/8");
WEK_BENCH_RATIO ("BM_PlaybackRender/1088/8", "BM_PlaybackRenderReference/8");
WEK_BENCH_RATIO ("BM_PlaybackRender/2000/8", "BM_PlaybackRenderReference/8");
WEK_BENCH_RATIO ("BM_PlaybackRender/4000/8", "BM_PlaybackRenderReference/8");

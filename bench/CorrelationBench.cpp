#include "BenchSupport.h"
#include "engines/CorrProcessor.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
/** One realtime correlation frame (PHASE) per iteration (one hop of N/4 samples at the default overlap):
    ring write, windowing, two FFTs, the measure of the mode, smoothing, minimum and publication.
    The reference, BM_FftwReference/<N>, is defined with the spectrum benchmarks. */
void BM_CorrelationFrame (benchmark::State& state)
{
    const auto n = (int) state.range (0);
    auto processor = std::make_unique<wek::corr::CorrProcessor>();
    processor->prepare (48000.0);

    wek::corr::CorrProcessor::RealtimeSettings settings;
    settings.sizeIndex = wek::fft::StereoFftStream::sizeIndexForFftSize (n);
    settings.overlap = 0.75f;
    settings.mode = wek::corr::CorrProcessor::PHASE;

    juce::AudioBuffer<float> noise (2, n);
    juce::Random random (5);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < n; ++i)
            noise.setSample (channel, i, random.nextFloat() * 2.0f - 1.0f);
    processor->processRealtimeChunk (noise, settings, false);

    const auto hop = wek::fft::StereoFftStream::overlapHop (n, settings.overlap);
    const juce::AudioBuffer<float> chunk (noise.getArrayOfWritePointers(), 2, hop);

    const auto framesBefore = processor->frameCounter.load();
    for (auto _ : state)
    {
        processor->processRealtimeChunk (chunk, settings, false);
        benchmark::ClobberMemory();
    }
    if (processor->frameCounter.load() - framesBefore != (std::uint64_t) state.iterations())
        state.SkipWithError ("not one frame per iteration");
}
BENCHMARK (BM_CorrelationFrame)->Arg (512)->Arg (4096)->Arg (16384)->Unit (benchmark::kMicrosecond);

WEK_BENCH_RATIO ("BM_CorrelationFrame/512", "BM_FftwReference/512");
WEK_BENCH_RATIO ("BM_CorrelationFrame/4096", "BM_FftwReference/4096");
WEK_BENCH_RATIO ("BM_CorrelationFrame/16384", "BM_FftwReference/16384");
} // namespace

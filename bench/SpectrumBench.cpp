#include "BenchSupport.h"
#include "engines/SpecProcessor.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <memory>

namespace
{
constexpr double sampleRate = 48000.0;

/** Noise in both channels, different per channel. */
juce::AudioBuffer<float> makeNoise (int samples)
{
    juce::AudioBuffer<float> buffer (2, samples);
    juce::Random random (11);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (channel, i, random.nextFloat() * 2.0f - 1.0f);
    return buffer;
}

int sizeIndexOf (int fftSize) { return wek::fft::StereoFftStream::sizeIndexForFftSize (fftSize); }

/** The reference: the two bare forward real FFTs of one stereo frame, FFTW single precision with a
    measured plan, out of place on aligned buffers. */
void BM_FftwReference (benchmark::State& state)
{
    const auto n = (int) state.range (0);
    auto* inLeft = fftwf_alloc_real ((size_t) n);
    auto* inRight = fftwf_alloc_real ((size_t) n);
    auto* outLeft = fftwf_alloc_complex ((size_t) n / 2 + 1);
    auto* outRight = fftwf_alloc_complex ((size_t) n / 2 + 1);
    auto* plan = fftwf_plan_dft_r2c_1d (n, inLeft, outLeft, FFTW_MEASURE);

    const auto noise = makeNoise (n);
    std::copy (noise.getReadPointer (0), noise.getReadPointer (0) + n, inLeft);
    std::copy (noise.getReadPointer (1), noise.getReadPointer (1) + n, inRight);

    for (auto _ : state)
    {
        fftwf_execute_dft_r2c (plan, inLeft, outLeft);
        fftwf_execute_dft_r2c (plan, inRight, outRight);
        benchmark::DoNotOptimize (outLeft);
        benchmark::DoNotOptimize (outRight);
        benchmark::ClobberMemory();
    }

    fftwf_destroy_plan (plan);
    fftwf_free (outRight);
    fftwf_free (outLeft);
    fftwf_free (inRight);
    fftwf_free (inLeft);
}
BENCHMARK (BM_FftwReference)->Arg (512)->Arg (4096)->Arg (16384)->Unit (benchmark::kMicrosecond);

/** One live spectrum frame of the realtime feed: each iteration pushes one hop (N/4 samples at the
    default overlap), which completes exactly one frame: ring write, windowing, two FFTs, the five
    channel views, averaging, maximum-hold and publication. */
void BM_SpectrumFrame (benchmark::State& state)
{
    const auto n = (int) state.range (0);
    auto processor = std::make_unique<wek::spec::SpecProcessor>();
    processor->prepare (sampleRate);

    wek::spec::SpecProcessor::RealtimeSettings settings;
    settings.sizeIndex = sizeIndexOf (n);
    settings.overlap = 0.75f;

    const auto noise = makeNoise (n);
    processor->processRealtimeChunk (noise, settings, false); // fills the stream
    const auto hop = wek::fft::StereoFftStream::overlapHop (n, settings.overlap);
    juce::AudioBuffer<float> chunk (2, hop);
    chunk.copyFrom (0, 0, noise, 0, 0, hop);
    chunk.copyFrom (1, 0, noise, 1, 0, hop);

    const auto framesBefore = processor->liveFrameCounter.load();
    for (auto _ : state)
    {
        processor->processRealtimeChunk (chunk, settings, false);
        benchmark::ClobberMemory();
    }
    if (processor->liveFrameCounter.load() - framesBefore != (std::uint64_t) state.iterations())
        state.SkipWithError ("not one frame per iteration");
}
BENCHMARK (BM_SpectrumFrame)->Arg (512)->Arg (4096)->Arg (16384)->Unit (benchmark::kMicrosecond);

WEK_BENCH_RATIO ("BM_SpectrumFrame/512", "BM_FftwReference/512");
WEK_BENCH_RATIO ("BM_SpectrumFrame/4096", "BM_FftwReference/4096");
WEK_BENCH_RATIO ("BM_SpectrumFrame/16384", "BM_FftwReference/16384");
} // namespace

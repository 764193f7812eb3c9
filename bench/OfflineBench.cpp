// The offline accumulations on 48 kHz stereo noise, each reporting its multiple of realtime
// ("x_realtime": seconds of audio analysed per second of wall time on one core).
//
// Each iteration analyses a 10 s stretch on fresh engines, read in blocks of 4096 samples as the
// drivers read sources. Making and preparing the engines (once per analysis: arrays, windows,
// rings, the tilt kernel) is timed apart, in BM_OfflineSetUp. Every accumulation then costs the
// same per block however long the run (the running sums, histograms, envelopes and map buckets
// have a fixed size), so 10 minutes take 60 times as long: time for 10 minutes = set-up +
// 600 s / x_realtime. The scope and the map keep the column density of 1920 columns over 10
// minutes: 32 columns over the 10 s stretch.
//
// References in the same run: BM_OfflineReadReference, what reading the stretch costs by itself
// (copying every block and clearing non-finite samples, as the drivers do before any engine), and
// for the scope BM_OfflineScopeRealtimeReference, the realtime scope page on the same stretch, and for
// the spectrum BM_OfflineSpectrumFftwReference, one stereo FFTW pair per hop.

#include "BenchSupport.h"
#include "offline/OfflineAccumulation.h"
#include "offline/ScopAccumulation.h"
#include "offline/SpectrogramMapWriter.h"
#include "processor/PluginProcessor.h"
#include "tests/support/SetParameter.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <chrono>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr double stretchSeconds = 10.0;
constexpr int stretch = (int) (rate * stretchSeconds);
constexpr int blockSize = 4096;
/** 1920 columns over 10 minutes, scaled to the stretch. */
constexpr std::uint64_t stretchColumns = 32;

const juce::AudioBuffer<float>& noise()
{
    static const auto buffer = [] {
        juce::AudioBuffer<float> b (2, stretch);
        std::mt19937 engine (7);
        std::uniform_real_distribution<float> distribution (-0.5f, 0.5f);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < stretch; ++i)
                b.setSample (c, i, distribution (engine));
        return b;
    }();
    return buffer;
}

/** Calls feed (block, offset) for every block of the stretch, copied into a block buffer and
    cleaned of non-finite samples first, as the drivers hand them over. */
template <typename Feed>
void readStretch (juce::AudioBuffer<float>& block, Feed&& feed)
{
    const auto& source = noise();
    for (int start = 0; start < stretch; start += blockSize)
    {
        const auto count = std::min (blockSize, stretch - start);
        block.setSize (2, count, false, false, true);
        for (int c = 0; c < 2; ++c)
        {
            auto* out = block.getWritePointer (c);
            const auto* in = source.getReadPointer (c, start);
            for (int i = 0; i < count; ++i)
                out[i] = std::isfinite (in[i]) ? in[i] : 0.0f;
        }
        feed (block, start);
    }
}

void reportRealtime (benchmark::State& state)
{
    state.counters["x_realtime"] = benchmark::Counter (stretchSeconds, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_OfflineReadReference (benchmark::State& state)
{
    juce::AudioBuffer<float> block (2, blockSize);
    for (auto _ : state)
        readStretch (block, [] (const juce::AudioBuffer<float>& b, int) { benchmark::DoNotOptimize (b.getReadPointer (1)[7]); });
    reportRealtime (state);
}
BENCHMARK (BM_OfflineReadReference)->Unit (benchmark::kMillisecond);

/** Runs the block feed over the stretch, `passes` times, on a fresh result made by `make` (the
    correlation's second pass starts after the first). */
template <typename Make>
void runFeed (benchmark::State& state, Make&& make, bool spectrum, bool correlation, bool levels, int passes = 1,
              const wek::offline::LvlsConfig& config = {})
{
    juce::AudioBuffer<float> block (2, blockSize);
    for (auto _ : state)
    {
        state.PauseTiming();
        auto result = make();
        // The first block prepares the engine: an empty one does only that.
        wek::offline::processBlock (result, juce::AudioBuffer<float> (2, 0), rate, spectrum, correlation, levels, config);
        state.ResumeTiming();
        for (int pass = 0; pass < passes; ++pass)
        {
            if (pass > 0)
                result.corr->beginOfflineMinimumPass();
            readStretch (block, [&] (const juce::AudioBuffer<float>& b, int)
                         { wek::offline::processBlock (result, b, rate, spectrum, correlation, levels, config); });
        }
        benchmark::DoNotOptimize (&result);
    }
    reportRealtime (state);
}

/** The whole-analysis mean spectrum at FFT 16384 and overlap 0.95 (hop 819). */
void BM_OfflineSpectrum (benchmark::State& state)
{
    runFeed (state, [] {
        wek::offline::AnalysisResult result;
        result.spec = std::make_shared<wek::spec::SpecProcessor>();
        result.specFftSize = 16384;
        result.specOverlap = 0.95f;
        return result;
    }, true, false, false);
}
BENCHMARK (BM_OfflineSpectrum)->Unit (benchmark::kMillisecond);

/** The reference of BM_OfflineSpectrum: one stereo pair of bare forward FFTs of 16384 (FFTW single
    precision, measured plan, out of place on aligned buffers) per hop of 819 samples over the
    stretch, as many pairs as the mean spectrum makes frames. */
void BM_OfflineSpectrumFftwReference (benchmark::State& state)
{
    constexpr int n = 16384;
    const auto hop = wek::fft::StereoFftStream::overlapHop (n, 0.95f);
    const auto frames = (stretch - n) / hop + 1;
    auto* inLeft = fftwf_alloc_real ((size_t) n);
    auto* inRight = fftwf_alloc_real ((size_t) n);
    auto* outLeft = fftwf_alloc_complex ((size_t) n / 2 + 1);
    auto* outRight = fftwf_alloc_complex ((size_t) n / 2 + 1);
    auto* plan = fftwf_plan_dft_r2c_1d (n, inLeft, outLeft, FFTW_MEASURE);
    std::copy (noise().getReadPointer (0), noise().getReadPointer (0) + n, inLeft);
    std::copy (noise().getReadPointer (1), noise().getReadPointer (1) + n, inRight);

    for (auto _ : state)
        for (int frame = 0; frame < frames; ++frame)
        {
            fftwf_execute_dft_r2c (plan, inLeft, outLeft);
            fftwf_execute_dft_r2c (plan, inRight, outRight);
            benchmark::DoNotOptimize (outLeft);
            benchmark::DoNotOptimize (outRight);
            benchmark::ClobberMemory();
        }
    reportRealtime (state);

    fftwf_destroy_plan (plan);
    fftwf_free (outRight);
    fftwf_free (outLeft);
    fftwf_free (inRight);
    fftwf_free (inLeft);
}
BENCHMARK (BM_OfflineSpectrumFftwReference)->Unit (benchmark::kMillisecond);

/** Both correlation passes (mean, then minimum of the moving average) at FFT 2048, overlap 0.75. */
void BM_OfflineCorrelation (benchmark::State& state)
{
    runFeed (state, [] {
        wek::offline::AnalysisResult result;
        result.corr = std::make_shared<wek::corr::CorrProcessor>();
        return result;
    }, false, true, false, 2);
}
BENCHMARK (BM_OfflineCorrelation)->Unit (benchmark::kMillisecond);

/** The level meter with every part shown (peaks and RMS, loudness, metrics), whole run. */
void BM_OfflineLevels (benchmark::State& state)
{
    runFeed (state, [] {
        wek::offline::AnalysisResult result;
        result.lvls = std::make_shared<wek::lvls::LvlsProcessor>();
        return result;
    }, false, false, true, 1, { true, true, true, 300.0f, 1000.0f });
}
BENCHMARK (BM_OfflineLevels)->Unit (benchmark::kMillisecond);

/** Making and preparing each page's engines for one analysis at 48 kHz: argument 0 spectrum
    (FFT 16384), 1 correlation, 2 levels, 3 scope (six bands, tilt 3 dB per octave), 4 map writer
    at 1920 x 1080 with its spectrum processor. */
void BM_OfflineSetUp (benchmark::State& state)
{
    const auto page = state.range (0);
    const juce::AudioBuffer<float> empty (2, 0);
    for (auto _ : state)
    {
        wek::offline::AnalysisResult result;
        if (page == 0)
            result.spec = std::make_shared<wek::spec::SpecProcessor>(), result.specFftSize = 16384;
        else if (page == 1)
            result.corr = std::make_shared<wek::corr::CorrProcessor>();
        else if (page == 2)
            result.lvls = std::make_shared<wek::lvls::LvlsProcessor>();
        wek::offline::processBlock (result, empty, rate, page == 0, page == 1, page == 2, {});
        if (page == 3)
        {
            result.bandCount = 6;
            wek::offline::initialiseEnvelopes (result, 1920);
            wek::dsp::LinkwitzRileyCrossover crossover;
            wek::scop::SlopeCompensator compensator;
            wek::offline::prepareScopFilters (crossover, compensator, rate, wek::dsp::LinkwitzRileyCrossover::defaultFrequencies, 5, 3.0f);
            benchmark::DoNotOptimize (&compensator);
        }
        if (page == 4)
        {
            wek::offline::SpectrogramMap map;
            map.columns = 1920;
            map.rows = 1080;
            wek::offline::SpectrogramMapWriter writer (map);
            wek::spec::SpecProcessor spec;
            spec.prepare (rate);
            benchmark::DoNotOptimize (&writer);
        }
        benchmark::DoNotOptimize (&result);
    }
}
BENCHMARK (BM_OfflineSetUp)->DenseRange (0, 4)->Unit (benchmark::kMillisecond);

/** Six bands (five crossovers) and the wideband envelopes; argument: tilt in dB per octave. */
void BM_OfflineScope (benchmark::State& state)
{
    juce::AudioBuffer<float> block (2, blockSize);
    std::vector<std::uint64_t> columns ((std::size_t) blockSize);
    const auto slope = (float) state.range (0);
    for (auto _ : state)
    {
        state.PauseTiming();
        wek::offline::AnalysisResult result;
        result.bandCount = wek::offline::AnalysisResult::bandCountFor (5);
        wek::offline::initialiseEnvelopes (result, stretchColumns);
        wek::dsp::LinkwitzRileyCrossover crossover;
        wek::scop::SlopeCompensator compensator;
        wek::offline::prepareScopFilters (crossover, compensator, rate, wek::dsp::LinkwitzRileyCrossover::defaultFrequencies, 5, slope);
        state.ResumeTiming();
        readStretch (block, [&] (const juce::AudioBuffer<float>& b, int start)
        {
            for (int i = 0; i < b.getNumSamples(); ++i)
                columns[(std::size_t) i] = (std::uint64_t) (start + i) * stretchColumns / (std::uint64_t) stretch;
            wek::offline::accumulateScopBlock (result, crossover, compensator, columns.data(), b.getReadPointer (0), b.getReadPointer (1),
                                               b.getNumSamples());
        });
        wek::offline::finishEnvelopes (result);
        benchmark::DoNotOptimize (result.bandEnvelopes[5][0].maxima[3]);
    }
    reportRealtime (state);
}
BENCHMARK (BM_OfflineScope)->Arg (0)->Arg (3)->Unit (benchmark::kMillisecond);

/** The reference of BM_OfflineScope: the realtime scope page with the same settings (six bands, the
    same tilt) running the same stretch through the processor's audio callback in blocks of 512, so
    that the two costs per second of audio compare directly. */
void BM_OfflineScopeRealtimeReference (benchmark::State& state)
{
    constexpr int hostBlock = 512;
    PluginProcessor processor;
    wek::test::setPlainValue (processor, "module", 3.0f);
    wek::test::setPlainValue (processor, "scop/cross-count", 5.0f);
    wek::test::setPlainValue (processor, "scop/slope", (float) state.range (0));
    processor.prepareToPlay (rate, hostBlock);
    juce::AudioBuffer<float> block (2, hostBlock);
    juce::MidiBuffer midi;
    const auto feedStretch = [&]
    {
        const auto& source = noise();
        for (int start = 0; start < stretch; start += hostBlock)
        {
            const auto count = std::min (hostBlock, stretch - start);
            block.setSize (2, count, false, false, true);
            block.copyFrom (0, 0, source, 0, start, count);
            block.copyFrom (1, 0, source, 1, start, count);
            processor.processBlock (block, midi);
        }
    };

    // The designer thread hands the tilt kernel over at a block boundary: time the page with it.
    const auto generation = processor.scopeStore.getKernelGeneration();
    for (int attempt = 0; state.range (0) != 0 && processor.scopeStore.getKernelGeneration() == generation && attempt < 200; ++attempt)
    {
        feedStretch();
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    if (state.range (0) != 0 && processor.scopeStore.getKernelGeneration() == generation)
        state.SkipWithError ("the tilt kernel never arrived");

    for (auto _ : state)
    {
        feedStretch();
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }
    processor.releaseResources();
    reportRealtime (state);
}
BENCHMARK (BM_OfflineScopeRealtimeReference)->Arg (0)->Arg (3)->Unit (benchmark::kMillisecond);

/** The map pass at 1920 x 1080 (FFT 2048): the Gaussian map stream, frames placed by their
    centre into columns, the writer, and its finish; argument: time-oversampling factor (1 or 16). */
void BM_OfflineMapWriter (benchmark::State& state)
{
    constexpr int n = 2048;
    const auto factor = (double) state.range (0);
    juce::AudioBuffer<float> block (2, blockSize);
    const auto hop = std::max (1, (int) std::llround ((1.0 - (1.0 - 1.0 / factor)) * stretch / (double) stretchColumns));
    for (auto _ : state)
    {
        state.PauseTiming();
        auto map = std::make_shared<wek::offline::SpectrogramMap>();
        map->columns = stretchColumns;
        map->rows = 1080;
        map->fftSize = n;
        wek::offline::SpectrogramMapWriter writer (*map);
        wek::spec::SpecProcessor spec;
        spec.prepare (rate);
        state.ResumeTiming();
        int blockStart = 0;
        const std::function<void (const wek::fft::StereoFftFrame&)> place = [&] (const wek::fft::StereoFftFrame& frame)
        {
            const auto centre = blockStart + frame.endOffset - n / 2;
            if (centre < 0 || centre >= stretch)
                return;
            writer.addFrameAtColumn (frame, rate, std::min<std::uint64_t> (stretchColumns - 1, (std::uint64_t) centre * stretchColumns / (std::uint64_t) stretch));
        };
        readStretch (block, [&] (const juce::AudioBuffer<float>& b, int start)
        {
            blockStart = start;
            spec.processOfflineMapBlock (b, n, hop, place);
        });
        writer.finish();
        benchmark::DoNotOptimize (map->stView[5]);
    }
    reportRealtime (state);
}
BENCHMARK (BM_OfflineMapWriter)->Arg (1)->Arg (16)->Unit (benchmark::kMillisecond);

WEK_BENCH_RATIO ("BM_OfflineSpectrum", "BM_OfflineReadReference");
WEK_BENCH_RATIO ("BM_OfflineSpectrum", "BM_OfflineSpectrumFftwReference");
WEK_BENCH_RATIO ("BM_OfflineCorrelation", "BM_OfflineReadReference");
WEK_BENCH_RATIO ("BM_OfflineLevels", "BM_OfflineReadReference");
WEK_BENCH_RATIO ("BM_OfflineScope/0", "BM_OfflineReadReference");
WEK_BENCH_RATIO ("BM_OfflineScope/3", "BM_OfflineReadReference");
WEK_BENCH_RATIO ("BM_OfflineScope/0", "BM_OfflineScopeRealtimeReference/0");
WEK_BENCH_RATIO ("BM_OfflineScope/3", "BM_OfflineScopeRealtimeReference/3");
WEK_BENCH_RATIO ("BM_OfflineMapWriter/1", "BM_OfflineReadReference");
WEK_BENCH_RATIO ("BM_OfflineMapWriter/16", "BM_OfflineReadReference");
} // namespace

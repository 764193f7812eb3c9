// The whole offline analysis of one stereo source, end to end: the stand-in host document, one
// playback region, the host's sample reads in blocks of 4096, the page's engine and its
// finishing, as a worker runs it. Each reports its multiple of realtime ("x_realtime": seconds of
// audio analysed per second of wall time on one core).
//
// Each iteration analyses a 20 s region at 48 kHz. A run's cost is a fixed set-up (the engines,
// at most a few ms, see BM_OfflineSetUp) plus a per-block cost that does not grow with the length
// of the source, so 10 minutes take 30 times as long as the stretch: time for 10 minutes =
// 600 s / x_realtime (+ set-up).
//
// BM_OfflineAnalysis/<page>: 0 spectrum (FFT 16384, overlap 0.95, the heaviest setting),
// 1 correlation (both passes, FFT 2048), 2 levels (every part shown), 3 scope (six bands, tilt
// 3 dB per octave, 1920 columns per 10 minutes), 4 spectrum with the map (1920 x 1080, FFT 4096),
// 5 spectrum with the map as the view asks for it at a full-HD plot: the plot's width in columns
// and its height in rows (1920 x 1080) over the stretch, FFT 16384. Each also reports the result's
// memory ("result_MB", what the workers' cache budget weighs), about 104 MB for page 5.
// BM_OfflineAnalysisResampled/<page>: pages 0 to 2 with the 20 s region at 44.1 kHz after a
// 0.1 s region at 48 kHz that fixes the analysis rate, so the stretch goes through the kernel table.
//
// Reference in the same run: BM_OfflineAnalysisRead, reading the region through the same host
// reader in the same blocks without analysing it.

#include "BenchSupport.h"
#include "offline/PlaybackRegionAnalysis.h"
#include "platform/ara/AraTestHost.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
constexpr double stretchSeconds = 20.0;
constexpr std::uint64_t stretchColumns = 64; // 1920 columns over 10 minutes

wek::ara::TestHost::AudioSourceSpec noiseSource (const std::string& id, double rate, double seconds)
{
    wek::ara::TestHost::AudioSourceSpec spec;
    spec.persistentId = spec.name = id;
    spec.sampleRate = rate;
    spec.samples.setSize (2, (int) (rate * seconds));
    std::mt19937 engine (7);
    std::uniform_real_distribution<float> distribution (-0.5f, 0.5f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < spec.samples.getNumSamples(); ++i)
            spec.samples.setSample (c, i, distribution (engine));
    return spec;
}

/** A document holding the stretch at rate, after a short 48 kHz region when leadIn is set. */
struct Document
{
    explicit Document (double rate, bool leadIn)
    {
        auto* track = host.addRegionSequence ("Track", 0);
        double start = 0.0;
        if (leadIn)
        {
            auto* lead = host.addAudioSource (noiseSource ("lead", 48000.0, 0.1));
            regions.push_back (host.addPlaybackRegion (host.addAudioModification (lead, "lead-mod"), track, 0.0, 0.1));
            start = 0.1;
        }
        source = host.addAudioSource (noiseSource ("stretch", rate, stretchSeconds));
        regions.push_back (host.addPlaybackRegion (host.addAudioModification (source, "stretch-mod"), track, start, stretchSeconds));
    }

    wek::ara::TestHost host { createARAFactory() };
    juce::ARAAudioSource* source = nullptr;
    std::vector<juce::ARAPlaybackRegion*> regions;
};

wek::offline::AnalysisRequest requestFor (std::int64_t page)
{
    wek::offline::AnalysisRequest request;
    request.module = (std::uint8_t) std::min<std::int64_t> (page, 3);
    request.takeSlot = 1;
    request.columns = stretchColumns;
    request.scopeSlope = 3.0f;
    if (page == 0)
    {
        request.specFftSize = 16384;
        request.specOverlap = 0.95f;
    }
    if (page >= 4)
    {
        request.module = 0;
        request.buildMap = true;
        request.mapRows = 1080;
        request.specFftSize = page == 4 ? 4096 : 16384;
        request.columns = page == 4 ? stretchColumns : 1920;
    }
    return request;
}

void runAnalysis (benchmark::State& state, double rate, bool leadIn)
{
    Document document (rate, leadIn);
    const auto request = requestFor (state.range (0));
    const std::function<bool()> never = [] { return false; };
    const std::function<void (float)> ignore = [] (float) {};
    // The shared kernel table is built once per process, before any analysis.
    wek::offline::analysePlaybackRegions (nullptr, document.regions, request, 1, never, ignore, {});
    std::size_t resultBytes = 0;
    for (auto _ : state)
    {
        auto result = wek::offline::analysePlaybackRegions (nullptr, document.regions, request, 1, never, ignore, {});
        if (result == nullptr)
        {
            state.SkipWithError ("analysis failed");
            break;
        }
        resultBytes = result->memoryBytes();
        benchmark::DoNotOptimize (result.get());
    }
    state.counters["result_MB"] = (double) resultBytes / 1.0e6;
    state.counters["x_realtime"] = benchmark::Counter (stretchSeconds, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_OfflineAnalysis (benchmark::State& state) { runAnalysis (state, 48000.0, false); }
BENCHMARK (BM_OfflineAnalysis)->DenseRange (0, 5)->Unit (benchmark::kMillisecond);

void BM_OfflineAnalysisResampled (benchmark::State& state) { runAnalysis (state, 44100.0, true); }
BENCHMARK (BM_OfflineAnalysisResampled)->DenseRange (0, 2)->Unit (benchmark::kMillisecond);

void BM_OfflineAnalysisRead (benchmark::State& state)
{
    Document document (48000.0, false);
    juce::ARAAudioSourceReader reader (document.source);
    juce::AudioBuffer<float> block (2, 4096);
    for (auto _ : state)
        for (juce::int64 p = 0; p < reader.lengthInSamples; p += 4096)
        {
            const auto n = (int) std::min<juce::int64> (4096, reader.lengthInSamples - p);
            reader.read (block.getArrayOfWritePointers(), 2, p, n);
            benchmark::DoNotOptimize (block.getReadPointer (1)[0]);
        }
    state.counters["x_realtime"] = benchmark::Counter (stretchSeconds, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK (BM_OfflineAnalysisRead)->Unit (benchmark::kMillisecond);

WEK_BENCH_RATIO ("BM_OfflineAnalysis/2", "BM_OfflineAnalysisRead");
WEK_BENCH_RATIO ("BM_OfflineAnalysis/5", "BM_OfflineAnalysis/4");
WEK_BENCH_RATIO ("BM_OfflineAnalysisResampled/0", "BM_OfflineAnalysis/0");
WEK_BENCH_RATIO ("BM_OfflineAnalysisResampled/1", "BM_OfflineAnalysis/1");
WEK_BENCH_RATIO ("BM_OfflineAnalysisResampled/2", "BM_OfflineAnalysis/2");
} // namespace

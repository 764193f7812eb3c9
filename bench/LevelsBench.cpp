// One second of 48 kHz stereo through the three level meters as the levels page feeds them
// (peak/RMS, loudness, metrics with peaks; every part visible; 512-sample blocks), against
// libebur128 computing momentary, short-term, integrated, loudness range and true peak on the
// same audio.

#include "BenchSupport.h"
#include "engines/LvlsProcessor.h"

#include <benchmark/benchmark.h>
#include <ebur128.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int second = 48000;
constexpr int block = 512;

/** A second of programme-like audio: a few partials over quiet noise, different on the two sides. */
const std::vector<float>& audio (int channel)
{
    static const auto channels = [] {
        std::vector<std::vector<float>> c (2, std::vector<float> (second));
        std::mt19937 random (1);
        std::uniform_real_distribution<float> noise (-0.02f, 0.02f);
        for (int n = 0; n < second; ++n)
        {
            const auto t = (double) n / rate;
            const auto tone = 0.2 * std::sin (2.0 * M_PI * 220.0 * t) + 0.1 * std::sin (2.0 * M_PI * 1375.0 * t)
                              + 0.05 * std::sin (2.0 * M_PI * 6100.0 * t);
            c[0][(size_t) n] = (float) tone + noise (random);
            c[1][(size_t) n] = (float) (0.8 * tone) + noise (random);
        }
        return c;
    }();
    return channels[(size_t) channel];
}

void BM_LevelsSecond (benchmark::State& state)
{
    using Options = wek::lvls::LvlsProcessor::ProcessingOptions;
    wek::lvls::LvlsProcessor peakRms, loudness, metrics;
    for (auto* meter : { &peakRms, &loudness, &metrics })
        meter->prepare (rate, block);
    auto left = audio (0), right = audio (1);

    for (auto _ : state)
    {
        for (int start = 0; start < second; start += block)
        {
            float* channels[] = { left.data() + start, right.data() + start };
            const juce::AudioBuffer<float> chunk (channels, 2, std::min (block, second - start));
            peakRms.processBlock (chunk, 300.0f, 1000.0f, false, Options { true, false, false, false });
            loudness.processBlock (chunk, 300.0f, 1000.0f, false, Options { false, true, false, false });
            metrics.processBlock (chunk, 300.0f, 1000.0f, false, Options { true, false, true, false });
        }
        benchmark::DoNotOptimize (metrics.record[wek::lvls::rec::loudnessRange].load());
    }
    state.SetItemsProcessed (state.iterations() * second);
}
BENCHMARK (BM_LevelsSecond)->Unit (benchmark::kMillisecond);

/** One meter alone with one option group, to see where the time of BM_LevelsSecond goes. */
void BM_LevelsSecondGroup (benchmark::State& state)
{
    using Options = wek::lvls::LvlsProcessor::ProcessingOptions;
    const auto group = state.range (0);
    const Options options { group == 0, group == 1, group == 2, false };
    wek::lvls::LvlsProcessor meter;
    meter.prepare (rate, block);
    auto left = audio (0), right = audio (1);
    for (auto _ : state)
    {
        for (int start = 0; start < second; start += block)
        {
            float* channels[] = { left.data() + start, right.data() + start };
            const juce::AudioBuffer<float> chunk (channels, 2, std::min (block, second - start));
            meter.processBlock (chunk, 300.0f, 1000.0f, false, options);
        }
    }
    state.SetLabel (group == 0 ? "peaks and RMS" : group == 1 ? "loudness" : "metrics");
}
BENCHMARK (BM_LevelsSecondGroup)->Arg (0)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);

void BM_Ebur128Second (benchmark::State& state)
{
    std::vector<float> interleaved ((size_t) second * 2);
    for (int n = 0; n < second; ++n)
    {
        interleaved[(size_t) (2 * n)] = audio (0)[(size_t) n];
        interleaved[(size_t) (2 * n + 1)] = audio (1)[(size_t) n];
    }
    const auto mode = EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK;

    for (auto _ : state)
    {
        // A fresh state per second: libebur128 keeps every gating block, so its integrated and
        // range queries would otherwise grow with the number of iterations.
        state.PauseTiming();
        auto* meter = ebur128_init (2, (unsigned long) rate, mode);
        state.ResumeTiming();

        double momentary = 0.0, shortTerm = 0.0, integrated = 0.0, range = 0.0, peak = 0.0;
        int sinceReading = 0;
        for (int start = 0; start < second; start += block)
        {
            const auto count = std::min (block, second - start);
            ebur128_add_frames_float (meter, interleaved.data() + 2 * start, (size_t) count);
            // libebur128 sums its windows on each query: read them at 10 Hz, the slowest a
            // loudness display may update, rather than per block.
            sinceReading += count;
            if (sinceReading >= second / 10)
            {
                sinceReading -= second / 10;
                ebur128_loudness_momentary (meter, &momentary);
                ebur128_loudness_shortterm (meter, &shortTerm);
            }
        }
        ebur128_loudness_global (meter, &integrated);
        ebur128_loudness_range (meter, &range);
        ebur128_true_peak (meter, 0, &peak);
        benchmark::DoNotOptimize (momentary + shortTerm + integrated + range + peak);

        state.PauseTiming();
        ebur128_destroy (&meter);
        state.ResumeTiming();
    }
    state.SetItemsProcessed (state.iterations() * second);
}
BENCHMARK (BM_Ebur128Second)->Unit (benchmark::kMillisecond);

WEK_BENCH_RATIO ("BM_LevelsSecond", "BM_Ebur128Second");
} // namespace

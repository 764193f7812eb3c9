// The correlation page's tick and paint, and the levels page's idle tick.
#include "BenchSupport.h"

#include "processor/PluginProcessor.h"
#include "views/CorrView.h"
#include "views/LvlsView.h"

#include <benchmark/benchmark.h>

namespace
{
void setPlain (PluginProcessor& processor, const char* id, float value)
{
    if (auto* parameter = processor.getActiveParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** One correlation tick that sees a new frame, then the paint it asks for, at 1920 x 600 with an
    FFT of 16384 and full smoothing. */
void BM_CorrViewTick (benchmark::State& state)
{
    PluginProcessor processor;
    setPlain (processor, "module", 1.0f);
    setPlain (processor, "corr/phase/smoothing", 100.0f);
    auto& engine = processor.corrProcessor;
    engine.stream.sampleRate = 48000.0;
    constexpr int fftSize = 16384;
    auto* averages = const_cast<std::atomic<float>*> (engine.publishedAverage (0));
    juce::Random random (3);
    for (int k = 0; k <= fftSize / 2; ++k)
        averages[k].store (random.nextFloat() * 2.0f - 1.0f);
    engine.publishedFftSize.store (fftSize);

    CorrView view (processor);
    view.setSize (1920 + 22, 600 + 22);
    juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
    for (auto _ : state)
    {
        engine.frameCounter.fetch_add (1);
        const auto repainted = view.tick();
        juce::Graphics g (image);
        view.paint (g);
        benchmark::DoNotOptimize (repainted);
    }
}
BENCHMARK (BM_CorrViewTick)->Unit (benchmark::kMicrosecond);
WEK_BENCH_RATIO ("BM_CorrViewTick", "BM_StrokePolylineReference");

/** A levels tick with nothing changed: no new frame, no reset, no elapsed interval. */
void BM_LvlsViewIdleTick (benchmark::State& state)
{
    PluginProcessor processor;
    LvlsView view (processor);
    view.setSize (1300, 520);
    view.setClock ([] { return std::uint32_t { 1000 }; });
    view.update();
    for (auto _ : state)
        benchmark::DoNotOptimize (view.update());
}
BENCHMARK (BM_LvlsViewIdleTick)->Unit (benchmark::kMicrosecond);

/** Reference: copying the three meters' records once, what an update that does happen starts with. */
void BM_LvlsRecordCopyReference (benchmark::State& state)
{
    PluginProcessor processor;
    for (auto _ : state)
        for (auto* meter : { &processor.peakRmsMeter, &processor.loudnessMeter, &processor.metricsMeter })
            benchmark::DoNotOptimize (meter->readRecord());
}
BENCHMARK (BM_LvlsRecordCopyReference)->Unit (benchmark::kMicrosecond);
WEK_BENCH_RATIO ("BM_LvlsViewIdleTick", "BM_LvlsRecordCopyReference");
} // namespace

#include "BenchSupport.h"
#include "processor/PluginProcessor.h"
#include "ui/Font.h"
#include "views/RealtimeScopView.h"
#include "tests/support/SetParameter.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int samplesPerTick = 800; // one 60 Hz tick at 48 kHz
constexpr int viewWidth = 2022;     // 2000 columns

class OffscreenScopView final : public RealtimeScopView
{
public:
    using RealtimeScopView::RealtimeScopView;

protected:
    bool isViewShowing() const override { return true; }
};

/** The processor on the scope page with six bands, fed one tick of a two-tone signal per call. */
struct ScopeRig
{
    PluginProcessor processor;
    juce::AudioBuffer<float> block { 2, samplesPerTick };
    juce::MidiBuffer midi;
    double t = 0.0;

    explicit ScopeRig (float spanMs)
    {
        wek::test::setPlainValue (processor, "module", 3.0f);
        wek::test::setPlainValue (processor, "scop/cross-count", 5.0f);
        wek::test::setPlainValue (processor, "scop/time", spanMs);
        processor.prepareToPlay (sampleRate, samplesPerTick);
    }

    void feedOneTick()
    {
        for (int i = 0; i < samplesPerTick; ++i, t += 1.0 / sampleRate)
        {
            const auto s = (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * 100.0 * t)
                                    + 0.25 * std::sin (juce::MathConstants<double>::twoPi * 5000.0 * t));
            block.setSample (0, i, s);
            block.setSample (1, i, s);
        }
        processor.processBlock (block, midi);
    }
};

/** One realtime scope tick with six bands and 2000 columns; the audio feed is not timed. */
void BM_ScopeViewTick (benchmark::State& state)
{
    ScopeRig rig ((float) state.range (0));
    OffscreenScopView view (rig.processor);
    view.setSize (viewWidth, 600);
    view.tick();
    for (auto _ : state)
    {
        state.PauseTiming();
        rig.feedOneTick();
        state.ResumeTiming();
        view.tick();
    }
    state.SetItemsProcessed (state.iterations() * samplesPerTick);
}
BENCHMARK (BM_ScopeViewTick)->Arg (10)->Arg (10000)->Unit (benchmark::kMicrosecond);

/** The reference: the bare copy of one tick's band and wideband samples out of the store. */
void BM_ScopeStoreCopyReference (benchmark::State& state)
{
    ScopeRig rig (10000.0f);
    wek::MultibandScop::SampleBatch batch;
    std::uint64_t position = rig.processor.scopeStore.getWritePosition();
    for (auto _ : state)
    {
        state.PauseTiming();
        rig.feedOneTick();
        state.ResumeTiming();
        rig.processor.scopeStore.copySince (batch, position);
        benchmark::DoNotOptimize (batch.vectors[0].data());
    }
    state.SetItemsProcessed (state.iterations() * samplesPerTick);
}
BENCHMARK (BM_ScopeStoreCopyReference)->Unit (benchmark::kMicrosecond);

/** Refreshing six lanes of controls, as every tick does. */
void BM_BandModeButtons (benchmark::State& state)
{
    ScopeRig rig (10000.0f);
    OffscreenScopView view (rig.processor);
    view.setSize (viewWidth, 600);
    for (auto _ : state)
        view.refreshBandModeButtons();
}
BENCHMARK (BM_BandModeButtons)->Unit (benchmark::kMicrosecond);

/** The reference: measuring the width of one caption in the UI font. */
void BM_CaptionWidthReference (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (wek::ui::textControlWidth ("CLEAR"));
}
BENCHMARK (BM_CaptionWidthReference)->Unit (benchmark::kMicrosecond);

WEK_BENCH_RATIO ("BM_ScopeViewTick/10", "BM_ScopeStoreCopyReference");
WEK_BENCH_RATIO ("BM_ScopeViewTick/10000", "BM_ScopeStoreCopyReference");
WEK_BENCH_RATIO ("BM_BandModeButtons", "BM_CaptionWidthReference");
} // namespace

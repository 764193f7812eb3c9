#include "BenchSupport.h"
#include "processor/PluginProcessor.h"
#include "ui/Font.h"
#include "views/RealtimeScopView.h"
#include "views/ScopEnvelopeRaster.h"
#include "tests/support/SetParameter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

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

/** A noisy envelope over one lane of a 1600 px wide page: 1578 columns in 150 rows, filled on the
    page's background into an RGB image, as the plot image holds it. */
struct EnvelopeLane
{
    wek::scop::Envelope envelope;
    juce::Image image { juce::Image::RGB, 1578, 150, false, juce::SoftwareImageType() };
    wek::scop::display::EnvelopeWindow window { { 0.0f, 0.0f, 1578.0f, 150.0f }, 0.0f, 1.0f, 0.0f };

    EnvelopeLane()
    {
        std::mt19937 random (5);
        std::normal_distribution<float> noise (0.0f, 0.3f);
        envelope.reset (1578);
        for (std::size_t i = 0; i < 1578; ++i)
        {
            const auto a = noise (random), b = noise (random);
            envelope.minima[i] = std::min (a, b);
            envelope.maxima[i] = std::max (a, b);
        }
    }
    void clear() { juce::Graphics (image).fillAll (juce::Colour (0xff666666)); }
    /** Moves the envelope two columns to the left, with two new columns at the right. */
    void scroll()
    {
        for (auto* v : { &envelope.minima, &envelope.maxima })
            std::rotate (v->begin(), v->begin() + 2, v->end());
    }
};

/** A scrolling noisy envelope filled column by column into the image over its last picture, as
    the scope plot draws each frame: two new columns a frame, so the whole trace moves. */
void BM_ScopEnvelopeRaster (benchmark::State& state)
{
    EnvelopeLane lane;
    lane.clear();
    wek::scop::display::ScopEnvelopeRaster raster;
    wek::scop::display::ScopEnvelopeRaster::ColumnMemory memory;
    for (auto _ : state)
    {
        lane.scroll();
        juce::Image::BitmapData pixels (lane.image, juce::Image::BitmapData::readWrite);
        raster.replace (pixels, memory, wek::scop::display::EnvelopeColumns::mono (lane.envelope), lane.window, 1.0f,
                        { 0, 0, 1578, 150 }, juce::Colours::white, juce::Colour (0xff666666));
    }
}
BENCHMARK (BM_ScopEnvelopeRaster)->Unit (benchmark::kMicrosecond);

/** The reference: the same envelope, scrolled the same way, as a path through JUCE's general path
    filler on a cleared image (the way the plot was drawn before). */
void BM_ScopEnvelopePathReference (benchmark::State& state)
{
    EnvelopeLane lane;
    for (auto _ : state)
    {
        lane.scroll();
        lane.clear();
        juce::Graphics g (lane.image);
        g.setColour (juce::Colours::white);
        wek::scop::display::drawEnvelopeColumns (g, wek::scop::display::EnvelopeColumns::mono (lane.envelope), lane.window,
                                                 true);
    }
}
BENCHMARK (BM_ScopEnvelopePathReference)->Unit (benchmark::kMicrosecond);

WEK_BENCH_RATIO ("BM_ScopEnvelopeRaster", "BM_ScopEnvelopePathReference");
WEK_BENCH_RATIO ("BM_ScopeViewTick/10", "BM_ScopeStoreCopyReference");
WEK_BENCH_RATIO ("BM_ScopeViewTick/10000", "BM_ScopeStoreCopyReference");
WEK_BENCH_RATIO ("BM_BandModeButtons", "BM_CaptionWidthReference");
} // namespace

// The spectrum page's costs: one spectrogram tick that scrolls a 2000 x 1000 image, a full
// recolour of that image, the page's paint at 1920 x 1080 with two live curves at FFT 16384 (with
// and without 64 snapshots, steady or right after a settings change), and one host automation step
// of a snapshot gain, each beside a plain reference measured in the same run.
#include "BenchSupport.h"
#include "processor/PluginProcessor.h"
#include "views/RealtimeSpecView.h"
#include "views/SnapshotRow.h"
#include "views/SpecView.h"
#include "tests/support/SetParameter.h"
#include "ui/Palette.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

namespace
{
using wek::spec::RealtimeSpecView;

constexpr int mapWidth = 2000, mapHeight = 1000;

/** Publishes music-like spectra (-3 dB per octave with jitter) in every channel view: the live
    average and maximum at FFT 16384 and a spectrogram row at FFT 4096. */
void publishSpectra (PluginProcessor& processor)
{
    auto& engine = processor.specProcessor;
    engine.liveStream.sampleRate = 48000.0;
    juce::Random random (5);
    std::vector<float> levels;
    for (int view = 0; view < wek::spec::numChannelViews; ++view)
        for (int k = 0; k <= 8192; ++k)
        {
            const auto hz = k * 48000.0 / 16384.0;
            levels.push_back ((float) (-20.0 - 3.0 * std::log2 (std::max (hz, 20.0) / 100.0) + 6.0 * (random.nextDouble() - 0.5)));
            const_cast<std::atomic<float>*> (engine.mapRows (view))[k].store (levels.back());
        }
    engine.publishLiveLevels (16384, [&levels] (int view, bool maximum, int bin)
                              { return levels[(std::size_t) (view * 8193 + bin)] + (maximum ? 3.0f : 0.0f); });
    engine.publishedMapFftSize.store (4096);
}

/** A spectrogram view with a 2000 x 1000 plot on a stepped clock, its first tick done. */
struct MapFixture
{
    PluginProcessor processor;
    std::vector<wek::spec::SpectrumSnapshot> slots;
    double nowMs = 1000.0;
    std::unique_ptr<RealtimeSpecView> view;

    MapFixture()
    {
        wek::test::setPlainValue (processor, "spec/view", 1.0f);
        wek::test::setPlainValue (processor, "spec/map/time", 10000.0f);
        publishSpectra (processor);
        view = std::make_unique<RealtimeSpecView> (processor, slots);
        view->clock = [this] { return nowMs; };
        view->isShowingTest = [] { return true; };
        view->setBounds (0, 0, mapWidth + 22, mapHeight);
        step();
    }

    void step()
    {
        nowMs += 1000.0 / 60.0;
        processor.specProcessor.mapRowCounter.fetch_add (1);
        view->tick();
    }
};

/** The reference: one bulk move of a 2000 x 1000 RGB image by 3 columns, what a scroll must do
    at least. */
void BM_ImageScrollReference (benchmark::State& state)
{
    juce::Image image (juce::Image::RGB, mapWidth, mapHeight, true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        image.moveImageSection (0, 0, 3, 0, mapWidth - 3, mapHeight);
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BM_ImageScrollReference)->Unit (benchmark::kMicrosecond);

/** One 60 Hz tick of the spectrogram at a 10 s span: 3.3 columns of 2000 on average, so the image
    and the history scroll once and 3 or 4 new columns are coloured. */
void BM_SpectrogramScrollTick (benchmark::State& state)
{
    MapFixture fixture;
    for (auto _ : state)
    {
        fixture.step();
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BM_SpectrogramScrollTick)->Unit (benchmark::kMicrosecond);

/** Recolouring the whole 2000 x 1000 picture from its history (after a range or palette change). */
void BM_SpectrogramRecolour (benchmark::State& state)
{
    MapFixture fixture;
    for (int i = 0; i < 700; ++i)
        fixture.step(); // fill the history
    for (auto _ : state)
    {
        fixture.view->rebuildRealtimeSpectrogramImage();
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BM_SpectrogramRecolour)->Unit (benchmark::kMicrosecond);

/** The reference of a paint: filling a 1920 x 1080 ARGB image once. */
void BM_FillPageReference (benchmark::State& state)
{
    juce::Image image (juce::Image::ARGB, 1920, 1080, true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colours::grey);
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BM_FillPageReference)->Unit (benchmark::kMicrosecond);

/** The curve view's paint at 1920 x 1080 with two live curves (LR, graph 2 on) at FFT 16384, the
    default smoothing and drawing. */
void BM_SpecViewPaint (benchmark::State& state)
{
    PluginProcessor processor;
    wek::test::setPlainValue (processor, "spec/view", 0.0f);
    wek::test::setPlainValue (processor, "spec/freq/monitor-mode", 1.0f);
    publishSpectra (processor);
    std::vector<wek::spec::SpectrumSnapshot> slots;
    RealtimeSpecView view (processor, slots);
    view.setBounds (0, 0, 1920, 1080);
    juce::Image image (juce::Image::ARGB, 1920, 1080, true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (image);
        view.paint (g);
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BM_SpecViewPaint)->Unit (benchmark::kMicrosecond);

/** Music-like curves for a two-curve snapshot slot at FFT 16384, different for every seed. */
wek::spec::SpectrumSnapshot makeSnapshot (int seed)
{
    wek::spec::SpectrumSnapshot slot;
    slot.name = "SNAPSHOT " + juce::String (seed + 1);
    juce::Random random (100 + seed);
    for (auto* curve : { &slot.curveA, &slot.curveB })
    {
        const auto offset = (float) random.nextInt (24);
        curve->resize (8193);
        for (int k = 0; k < 8193; ++k)
        {
            const auto hz = k * 48000.0 / 16384.0;
            (*curve)[(size_t) k] = (float) (-30.0 - offset - 3.0 * std::log2 (std::max (hz, 20.0) / 100.0)
                                            + 6.0 * (random.nextDouble() - 0.5));
        }
    }
    slot.fftSize = 16384;
    slot.sampleRate = 48000.0;
    slot.hasSecondCurve = true;
    slot.hasData = true;
    slot.colour = wek::ui::graphColourOptions[(size_t) (seed % (int) wek::ui::graphColourOptions.size())].argb;
    slot.gainDb = (float) (seed % 7) - 3.0f;
    return slot;
}

/** The curve view's paint at 1920 x 1080 on the real view, two live curves (LR, graph 2 on) at FFT
    16384 behind which 0 or 64 two-curve snapshots lie. The second argument 1 changes a setting
    before each paint (the bottom of the dB range, as one step of a zoom drag does), so the
    snapshot curves must be drawn anew; 0 is the steady state of a running analyser. */
void BM_SpecPagePaint (benchmark::State& state)
{
    PluginProcessor processor;
    wek::test::setPlainValue (processor, "spec/view", 0.0f);
    wek::test::setPlainValue (processor, "spec/freq/monitor-mode", 1.0f);
    publishSpectra (processor);
    std::vector<wek::spec::SpectrumSnapshot> slots;
    for (int i = 0; i < state.range (0); ++i)
        slots.push_back (makeSnapshot (i));
    RealtimeSpecView view (processor, slots);
    view.setBounds (0, 0, 1920, 1080);
    juce::Image image (juce::Image::ARGB, 1920, 1080, true, juce::SoftwareImageType());
    const auto settingsChange = state.range (1) != 0;
    auto rangeLow = -96.0f;
    const auto paint = [&]
    {
        juce::Graphics g (image);
        view.paint (g);
    };

    paint(); // the first paint after opening builds what later paints keep
    for (auto _ : state)
    {
        if (settingsChange)
        {
            rangeLow = rangeLow < -96.0f ? -96.0f : -97.0f;
            wek::test::setPlainValue (processor, "spec/freq/range-low", rangeLow);
        }
        paint();
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BM_SpecPagePaint)->Args ({ 0, 0 })->Args ({ 64, 0 })->Args ({ 0, 1 })->Args ({ 64, 1 })->Unit (benchmark::kMicrosecond);

/** One host automation step of "snapshot_gain_1" with 64 full two-curve slots at FFT 16384 on the
    page, the snapshot row bound to slot 1: the parameter moves on the message thread, the row's
    attachment writes the gain into the slot and the slot into the state, all of it timed. */
void BM_SnapshotGainAutomation (benchmark::State& state)
{
    PluginProcessor processor;
    SpecView page (processor);
    page.isShowingTest = [] { return false; };
    for (int i = 0; i < 64; ++i)
        page.snapshotStore.snapshots.push_back (makeSnapshot (i));
    page.snapshotStore.persistState();
    wek::spec::SnapshotRow row (page, 0, 8);
    auto* parameter = processor.parameters.getParameter ("snapshot_gain_1");
    state.counters["stateBytes"] =
        (double) processor.parameters.state.getProperty (wek::spec::SnapshotStore::stateProperty).getBinaryData()->getSize();

    auto gain = 0.0f;
    for (auto _ : state)
    {
        gain = gain >= 12.0f ? -12.0f : gain + 0.25f;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (gain));
        benchmark::ClobberMemory();
    }
    if (std::abs (page.snapshotStore.snapshots[0].gainDb - gain) > 0.01f)
        state.SkipWithError ("the automation did not reach the slot");
}
BENCHMARK (BM_SnapshotGainAutomation)->Unit (benchmark::kMicrosecond);
} // namespace

WEK_BENCH_RATIO ("BM_SpecPagePaint/0/0", "BM_FillPageReference");
WEK_BENCH_RATIO ("BM_SpecPagePaint/64/0", "BM_SpecPagePaint/0/0");
WEK_BENCH_RATIO ("BM_SpecPagePaint/64/1", "BM_SpecPagePaint/0/0");
// Below 1 the step costs less than one pass over the whole property.
WEK_BENCH_RATIO ("BM_SnapshotGainAutomation", "BM_SnapshotBlobCompareReference");
WEK_BENCH_RATIO ("BM_SpectrogramScrollTick", "BM_ImageScrollReference");
WEK_BENCH_RATIO ("BM_SpectrogramRecolour", "BM_ImageScrollReference");
WEK_BENCH_RATIO ("BM_SpecViewPaint", "BM_FillPageReference");

#include "BenchSupport.h"
#include "ui/Palette.h"
#include "views/CurveLayer.h"
#include "views/SnapshotStore.h"
#include "views/SpecDisplay.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstring>

namespace
{
namespace display = wek::spec::display;

constexpr int fftSize = 16384;
constexpr double sampleRate = 48000.0;
constexpr int plotWidth = 1920, plotHeight = 600;

/** A music-like spectrum in dB: falling 3 dB per octave with a few peaks and seeded jitter. */
std::vector<float> makeSpectrum (int seed)
{
    juce::Random random (seed);
    std::vector<float> db ((size_t) fftSize / 2 + 1);
    for (size_t k = 0; k < db.size(); ++k)
    {
        const auto hz = (double) k * sampleRate / fftSize;
        auto level = -20.0 - 3.0 * std::log2 (std::max (hz, 20.0) / 100.0) + 6.0 * (random.nextDouble() - 0.5);
        if (k % 977 == 5)
            level += 30.0;
        db[k] = (float) level;
    }
    return db;
}

display::CurveSettings settingsFor (float smoothing)
{
    display::CurveSettings settings;
    settings.smoothing = smoothing;
    settings.filled = true;
    settings.antiAlias = true;
    return settings;
}

juce::Image makePlot() { return juce::Image (juce::Image::ARGB, plotWidth, plotHeight, true, juce::SoftwareImageType()); }

const juce::Rectangle<float> plotArea { 0.0f, 0.0f, (float) plotWidth, (float) plotHeight };

/** The reference: the library stroking one curve-like 1920-point polyline (a slow wave with
    +-3 px of jitter) 1 px wide into the same image, the bare drawing cost of one curve. */
void BM_StrokePolylineReference (benchmark::State& state)
{
    auto image = makePlot();
    juce::Path path;
    juce::Random random (3);
    for (int x = 0; x < plotWidth; ++x)
        path.lineTo ((float) x + 0.5f, 300.0f + 100.0f * std::sin ((float) x / 50.0f) + 6.0f * (random.nextFloat() - 0.5f));
    const juce::PathStrokeType stroke (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        g.strokePath (path, stroke);
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BM_StrokePolylineReference)->Unit (benchmark::kMicrosecond);

/** The two live curves of one paint at FFT 16384 into a 1920 px plot, filled, smoothing 0 % or
    100 % (argument). */
void BM_DrawSpecLive (benchmark::State& state)
{
    const auto settings = settingsFor ((float) state.range (0));
    const auto a = makeSpectrum (1), b = makeSpectrum (2);
    auto image = makePlot();

    for (auto _ : state)
    {
        juce::Graphics g (image);
        display::drawSpec (settings, g, a, fftSize, sampleRate, plotArea, juce::Colours::white,
                           juce::Colours::white.withAlpha (0.5f), true, 0.0f);
        display::drawSpec (settings, g, b, fftSize, sampleRate, plotArea, juce::Colours::orange,
                           juce::Colours::orange.withAlpha (0.5f), true, 0.0f);
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BM_DrawSpecLive)->Arg (0)->Arg (100)->Unit (benchmark::kMicrosecond);

/** The reference of the live curves: painting the same two curves' fill and outline from geometry
    built before the loop, so only the library's rasterising is timed. */
void BM_PaintPrebuiltLiveReference (benchmark::State& state)
{
    const auto settings = settingsFor ((float) state.range (0));
    const auto a = display::buildCurveGeometry (settings, makeSpectrum (1), fftSize, sampleRate, plotArea, true, 0.0f);
    const auto b = display::buildCurveGeometry (settings, makeSpectrum (2), fftSize, sampleRate, plotArea, true, 0.0f);
    auto image = makePlot();

    for (auto _ : state)
    {
        juce::Graphics g (image);
        display::paintCurveGeometry (g, a, juce::Colours::white, juce::Colours::white.withAlpha (0.5f));
        display::paintCurveGeometry (g, b, juce::Colours::orange, juce::Colours::orange.withAlpha (0.5f));
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BM_PaintPrebuiltLiveReference)->Arg (0)->Arg (100)->Unit (benchmark::kMicrosecond);
WEK_BENCH_RATIO ("BM_DrawSpecLive/0", "BM_PaintPrebuiltLiveReference/0");
WEK_BENCH_RATIO ("BM_DrawSpecLive/100", "BM_PaintPrebuiltLiveReference/100");

/** One paint of the spectrum view with 64 visible two-curve snapshots, kept in a CurveLayer as a
    view keeps them, and the two live curves, smoothing 0 % or 100 %. The second argument 1
    changes the gain of every snapshot before each paint, so that all 128 snapshot curves are
    built again (what a zoom or settings drag costs); 0 is the steady state. */
void BM_DrawSpecSnapshots64 (benchmark::State& state)
{
    const auto settings = settingsFor ((float) state.range (0));
    const auto rebuild = state.range (1) != 0;
    const auto liveA = makeSpectrum (1), liveB = makeSpectrum (2);
    std::vector<std::vector<float>> curves;
    for (int i = 0; i < 128; ++i)
        curves.push_back (makeSpectrum (100 + i));
    display::CurveLayer layer;
    auto image = makePlot();
    float gain = -6.0f;

    const auto paint = [&]
    {
        std::vector<display::LayerCurve> visible;
        for (size_t i = 0; i < curves.size(); ++i)
            visible.push_back ({ &curves[i], fftSize, sampleRate, wek::ui::graphColour ((int) (i % 8)), gain });
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        layer.paint (g, settings, plotArea, visible);
        display::drawSpec (settings, g, liveA, fftSize, sampleRate, plotArea, juce::Colours::white,
                           juce::Colours::white.withAlpha (0.5f), true, 0.0f);
        display::drawSpec (settings, g, liveB, fftSize, sampleRate, plotArea, juce::Colours::orange,
                           juce::Colours::orange.withAlpha (0.5f), true, 0.0f);
    };

    paint(); // the first paint builds the layer; later paints reuse it
    for (auto _ : state)
    {
        if (rebuild)
            gain = gain > -6.0f ? -6.0f : -5.0f;
        paint();
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BM_DrawSpecSnapshots64)->Args ({ 0, 0 })->Args ({ 100, 0 })->Args ({ 0, 1 })->Args ({ 100, 1 })->Unit (benchmark::kMicrosecond);
WEK_BENCH_RATIO ("BM_DrawSpecSnapshots64/0/0", "BM_StrokePolylineReference");
WEK_BENCH_RATIO ("BM_DrawSpecSnapshots64/100/0", "BM_StrokePolylineReference");
WEK_BENCH_RATIO ("BM_DrawSpecSnapshots64/0/1", "BM_StrokePolylineReference");
WEK_BENCH_RATIO ("BM_DrawSpecSnapshots64/100/1", "BM_StrokePolylineReference");

/** The outlines alone: the 128 curves of 64 two-curve snapshots (default settings, 1920 x 1000
    at FFT 16384) drawn into a cleared image at display scale 1 or 2 (argument), all of them a band
    of columns at a time as the snapshot layer draws them after a settings change. */
void BM_RasterSnapshotOutlines (benchmark::State& state)
{
    const auto scale = (float) state.range (0);
    const juce::Rectangle<float> area { 0.0f, 0.0f, 1920.0f, 1000.0f };
    std::vector<display::CurveGeometry> geometries;
    std::vector<display::CurveRaster::Curve> curves;
    for (int i = 0; i < 128; ++i)
        geometries.push_back (display::buildCurveGeometry ({}, makeSpectrum (100 + i), fftSize, sampleRate, area, false,
                                                           (float) (i % 7) - 3.0f));
    for (int i = 0; i < 128; ++i)
        curves.push_back ({ { scale, {}, (area * scale).toNearestInt() }, &geometries[(size_t) i].shape,
                            wek::ui::graphColour (i % 8) });
    juce::Image image (juce::Image::ARGB, (int) (1920 * scale), (int) (1000 * scale), true, juce::SoftwareImageType());
    display::CurveRaster raster;
    for (auto _ : state)
    {
        image.clear (image.getBounds());
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
        raster.drawAll (pixels, curves);
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BM_RasterSnapshotOutlines)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
WEK_BENCH_RATIO ("BM_RasterSnapshotOutlines/1", "BM_StrokePolylineReference");

/** A state tree holding 64 full two-curve slots at FFT 16384, and the store that wrote it. */
struct FullStore
{
    juce::ValueTree state { "WEK_PARAMETERS" };
    wek::spec::SnapshotStore store { state };

    FullStore()
    {
        for (int i = 0; i < 64; ++i)
        {
            wek::spec::SpectrumSnapshot slot;
            slot.name = "SNAPSHOT " + juce::String (i + 1);
            slot.curveA = makeSpectrum (200 + i);
            slot.curveB = makeSpectrum (300 + i);
            slot.fftSize = fftSize;
            slot.sampleRate = sampleRate;
            slot.hasSecondCurve = true;
            slot.hasData = true;
            store.snapshots.push_back (std::move (slot));
        }
        store.persistState();
    }
};

/** synchroniseState with 64 full slots and an unchanged property: the content comparison of the
    property with the value last written. */
void BM_SnapshotSync64 (benchmark::State& state)
{
    FullStore full;
    for (auto _ : state)
        benchmark::DoNotOptimize (full.store.synchroniseState());
}
BENCHMARK (BM_SnapshotSync64)->Unit (benchmark::kMicrosecond);

/** The reference: one memcmp of two equal blocks as large as that property. */
void BM_SnapshotBlobCompareReference (benchmark::State& state)
{
    FullStore full;
    const auto* block = full.state.getProperty (wek::spec::SnapshotStore::stateProperty).getBinaryData();
    const juce::MemoryBlock a (*block), b (*block);
    state.counters["bytes"] = (double) a.getSize();
    for (auto _ : state)
        benchmark::DoNotOptimize (std::memcmp (a.getData(), b.getData(), a.getSize()));
}
BENCHMARK (BM_SnapshotBlobCompareReference)->Unit (benchmark::kMicrosecond);
WEK_BENCH_RATIO ("BM_SnapshotSync64", "BM_SnapshotBlobCompareReference");
} // namespace

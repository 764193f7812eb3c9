// The offline views' drawing: the spectrogram image of a 1920 x 1080 map at 1920 x 1080 pixels
// (stereo view, so every pixel is resampled from the column spectra; plain and high quality), next
// to colouring the same number of cells straight from a grid; and one paint of the offline scope
// view at 2000 columns and six bands, next to filling the same image.
#include "BenchSupport.h"
#include "offline/DocumentController.h"
#include "platform/ara/AraTestHost.h"
#include "processor/PluginProcessor.h"
#include "ui/Palette.h"
#include "views/OfflineScopView.h"
#include "views/OfflineSpectrogramImage.h"
#include "tests/support/SetParameter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <random>
#include <thread>

namespace
{
// The map's grid and both images use the same size, so every benchmark below touches exactly
// mapWidth x mapHeight cells, the count SetItemsProcessed reports.
constexpr int mapWidth = 1920, mapHeight = 1080;

/** A full map of noise levels: 1920 columns, 1080 rows, FFT 4096 at 48 kHz. */
const wek::offline::SpectrogramMap& noiseMap()
{
    // Built once on the first call and shared by every benchmark and iteration; the benchmarks
    // call noiseMap before their timed loops, so building it is never timed, and the fixed seed
    // gives the same levels on every run.
    static const auto map = []
    {
        wek::offline::SpectrogramMap m;
        m.columns = mapWidth;
        m.rows = mapHeight;
        m.fftSize = 4096;
        // 2049 is 4096 / 2 + 1, the bin count of a real FFT of 4096.
        m.bins = 2049;
        m.sampleRate = 48000.0;
        m.columnFrameCounts.assign (mapWidth, 3);
        m.timeSpans = { { 0.0, 1.0 } };
        std::mt19937 random (45);
        std::uniform_real_distribution<float> level (-120.0f, -10.0f);
        // bins values per column: 2049 x 1920 = 3,934,080 floats.
        m.columnSpectra.resize (m.bins * m.columns);
        for (auto& v : m.columnSpectra)
            v = level (random);
        // Each of the five grids holds rows x columns = 2,073,600 cells, drawn from the same
        // generator after the spectra, so no grid repeats the spectra's values.
        for (auto* grid : { &m.stView, &m.leftView, &m.rightView, &m.midView, &m.sideView })
        {
            grid->resize (m.rows * m.columns);
            for (auto& v : *grid)
                v = level (random);
        }
        return m;
    }();
    return map;
}

// Argument 0 renders in plain quality, 1 in high quality; each iteration renders the whole map
// anew.
void BM_OfflineMapImage (benchmark::State& state)
{
    const auto& map = noiseMap();
    wek::spec::OfflineMapSettings settings;
    settings.highQuality = state.range (0) != 0;
    for (auto _ : state)
    {
        // The image is made inside the timed loop, so its allocation counts in the cost.
        auto image = wek::spec::renderOfflineSpectrogram (map, settings, mapWidth, mapHeight);
        benchmark::DoNotOptimize (image.getPixelData());
    }
    // Items are pixels, so items per second compare directly with the reference's.
    state.SetItemsProcessed (state.iterations() * mapWidth * mapHeight);
}
BENCHMARK (BM_OfflineMapImage)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);

/** The reference: colouring every cell of one grid once into an image of the same size. */
void BM_MapColouringReference (benchmark::State& state)
{
    const auto& map = noiseMap();
    const wek::spec::display::SpectrogramColourSettings colours;
    // The reference image is allocated once, outside the loop, so the reference times only the
    // colouring.
    juce::Image image (juce::Image::ARGB, mapWidth, mapHeight, true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::writeOnly);
        // Row y starts at cell y x mapWidth of the left grid; each cell is coloured once, without
        // the resampling from column spectra that the rendered view does.
        for (int y = 0; y < mapHeight; ++y)
            wek::spec::display::writeSpectrogramRow (map.leftView.data() + (std::size_t) y * mapWidth, mapWidth, 3.0f, colours,
                                                     bitmap.getLinePointer (y), bitmap.pixelStride);
        benchmark::DoNotOptimize (image.getPixelData());
    }
    state.SetItemsProcessed (state.iterations() * mapWidth * mapHeight);
}
BENCHMARK (BM_MapColouringReference)->Unit (benchmark::kMillisecond);

//==============================================================================
constexpr int scopeWidth = 2022, scopeHeight = 600; // 2000 columns beside the 22 px zoom strip

/** An offline scope view on the scope page in offline mode, showing a six-band result of 2000
    columns whose envelopes swell and fall. */
struct OfflineScopeRig
{
    // Installs an analysis that answers at once, builds a one-region document, selects the scope
    // page with five crossovers (six bands) in offline mode, then ticks the view until it shows a
    // result.
    OfflineScopeRig()
    {
        wek::offline::DocumentController::setRegionAnalysis (
            [] (auto*, const auto&, const wek::offline::AnalysisRequest& request, std::uint64_t generation, const auto&,
                const auto&, const auto&)
            {
                auto result = std::make_shared<wek::offline::AnalysisResult>();
                result->generation = generation;
                result->bandCount = 6;
                result->timelineDuration = 10.0;
                // The envelopes get as many columns as the request asks for, so they fit the
                // view's width.
                wek::offline::initialiseEnvelopes (*result, (std::size_t) request.columns);
                auto fill = [] (wek::offline::AnalysisResult::EnvelopeSet& set, double phase)
                {
                    for (auto& envelope : set)
                        for (std::size_t c = 0; c < envelope.minima.size(); ++c)
                        {
                            // v stays between 0.2 and 0.9; for example c = 0 and phase 0 give v =
                            // 0.2, so minimum -0.2 and maximum 0.18.
                            const auto v = (float) (0.2 + 0.7 * std::abs (std::sin (0.01 * (double) c + phase)));
                            envelope.minima[c] = -v;
                            envelope.maxima[c] = v * 0.9f;
                        }
                };
                // Band b gets phase b, so the six bands peak at different columns; the wideband
                // set gets 0.5.
                for (std::size_t b = 0; b < 6; ++b)
                    fill (result->bandEnvelopes[b], (double) b);
                fill (result->widebandEnvelopes, 0.5);
                return result;
            });
        // 4800 samples at 48 kHz are 0.1 s, the length of the region placed next.
        auto* source = host.addAudioSource ({ "src", "src", 48000.0, juce::AudioBuffer<float> (2, 4800), true });
        host.addPlaybackRegion (host.addAudioModification (source, "mod"), host.addRegionSequence ("Mix", 0), 0.0, 0.1);
        host.bind (processor, ARA::kARAPlaybackRendererRole);
        wek::test::setPlainValue (processor, "module", 3.0f);
        wek::test::setPlainValue (processor, "scop/cross-count", 5.0f);
        processor.setOfflineMode (true);
        view = std::make_unique<OfflineScopView> (processor);
        view->isShowingTest = [] { return true; };
        view->setSize (scopeWidth, scopeHeight);
        // Polls up to 2000 times, sleeping 1 ms after each tick; if no result arrives, the
        // benchmark skips with an error.
        for (int i = 0; i < 2000 && view->getShownResult() == nullptr; ++i)
        {
            view->tick();
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    }
    ~OfflineScopeRig()
    {
        // The view goes before the analysis hook is cleared; clearing the hook keeps the stub from
        // answering for any later document.
        view.reset();
        wek::offline::DocumentController::setRegionAnalysis ({});
    }

    wek::ara::TestHost host { createARAFactory() };
    PluginProcessor processor;
    std::unique_ptr<OfflineScopView> view;
};

void BM_OfflineScopePaint (benchmark::State& state)
{
    OfflineScopeRig rig;
    if (rig.view->getShownResult() == nullptr)
    {
        state.SkipWithError ("no offline result");
        return;
    }
    juce::Image image (juce::Image::ARGB, scopeWidth, scopeHeight, true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        // Filling the background before each paint starts every iteration from the same image; the
        // reference times that fill alone.
        juce::Graphics g (image);
        g.fillAll (wek::ui::background);
        rig.view->paint (g);
        benchmark::DoNotOptimize (image.getPixelData());
    }
}
BENCHMARK (BM_OfflineScopePaint)->Unit (benchmark::kMillisecond);

/** The reference: filling the same image with the background. */
void BM_ScopeImageFillReference (benchmark::State& state)
{
    juce::Image image (juce::Image::ARGB, scopeWidth, scopeHeight, true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.fillAll (wek::ui::background);
        benchmark::DoNotOptimize (image.getPixelData());
    }
}
BENCHMARK (BM_ScopeImageFillReference)->Unit (benchmark::kMillisecond);

// Each ratio divides a view's drawing cost by its plain reference.
WEK_BENCH_RATIO ("BM_OfflineMapImage/0", "BM_MapColouringReference");
WEK_BENCH_RATIO ("BM_OfflineMapImage/1", "BM_MapColouringReference");
WEK_BENCH_RATIO ("BM_OfflineScopePaint", "BM_ScopeImageFillReference");
} // namespace

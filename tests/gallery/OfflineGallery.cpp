// The offline pages on a real clip: a six-second WAV file of a 1 kHz sine that swells under a
// steady noise floor, placed as one region in the stand-in ARA document and analysed by the
// playback renderer's real worker, shown in the offline spectrum view (curves and map) and the
// offline scope view.
#include "Gallery.h"

#include "../ara/AraTestSupport.h"
#include "offline/PlaybackRenderer.h"
#include "processor/PluginProcessor.h"
#include "ui/Palette.h"
#include "views/OfflineScopView.h"
#include "views/OfflineSpecView.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

namespace
{
constexpr double clipRate = 48000.0;
constexpr double clipSeconds = 6.0;

void set (PluginProcessor& processor, const char* id, float plain)
{
    if (auto* parameter = processor.getActiveParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

/** The clip as the host would hold it: written to a 24-bit WAV file and read back. */
juce::AudioBuffer<float> clipFromWavFile()
{
    const auto frames = (int) (clipRate * clipSeconds);
    juce::AudioBuffer<float> signal (2, frames);
    juce::Random noise (45);
    for (int i = 0; i < frames; ++i)
    {
        const auto t = (double) i / clipRate;
        const auto swell = 0.05 + 0.45 * std::pow (std::sin (juce::MathConstants<double>::pi * t / clipSeconds), 2.0);
        const auto tone = swell * std::sin (juce::MathConstants<double>::twoPi * 1000.0 * t);
        signal.setSample (0, i, (float) (tone + 0.03 * (noise.nextDouble() * 2.0 - 1.0)));
        signal.setSample (1, i, (float) (0.8 * tone + 0.03 * (noise.nextDouble() * 2.0 - 1.0)));
    }

    juce::TemporaryFile file (".wav");
    juce::WavAudioFormat wav;
    {
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (file.getFile().createOutputStream().release(), clipRate, 2, 24, {}, 0));
        if (writer != nullptr)
            writer->writeFromAudioSampleBuffer (signal, 0, frames);
    }
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.getFile().createInputStream().release(), true));
    juce::AudioBuffer<float> clip (2, frames);
    clip.clear();
    if (reader != nullptr)
        reader->read (&clip, 0, frames, 0, true, true);
    return clip;
}

/** A document with the clip as one region at 2 s on one track, and a processor bound to it as its
    playback and editor renderer, in offline mode on the given page. */
struct OfflineClip
{
    explicit OfflineClip (float module)
    {
        wek::ara::TestHost::AudioSourceSpec spec;
        spec.persistentId = spec.name = "sine-1k-noise.wav";
        spec.sampleRate = clipRate;
        spec.samples = clipFromWavFile();
        auto* source = host.addAudioSource (std::move (spec));
        host.addPlaybackRegion (host.addAudioModification (source, "clip"), host.addRegionSequence ("MIX", 0), 2.0, clipSeconds);
        host.bind (processor, ARA::kARAPlaybackRendererRole | ARA::kARAEditorRendererRole);
        set (processor, "module", module);
        processor.setOfflineMode (true);
    }

    /** Ticks the view until the worker's result of the current request is there, then once more. */
    void analyse (const std::function<void()>& tick)
    {
        auto* renderer = processor.getPlaybackRenderer<wek::offline::PlaybackRenderer>();
        for (int i = 0; i < 3000; ++i)
        {
            tick();
            const auto result = processor.getAnalysisResult();
            if (renderer != nullptr && result != nullptr && renderer->worker.getProgress() == wek::offline::Worker::progressIdle
                && wek::offline::AnalysisResult::withoutOriginBits (result->generation)
                       == renderer->worker.getCurrentRequest().generation)
                break;
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
        tick();
    }

    wek::ara::TestHost host { createARAFactory() };
    PluginProcessor processor;
};

juce::MouseEvent mouseAt (juce::Component& view, float x, float y)
{
    return { juce::Desktop::getInstance().getMainMouseSource(), { x, y }, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &view,
             &view, juce::Time(), { x, y }, juce::Time(), 0, false };
}

juce::Image renderSpectrum (bool map, const std::function<void (PluginProcessor&)>& settings, juce::Point<float> cursor = {})
{
    OfflineClip clip (0.0f);
    clip.processor.setSpecMapView (map);
    settings (clip.processor);
    std::vector<wek::spec::SpectrumSnapshot> snapshots;
    wek::spec::OfflineSpecView view (clip.processor, snapshots);
    view.isShowingTest = [] { return true; };
    view.getProperties().set ("topLeftOverlayWidth", 32);
    view.setSize (1000, 480);
    clip.analyse ([&] { view.tick(); });
    if (cursor != juce::Point<float>())
        view.mouseMove (mouseAt (view, cursor.x, cursor.y));
    return wek::gallery::snapshot (view);
}

juce::Image renderScope (const std::function<void (PluginProcessor&)>& settings)
{
    OfflineClip clip (3.0f);
    set (clip.processor, "scop/cross-count", 5.0f);
    settings (clip.processor);
    juce::Component page;
    page.getProperties().set ("topLeftOverlayWidth", 32);
    page.getProperties().set ("topLeftOverlayBottom", 32);
    page.setSize (1000, 720);
    OfflineScopView view (clip.processor);
    view.isShowingTest = [] { return true; };
    page.addAndMakeVisible (view);
    view.setBounds (page.getLocalBounds());
    clip.analyse ([&] { view.tick(); });
    // The scope page has no background of its own: the editor's shows through.
    juce::Image image (juce::Image::ARGB, page.getWidth(), page.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (wek::ui::background);
    page.paintEntireComponent (g, true);
    return image;
}
} // namespace

WEK_GALLERY_PAGE ("offline-spec-curves")
{
    return renderSpectrum (false, [] (PluginProcessor& p) { set (p, "spec/freq/graph-1-type", 1.0f); }, { 520.0f, 160.0f });
}

WEK_GALLERY_PAGE ("offline-spec-curves-lr")
{
    return renderSpectrum (false, [] (PluginProcessor& p) { set (p, "spec/freq/monitor-mode", 1.0f); });
}

WEK_GALLERY_PAGE ("offline-spec-map")
{
    return renderSpectrum (true, [] (PluginProcessor&) {}, { 400.0f, 200.0f });
}

WEK_GALLERY_PAGE ("offline-spec-map-ms-grey")
{
    return renderSpectrum (true, [] (PluginProcessor& p)
    {
        set (p, "spec/freq/monitor-mode", 4.0f);
        set (p, "spec/map/palette", 1.0f);
    });
}

WEK_GALLERY_PAGE ("offline-spec-map-zoomed")
{
    return renderSpectrum (true, [] (PluginProcessor& p)
    {
        set (p, "spec/freq/monitor-mode", 2.0f);
        set (p, "spec/map/time-range-start", 0.3f);
        set (p, "spec/map/time-range-end", 0.6f);
        set (p, "spec/freq/low", 500.0f);
        set (p, "spec/freq/high", 2000.0f);
    });
}

WEK_GALLERY_PAGE ("offline-scope-bands")
{
    return renderScope ([] (PluginProcessor&) {});
}

WEK_GALLERY_PAGE ("offline-scope-full-lr-zoomed")
{
    return renderScope ([] (PluginProcessor& p)
    {
        set (p, "scop/overall-full", 1.0f);
        set (p, "scop/overall-monitor", 4.0f);
        set (p, "scop/band-1/range-start", 0.4f);
        set (p, "scop/band-1/range-end", 0.45f);
    });
}

#pragma once

// A real clip for the offline views: a six-second WAV file of a 1 kHz sine that swells (peak 0.5 in
// the middle) under a steady noise floor, placed at 2 s as one region of the stand-in ARA document
// and analysed by the playback renderer's real worker.

#include "CorrLvlsTestSupport.h"
#include "offline/EditorRenderer.h"
#include "processor/PluginProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

namespace wek::test
{
inline constexpr double clipRate = 48000.0;
inline constexpr double clipSeconds = 6.0;

/** The clip as the host would hold it: written to a 24-bit WAV file and read back. */
inline juce::AudioBuffer<float> clipFromWavFile()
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
        setPlainParameter (processor, "module", module);
        processor.setOfflineMode (true);
    }

    /** Ticks the view until the editor renderer's worker (whose result the processor shows once
        it is there) is idle with the result of its current request, then once more. */
    void analyse (const std::function<void()>& tick)
    {
        auto* renderer = processor.getEditorRenderer<wek::offline::EditorRenderer>();
        const auto settled = [&]
        {
            if (renderer == nullptr || renderer->worker.getProgress() != wek::offline::Worker::progressIdle)
                return false;
            const auto result = renderer->worker.getAnalysisResult();
            return result != nullptr && processor.getAnalysisResult() == result
                && wek::offline::AnalysisResult::withoutOriginBits (result->generation)
                       == wek::offline::AnalysisResult::withoutOriginBits (renderer->worker.getCurrentRequest().generation);
        };
        for (int i = 0; i < 3000; ++i)
        {
            tick();
            if (settled())
                break;
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
        tick();
    }

    wek::ara::TestHost host { createARAFactory() };
    PluginProcessor processor;
};

} // namespace wek::test

#pragma once

// Sources for the offline analysis tests: sines in buffers, WAV files in a temporary folder, and a
// recorder of the progress an analysis reports.

#include "offline/PlaybackRegionAnalysis.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <vector>

namespace wek::test
{
/** A sine of the given frequency (Hz) and peak amplitude on every channel. */
inline juce::AudioBuffer<float> sineBuffer (int channels, int samples, double rate, double frequency, float amplitude = 1.0f)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int i = 0; i < samples; ++i)
    {
        const auto value = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / rate);
        for (int c = 0; c < channels; ++c)
            buffer.setSample (c, i, value);
    }
    return buffer;
}

/** Writes a buffer as a 24-bit WAV file. */
inline juce::File writeWav (const juce::File& file, const juce::AudioBuffer<float>& samples, double rate)
{
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (file.createOutputStream().release(), rate, (unsigned int) samples.getNumChannels(), 24, {}, 0));
    if (writer != nullptr)
        writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples());
    return file;
}

/** A reader of a buffer at a rate, through an in-memory WAV file (32-bit float). */
inline std::unique_ptr<juce::AudioFormatReader> memoryReader (const juce::AudioBuffer<float>& samples, double rate)
{
    auto block = std::make_unique<juce::MemoryBlock>();
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::MemoryOutputStream (*block, false), rate, (unsigned int) samples.getNumChannels(), 32, {}, 0));
        writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples());
    }
    juce::WavAudioFormat wav;
    // The stream keeps the block alive for the reader's lifetime.
    struct OwningStream : juce::MemoryInputStream
    {
        explicit OwningStream (std::unique_ptr<juce::MemoryBlock> b) : juce::MemoryInputStream (*b, false), data (std::move (b)) {}
        std::unique_ptr<juce::MemoryBlock> data;
    };
    return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (new OwningStream (std::move (block)), true));
}

/** Collects every progress value an analysis reports. */
struct ProgressLog
{
    std::vector<float> values;
    std::function<void (float)> sink() { return [this] (float p) { values.push_back (p); }; }

    bool contains (float value) const { return std::find (values.begin(), values.end(), value) != values.end(); }
    bool isMonotonic() const { return std::is_sorted (values.begin(), values.end()); }
};

inline const std::function<bool()>& never()
{
    static const std::function<bool()> no = [] { return false; };
    return no;
}
} // namespace wek::test

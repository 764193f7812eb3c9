#pragma once

// Signals and feeding helpers shared by the spectrum and correlation tests.

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

namespace wek::test
{
/** A stereo buffer whose samples are left (i) and right (i). */
inline juce::AudioBuffer<float> makeStereo (int samples, const std::function<float (int)>& left,
                                            const std::function<float (int)>& right)
{
    juce::AudioBuffer<float> buffer (2, samples);
    for (int i = 0; i < samples; ++i)
    {
        buffer.setSample (0, i, left (i));
        buffer.setSample (1, i, right (i));
    }
    return buffer;
}

/** Full-scale (or given amplitude) sine centred on bin k of an N-point frame. */
inline std::function<float (int)> binSine (int k, int n, double amplitude = 1.0, double phase = 0.3)
{
    return [=] (int i) { return (float) (amplitude * std::sin (2.0 * std::numbers::pi * k * i / n + phase)); };
}

/** Uniform white noise in (-amplitude, amplitude), reproducible per seed. */
inline std::function<float (int)> whiteNoise (int seed, double amplitude = 1.0)
{
    auto random = std::make_shared<juce::Random> (seed);
    auto cache = std::make_shared<std::vector<float>>();
    return [=] (int i)
    {
        while ((int) cache->size() <= i)
            cache->push_back ((float) (amplitude * (random->nextDouble() * 2.0 - 1.0)));
        return (*cache)[(size_t) i];
    };
}

inline std::function<float (int)> silence()
{
    return [] (int) { return 0.0f; };
}

/** Calls feed (chunk) for consecutive chunks of at most blockSize samples of the buffer; the chunks
    refer to the buffer's samples, so nothing is allocated. */
template <typename Feed>
void forEachChunk (const juce::AudioBuffer<float>& buffer, int blockSize, Feed&& feed)
{
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const auto count = std::min (blockSize, buffer.getNumSamples() - start);
        float* channels[2] {};
        for (int c = 0; c < buffer.getNumChannels() && c < 2; ++c)
            channels[c] = const_cast<float*> (buffer.getReadPointer (c, start));
        const juce::AudioBuffer<float> chunk (channels, std::min (buffer.getNumChannels(), 2), count);
        feed (chunk);
    }
}

/** The channel of a buffer as a vector. */
inline std::vector<float> channelOf (const juce::AudioBuffer<float>& buffer, int channel)
{
    return { buffer.getReadPointer (channel), buffer.getReadPointer (channel) + buffer.getNumSamples() };
}
} // namespace wek::test

#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace wek::test
{
/** Pink noise: white noise through Paul Kellet's economy filter (about -3 dB per octave), at
    about -12 dBFS RMS. */
class PinkNoise
{
public:
    explicit PinkNoise (int seed = 53) : random (seed) {}

    float next() noexcept
    {
        const auto white = random.nextFloat() * 2.0f - 1.0f;
        b0 = 0.99765f * b0 + white * 0.0990460f;
        b1 = 0.96300f * b1 + white * 0.2965164f;
        b2 = 0.57000f * b2 + white * 1.0526913f;
        return 0.05f * (b0 + b1 + b2 + white * 0.1848f);
    }

private:
    juce::Random random;
    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f;
};

/** Stereo pink noise, half of it common to both channels (a correlation of about 0.5), at about
    -18 dBFS RMS. */
class StereoPinkNoise
{
public:
    void fill (juce::AudioBuffer<float>& buffer) noexcept
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto shared = common.next();
            buffer.setSample (0, i, 1.4f * (shared + left.next()));
            buffer.setSample (1, i, 1.4f * (shared + right.next()));
        }
    }

private:
    PinkNoise common { 53 }, left { 54 }, right { 55 };
};
} // namespace wek::test

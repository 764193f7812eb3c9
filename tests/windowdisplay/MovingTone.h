#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstdint>

namespace wek::test
{
/** Blocks of a stereo tone whose pitch differs between the channels and moves every half second
    at 48 kHz, so every page has something new to draw. */
struct MovingTone
{
    /** [message thread] Hands the processor the next 512-sample block. */
    void playBlock (juce::AudioProcessor& processor)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (c, i, 0.5f * (float) std::sin (0.01 * (double) (sample + i) * (c + 1 + (sample / 24000) % 5)));
        sample += 512;
        processor.processBlock (buffer, midi);
    }

    juce::AudioBuffer<float> buffer { 2, 512 };
    juce::MidiBuffer midi;
    std::int64_t sample = 0;
};
} // namespace wek::test

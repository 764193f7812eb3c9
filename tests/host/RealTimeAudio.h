#pragma once

#include "support/PinkNoise.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace wek::host
{
/** A host's audio thread for the measuring tools: stereo pink noise in 512-sample blocks paced at
    48 kHz real time, half of it common to both channels, at about -18 dBFS RMS, from construction
    until destruction. */
class RealTimeAudio
{
public:
    explicit RealTimeAudio (juce::AudioPluginInstance& pluginToFeed) : plugin (pluginToFeed)
    {
        worker = std::thread ([this] { run(); });
    }
    ~RealTimeAudio()
    {
        running = false;
        worker.join();
    }

private:
    void run()
    {
        constexpr int blockSize = 512;
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        wek::test::StereoPinkNoise noise;
        const auto period = std::chrono::duration<double> (blockSize / 48000.0);
        auto due = std::chrono::steady_clock::now();
        while (running.load())
        {
            noise.fill (buffer);
            plugin.processBlock (buffer, midi);
            due += std::chrono::duration_cast<std::chrono::steady_clock::duration> (period);
            std::this_thread::sleep_until (due);
        }
    }

    juce::AudioPluginInstance& plugin;
    std::atomic<bool> running { true };
    std::thread worker;
};
} // namespace wek::host

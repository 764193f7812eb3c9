#pragma once

#include "offline/ProcessingLock.h"
#include "platform/ara/AraTestHost.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace wek::test
{
/** A stereo test signal of n samples: a sine per channel with its own frequency and a seed offset,
    so different sources carry different audio. */
inline juce::AudioBuffer<float> testSignal (int channels, int n, double seed)
{
    juce::AudioBuffer<float> buffer (channels, n);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < n; ++i)
            buffer.setSample (c, i, (float) (0.5 * std::sin (0.01 * (i + 1) * (c + 1) + seed)));
    return buffer;
}

inline wek::ara::TestHost::AudioSourceSpec sourceSpec (const std::string& id, int n, double seed, double rate = 48000.0, int channels = 2)
{
    wek::ara::TestHost::AudioSourceSpec spec;
    spec.persistentId = id;
    spec.name = id;
    spec.sampleRate = rate;
    spec.samples = testSignal (channels, n, seed);
    return spec;
}

/** Holds a processing lock's write side on another thread for its lifetime (a host edit cycle in
    progress elsewhere). */
struct BusyDocument
{
    explicit BusyDocument (wek::offline::ProcessingReadWriteLock& l) : lock (l)
    {
        thread = std::thread ([this] {
            lock.enterWrite();
            holding = true;
            while (! release)
                std::this_thread::yield();
            lock.exitWrite();
        });
        while (! holding)
            std::this_thread::yield();
    }
    ~BusyDocument()
    {
        release = true;
        thread.join();
    }

    wek::offline::ProcessingReadWriteLock& lock;
    std::atomic<bool> holding { false }, release { false };
    std::thread thread;
};
} // namespace wek::test

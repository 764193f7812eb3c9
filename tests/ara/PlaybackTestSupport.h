#pragma once

#include "AraTestSupport.h"
#include "offline/DocumentController.h"
#include "offline/PlaybackRenderer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace wek::test
{
inline juce::AudioPlayHead::PositionInfo playhead (std::int64_t sample, bool playing)
{
    juce::AudioPlayHead::PositionInfo position;
    position.setTimeInSamples (sample);
    position.setIsPlaying (playing);
    return position;
}

/** A source spec whose channels carry the given function of (channel, sample). */
inline wek::ara::TestHost::AudioSourceSpec functionSource (const std::string& id, double rate, int n, int channels,
                                                           const std::function<double (int, int)>& f)
{
    wek::ara::TestHost::AudioSourceSpec spec;
    spec.persistentId = spec.name = id;
    spec.sampleRate = rate;
    spec.samples.setSize (channels, n);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < n; ++i)
            spec.samples.setSample (c, i, (float) f (c, i));
    return spec;
}

/** A stereo source whose samples differ everywhere (a slow sine per channel, offset by seed, and
    a small ramp), so that a read from the wrong place shows. */
inline wek::ara::TestHost::AudioSourceSpec distinctSource (const std::string& id, double rate, int n, double seed = 0.0)
{
    return functionSource (id, rate, n, 2, [seed] (int c, int i) { return 0.2 * std::sin (0.0007 * i + 0.3 * c + seed) + 1e-6 * (i % 1000); });
}

/** A document, a plug-in instance bound as playback renderer, and helpers to render it. */
struct PlaybackRig
{
    struct Extension : juce::AudioProcessorARAExtension
    {
    };

    PlaybackRig() { }
    ~PlaybackRig()
    {
        if (bound)
            renderer().releaseResources();
    }

    void bind()
    {
        host.bind (extension, ARA::kARAPlaybackRendererRole);
        bound = true;
    }
    /** Adds a source with one region on it, binds the instance (once) and assigns the region to its
        renderer; returns the source's samples. A negative modification duration is the playback one. */
    juce::AudioBuffer<float> addAssignedRegion (wek::ara::TestHost::AudioSourceSpec spec, double startInPlaybackTime, double durationInPlaybackTime,
                                                double startInModificationTime = 0.0, double durationInModificationTime = -1.0)
    {
        juce::AudioBuffer<float> samples (spec.samples);
        const auto id = spec.persistentId;
        auto* source = host.addAudioSource (std::move (spec));
        auto* region = host.addPlaybackRegion (host.addAudioModification (source, id + "-m"), nullptr, startInPlaybackTime, durationInPlaybackTime,
                                               startInModificationTime, durationInModificationTime);
        if (! bound)
            bind();
        renderer().addPlaybackRegion (region);
        return samples;
    }

    wek::offline::PlaybackRenderer& renderer() { return *extension.getPlaybackRenderer<wek::offline::PlaybackRenderer>(); }

    void prepare (double rate, int block, int channels = 2, bool realtimeCapable = true)
    {
        renderer().prepareToPlay (rate, block, channels, juce::AudioProcessor::ProcessingPrecision::singlePrecision,
                                  realtimeCapable ? juce::ARARenderer::AlwaysNonRealtime::no : juce::ARARenderer::AlwaysNonRealtime::yes);
    }

    /** Primes the readers at the playhead with a stopped block, waits (bounded) until they hold
        what the block needs, then renders it playing in realtime. */
    bool renderBuffered (juce::AudioBuffer<float>& block, std::int64_t start, int readAhead = 2600)
    {
        juce::AudioBuffer<float> stopped (block.getNumChannels(), block.getNumSamples());
        renderer().processBlock (stopped, juce::AudioProcessor::Realtime::yes, playhead (start, false));
        for (int i = 0; i < 5000 && ! renderer().isReadAheadReady (readAhead); ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        return renderer().processBlock (block, juce::AudioProcessor::Realtime::yes, playhead (start, true));
    }

    /** Renders count samples from start in blocks of blockSize (each buffered first). */
    juce::AudioBuffer<float> renderRange (std::int64_t start, int count, int blockSize, int channels = 2, int readAhead = 2600)
    {
        juce::AudioBuffer<float> out (channels, count), block (channels, blockSize);
        for (int done = 0; done < count; done += blockSize)
        {
            const auto n = std::min (blockSize, count - done);
            block.setSize (channels, n, false, false, true);
            if (! renderBuffered (block, start + done, readAhead))
                ADD_FAILURE() << "block at " << start + done << " failed";
            for (int c = 0; c < channels; ++c)
                out.copyFrom (c, done, block, c, 0, n);
        }
        return out;
    }

    wek::ara::TestHost host { createARAFactory() };
    Extension extension;
    bool bound = false;
};

/** The renderer's output for one region in double precision: the windowed-sinc kernel computed
    here in double (not taken from the table), the renderer's window and phase rounding, and the
    region's time mapping. srcChannel holds the source samples of one channel. */
struct RegionModel
{
    const float* samples = nullptr;
    std::int64_t length = 0;
    double sourceRate = 48000.0, outputRate = 48000.0;
    double startInPlaybackTime = 0.0, durationInPlaybackTime = 1.0, startInModificationTime = 0.0, durationInModificationTime = 1.0;

    /** The 128 taps of one phase of a level, normalised over the phase, all in double (each
        level's 513 phases are computed once per thread, so that summing many regions of different
        phases stays quick). */
    static const double* kernelPhase (int level, int phase)
    {
        static thread_local std::array<std::vector<double>, 16> levels;
        auto& table = levels[(size_t) level];
        if (table.empty())
        {
            table.assign (513 * 128, 0.0);
            const auto a = std::pow (2.0, -level / 4.0);
            for (int ph = 0; ph <= 512; ++ph)
            {
                auto* taps = table.data() + (size_t) ph * 128;
                double sum = 0.0;
                for (int i = 0; i < 128; ++i)
                {
                    const auto x = (i - 63) - ph / 512.0;
                    const auto sinc = std::abs (a * x) < 1e-12 ? a : std::sin (M_PI * a * x) / (M_PI * a * x) * a;
                    const auto w = std::abs (x) < 64.0 ? 0.42 + 0.5 * std::cos (M_PI * x / 64.0) + 0.08 * std::cos (2.0 * M_PI * x / 64.0) : 0.0;
                    taps[i] = sinc * w;
                    sum += sinc * w;
                }
                for (int i = 0; i < 128; ++i)
                    taps[i] /= sum;
            }
        }
        return table.data() + (size_t) phase * 128;
    }
    static double kernelTap (int level, int phase, int tap) { return kernelPhase (level, phase)[tap]; }

    /** The model of a playback region reading samples (one channel of its source). */
    static RegionModel of (const juce::ARAPlaybackRegion& region, const float* samples, std::int64_t length, double sourceRate, double outputRate)
    {
        return { samples, length, sourceRate, outputRate, region.getStartInPlaybackTime(), region.getDurationInPlaybackTime(),
                 region.getStartInAudioModificationTime(), region.getDurationInAudioModificationTime() };
    }

    double step() const { return sourceRate / outputRate * durationInModificationTime / durationInPlaybackTime; }
    std::int64_t firstSample() const { return (std::int64_t) std::floor (startInPlaybackTime * outputRate + 0.5); }
    std::int64_t endSample() const { return (std::int64_t) std::floor ((startInPlaybackTime + durationInPlaybackTime) * outputRate + 0.5); }

    /** Output sample t of a span that starts at output sample a (the block or the region start). */
    double at (std::int64_t spanStart, std::int64_t t) const
    {
        if (t < firstSample() || t >= endSample())
            return 0.0;
        const auto r = step();
        const auto p = (((double) spanStart / outputRate - startInPlaybackTime) * durationInModificationTime / durationInPlaybackTime
                        + startInModificationTime)
                       * sourceRate;
        const auto i = t - spanStart;
        if (std::abs (r - 1.0) < 1e-9 && std::abs (p - std::round (p)) < 1e-6)
        {
            const auto s = std::llround (p) + i;
            return s >= 0 && s < length ? samples[s] : 0.0;
        }
        const auto level = r <= 1.0 ? 0 : std::clamp ((int) std::ceil (4.0 * std::log2 (r)), 0, 15);
        const auto first = (std::int64_t) std::floor (p) - 63;
        const auto c = (p - (double) first) + (double) i * r;
        const auto d = std::floor (c);
        const auto phase = (int) std::clamp (std::nearbyint ((c - d) * 512.0), 0.0, 512.0);
        const auto* taps = kernelPhase (level, phase);
        const auto base = first + (std::int64_t) d - 63;
        double sum = 0.0;
        for (int l = (int) std::clamp (-base, (std::int64_t) 0, (std::int64_t) 128), end = (int) std::clamp (length - base, (std::int64_t) 0, (std::int64_t) 128);
             l < end; ++l)
            sum += (double) samples[base + l] * taps[l];
        return sum;
    }

    /** Output sample t as a block from blockStart renders it (the span starts at the block or at
        the region's first sample, whichever is later). */
    double inBlock (std::int64_t blockStart, std::int64_t t) const { return at (std::max (blockStart, firstSample()), t); }
};
/** The samples of a document's sources as the test keeps them, by source. */
using SourceSamples = std::map<const juce::ARAAudioSource*, juce::AudioBuffer<float>>;

/** What a set of regions plays, as models of each region per output channel (a mono source plays
    on both channels of a stereo output). */
struct ArrangementModel
{
    ArrangementModel() = default;
    ArrangementModel (const std::vector<juce::ARAPlaybackRegion*>& regions, const SourceSamples& sources, double outputRate)
    {
        for (const auto* region : regions)
        {
            const auto* source = region->getAudioModification()->getAudioSource();
            const auto& samples = sources.at (source);
            for (int c = 0; c < 2; ++c)
                channels[(size_t) c].push_back (RegionModel::of (*region, samples.getReadPointer (std::min (c, samples.getNumChannels() - 1)),
                                                                 samples.getNumSamples(), source->getSampleRate(), outputRate));
        }
    }

    /** Compares what was rendered from start on, in blocks of blockSize (0: one block), with the
        regions, sample for sample; empty when every sample is within tolerance, else where the
        first one is not. */
    std::string mismatchIn (const juce::AudioBuffer<float>& rendered, std::int64_t start, int blockSize = 0, double tolerance = 1e-5) const
    {
        const auto total = rendered.getNumSamples();
        const auto step = blockSize > 0 ? blockSize : total;
        for (int offset = 0; offset < total; offset += step)
        {
            const auto blockStart = start + offset;
            const auto n = std::min (step, total - offset);
            std::vector<double> expected;
            std::vector<const float*> expectedFrom; // the samples each playing region read, to reuse expected
            for (int c = 0; c < 2; ++c)
            {
                std::vector<const RegionModel*> playing;
                std::vector<const float*> from;
                for (const auto& model : channels[(size_t) c])
                    if (model.firstSample() < blockStart + n && model.endSample() > blockStart)
                    {
                        playing.push_back (&model);
                        from.push_back (model.samples);
                    }
                // Mono sources play the same on both channels: their sum is made once.
                if (c == 0 || from != expectedFrom)
                {
                    expected.assign ((size_t) n, 0.0);
                    for (const auto* model : playing)
                        for (int i = 0; i < n; ++i)
                            expected[(size_t) i] += model->inBlock (blockStart, blockStart + i);
                    expectedFrom = std::move (from);
                }
                for (int i = 0; i < n; ++i)
                {
                    if (const auto got = rendered.getSample (c, offset + i); std::abs (got - expected[(size_t) i]) > tolerance)
                        return "channel " + std::to_string (c) + " sample " + std::to_string (blockStart + i) + ": " + std::to_string (got) + " where "
                               + std::to_string (expected[(size_t) i]) + " was expected";
                }
            }
        }
        return {};
    }

    std::array<std::vector<RegionModel>, 2> channels;
};
} // namespace wek::test

namespace wek::test
{
/** Plays a bound renderer block by block the way a host's audio thread would at the block rate,
    with the reader thread's work done by the caller between blocks (one block's time of it), so
    that what the readers hold does not depend on how busy the machine is. Construct it before the
    rig binds its instance, so that the renderer gets a reader thread left to the caller. */
struct DrivenPlayback
{
    wek::offline::PlaybackReaderThread::ScopedDrivenByCaller drivenByCaller;
    std::optional<wek::offline::PlaybackReaderThread::Shared> thread;

    /** [after the rig bound] Takes the renderer's reader thread. */
    void attach()
    {
        thread.emplace();
        ASSERT_TRUE ((*thread)->isDrivenByCaller());
    }

    /** Lets the reader thread work for ms milliseconds. */
    void wait (double ms) { (*thread)->runFor (ms); }

    /** A stopped block at start and a pre-roll of the reader's work, as a host locates before it
        plays. */
    void locate (PlaybackRig& rig, std::int64_t start, int blockSize, double prerollMs = 100.0)
    {
        juce::AudioBuffer<float> stopped (2, blockSize);
        rig.renderer().processBlock (stopped, juce::AudioProcessor::Realtime::yes, playhead (start, false));
        wait (prerollMs);
    }

    /** The reader works one block's time, then the block from start renders playing on a thread
        of its own: the host's audio thread, which is never the thread that edits the document. */
    bool playBlockOnAudioThread (PlaybackRig& rig, juce::AudioBuffer<float>& block, std::int64_t start, double rate)
    {
        wait (block.getNumSamples() * 1000.0 / rate);
        bool ok = false;
        std::thread audio ([&] { ok = rig.renderer().processBlock (block, juce::AudioProcessor::Realtime::yes, playhead (start, true)); });
        audio.join();
        return ok;
    }

    /** Renders blocks playing from start into out, the reader working one block's time after
        each; right after each block, betweenBlocks (block index) may edit the document. Returns
        the number of blocks that failed. */
    int play (PlaybackRig& rig, std::int64_t start, int blocks, int blockSize, double rate, juce::AudioBuffer<float>* out = nullptr,
              const std::function<void (int)>& betweenBlocks = {})
    {
        int failed = 0;
        juce::AudioBuffer<float> block (2, blockSize);
        for (int k = 0; k < blocks; ++k)
        {
            if (! rig.renderer().processBlock (block, juce::AudioProcessor::Realtime::yes, playhead (start + (std::int64_t) k * blockSize, true)))
                ++failed;
            else if (out != nullptr)
                for (int c = 0; c < 2; ++c)
                    out->copyFrom (c, k * blockSize, block, c, 0, blockSize);
            if (betweenBlocks)
                betweenBlocks (k);
            wait (blockSize * 1000.0 / rate);
        }
        return failed;
    }
};
} // namespace wek::test

/*
 * Checks that reads and renders reaching outside a source's samples produce silence there. The
 * first test runs a PlaybackBufferingReader over a synthetic ramp source on its own time-slice
 * thread. It primes and retries each read until one succeeds by its deadline, then checks the span
 * against the ramp and the guard zones around it. The second test gives a PlaybackRig one region
 * whose mapping runs before or past a sine source, renders each listed block after buffering, and
 * compares every channel with a double-precision RegionModel.
 */
#include "PlaybackTestSupport.h"
#include "offline/PlaybackBufferingReader.h"
#include "support/AudioThreadGuard.h"

#include <gtest/gtest.h>

#include <array>

using wek::test::PlaybackRig;
using wek::test::RegionModel;
using wek::test::playhead;

namespace
{
/** A stereo source whose sample p of channel c is (c ? -1 : 1) x (p + 1) / 2^20. */
struct RampReader : juce::AudioFormatReader
{
    explicit RampReader (juce::int64 samples) : juce::AudioFormatReader (nullptr, "ramp")
    {
        sampleRate = 48000.0;
        bitsPerSample = 32;
        usesFloatingPointData = true;
        numChannels = 2;
        lengthInSamples = samples;
    }
    // Every position gives its own value, so a read from the wrong place shows. For example,
    // channel 1 at p = 0 is -1/2^20, and channel 0 at p = 47999 is 48000/2^20.
    static float valueAt (int channel, juce::int64 p) { return (channel == 0 ? 1.0f : -1.0f) * (float) (p + 1) / 1048576.0f; }

    // Writes floats into the int pointers the base class hands over. Null destination channels are
    // skipped, positions outside [0, lengthInSamples) get zero, and the call returns true every
    // time.
    bool readSamples (int* const* dest, int numDest, int offset, juce::int64 start, int n) override
    {
        for (int c = 0; c < numDest; ++c)
            if (dest[c] != nullptr)
                for (int i = 0; i < n; ++i)
                    reinterpret_cast<float*> (dest[c])[offset + i] = start + i >= 0 && start + i < lengthInSamples ? valueAt (c, start + i) : 0.0f;
        return true;
    }
};

// The canary is far above any ramp magnitude (at most about 0.046 here) and is not zero either, so
// any stray write into a guard zone is caught.
constexpr float canary = 7.0f;
constexpr int guardLength = 256;
} // namespace

TEST (PlaybackBufferingReaderLifetime, SpansOutsideTheSourceReadSilenceAndWriteOnlyTheirOwnSamples)
{
    struct Case
    {
        const char* name;
        juce::int64 sourceLength, start;
        int count;
    };
    // Each case places the span against the source edges. For example, "across the end" reads
    // 47800..48311, so 200 ramp samples are followed by 312 zeros.
    constexpr std::array cases {
        Case { "after the end", 48000, 72000, 512 },     Case { "just after the end", 48000, 48000, 512 },
        Case { "across the end", 48000, 47800, 512 },    Case { "before the start", 48000, -40, 32 },
        Case { "far before the start", 48000, -4000, 512 }, Case { "across the start", 48000, -40, 512 },
        Case { "empty source", 0, 0, 512 },              Case { "empty source, before", 0, -40, 512 },
        Case { "empty source, after", 0, 4000, 512 },
    };

    juce::TimeSliceThread thread ("edge reader");
    thread.startThread();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh reader and source for each case, so nothing buffered by an earlier case is
        // carried over.
        wek::offline::PlaybackBufferingReader reader (std::make_unique<RampReader> (c.sourceLength), thread, 8192);

        // Each channel's span sits between two guard zones that must keep their canaries.
        std::vector<float> left ((size_t) (c.count + 2 * guardLength), canary), right (left);
        float* dest[] { left.data() + guardLength, right.data() + guardLength };
        bool ok = false;
        // A read can fail until the background thread has buffered the span. Each attempt primes
        // at the start again, allows a 2 ms deadline and sleeps 1 ms after a failure, giving up
        // after 5000 attempts.
        for (int attempt = 0; attempt < 5000 && ! ok; ++attempt)
        {
            reader.prime (c.start);
            EXPECT_REALTIME_SAFE (ok = reader.read (dest, 2, 0, c.start, c.count, juce::Time::getMillisecondCounterHiRes() + 2.0));
            if (! ok)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        ASSERT_TRUE (ok);
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto& all = ch == 0 ? left : right;
            for (int i = 0; i < guardLength; ++i)
            {
                ASSERT_EQ (all[(size_t) i], canary) << "written before the span, channel " << ch;
                ASSERT_EQ (all[(size_t) (guardLength + c.count + i)], canary) << "written after the span, channel " << ch;
            }
            for (int i = 0; i < c.count; ++i)
            {
                const auto p = c.start + i;
                // Positions outside the source must read exactly zero, and positions inside must
                // match the ramp bit for bit.
                const auto expected = p >= 0 && p < c.sourceLength ? RampReader::valueAt (ch, p) : 0.0f;
                ASSERT_EQ (all[(size_t) (guardLength + i)], expected) << "channel " << ch << " at " << p;
            }
        }
    }
    thread.stopThread (2000);
}

TEST (PlaybackRendererLifetime, RegionsReachingOutsideTheirSourcePlaySilenceThere)
{
    // Every block renders under the allocation guard and is compared with the model, which plays
    // silence wherever the region maps outside its source.
    struct Case
    {
        const char* name;
        int sourceSamples;
        double outputRate, regionDuration, startInModificationTime;
        std::vector<std::int64_t> blockStarts;
    };
    // A negative start in modification time maps the first output samples before the source. With
    // -40/48000 at 48 kHz, the first 40 samples are silence.
    const std::array cases {
        Case { "region of 2 s over a 1 s source", 48000, 48000.0, 2.0, 0.0, { 47800, 72000, 95000 } },
        Case { "the same, resampled", 48000, 44100.0, 2.0, 0.0, { 43900, 66150, 87000 } },
        Case { "reading from 40 samples before the source", 48000, 48000.0, 1.0, -40.0 / 48000.0, { 0, 512 } },
        Case { "the same, resampled", 48000, 44100.0, 1.0, -40.0 / 48000.0, { 0, 512 } },
        Case { "reading from a second before the source", 48000, 48000.0, 2.0, -1.0, { 0, 47900, 48400 } },
        Case { "empty source under a 1 s region", 0, 48000.0, 1.0, 0.0, { 0, 512, 1024, 24000 } },
        Case { "empty source, resampled", 0, 44100.0, 1.0, 0.0, { 0, 512, 1024, 24000 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PlaybackRig rig;
        const auto samples = rig.addAssignedRegion (wek::test::functionSource ("edge", 48000.0, c.sourceSamples, 2, [] (int ch, int i)
                                                                                { return (ch == 0 ? 0.5 : -0.25) * std::sin (0.003 * i); }),
                                                    0.0, c.regionDuration, c.startInModificationTime, c.regionDuration);
        rig.prepare (c.outputRate, 512);

        for (int ch = 0; ch < 2; ++ch)
        {
            RegionModel model;
            // An empty source has no read pointer. The model's tap loop is clamped by a length of
            // 0 and never touches it.
            model.samples = samples.getNumSamples() > 0 ? samples.getReadPointer (ch) : nullptr;
            model.length = samples.getNumSamples();
            model.outputRate = c.outputRate;
            model.durationInPlaybackTime = model.durationInModificationTime = c.regionDuration;
            model.startInModificationTime = c.startInModificationTime;

            for (const auto start : c.blockStarts)
            {
                SCOPED_TRACE (start);
                juce::AudioBuffer<float> block (2, 512);
                // This render only buffers the readers. The block is then cleared and rendered
                // again under the guard, and only that second render is checked.
                ASSERT_TRUE (rig.renderBuffered (block, start));
                block.clear();
                bool ok = false;
                EXPECT_REALTIME_SAFE (ok = rig.renderer().processBlock (block, juce::AudioProcessor::Realtime::yes, playhead (start, true)));
                ASSERT_TRUE (ok);
                // The model's phase depends on where the span starts: the later of the block start
                // and the region's first sample, as the renderer starts it.
                const auto spanStart = std::max (start, model.firstSample());
                for (int i = 0; i < 512; ++i)
                    ASSERT_NEAR (block.getSample (ch, i), model.at (spanStart, start + i), 2e-6) << "channel " << ch << " sample " << i;
            }
        }
    }
}

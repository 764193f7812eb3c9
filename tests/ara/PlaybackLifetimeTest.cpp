#include "PlaybackTestSupport.h"
#include "offline/PlaybackBufferingReader.h"
#include "support/RepeatUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

using wek::test::PlaybackRig;
using wek::test::playhead;

namespace
{
/** Deletes one of two sources while a real audio thread renders them, either as host takes or as
    assigned regions, and checks that the renderer forgets it at once: no list names it any more,
    its readers are gone, and the blocks after the deletion play only the other source. */
void deleteASourceWhileBlocksRun (bool asHostTakes)
{
    SCOPED_TRACE (asHostTakes ? "host takes" : "regions");
    PlaybackRig rig;
    auto keptSpec = wek::test::functionSource ("kept", 48000.0, 48000, 2, [] (int c, int i) { return 0.001 * (i % 500) + 0.1 * c; });
    const juce::AudioBuffer<float> keptSamples (keptSpec.samples);
    auto* kept = rig.host.addAudioSource (std::move (keptSpec));
    auto* doomed = rig.host.addAudioSource (wek::test::functionSource ("doomed", 48000.0, 48000, 2, [] (int, int) { return 0.25; }));
    auto* keptModification = rig.host.addAudioModification (kept, "k");
    auto* doomedModification = rig.host.addAudioModification (doomed, "d");
    auto* keptRegion = rig.host.addPlaybackRegion (keptModification, nullptr, 0.0, 1.0);
    auto* doomedRegion = rig.host.addPlaybackRegion (doomedModification, nullptr, 0.0, 1.0);
    rig.bind();
    rig.renderer().addPlaybackRegion (keptRegion);
    rig.renderer().addPlaybackRegion (doomedRegion);
    rig.prepare (48000.0, 256);
    if (asHostTakes)
    {
        auto takes = std::make_shared<wek::offline::PlaybackRenderer::RtTakeList>();
        takes->push_back ({ kept, 0.0, 1.0, 0.0, 1.0, 1.0 });
        takes->push_back ({ doomed, 0.0, 1.0, 0.0, 1.0, 1.0 });
        rig.renderer().publishHostTakes (takes);
    }

    constexpr std::int64_t position = 12000;
    juce::AudioBuffer<float> first (2, 256);
    ASSERT_TRUE (rig.renderBuffered (first, position));
    ASSERT_NEAR (first.getSample (0, 0), keptSamples.getSample (0, (int) position) + 0.25f, 1e-6f);

    std::atomic<bool> stop { false }, deleted { false };
    std::atomic<int> blocksAfter { 0 }, wrongAfter { 0 };
    std::thread audio ([&] {
        juce::AudioBuffer<float> block (2, 256);
        while (! stop)
        {
            // The same block again and again: its samples stay buffered, so a block fails only while
            // a new reader fills (inside the edit cycle blocks play the last published plan).
            const bool after = deleted.load();
            if (! rig.renderer().processBlock (block, juce::AudioProcessor::Realtime::yes, playhead (position, true)) || ! after)
                continue;
            ++blocksAfter;
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    if (block.getSample (c, i) != keptSamples.getSample (c, (int) position + i))
                    {
                        ++wrongAfter;
                        return;
                    }
        }
    });

    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    {
        // As a host deletes a clip: region, modification, then the source, in one edit cycle.
        const wek::ara::TestHost::ScopedEditCycle edit (rig.host);
        rig.host.removePlaybackRegion (doomedRegion);
        rig.host.removeAudioModification (doomedModification);
        rig.host.removeAudioSource (doomed);
    }
    deleted = true;
    EXPECT_FALSE (rig.renderer().hasReaderFor (doomed));
    if (asHostTakes)
        for (const auto& take : *rig.renderer().hostTakes.getPublished())
            EXPECT_NE (take.audioSource, doomed);

    wek::test::repeatUntil (0, [&] { return blocksAfter.load() >= 50 || wrongAfter.load() > 0; },
                            [] (int) { std::this_thread::sleep_for (std::chrono::milliseconds (1)); });
    stop = true;
    audio.join();
    EXPECT_EQ (wrongAfter.load(), 0) << "a block after the deletion still played the deleted source";
    EXPECT_GE (blocksAfter.load(), 50) << "blocks played after the deletion";
}

/** A source of known samples: channel c at position p holds (c ? -1 : 1) x (p mod 2^20). */
struct CountingReader : juce::AudioFormatReader
{
    explicit CountingReader (juce::int64 samples) : juce::AudioFormatReader (nullptr, "counting")
    {
        sampleRate = 48000.0;
        bitsPerSample = 32;
        usesFloatingPointData = true;
        numChannels = 2;
        lengthInSamples = samples;
    }
    static float valueAt (int channel, juce::int64 p) { return (channel == 0 ? 1.0f : -1.0f) * (float) (p % (1 << 20)); }

    bool readSamples (int* const* dest, int numDest, int offset, juce::int64 start, int n) override
    {
        for (int c = 0; c < numDest; ++c)
            if (dest[c] != nullptr)
                for (int i = 0; i < n; ++i)
                {
                    const auto p = start + i;
                    reinterpret_cast<float*> (dest[c])[offset + i] = p >= 0 && p < lengthInSamples ? valueAt (c, p) : 0.0f;
                }
        return true;
    }
};
} // namespace

TEST (PlaybackRendererLifetime, SourceDeletedWhileBlocksRun)
{
    deleteASourceWhileBlocksRun (true);
    deleteASourceWhileBlocksRun (false);
}

TEST (PlaybackRendererConcurrency, SourceDeletedWhileBlocksRun)
{
    deleteASourceWhileBlocksRun (true);
    deleteASourceWhileBlocksRun (false);
}

TEST (PlaybackRendererLifetime, RenderersComeAndGoWhileTheReaderThreadFills)
{
    // Each renderer goes while its readers are still filling; the last one takes the shared thread with it.
    for (int round = 0; round < 4; ++round)
    {
        PlaybackRig rig;
        rig.addAssignedRegion (wek::test::sourceSpec ("s", 480000, 0.0), 0.0, 10.0);
        rig.prepare (48000.0, 128);
        if (round % 2 == 1)
            rig.renderer().releaseResources();
        juce::AudioBuffer<float> block (2, 128);
        rig.renderer().processBlock (block, juce::AudioProcessor::Realtime::yes, playhead (1000, true));
    }
}

TEST (PlaybackRendererConcurrency, RegionsMoveWhileBlocksRun)
{
    // Every edit cycle hands the audio thread a new plan; a block renders either plan, never a mix.
    PlaybackRig rig;
    rig.addAssignedRegion (wek::test::functionSource ("dc", 48000.0, 96000, 2, [] (int, int) { return 0.5; }), 0.0, 1.0);
    auto* region = rig.renderer().getPlaybackRegions().front();
    rig.prepare (48000.0, 256);
    juce::AudioBuffer<float> first (2, 256);
    ASSERT_TRUE (rig.renderBuffered (first, 24000));

    std::atomic<bool> stop { false };
    std::atomic<int> rendered { 0 }, bad { 0 };
    std::thread audio ([&] {
        juce::AudioBuffer<float> block (2, 256);
        while (! stop)
            if (rig.renderer().processBlock (block, juce::AudioProcessor::Realtime::yes, playhead (24000, true)))
            {
                ++rendered;
                // The region starts at 0.5 s or at 0 s: the block is all region, or half silence, half region.
                const auto head = block.getSample (0, 0), tail = block.getSample (1, 255);
                if (tail != 0.5f || (head != 0.5f && head != 0.0f))
                    ++bad;
            }
    });
    // At least 200 moves, and on until enough blocks rendered beside them, however little of the
    // processor the audio thread gets.
    constexpr int wantedBlocks = 20;
    const auto renderedBefore = rendered.load();
    const bool overlapped = wek::test::repeatUntil (200, [&] { return rendered.load() - renderedBefore >= wantedBlocks; }, [&] (int i)
                                                    { rig.host.movePlaybackRegion (region, nullptr, i % 2 == 0 ? 24128.0 / 48000.0 : 0.0, 1.0); });
    stop = true;
    audio.join();
    EXPECT_EQ (bad.load(), 0);
    EXPECT_TRUE (overlapped) << rendered.load() - renderedBefore << " blocks rendered while the region moved";
}

TEST (PlaybackBufferingReaderConcurrency, ReadsAreExactWhileTheThreadRefillsAndSeeks)
{
    juce::TimeSliceThread thread ("test reader");
    thread.startThread();
    constexpr juce::int64 length = 3000000;
    wek::offline::PlaybackBufferingReader reader (std::make_unique<CountingReader> (length), thread, 8192);

    std::mt19937 random (47);
    std::vector<float> left (700), right (700);
    float* dest[] { left.data(), right.data() };
    juce::int64 position = -100;
    int succeeded = 0, attempts = 0;
    const auto until = juce::Time::getMillisecondCounterHiRes() + 400.0;
    while (juce::Time::getMillisecondCounterHiRes() < until || succeeded < 200)
    {
        ++attempts;
        const auto n = 1 + (int) (random() % 700);
        if (! reader.read (dest, 2, 0, position, n, juce::Time::getMillisecondCounterHiRes() + 2.0))
            continue;
        ++succeeded;
        for (int i = 0; i < n; ++i)
        {
            const auto p = position + i;
            const auto inside = p >= 0 && p < length;
            ASSERT_EQ (left[(size_t) i], inside ? CountingReader::valueAt (0, p) : 0.0f) << p;
            ASSERT_EQ (right[(size_t) i], inside ? CountingReader::valueAt (1, p) : 0.0f) << p;
        }
        // Mostly forward through the ring (wrapping it), sometimes back a little, sometimes far.
        const auto jump = random() % 50;
        position = jump == 0 ? (juce::int64) (random() % (std::uint32_t) length) - 200 : jump == 1 ? position - 300 : position + n;
        if (position > length)
            position = -100;
        if (attempts > 2000000)
            break;
    }
    EXPECT_GE (succeeded, 200);
    thread.stopThread (2000);
}

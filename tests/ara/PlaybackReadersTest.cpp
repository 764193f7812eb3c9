#include "PlaybackTestSupport.h"
#include "support/RepeatUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using wek::test::DrivenPlayback;
using wek::test::PlaybackRig;
using wek::test::playhead;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

/** A document of many one-second sources with one modification each; the renderer plays a few. */
struct ManySources
{
    explicit ManySources (PlaybackRig& r, int count) : rig (r)
    {
        for (int k = 0; k < count; ++k)
        {
            auto* source = rig.host.addAudioSource (wek::test::sourceSpec ("s" + std::to_string (k), 48000, k));
            sources.push_back (source);
            modifications.push_back (rig.host.addAudioModification (source, "m" + std::to_string (k)));
        }
    }

    /** Adds a region of source k at the given time and assigns it to the renderer. */
    juce::ARAPlaybackRegion* play (int k, double start, double duration = 1.0)
    {
        auto* region = rig.host.addPlaybackRegion (modifications[(size_t) k], nullptr, start, duration);
        if (! rig.bound)
            rig.bind();
        rig.renderer().addPlaybackRegion (region);
        return region;
    }

    PlaybackRig& rig;
    std::vector<juce::ARAAudioSource*> sources;
    std::vector<juce::ARAAudioModification*> modifications;
};

void expectReadersFor (PlaybackRig& rig, const ManySources& document, const std::vector<int>& played)
{
    for (size_t k = 0; k < document.sources.size(); ++k)
        EXPECT_EQ (rig.renderer().hasReaderFor (document.sources[k]), std::find (played.begin(), played.end(), (int) k) != played.end())
            << "source " << k;
}
} // namespace

TEST (PlaybackReadersLifetime, OnlyPlayedSourcesHaveReadersAndAChangeKeepsTheReadAheadOfTheOthers)
{
    // The reader thread does nothing unless the test runs it: a block right after a change plays
    // only when the readers it needs kept what they had buffered.
    DrivenPlayback driven;
    PlaybackRig rig;
    ManySources document (rig, 40);
    document.play (0, 0.0);
    document.play (1, 0.0);
    auto* third = document.play (2, 0.0);
    driven.attach();
    rig.prepare (rate, blockSize);
    expectReadersFor (rig, document, { 0, 1, 2 });

    constexpr std::int64_t position = 12000;
    driven.locate (rig, position, blockSize);
    juce::AudioBuffer<float> block (2, blockSize);
    ASSERT_TRUE (rig.renderer().processBlock (block, juce::AudioProcessor::Realtime::yes, playhead (position, true)));

    // A region of another source later on: one reader more, made before the plan that needs it.
    auto* later = document.play (5, 2.0);
    expectReadersFor (rig, document, { 0, 1, 2, 5 });
    EXPECT_TRUE (rig.renderer().processBlock (block, juce::AudioProcessor::Realtime::yes, playhead (position, true)));

    // Moving, withdrawing and deleting regions drops only the readers nothing plays any more.
    rig.host.movePlaybackRegion (later, nullptr, 3.0, 1.0);
    expectReadersFor (rig, document, { 0, 1, 2, 5 });
    rig.renderer().removePlaybackRegion (later);
    expectReadersFor (rig, document, { 0, 1, 2 });
    rig.host.removePlaybackRegion (third);
    expectReadersFor (rig, document, { 0, 1 });
    EXPECT_TRUE (rig.renderer().processBlock (block, juce::AudioProcessor::Realtime::yes, playhead (position, true)));

    // A host take of a source no region plays gets its reader before the take list is out, and
    // keeps it while the takes play it.
    auto takes = std::make_shared<wek::offline::PlaybackRenderer::RtTakeList>();
    takes->push_back ({ document.sources[30], 0.0, 1.0, 0.0, 1.0, 1.0 });
    rig.renderer().publishHostTakes (takes);
    expectReadersFor (rig, document, { 0, 1, 30 });
    document.play (7, 0.0);
    expectReadersFor (rig, document, { 0, 1, 7, 30 });
    driven.locate (rig, position, blockSize);
    ASSERT_TRUE (rig.renderer().processBlock (block, juce::AudioProcessor::Realtime::yes, playhead (position, true)));
    EXPECT_EQ (block.getSample (0, 0), wek::test::testSignal (2, 48000, 30).getSample (0, (int) position));

    rig.renderer().publishHostTakes (std::make_shared<wek::offline::PlaybackRenderer::RtTakeList>());
    expectReadersFor (rig, document, { 0, 1, 7 });
}

namespace
{
/** Adds, moves and removes regions of other sources while a real audio thread renders a block of
    the first source again and again: every block that renders plays that source exactly. */
void regionsComeAndGoWhileBlocksRun()
{
    PlaybackRig rig;
    ManySources document (rig, 12);
    document.play (0, 0.0);
    rig.prepare (rate, 256);
    constexpr std::int64_t position = 24000;
    juce::AudioBuffer<float> first (2, 256);
    ASSERT_TRUE (rig.renderBuffered (first, position));
    const auto expected = wek::test::testSignal (2, 48000, 0);

    std::atomic<bool> stop { false };
    std::atomic<int> rendered { 0 }, wrong { 0 };
    std::thread audio ([&] {
        juce::AudioBuffer<float> block (2, 256);
        while (! stop)
            if (rig.renderer().processBlock (block, juce::AudioProcessor::Realtime::yes, playhead (position, true)))
            {
                ++rendered;
                for (int i = 0; i < 256; i += 17)
                    if (block.getSample (1, i) != expected.getSample (1, (int) position + i))
                        ++wrong;
            }
    });

    // At least 60 rounds, and on until enough blocks rendered beside them, however little of the
    // processor the audio thread gets (the regions added stay at 30 at most).
    constexpr int wantedBlocks = 20;
    const auto renderedBefore = rendered.load();
    std::vector<juce::ARAPlaybackRegion*> added;
    const bool overlapped = wek::test::repeatUntil (60, [&] { return rendered.load() - renderedBefore >= wantedBlocks; }, [&] (int round)
    {
        // Later on the timeline, so they never sound in the block.
        added.push_back (document.play (1 + round % 11, 2.0 + round % 5));
        if (round % 3 == 1)
            rig.host.movePlaybackRegion (added.front(), nullptr, 4.0 + round % 7, 1.0);
        if (round % 2 == 1 || added.size() > 30)
        {
            rig.host.removePlaybackRegion (added.front());
            added.erase (added.begin());
        }
    });
    stop = true;
    audio.join();
    EXPECT_EQ (wrong.load(), 0);
    EXPECT_TRUE (overlapped) << rendered.load() - renderedBefore << " blocks rendered while regions came and went";
}
} // namespace

TEST (PlaybackReadersLifetime, RegionsOfOtherSourcesComeAndGoWhileBlocksRun) { regionsComeAndGoWhileBlocksRun(); }

TEST (PlaybackReadersConcurrency, RegionsOfOtherSourcesComeAndGoWhileBlocksRun) { regionsComeAndGoWhileBlocksRun(); }

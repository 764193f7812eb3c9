#include "PlaybackTestSupport.h"
#include "support/AudioThreadGuard.h"
#include "support/RepeatUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

using wek::offline::PlaybackRenderer;

namespace
{
using wek::test::playhead;

/** One stereo 48 kHz source with a region at 0.5 s for 0.25 s (samples 24000 .. 36000),
    rendered at 48 kHz in blocks of up to 512. */
struct Rendering : wek::test::PlaybackRig
{
    Rendering()
    {
        samples = addAssignedRegion (wek::test::sourceSpec ("src", 48000, 0.0), 0.5, 0.25);
        source = host.getDocument().getAudioSources().front();
        prepare (48000.0, 512);
    }

    juce::ARAAudioSource* source = nullptr;
    juce::AudioBuffer<float> samples;
};
} // namespace

TEST (PlaybackRenderer, PlaysTheRegionSamplesAtTheOutputRate)
{
    Rendering r;
    juce::AudioBuffer<float> buffer (2, 512);
    // The block ends 100 samples after the region: those stay silent.
    const std::int64_t start = 36000 - 412;
    // Buffered first, so that the guarded block reads what the reader thread filled in.
    ASSERT_TRUE (r.renderBuffered (buffer, start));
    bool ok = false;
    EXPECT_REALTIME_SAFE (ok = r.renderer().processBlock (buffer, juce::AudioProcessor::Realtime::yes, playhead (start, true)));
    EXPECT_TRUE (ok);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
        {
            // Region start 0.5 s in playback time, 0 in modification time: output sample t plays source sample t - 24000.
            const auto expected = i < 412 ? r.samples.getSample (c, (int) (start + i - 24000)) : 0.0f;
            ASSERT_EQ (buffer.getSample (c, i), expected) << c << " " << i;
        }
}

TEST (PlaybackRenderer, RefusesBlocksItWasNotPreparedFor)
{
    Rendering r;
    juce::AudioBuffer<float> tooLong (2, 1024), mono (1, 256);
    tooLong.applyGain (0.0f);
    tooLong.setSample (0, 0, 0.3f);
    EXPECT_FALSE (r.renderer().processBlock (tooLong, juce::AudioProcessor::Realtime::yes, playhead (24000, true)));
    EXPECT_EQ (tooLong.getSample (0, 0), 0.3f);
    EXPECT_FALSE (r.renderer().processBlock (mono, juce::AudioProcessor::Realtime::yes, playhead (24000, true)));
}

TEST (PlaybackRenderer, HostTakesReplaceTheRegions)
{
    Rendering r;
    auto takes = std::make_shared<PlaybackRenderer::RtTakeList>();
    takes->push_back ({ r.source, 0.0, 1.0, 0.25, 1.0, 0.5 }); // plays from source second 0.25 at half gain
    r.renderer().publishHostTakes (takes);

    juce::AudioBuffer<float> buffer (2, 256);
    ASSERT_TRUE (r.renderBuffered (buffer, 24000));
    for (int i = 0; i < 256; ++i)
        ASSERT_FLOAT_EQ (buffer.getSample (1, i), 0.5f * r.samples.getSample (1, 12000 + 24000 + i));
}

TEST (HostTakeSlotConcurrency, ReaderNeverSeesAFreedList)
{
    // A real publisher against a real audio-thread reader; ASan and TSan builds check the memory.
    // Every field of a take of an n-take list holds n, and consecutive lists differ in size, so a
    // list read after it was freed shows in any build: a new list reuses the freed block (the
    // allocator hands back the block it freed last), or the allocator's links overwrite it.
    using Take = PlaybackRenderer::RtTake;
    using List = PlaybackRenderer::RtTakeList;
    const auto whole = [] (const List& list, std::size_t n)
    {
        return list.size() == n
               && std::all_of (list.begin(), list.end(), [d = (double) n] (const Take& t)
                               { return t.start == d && t.length == d && t.sourceOffset == d && t.rate == d && t.gain == d; });
    };

    PlaybackRenderer::HostTakeSlot slot;
    std::atomic<bool> stop { false };
    std::atomic<int> published { 0 }, bad { 0 }, overlaps { 0 };

    std::thread reader ([&] {
        for (int read = 0; ! stop; ++read)
        {
            const PlaybackRenderer::HostTakeSlot::Reader pinned (slot);
            const auto* list = pinned.get();
            if (list == nullptr)
                continue;
            const auto n = list->size();
            const auto before = published.load();
            if (! whole (*list, n))
                ++bad;
            // Every other read holds its list until two publications have completed since the pin:
            // the second one began after the pin, so it replaced the list while the reader held it.
            // The list must still be whole; it may be freed only once the reader lets it go. The
            // reads in between pin and let go at once, at any point of a publication.
            if (read % 2 == 0)
                continue;
            while (published.load() < before + 2 && ! stop)
                std::this_thread::yield();
            if (stop)
                break;
            if (! whole (*list, n))
                ++bad;
            ++overlaps;
        }
    });

    // The publisher goes on until enough reads have held a list across its publications. Where the
    // two threads share a core with other busy work, such a read ends about once per switch between
    // them (a few milliseconds each): the count is reached in seconds there.
    constexpr int wantedOverlaps = 1000;
    const bool overlapped = wek::test::repeatUntil (0, [&] { return overlaps.load() >= wantedOverlaps; }, [&] (int count)
    {
        auto list = std::make_shared<List> ((std::size_t) (count % 7 + 1));
        const auto n = (double) list->size();
        for (auto& take : *list)
            take = Take { nullptr, n, n, n, n, n };
        slot.publish (std::move (list));
        published = count + 1;
    });
    stop = true;
    reader.join();
    EXPECT_EQ (bad.load(), 0);
    EXPECT_TRUE (overlapped) << overlaps.load() << " reads held a list while it was replaced, in " << published.load() << " publications";
}

TEST (PlaybackRenderer, UnbufferedSamplesFailTheRealtimeBlockAfterAWaitWithoutLocks)
{
    // The host cannot deliver, so nothing is ever buffered: a realtime block waits out its time-out
    // spinning (no lock, no sleep, no allocation), fails, and leaves the output alone; an offline
    // block falls back to the direct reader, which fails too.
    wek::test::PlaybackRig rig;
    for (int k = 0; k < 8; ++k)
        rig.addAssignedRegion (wek::test::sourceSpec ("s" + std::to_string (k), 48000, k), 0.0, 1.0, 0.0, 1.0 + 0.1 * k);
    rig.host.setReadsFail (true);
    rig.prepare (48000.0, 512);

    juce::AudioBuffer<float> block (2, 512);
    block.clear();
    block.setSample (1, 7, 0.125f);
    bool ok = true;
    EXPECT_REALTIME_SAFE (ok = rig.renderer().processBlock (block, juce::AudioProcessor::Realtime::yes, playhead (4800, true)));
    EXPECT_FALSE (ok);
    EXPECT_FALSE (rig.renderer().processBlock (block, juce::AudioProcessor::Realtime::no, playhead (4800, true)));
    EXPECT_EQ (block.getSample (1, 7), 0.125f);

    // Once the host delivers again, the readers catch up and the block plays.
    rig.host.setReadsFail (false);
    EXPECT_TRUE (rig.renderBuffered (block, 4800));
    EXPECT_GT (block.getMagnitude (0, 512), 0.0f);
}

#include "engines/PublishedFrames.h"
#include "support/RepeatUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>
#include <vector>

namespace
{
using wek::dsp::PublishedFrames;

constexpr std::size_t frameFloats = 1000;

/** Fills a free slot with `value` everywhere and publishes it with size `value`; false when none is free. */
bool publishFilled (PublishedFrames& frames, int value)
{
    auto* slot = frames.beginFrame();
    if (slot == nullptr)
        return false;
    std::fill (slot, slot + frameFloats, (float) value);
    frames.publish (value);
    return true;
}

bool holds (const PublishedFrames::Frame& frame, int value)
{
    return frame.size() == value
           && std::all_of (frame.data(), frame.data() + frameFloats, [value] (float v) { return v == (float) value; });
}

TEST (PublishedFrames, StartsWithAZeroFrameOfSizeZero)
{
    PublishedFrames frames (frameFloats);
    EXPECT_TRUE (holds (frames.read(), 0));
}

TEST (PublishedFrames, AReaderGetsTheLatestFrameAndKeepsItWhileTheWriterGoesOn)
{
    PublishedFrames frames (frameFloats);
    ASSERT_TRUE (publishFilled (frames, 1));
    ASSERT_TRUE (publishFilled (frames, 2));
    std::optional<PublishedFrames::Frame> first (frames.read());
    EXPECT_TRUE (holds (*first, 2));

    // With one frame held the writer rotates through the other two.
    for (int value = 3; value < 10; ++value)
    {
        ASSERT_TRUE (publishFilled (frames, value));
        EXPECT_TRUE (holds (frames.read(), value));
        EXPECT_EQ (frames.latestSize(), value);
        EXPECT_TRUE (holds (*first, 2));
    }

    // The latest frame held as well: the third slot takes one more frame, then both slots other
    // than the latest are held, and a frame finds no slot and is not published.
    std::optional<PublishedFrames::Frame> second (frames.read());
    ASSERT_TRUE (publishFilled (frames, 10));
    EXPECT_EQ (frames.beginFrame(), nullptr);
    frames.publish (99);
    EXPECT_FALSE (publishFilled (frames, 11));
    EXPECT_TRUE (holds (frames.read(), 10));
    EXPECT_TRUE (holds (*first, 2));
    EXPECT_TRUE (holds (*second, 9));

    // A moved frame is held once: destroying the moved-from one frees nothing.
    {
        auto moved = std::move (*first);
        first.reset();
        EXPECT_FALSE (publishFilled (frames, 11));
        EXPECT_TRUE (holds (moved, 2));
    }
    EXPECT_TRUE (publishFilled (frames, 11));
    second.reset();
    EXPECT_TRUE (publishFilled (frames, 12));
    EXPECT_TRUE (holds (frames.read(), 12));
}

TEST (PublishedFrames, TheWriterAlternatesBetweenTwoSlotsUntilAReaderHoldsOne)
{
    PublishedFrames frames (frameFloats);
    ASSERT_NE (frames.beginFrame(), nullptr);
    EXPECT_EQ (frames.fillingSize(), 0);
    frames.publish (5);
    ASSERT_TRUE (publishFilled (frames, 6));
    ASSERT_TRUE (publishFilled (frames, 7));
    ASSERT_TRUE (publishFilled (frames, 8));
    auto* slot = frames.beginFrame();
    ASSERT_NE (slot, nullptr);
    EXPECT_EQ (frames.fillingSize(), 7); // the slot of 5 took 7, the one of 6 took 8
    std::fill (slot, slot + frameFloats, 9.0f);
    frames.publish (9);

    // Held, the slot published before the latest is skipped: the third slot, never published, is next.
    const auto held = frames.read();
    ASSERT_TRUE (publishFilled (frames, 10));
    slot = frames.beginFrame();
    ASSERT_NE (slot, nullptr);
    EXPECT_EQ (frames.fillingSize(), 0);
    std::fill (slot, slot + frameFloats, 11.0f);
    frames.publish (11);
    EXPECT_TRUE (holds (held, 9));
    EXPECT_TRUE (holds (frames.read(), 11));
}

/** Readers on two threads hold frames while the writer publishes as fast as it can: every frame a
    reader gets is whole (one value throughout, equal to its size) and newer or equal to the last
    it got. Under the thread sanitizer this also proves the handover free of data races. The writer
    goes on until each reader got enough frames published since its previous read, however little
    of the processor the readers get beside it. */
TEST (PublishedFramesConcurrency, ReadersGetWholeFramesWhileTheWriterPublishes)
{
    PublishedFrames frames (frameFloats);
    std::atomic<bool> done { false };
    std::atomic<int> readersRunning { 0 };
    std::array<bool, 2> whole { true, true }, ordered { true, true };
    std::array<std::atomic<int>, 2> newer {};

    const auto read = [&] (int index)
    {
        readersRunning.fetch_add (1);
        auto last = 0;
        while (! done.load())
        {
            const auto frame = frames.read();
            const auto value = frame.size();
            whole[(std::size_t) index] = whole[(std::size_t) index] && holds (frame, value);
            ordered[(std::size_t) index] = ordered[(std::size_t) index] && value >= last;
            if (value > last)
                ++newer[(std::size_t) index];
            last = value;
        }
    };
    std::thread reader0 (read, 0), reader1 (read, 1);
    while (readersRunning.load() < 2)
        std::this_thread::yield();

    constexpr int wantedNewer = 200;
    int published = 0;
    const bool readEnough = wek::test::repeatUntil (20000, [&] { return newer[0].load() >= wantedNewer && newer[1].load() >= wantedNewer; },
                                                    [&] (int round)
    {
        if (publishFilled (frames, round + 1))
            ++published;
    });
    done = true;
    reader0.join();
    reader1.join();

    EXPECT_TRUE (whole[0] && whole[1]);
    EXPECT_TRUE (ordered[0] && ordered[1]);
    EXPECT_TRUE (readEnough) << "the readers got " << newer[0].load() << " and " << newer[1].load() << " newer frames";
    EXPECT_GT (published, 0);
}
} // namespace

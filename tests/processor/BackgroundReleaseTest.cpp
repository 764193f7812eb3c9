// What a released processor gives back goes to a thread of its own: the host's message thread,
// which releases the plug-in, must not spend its time returning the engines' memory to the system.

#include "platform/host/BackgroundRelease.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

using wek::platform::BackgroundReleaseBatch;
using wek::platform::backgroundReleaseThreadsStarted;
using wek::platform::releaseInBackground;

namespace
{
/** Where and when the parts handed over were destroyed. */
struct Destructions
{
    /** Waits (up to 20 s) until `count` parts have been destroyed; false when they were not. */
    bool waitFor (std::size_t count)
    {
        std::unique_lock<std::mutex> lock (mutex);
        return condition.wait_for (lock, std::chrono::seconds (20), [&] { return threads.size() >= count; });
    }

    std::size_t countNow()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return threads.size();
    }

    std::vector<std::thread::id> threadsNow()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return threads;
    }

    std::mutex mutex;
    std::condition_variable condition;
    std::vector<std::thread::id> threads;
};

/** A part that records the thread it is destroyed on (a moved-from part records nothing). */
class Part
{
public:
    explicit Part (Destructions& d) : destructions (&d) {}
    Part (Part&& other) noexcept : destructions (std::exchange (other.destructions, nullptr)) {}
    Part& operator= (Part&&) = delete;

    ~Part()
    {
        if (destructions == nullptr)
            return;
        // Notified under the lock: the waiting test may destroy the record as soon as it sees the part.
        const std::lock_guard<std::mutex> lock (destructions->mutex);
        destructions->threads.push_back (std::this_thread::get_id());
        destructions->condition.notify_all();
    }

private:
    Destructions* destructions;
};

std::vector<Part> onePart (Destructions& destructions)
{
    std::vector<Part> parts;
    parts.emplace_back (destructions);
    return parts;
}
} // namespace

TEST (BackgroundReleaseConcurrency, PartsHandedOverAreDestroyedOnAnotherThreadOnePerBatch)
{
    struct Case
    {
        const char* name;
        int batches;        // 0: no batch; 1: one batch; 2: a batch inside another
        int parts;
        int threadsExpected;
    };
    constexpr Case cases[] {
        { "one part, no batch", 0, 1, 1 },
        { "three parts, no batch: a thread each", 0, 3, 3 },
        { "three parts in a batch", 1, 3, 1 },
        { "three parts in a batch inside another", 2, 3, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Destructions destructions;
        const auto startedBefore = backgroundReleaseThreadsStarted();
        {
            std::optional<BackgroundReleaseBatch> outer, inner;
            if (c.batches >= 1)
                outer.emplace().open();
            if (c.batches >= 2)
                inner.emplace().open();

            for (int i = 0; i < c.parts; ++i)
            {
                // A container and a unique_ptr, as the engines hand over.
                releaseInBackground (onePart (destructions), std::make_unique<int> (i));
            }
            if (c.batches >= 1)
                EXPECT_EQ (destructions.countNow(), 0u) << "a batch keeps the parts until it ends";
        }

        ASSERT_TRUE (destructions.waitFor ((std::size_t) c.parts)) << "every part is destroyed";
        EXPECT_EQ (backgroundReleaseThreadsStarted() - startedBefore, c.threadsExpected);
        for (const auto& thread : destructions.threadsNow())
            EXPECT_NE (thread, std::this_thread::get_id()) << "a part was destroyed on the thread that handed it over";
    }
}

TEST (BackgroundReleaseConcurrency, ABatchThatEndedGathersNothingMore)
{
    // The thread's open batch goes with the batch: a later hand-over starts a thread of its own
    // instead of reaching a batch that is gone.
    Destructions destructions;
    {
        BackgroundReleaseBatch batch;
        batch.open();
    }
    const auto startedBefore = backgroundReleaseThreadsStarted();
    releaseInBackground (onePart (destructions));
    ASSERT_TRUE (destructions.waitFor (1));
    EXPECT_EQ (backgroundReleaseThreadsStarted() - startedBefore, 1);
}

TEST (BackgroundReleaseLifetime, AReleasedProcessorGivesItsEnginesMemoryToOneThread)
{
    // Prepared, the engines hold their rings and histories (tens of MB); the processor's release
    // hands them all to one thread.
    auto processor = std::make_unique<PluginProcessor>();
    processor->prepareToPlay (48000.0, 512);
    const auto startedBefore = backgroundReleaseThreadsStarted();
    processor.reset();
    EXPECT_EQ (backgroundReleaseThreadsStarted() - startedBefore, 1);
}

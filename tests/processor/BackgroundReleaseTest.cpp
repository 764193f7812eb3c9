// What a released processor gives back goes to a thread of its own: the host's message thread,
// which releases the plug-in, must not spend its time returning the engines' memory to the system.

#include "platform/host/BackgroundRelease.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

using wek::platform::BackgroundReleaseBatch;
using wek::platform::backgroundReleaseThreadsStarted;
using wek::platform::destroyInBackground;
using wek::platform::releaseInBackground;

namespace
{
/** Where the parts handed over were destroyed, and a gate their destructors wait at while the test
    holds it closed. Parts keep it alive (shared), so a part destroyed late, after its test has
    failed and ended, touches nothing that is gone. */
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

    /** Sets whether a part's destructor waits (up to 60 s) before it ends. */
    void closeGate (bool closed)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        gateClosed = closed;
        condition.notify_all();
    }

    std::mutex mutex;
    std::condition_variable condition;
    std::vector<std::thread::id> threads;
    bool gateClosed = false;
};

/** A part that records the thread it is destroyed on (a moved-from part records nothing), once
    the gate lets it. */
class Part
{
public:
    explicit Part (std::shared_ptr<Destructions> d) : destructions (std::move (d)) {}
    Part (Part&& other) noexcept = default;
    Part& operator= (Part&&) = delete;

    ~Part()
    {
        if (destructions == nullptr)
            return;
        std::unique_lock<std::mutex> lock (destructions->mutex);
        destructions->condition.wait_for (lock, std::chrono::seconds (60), [&] { return ! destructions->gateClosed; });
        destructions->threads.push_back (std::this_thread::get_id());
        destructions->condition.notify_all();
    }

private:
    std::shared_ptr<Destructions> destructions;
};

std::vector<Part> onePart (const std::shared_ptr<Destructions>& destructions)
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
        const auto destructions = std::make_shared<Destructions>();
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
                EXPECT_EQ (destructions->countNow(), 0u) << "a batch keeps the parts until it ends";
        }

        ASSERT_TRUE (destructions->waitFor ((std::size_t) c.parts)) << "every part is destroyed";
        EXPECT_EQ (backgroundReleaseThreadsStarted() - startedBefore, c.threadsExpected);
        for (const auto& thread : destructions->threadsNow())
            EXPECT_NE (thread, std::this_thread::get_id()) << "a part was destroyed on the thread that handed it over";
    }
}

TEST (BackgroundReleaseConcurrency, TheHandOverReturnsBeforeThePartsAreDestroyed)
{
    // The caller (the host's thread, at a plug-in's release) must not wait for the parts'
    // destructors. Each part here waits at a gate that the test opens only once the call has
    // returned; the call runs on a thread of the test's, so that one that waits for the parts fails
    // at the deadline (the gate then opens and everything ends) instead of hanging the test.
    struct HeldPart final : wek::platform::BackgroundHeld
    {
        explicit HeldPart (std::shared_ptr<Destructions> d) : part (std::move (d)) {}
        Part part;
    };
    struct Case
    {
        const char* name;
        void (*handOver) (const std::shared_ptr<Destructions>&);
    };
    const Case cases[] {
        { "releaseInBackground", [] (const std::shared_ptr<Destructions>& d) { releaseInBackground (onePart (d)); } },
        { "destroyInBackground", [] (const std::shared_ptr<Destructions>& d) { destroyInBackground (std::make_unique<HeldPart> (d)); } },
        { "a batch that ends",
          [] (const std::shared_ptr<Destructions>& d) {
              BackgroundReleaseBatch batch;
              batch.open();
              releaseInBackground (onePart (d));
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto destructions = std::make_shared<Destructions>();
        destructions->closeGate (true);
        std::promise<void> returned;
        auto returnedFuture = returned.get_future();
        std::thread caller ([&] {
            c.handOver (destructions);
            returned.set_value();
        });
        const auto callerId = caller.get_id();
        const bool returnedWhileClosed = returnedFuture.wait_for (std::chrono::seconds (20)) == std::future_status::ready;
        destructions->closeGate (false);
        caller.join();

        EXPECT_TRUE (returnedWhileClosed) << "the call did not return within 20 s while the part's destructor waited: "
                                             "it waits for what it hands over";
        ASSERT_TRUE (destructions->waitFor (1)) << "the part is destroyed once its destructor may end";
        EXPECT_NE (destructions->threadsNow().front(), callerId) << "the part was destroyed on the thread that handed it over";
    }
}

TEST (BackgroundReleaseConcurrency, ABatchThatEndedGathersNothingMore)
{
    // The thread's open batch goes with the batch: a later hand-over starts a thread of its own
    // instead of reaching a batch that is gone.
    const auto destructions = std::make_shared<Destructions>();
    {
        BackgroundReleaseBatch batch;
        batch.open();
    }
    const auto startedBefore = backgroundReleaseThreadsStarted();
    releaseInBackground (onePart (destructions));
    ASSERT_TRUE (destructions->waitFor (1));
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

#include "OscTestSupport.h"

#include "remote/OscHostLookup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace wek::test::osc;

/** Lets the tests give a controller a resolver stand-in. */
struct OscControllerTestAccess
{
    static void setHostLookup (OscController& controller, OscHostLookup lookup) { controller.hostLookup = std::move (lookup); }
};

namespace
{
/** A resolver that answers 127.0.0.1, but only once released (or after a long time-out, as a
    name server that never answers would). Its destructor releases it and waits until every call
    has returned, so no worker outlives it. */
class BlockingResolver
{
public:
    ~BlockingResolver()
    {
        release();
        while (returned.load() < calls.load())
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    OscHostLookup::Resolver resolver()
    {
        return [this] (const juce::String&)
        {
            ++calls;
            {
                std::unique_lock<std::mutex> guard (lock);
                releasedSignal.wait_for (guard, std::chrono::seconds (8), [this] { return released; });
            }
            ++returned;
            return juce::StringArray { "127.0.0.1" };
        };
    }

    void release()
    {
        const std::lock_guard<std::mutex> guard (lock);
        released = true;
        releasedSignal.notify_all();
    }

    std::atomic<int> calls { 0 }, returned { 0 };

private:
    std::mutex lock;
    std::condition_variable releasedSignal;
    bool released = false;
};

/** Waits until the resolver has been called the given number of times: a worker past its
    deadline may not have run yet on a busy machine. */
bool waitForCalls (const BlockingResolver& blocking, int count)
{
    for (int i = 0; i < 2000; ++i)
    {
        if (blocking.calls.load() >= count)
            return blocking.calls.load() == count;
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    return false;
}

bool waitForNoStragglers()
{
    for (int i = 0; i < 2000; ++i)
    {
        if (OscHostLookup::getStragglerCount() == 0)
            return true;
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    return false;
}
} // namespace

// A lookup that answers within the deadline gives its addresses; one that blocks past it counts
// as a host that resolves to nothing, and the caller is back while the resolver still blocks.
TEST (OscHostLookup, ALookupPastTheDeadlineRefusesTheHostWithoutWaitingForIt)
{
    const OscHostLookup quick ([] (const juce::String& host)
                               {
                                   std::this_thread::sleep_for (std::chrono::milliseconds (20));
                                   return juce::StringArray { host == "two" ? "10.0.0.2" : "10.0.0.1", "127.0.0.1" };
                               },
                               1000);
    EXPECT_EQ (quick.resolve ("two").joinIntoString (" "), "10.0.0.2 127.0.0.1");
    EXPECT_TRUE (quick.resolve ({}).isEmpty()) << "an empty host is never looked up";

    BlockingResolver blocking;
    const OscHostLookup slow (blocking.resolver(), 200);
    EXPECT_TRUE (slow.resolve ("never.answers").isEmpty());
    EXPECT_EQ (blocking.returned.load(), 0) << "the caller waited for the resolver";
    EXPECT_EQ (OscHostLookup::getStragglerCount(), 1);
    EXPECT_TRUE (waitForCalls (blocking, 1)) << blocking.calls.load() << " calls";

    blocking.release();
    EXPECT_TRUE (waitForNoStragglers());
}

// While a few lookups still run past their deadline, new ones are refused at once instead of
// starting more threads; once they return, lookups run again.
TEST (OscHostLookup, RunningStragglersLimitNewLookups)
{
    BlockingResolver blocking;
    const OscHostLookup slow (blocking.resolver(), 50);
    for (int i = 0; i < OscHostLookup::maxStragglers; ++i)
        EXPECT_TRUE (slow.resolve ("never.answers").isEmpty());
    ASSERT_EQ (OscHostLookup::getStragglerCount(), OscHostLookup::maxStragglers);
    ASSERT_TRUE (waitForCalls (blocking, OscHostLookup::maxStragglers)) << blocking.calls.load() << " calls";

    EXPECT_TRUE (slow.resolve ("never.answers").isEmpty());
    EXPECT_EQ (OscHostLookup::getStragglerCount(), OscHostLookup::maxStragglers) << "a lookup started past the limit";

    // A lookup started past the limit would have called the resolver before its worker ended.
    blocking.release();
    ASSERT_TRUE (waitForNoStragglers());
    EXPECT_EQ (blocking.calls.load(), OscHostLookup::maxStragglers) << "a lookup started past the limit";
    EXPECT_EQ (slow.resolve ("answers.now").joinIntoString (" "), "127.0.0.1");
}

// Enabling with a host whose lookup blocks comes back after the deadline with the settings in
// force untouched: the old connections keep working and nothing is stored in the state.
TEST (OscSettingsApply, AHostWhoseLookupBlocksIsRefusedAndTheSettingsInForceStay)
{
    ProcessorRig rig;
    FeedbackCollector feedback;
    rig.assign (0, "scop/time");
    const auto good = rig.settings (feedback.port());
    ASSERT_TRUE (rig.processor->setOscSettings (good));

    BlockingResolver blocking;
    OscControllerTestAccess::setHostLookup (rig.controller(), OscHostLookup (blocking.resolver(), OscHostLookup::defaultDeadlineMs));

    auto slowHost = good;
    slowHost.outputHost = "slow.example";
    EXPECT_FALSE (rig.processor->setOscSettings (slowHost));
    EXPECT_EQ (blocking.calls.load(), 1);
    EXPECT_EQ (blocking.returned.load(), 0) << "the message thread waited for the resolver";

    EXPECT_TRUE (rig.controller().getAppliedSettings() == good);
    EXPECT_TRUE (rig.processor->getOscSettings() == good);
    EXPECT_TRUE (rig.controller().isReceiverConnected());
    EXPECT_TRUE (rig.controller().isSenderConnected());

    // A restored state with that host fails the same way on the message thread.
    rig.controller().setPendingSettings (slowHost);
    EXPECT_TRUE (pumpUntil ([&] { return blocking.calls.load() == 2; }));
    EXPECT_TRUE (rig.controller().getAppliedSettings() == good);

    const auto mark = feedback.messages.size();
    rig.setPlain ("scop/time", 700.0f);
    EXPECT_GE (feedback.waitFor ("/wek/scop/time", mark, 700.0f), 0) << "feedback still reaches the old host";

    blocking.release();
    EXPECT_TRUE (waitForNoStragglers());
}

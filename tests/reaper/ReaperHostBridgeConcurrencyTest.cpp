/*
 * Stresses the REAPER host bridge across threads: polls racing host-application swaps and readers,
 * a teardown landing inside a poll, and enabling or disabling from another thread. The fake host
 * counts interface references and lookups. Its onLookup hook lets a test pause or act inside a
 * poll at a named REAPER call.
 */
#include "ReaperTestHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

using wek::test::ReaperHarness;
using wek::test::makeSource;

TEST (ReaperHostBridgeConcurrency, InterfaceSwapsAndReadersDuringPolls)
{
    ReaperHarness h;
    auto& track = h.reaper.addTrack ("{T}", "T", 1.0);
    h.reaper.ownTrack = &track;
    for (int i = 0; i < 4; ++i)
        track.addItem ("{I" + juce::String (i) + "}", i, 1.0).addTake ("{K" + juce::String (i) + "}", makeSource (48000.0, 2, 2000));

    std::atomic<bool> done { false };
    // Alternates the interface between none and the fake host 300 times, ending attached so the
    // final forced poll can rebuild.
    std::thread swapper ([&]
    {
        for (int i = 0; i < 300; ++i)
            h.bridge->setHostApplication (i % 2 == 0 ? nullptr : &h.reaper);
        h.bridge->setHostApplication (&h.reaper);
    });
    std::thread reader ([&]
    {
        while (! done.load())
        {
            const auto choices = h.bridge->getTakeChoices();
            // A reader sees either an empty catalogue or all four takes, never a partial list.
            EXPECT_TRUE (choices.empty() || choices.size() == 4u);
            (void) h.bridge->getWatchedTrack();
            (void) h.bridge->hasInterface.load();
        }
    });

    for (int poll = 0; poll < 300; ++poll)
        h.bridge->updateCatalogue (poll % 3 == 0);
    swapper.join();
    done = true;
    reader.join();

    h.bridge->updateCatalogue (true);
    EXPECT_EQ (h.bridge->getTakeChoices().size(), 4u);
    // After all the swaps exactly one interface reference remains, held for the attached host.
    EXPECT_EQ (h.reaper.interfaceReferences(), 1);
}

TEST (ReaperHostBridgeLifetime, TeardownDuringAPollWaitsForItAndReleasesTheInterface)
{
    ReaperHarness h;
    auto& track = h.reaper.addTrack ("{T}", "T", 1.0);
    h.reaper.ownTrack = &track;
    track.addItem ("{I}", 0.0, 1.0).addTake ("{K}", makeSource (48000.0, 2, 4800));

    std::mutex m;
    std::condition_variable cv;
    bool inPeakRead = false, teardownStarted = false;
    // Blocks the poll at its peak read until the teardown thread has started, so reset runs while
    // the poll is still inside REAPER.
    h.reaper.onLookup = [&] (const std::string& name)
    {
        if (name != "PCM_Source_GetPeaks")
            return;
        std::unique_lock<std::mutex> l (m);
        inPeakRead = true;
        cv.notify_all();
        cv.wait (l, [&] { return teardownStarted; });
    };

    std::thread poller ([&] { h.bridge->updateCatalogue (true); });
    {
        std::unique_lock<std::mutex> l (m);
        cv.wait (l, [&] { return inPeakRead; });
    }
    std::thread teardown ([&]
    {
        {
            std::lock_guard<std::mutex> l (m);
            teardownStarted = true;
            cv.notify_all();
        }
        // Destroying the bridge has to wait for the blocked poll to finish.
        h.bridge.reset();
    });
    poller.join();
    teardown.join();
    h.reaper.onLookup = nullptr;

    EXPECT_EQ (h.bridge, nullptr);
    // Once destroyed, the bridge holds no interface reference.
    EXPECT_EQ (h.reaper.interfaceReferences(), 0);
    EXPECT_EQ (h.offered.size(), 1u); // the poll completed and delivered before the bridge went away
}

// The processor's state restore switches the follow-selection bridge from a host thread. A switch
// that lands while the message thread is in the middle of a poll must still leave a disabled
// bridge empty, and switching on again from that thread must rebuild on the message thread.
TEST (ReaperHostBridgeConcurrency, SwitchingFromAnotherThreadDuringAPollLeavesNoStaleCatalogue)
{
    ReaperHarness h;
    auto& track = h.reaper.addTrack ("{T}", "T", 1.0);
    h.reaper.ownTrack = &track;
    track.addItem ("{I}", 0.0, 1.0).addTake ("{K}", makeSource (48000.0, 2, 4800));

    std::atomic<bool> switched { false };
    std::thread::id pollThread;
    // On the first CountTrackMediaItems only, disables the bridge from another thread and joins
    // that thread inside the poll. So setEnabled (false) must return without waiting for the poll
    // to end.
    h.reaper.onLookup = [&] (const std::string& name)
    {
        // Inside the rebuild: the poll has passed its enabled test and holds the interface lock.
        if (name != "CountTrackMediaItems" || switched.exchange (true))
            return;
        pollThread = std::this_thread::get_id();
        std::thread restore ([&] { h.bridge->setEnabled (false); });
        restore.join();
    };
    h.bridge->updateCatalogue (true);
    h.reaper.onLookup = nullptr;
    ASSERT_TRUE (switched.load());
    EXPECT_EQ (pollThread, std::this_thread::get_id());
    EXPECT_TRUE (h.bridge->getTakeChoices().empty()) << "a disabled bridge hands out no catalogue";

    // Gives queued message-thread work 50 ms to run before checking that the disabled bridge stays
    // empty.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_FALSE (h.bridge->haveCatalogue.load());
    EXPECT_TRUE (h.bridge->getTakeChoices().empty());
    EXPECT_EQ (h.bridge->getWatchedTrack().handle, nullptr);

    const auto reads = h.changeCountReads();
    h.bridge->updateCatalogue (true);
    EXPECT_EQ (h.changeCountReads(), reads) << "disabled: polls return at once";

    const auto offers = h.offered.size();
    // Enabling from another thread reads nothing from REAPER itself. The rebuild is left to the
    // message loop, which gets up to 200 slices of 5 ms.
    std::thread ([&] { h.bridge->setEnabled (true); }).join();
    EXPECT_EQ (h.changeCountReads(), reads) << "REAPER is called on the message thread only";
    for (int i = 0; i < 200 && h.offered.size() == offers; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    EXPECT_EQ (h.offered.size(), offers + 1) << "switching on again rebuilds and offers the catalogue";
    EXPECT_EQ (h.bridge->getTakeChoices().size(), 1u);
}

/*
 * Tests how the REAPER host bridge builds, keeps and offers its catalogue of takes. It covers
 * which track is watched, when a poll rebuilds, and when a changed or refused list is offered
 * again. It also covers what a missing REAPER function or an emptied track does, and how
 * foreground, poll condition, enabling and the timer gate polls. Each test sets up fake tracks in
 * a ReaperHarness and drives updateCatalogue directly, with true forcing a rebuild.
 */
#include "ReaperTestHarness.h"

#include <gtest/gtest.h>

#include <functional>

using wek::offline::SourceChoice;
using wek::test::FakeReaperHost;
using wek::test::ReaperHarness;
using wek::test::makeSource;

namespace
{
// Adds one item per index i, at position i and one second long, each with a single take over a
// 441-sample stereo 44.1 kHz source. Item keys are guid-item<i>, which the catalogue reports with
// a REAPER: prefix.
FakeReaperHost::Track& trackWithItems (FakeReaperHost& reaper, const char* guid, double number, int items)
{
    auto& track = reaper.addTrack (guid, juce::String ("Track of ") + guid, number);
    for (int i = 0; i < items; ++i)
        track.addItem (juce::String (guid) + "-item" + juce::String (i), i, 1.0)
             .addTake (juce::String (guid) + "-take" + juce::String (i), makeSource (44100.0, 2, 441));
    return track;
}

// Reduces a catalogue to its item keys, so order and membership compare in one assertion.
std::vector<juce::String> itemKeys (const std::vector<SourceChoice>& catalogue)
{
    std::vector<juce::String> keys;
    for (const auto& entry : catalogue)
        keys.push_back (entry.itemKey);
    return keys;
}
} // namespace

TEST (ReaperCatalogue, SelectedTrackBridgeFollowsTheSelection)
{
    // As the assertions below show, the harness built with true watches selected items and the
    // selected track rather than the own track.
    ReaperHarness h (true);
    auto& one = trackWithItems (h.reaper, "A", 1.0, 2);
    auto& two = trackWithItems (h.reaper, "B", 2.0, 2);
    h.reaper.ownTrack = &one;
    h.reaper.selectedTrack = &one;

    // Items selected on another track are catalogued, whatever track they are on, in selection order.
    h.reaper.selectedItems = { two.items[1].get(), two.items[0].get() };
    h.bridge->updateCatalogue (false);
    EXPECT_EQ (itemKeys (h.bridge->getTakeChoices()), (std::vector<juce::String> { "REAPER:B-item1", "REAPER:B-item0" }));
    EXPECT_FALSE (h.bridge->getTakeChoices()[0].matchByFingerprint); // only the own-track bridge fingerprints

    // With nothing selected, the selected track's items.
    h.reaper.selectedItems.clear();
    h.bridge->updateCatalogue (false);
    EXPECT_EQ (itemKeys (h.bridge->getTakeChoices()), (std::vector<juce::String> { "REAPER:A-item0", "REAPER:A-item1" }));

    // The master track, selected and unnamed, is called MASTER.
    h.reaper.master.name = "";
    h.reaper.selectedTrack = &h.reaper.master;
    h.bridge->updateCatalogue (false);
    EXPECT_EQ (h.bridge->getWatchedTrack().name, "MASTER");
    EXPECT_EQ (h.bridge->getWatchedTrack().number, -1);
}

TEST (ReaperCatalogue, SelectedTrackLookupFallsBackAndANoTrackPollChangesNothing)
{
    ReaperHarness h (true);
    auto& one = trackWithItems (h.reaper, "A", 1.0, 1);
    h.reaper.selectedTrack = &one;
    // Without GetSelectedTrack2 the bridge still finds track A, so it falls back to
    // GetSelectedTrack.
    h.reaper.removeFunction ("GetSelectedTrack2");
    h.bridge->updateCatalogue (false);
    EXPECT_EQ (h.bridge->getWatchedTrack().guid, "A");

    h.reaper.removeFunction ("GetSelectedTrack");
    h.reaper.touch();
    const auto offers = h.offered.size();
    // Refused offers are still recorded in offered, so an unchanged count shows that none was
    // made.
    h.acceptOffers = false;
    h.bridge->updateCatalogue (true);
    EXPECT_EQ (h.offered.size(), offers);                      // no track: nothing delivered
    EXPECT_EQ (h.bridge->getTakeChoices().size(), 1u);         // and nothing changed
}

TEST (ReaperCatalogue, AnEmptiedTrackEmptiesTheCatalogueOnTheThirdPollOrAtOnceWhenForced)
{
    // Empties the track once through three unforced polls and once through one forced poll, each
    // on a fresh harness.
    for (const bool forced : { false, true })
    {
        SCOPED_TRACE (forced ? "forced" : "unforced");
        ReaperHarness h;
        h.reaper.ownTrack = &trackWithItems (h.reaper, "A", 1.0, 2);
        h.bridge->updateCatalogue (false);
        ASSERT_EQ (h.bridge->getTakeChoices().size(), 2u);

        h.reaper.ownTrack->items.clear();
        // touch makes the project look changed, so the next poll rebuilds.
        h.reaper.touch();
        if (forced)
        {
            h.bridge->updateCatalogue (true);
            EXPECT_TRUE (h.bridge->getTakeChoices().empty());
            continue;
        }
        // The first two unforced polls after the items vanish keep the two-entry list; only the
        // third replaces it.
        h.bridge->updateCatalogue (false);
        EXPECT_EQ (h.bridge->getTakeChoices().size(), 2u);
        h.bridge->updateCatalogue (false);
        EXPECT_EQ (h.bridge->getTakeChoices().size(), 2u);
        h.bridge->updateCatalogue (false);
        EXPECT_TRUE (h.bridge->getTakeChoices().empty());
        // The emptied list is offered, not just stored.
        EXPECT_TRUE (h.offered.back().empty());
    }
}

TEST (ReaperCatalogue, ARefusedCatalogueIsOfferedAtEveryPollUntilAccepted)
{
    ReaperHarness h;
    h.reaper.ownTrack = &trackWithItems (h.reaper, "A", 1.0, 1);
    // A refused catalogue stays unaccepted, so every poll offers it again: one offer per poll.
    h.acceptOffers = false;
    for (int poll = 1; poll <= 3; ++poll)
    {
        h.bridge->updateCatalogue (false);
        EXPECT_EQ (h.offered.size(), (size_t) poll);
    }

    h.acceptOffers = true;
    // The fourth offer is accepted; the next unchanged polls offer nothing.
    h.bridge->updateCatalogue (false);
    EXPECT_EQ (h.offered.size(), 4u);
    h.bridge->updateCatalogue (false);
    h.bridge->updateCatalogue (false);
    EXPECT_EQ (h.offered.size(), 4u); // accepted and unchanged: not offered again

    // A change in the project that leaves the list as it was is not offered again either...
    h.reaper.touch();
    h.bridge->updateCatalogue (false);
    EXPECT_EQ (h.offered.size(), 4u);

    // ...but a changed list is.
    h.reaper.ownTrack->items[0]->position = 0.5;
    h.reaper.touch();
    h.bridge->updateCatalogue (false);
    ASSERT_EQ (h.offered.size(), 5u);
    EXPECT_EQ (h.offered.back()[0].start, 0.5);
}

TEST (ReaperCatalogue, OnlyAChangeOrForceRebuilds)
{
    // Each case polls once, applies its change, then polls again. Rebuilds are counted by
    // CountTrackMediaItems lookups, one per rebuild with this single-item track. A rename rebuilds
    // without the change count moving, and reattaching the host application rebuilds too.
    struct Case { const char* name; std::function<void (ReaperHarness&)> between; bool force; bool rebuilds; };
    const Case cases[] = {
        { "unchanged project", [] (ReaperHarness&) {}, false, false },
        { "forced", [] (ReaperHarness&) {}, true, true },
        { "project changed", [] (ReaperHarness& h) { h.reaper.touch(); }, false, true },
        { "track renamed", [] (ReaperHarness& h) { h.reaper.ownTrack->name = "Renamed"; }, false, true },
        { "new host application", [] (ReaperHarness& h) { h.bridge->setHostApplication (nullptr); h.bridge->setHostApplication (&h.reaper); }, false, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ReaperHarness h;
        h.reaper.ownTrack = &trackWithItems (h.reaper, "A", 1.0, 1);
        h.bridge->updateCatalogue (false);
        const auto builds = h.reaper.lookups ("CountTrackMediaItems");
        c.between (h);
        h.bridge->updateCatalogue (c.force);
        EXPECT_EQ (h.reaper.lookups ("CountTrackMediaItems"), builds + (c.rebuilds ? 1 : 0));
    }
}

TEST (ReaperCatalogue, AMissingFunctionOrANegativeChangeCountKeepsThePreviousCatalogue)
{
    // Each entry is removed from the fake host in turn. The last one is not a function but makes
    // the change count negative.
    std::vector<std::string> required = { "GetProjectStateChangeCount", "CountTrackMediaItems", "GetTrackMediaItem",
                                          "GetMediaItemNumTakes", "GetMediaItemTake", "GetActiveTake", "GetMediaItemTake_Source",
                                          "GetMediaSourceFileName", "GetMediaItemInfo_Value", "GetMediaItemTakeInfo_Value",
                                          "GetSetMediaItemInfo_String", "GetSetMediaItemTakeInfo_String", "negative change count" };
    for (const auto& missing : required)
    {
        SCOPED_TRACE (missing);
        ReaperHarness h;
        auto& track = trackWithItems (h.reaper, "A", 1.0, 1);
        h.reaper.ownTrack = &track;
        h.bridge->updateCatalogue (false);
        const auto before = h.bridge->getTakeChoices();
        ASSERT_EQ (before.size(), 1u);

        if (missing == "negative change count")
            h.reaper.changeCount = -5;
        else
            h.reaper.removeFunction (missing);
        // A new item means any successful rebuild would differ. An equal catalogue and a single
        // offer therefore show that the failed rebuild changed nothing.
        track.addItem ("new", 9.0, 1.0).addTake ("new-take", makeSource (44100.0, 1, 100));
        h.reaper.touch();
        h.bridge->updateCatalogue (true);
        EXPECT_EQ (h.bridge->getTakeChoices(), before);
        EXPECT_EQ (h.offered.size(), 1u);
    }
}

TEST (ReaperCatalogue, ForegroundAndPollConditionSkipOnlyUnforcedPolls)
{
    ReaperHarness h;
    h.reaper.ownTrack = &trackWithItems (h.reaper, "A", 1.0, 1);

    // A foreground window owned by another process skips the unforced poll before the change count
    // is read.
    h.foreground.setOwner (wek::platform::ForegroundWindow::Owner::anotherProcess);
    h.bridge->updateCatalogue (false);
    EXPECT_EQ (h.changeCountReads(), 0);
    h.foreground.setOwner (wek::platform::ForegroundWindow::Owner::none);
    // With the foreground clear, a refused poll condition also skips the poll, and no catalogue
    // exists yet.
    h.pollAllowed = false;
    h.bridge->updateCatalogue (false);
    EXPECT_EQ (h.changeCountReads(), 0);
    EXPECT_FALSE (h.bridge->haveCatalogue.load());

    h.foreground.setOwner (wek::platform::ForegroundWindow::Owner::anotherProcess);
    // A forced poll ignores both gates and reads the change count once.
    h.bridge->updateCatalogue (true);
    EXPECT_EQ (h.changeCountReads(), 1);
    EXPECT_TRUE (h.bridge->haveCatalogue.load());
}

TEST (ReaperCatalogue, EnablingAndDisabling)
{
    ReaperHarness h;
    h.reaper.ownTrack = &trackWithItems (h.reaper, "A", 1.0, 1);
    h.bridge->updateCatalogue (false);
    ASSERT_TRUE (h.bridge->haveCatalogue.load());

    // Disabling drops the catalogue and the watched track at once.
    h.bridge->setEnabled (false);
    EXPECT_FALSE (h.bridge->haveCatalogue.load());
    EXPECT_TRUE (h.bridge->getTakeChoices().empty());
    EXPECT_EQ (h.bridge->getWatchedTrack().handle, nullptr);
    const auto reads = h.changeCountReads();
    h.bridge->updateCatalogue (true);
    EXPECT_EQ (h.changeCountReads(), reads); // disabled: polls return at once

    // Enabling polls at once (this is the message thread), and only once when enabled twice; the
    // rebuilt catalogue is offered again.
    h.bridge->setEnabled (true);
    h.bridge->setEnabled (true);
    // Two enables give one extra change-count read and a second offer; the first offer came from
    // the initial poll.
    EXPECT_EQ (h.changeCountReads(), reads + 1);
    EXPECT_EQ (h.offered.size(), 2u);
    EXPECT_EQ (h.bridge->getTakeChoices().size(), 1u);
}

TEST (ReaperCatalogue, TheStartedTimerPollsTheProject)
{
    ReaperHarness h;
    h.reaper.ownTrack = &trackWithItems (h.reaper, "A", 1.0, 1);
    h.bridge->startTimerHz (ReaperHostBridge::pollRateHz);
    EXPECT_TRUE (h.bridge->isTimerRunning());
    // The timer gets up to 200 dispatch slices of 10 ms, about two seconds, to deliver its first
    // offer.
    for (int i = 0; i < 200 && h.offered.empty(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    h.bridge->stopTimer();
    ASSERT_FALSE (h.offered.empty());
    EXPECT_EQ (h.offered[0].size(), 1u);
}

TEST (ReaperCatalogue, ScreensetUnregistrationReachesReaperWhenOffered)
{
    ReaperHarness h;
    int owner = 0;
    // Any pointer serves as owner; the fake host records exactly the pointer it receives.
    h.bridge->unregisterScreensetWindow (&owner);
    ASSERT_EQ (h.reaper.unregisteredScreensetOwners.size(), 1u);
    EXPECT_EQ (h.reaper.unregisteredScreensetOwners[0], &owner);

    // Without screenset_unregisterByParam the call reaches nothing and does not fail.
    h.reaper.removeFunction ("screenset_unregisterByParam");
    h.bridge->unregisterScreensetWindow (&owner);
    EXPECT_EQ (h.reaper.unregisteredScreensetOwners.size(), 1u);
}

/*
 * These tests cover the bridge between the plugin and a fake REAPER host. Each test builds a
 * ReaperHarness: a fake host, a bridge attached to it through setHostApplication, and an offered
 * list that records every catalogue passed to the bridge's callback. The test then fills in
 * tracks, items and takes and calls updateCatalogue. It checks the result through getTakeChoices,
 * getWatchedTrack and the offered record. The tests cover the byte order of the interface ID,
 * reference counting of the host interface, which takes enter the catalogue, how bad values and
 * texts are sanitised, and whether fingerprints agree with araSideFingerprint.
 */
#include "ReaperTestHarness.h"
#include "platform/reaper/ReaperApi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using wek::offline::SourceChoice;
using wek::test::FakeReaperHost;
using wek::test::ReaperHarness;
using wek::test::makeSource;

namespace
{
// Formats a pointer's address in hex, the same way the bridge builds its fallback keys when a GUID
// is empty (see ValuesFromReaperAreSanitised).
juce::String hexOf (const void* p) { return juce::String::toHexString ((juce::int64) reinterpret_cast<std::uintptr_t> (p)); }

/** Own track with three items: two takes (second active), three takes, and a take count of 0. */
void buildOwnTrack (FakeReaperHost& reaper)
{
    // The track number 3.0 comes back from getWatchedTrack as number 3.
    auto& track = reaper.addTrack ("{T1}", "Drums", 3.0);
    reaper.ownTrack = &track;

    // Gains multiply: item volume 0.5 times take A's volume 0.5 gives the 0.25 the catalogue test
    // expects, and take B at its default volume gives 0.5.
    auto& first = track.addItem ("{I1}", 1.5, 2.0);
    first.volume = 0.5;
    auto& a = first.addTake ("{TA}", makeSource (48000.0, 2, 48000, "/audio/a.wav"));
    a.volume = 0.5;
    a.startOffset = 0.25;
    // activeTake = 1 makes take B the one that plays, so take A is listed but not usable.
    first.addTake ("{TB}", makeSource (48000.0, 1, 24000, "/audio/b.wav")).playRate = 2.0;
    first.activeTake = 1;

    // Of these three takes only TC and TD appear in the expected catalogue, which keeps two takes
    // per item.
    auto& second = track.addItem ("{I2}", 4.0, 1.0);
    for (const char* guid : { "{TC}", "{TD}", "{TE}" })
        second.addTake (guid, makeSource (44100.0, 2, 44100, "/audio/c.wav"));

    auto& third = track.addItem ("{I3}", 6.0, 1.0);
    third.addTake ("{TF}", makeSource (44100.0, 2, 4410));
    // The item holds one take but reports a take count of 0, so nothing from I3 reaches the
    // catalogue.
    third.reportedTakeCount = 0;
}

// Takes the takeId of each entry in catalogue order, so a test can compare the whole order with
// one assertion.
std::vector<juce::String> takeIds (const std::vector<SourceChoice>& catalogue)
{
    std::vector<juce::String> ids;
    for (const auto& entry : catalogue)
        ids.push_back (entry.takeId);
    return ids;
}
} // namespace

// The IID constant must match whichever table COM_COMPATIBLE selects. The second assertion ties
// the two tables to each other, so an error in either table fails the test.
TEST (ReaperHostInterface, InterfaceIdFollowsTheSdkLayoutOfItsFourWords)
{
    const unsigned char comLayout[16] = { 0x36, 0x5E, 0x65, 0x79, 0xEE, 0x77, 0x67, 0x42, 0xA5, 0x73, 0xFE, 0xF7, 0x49, 0x12, 0xC2, 0x7C };
    const unsigned char wordLayout[16] = { 0x79, 0x65, 0x5E, 0x36, 0x77, 0xEE, 0x42, 0x67, 0xA5, 0x73, 0xFE, 0xF7, 0x49, 0x12, 0xC2, 0x7C };
   #if COM_COMPATIBLE
    const auto* expected = comLayout;
   #else
    const auto* expected = wordLayout;
   #endif
    EXPECT_EQ (std::memcmp (wek::reaper::reaperHostApplicationIid, expected, 16), 0);

    // Either layout is the same GUID {79655E36-77EE-4267-A573-FEF74912C27C}: reading the COM bytes as
    // little-endian Data1..Data3 gives the word layout.
    const unsigned char swapped[16] = { comLayout[3], comLayout[2], comLayout[1], comLayout[0], comLayout[5], comLayout[4],
                                        comLayout[7], comLayout[6], comLayout[8], comLayout[9], comLayout[10], comLayout[11],
                                        comLayout[12], comLayout[13], comLayout[14], comLayout[15] };
    EXPECT_EQ (std::memcmp (swapped, wordLayout, 16), 0);
}

TEST (ReaperHostBridge, FindsTheInterfaceAndHoldsOneReference)
{
    ReaperHarness h;
    // Attaching in the harness constructor both finds the interface and takes exactly one
    // reference.
    EXPECT_TRUE (h.bridge->hasInterface.load());
    EXPECT_EQ (h.reaper.interfaceReferences(), 1);

    h.bridge->setHostApplication (&h.reaper); // the same interface again: the extra reference goes back
    EXPECT_EQ (h.reaper.interfaceReferences(), 1);

    // Passing null detaches the bridge and gives its reference back.
    h.bridge->setHostApplication (nullptr);
    EXPECT_FALSE (h.bridge->hasInterface.load());
    EXPECT_EQ (h.reaper.interfaceReferences(), 0);

    // Destroying a bridge that is still attached must also release its reference.
    h.bridge->setHostApplication (&h.reaper);
    h.bridge.reset();
    EXPECT_EQ (h.reaper.interfaceReferences(), 0);
}

TEST (ReaperHostBridge, AHostWithoutTheInterfaceLeavesTheBridgeIdle)
{
    // Every interface query fails and nulls the out pointer; the reference counts are constant
    // because this host lives on the stack.
    struct PlainHost : Steinberg::FUnknown
    {
        Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID, void** object) override { *object = nullptr; return Steinberg::kNoInterface; }
        Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
        Steinberg::uint32 PLUGIN_API release() override { return 1; }
    } plain;

    ReaperHarness h;
    buildOwnTrack (h.reaper);
    // Swapping to a host without the interface drops REAPER. Updates then build no catalogue and
    // never call the offer callback.
    h.bridge->setHostApplication (&plain);
    EXPECT_FALSE (h.bridge->hasInterface.load());
    h.bridge->updateCatalogue (true);
    EXPECT_FALSE (h.bridge->haveCatalogue.load());
    EXPECT_TRUE (h.offered.empty());
}

TEST (ReaperHostBridge, CatalogueHoldsTheFirstTwoTakesOfEachItemInOrder)
{
    ReaperHarness h;
    buildOwnTrack (h.reaper);
    h.bridge->updateCatalogue (false);

    ASSERT_TRUE (h.bridge->haveCatalogue.load());
    const auto catalogue = h.bridge->getTakeChoices();
    // Take IDs are the take GUIDs prefixed with "REAPER:". Item I3 reports zero takes, so it
    // contributes nothing.
    EXPECT_EQ (takeIds (catalogue), (std::vector<juce::String> { "REAPER:{TA}", "REAPER:{TB}", "REAPER:{TC}", "REAPER:{TD}" }));
    ASSERT_EQ (h.offered.size(), 1u);
    // The one offer recorded is exactly the catalogue the bridge now returns.
    EXPECT_EQ (h.offered[0], catalogue);

    const auto& a = catalogue[0];
    EXPECT_EQ (a.itemKey, "REAPER:{I1}");
    // occurrence counts takes within their item, starting at 1.
    EXPECT_EQ (a.occurrence, 1);
    EXPECT_EQ (a.persistentId, "{TA}");
    EXPECT_EQ (a.start, 1.5);
    EXPECT_EQ (a.length, 2.0);
    EXPECT_EQ (a.sourceOffset, 0.25);
    // Take A keeps the default play rate; its gain is 0.5 × 0.5.
    EXPECT_EQ (a.rate, 1.0);
    EXPECT_EQ (a.gain, 0.25);
    EXPECT_TRUE (a.hostTake);
    EXPECT_FALSE (a.usable);          // the item plays its second take
    EXPECT_TRUE (a.matchByFingerprint);
    EXPECT_EQ (a.filePath, "/audio/a.wav");

    const auto& b = catalogue[1];
    EXPECT_EQ (b.itemKey, "REAPER:{I1}");
    EXPECT_EQ (b.occurrence, 2);
    EXPECT_TRUE (b.usable);
    EXPECT_EQ (b.rate, 2.0);
    EXPECT_EQ (b.gain, 0.5);

    EXPECT_EQ (catalogue[2].occurrence, 1);
    EXPECT_EQ (catalogue[3].occurrence, 2);
    EXPECT_TRUE (catalogue[2].usable);

    const auto track = h.bridge->getWatchedTrack();
    EXPECT_EQ (track.guid, "{T1}");
    EXPECT_EQ (track.name, "Drums");
    EXPECT_EQ (track.number, 3);
}

TEST (ReaperHostBridge, ValuesFromReaperAreSanitised)
{
    ReaperHarness h;
    // The empty GUIDs and name force the fallbacks checked below: address-based keys and "Track "
    // plus the track number.
    auto& track = h.reaper.addTrack ("", "", 2.0);
    h.reaper.ownTrack = &track;
    // A negative length is reported as 0.0.
    auto& item = track.addItem ("", 1.0, -3.0);
    item.volume = std::numeric_limits<double>::quiet_NaN();
    auto& take = item.addTake ("", nullptr);
    // A play rate of 0 and an infinite rate (the second take) both come out as 1e-6.
    take.playRate = 0.0;
    take.volume = 0.5;
    auto& second = item.addTake ("{T2}", makeSource (48000.0, 2, 1000));
    second.playRate = std::numeric_limits<double>::infinity();
    // A NaN start offset becomes 0.0.
    second.startOffset = std::numeric_limits<double>::quiet_NaN();

    h.bridge->updateCatalogue (true);
    const auto catalogue = h.bridge->getTakeChoices();
    ASSERT_EQ (catalogue.size(), 2u);
    EXPECT_EQ (catalogue[0].itemKey, "REAPER:ITEM-" + hexOf (&item));
    EXPECT_EQ (catalogue[0].takeId, "REAPER:TAKE-" + hexOf (&take));
    EXPECT_EQ (catalogue[0].persistentId, "");
    EXPECT_EQ (catalogue[0].length, 0.0);
    EXPECT_EQ (catalogue[0].rate, 1e-6);
    EXPECT_EQ (catalogue[0].gain, 0.5);        // the NaN item volume counts as 1
    EXPECT_EQ (catalogue[0].filePath, "");      // no source: no file, no fingerprint
    EXPECT_FALSE (catalogue[0].matchByFingerprint);
    EXPECT_EQ (catalogue[0].fingerprint, 0u);
    EXPECT_EQ (catalogue[1].rate, 1e-6);
    EXPECT_EQ (catalogue[1].sourceOffset, 0.0);

    const auto watched = h.bridge->getWatchedTrack();
    EXPECT_EQ (watched.guid, "TRACK-" + hexOf (&track));
    EXPECT_EQ (watched.name, "Track 2");
}

TEST (ReaperHostBridge, TextsFromReaperAreBoundedAndTerminated)
{
    ReaperHarness h;
    buildOwnTrack (h.reaper);
    // The fake fills text buffers without a terminator. The expected texts are textBufferSize - 1
    // characters, so the bridge keeps the last byte for the terminator.
    h.reaper.unterminatedTexts = true;
    h.bridge->updateCatalogue (true);

    const auto catalogue = h.bridge->getTakeChoices();
    ASSERT_FALSE (catalogue.empty());
    const auto full = juce::String::repeatedString ("A", wek::reaper::api::textBufferSize - 1);
    EXPECT_EQ (catalogue[0].itemKey, "REAPER:" + full);
    EXPECT_EQ (catalogue[0].filePath, full);
    EXPECT_EQ (h.bridge->getWatchedTrack().name, full);
}

// The bridge asks REAPER for peaks by time; whether REAPER truncates that time to a sample or
// rounds it, the windows must land on the samples the ARA side reads, for every source length.
TEST (ReaperHostBridge, FingerprintsEqualTheAraSideForTheSameAudio)
{
    // The fixed cases include sample counts of 1, 31 and 32, besides three channels and lengths
    // just past a whole second.
    struct Case { double rate; int channels; int length; };
    std::vector<Case> cases {
        { 44100.0, 2, 44100 }, { 44100.0, 1, 12345 }, { 48000.0, 2, 48001 }, { 48000.0, 1, 999 },
        { 96000.0, 2, 96007 }, { 96000.0, 3, 777 }, { 44100.0, 2, 31 }, { 48000.0, 1, 1 }, { 96000.0, 2, 32 },
    };
    // A run of lengths at each common rate, so that every placement of a window relative to the
    // time grid occurs.
    for (const auto rate : { 44100.0, 48000.0, 88200.0, 96000.0 })
        for (int length = 20000; length < 20040; ++length)
            cases.push_back ({ rate, 1, length });

    // peakStartRounds switches the fake between rounding and truncating the requested peak time to
    // a sample; both must give the ARA-side value.
    for (const auto rounds : { false, true })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << (rounds ? "rounding" : "truncating") << " REAPER, " << c.rate << " Hz, "
                                             << c.channels << " channels, " << c.length << " samples");
            ReaperHarness h;
            auto& track = h.reaper.addTrack ("{T}", "T", 1.0);
            h.reaper.ownTrack = &track;
            auto source = makeSource (c.rate, c.channels, c.length);
            source->peakStartRounds = rounds;
            track.addItem ("{I}", 0.0, 1.0).addTake ("{TK}", source);

            h.bridge->updateCatalogue (true);
            const auto catalogue = h.bridge->getTakeChoices();
            ASSERT_EQ (catalogue.size(), 1u);
            // The reference reads the samples directly at each placement, so it does not depend on
            // how times map to samples.
            const auto expected = wek::test::araSideFingerprint (*source);
            ASSERT_TRUE (expected.has_value());
            EXPECT_TRUE (catalogue[0].matchByFingerprint);
            EXPECT_EQ (catalogue[0].fingerprint, *expected);
        }
    }
}

TEST (ReaperHostBridge, FingerprintFailuresAndCarryOver)
{
    ReaperHarness h;
    auto& track = h.reaper.addTrack ("{T}", "T", 1.0);
    h.reaper.ownTrack = &track;
    auto good = makeSource (48000.0, 2, 48000);
    auto& item = track.addItem ("{I}", 0.0, 1.0);
    item.addTake ("{K1}", good);
    auto quarterNotes = makeSource (48000.0, 2, 48000);
    // A source whose length is reported in quarter notes gets no fingerprint, as the second entry
    // shows.
    quarterNotes->lengthInQuarterNotes = true;
    item.addTake ("{K2}", quarterNotes);

    h.bridge->updateCatalogue (true);
    auto catalogue = h.bridge->getTakeChoices();
    ASSERT_EQ (catalogue.size(), 2u);
    const auto original = catalogue[0].fingerprint;
    EXPECT_TRUE (catalogue[0].matchByFingerprint);
    EXPECT_FALSE (catalogue[1].matchByFingerprint);

    // A short peak read no longer fingerprints the take; the earlier value with the same keys stays.
    good->peakFramesLimit = 31;
    h.reaper.touch();
    // The earlier fingerprint is carried over, because the item and take keys are unchanged.
    h.bridge->updateCatalogue (false);
    catalogue = h.bridge->getTakeChoices();
    EXPECT_TRUE (catalogue[0].matchByFingerprint);
    EXPECT_EQ (catalogue[0].fingerprint, original);

    // A new take whose reads fail has none.
    item.takes[0]->guid = "{K3}";
    h.reaper.touch();
    h.bridge->updateCatalogue (false);
    catalogue = h.bridge->getTakeChoices();
    EXPECT_FALSE (catalogue[0].matchByFingerprint);
}

TEST (ReaperHostBridge, WithoutThePeakFunctionNothingIsFingerprinted)
{
    ReaperHarness other;
    other.reaper.ownTrack = &other.reaper.addTrack ("{T}", "T", 1.0);
    other.reaper.ownTrack->addItem ("{I}", 0.0, 1.0).addTake ("{K}", makeSource (48000.0, 2, 4800));
    // With the peak function removed from the fake's function table, the take is still listed but
    // gets no fingerprint.
    other.reaper.removeFunction ("PCM_Source_GetPeaks");
    other.bridge->updateCatalogue (true);
    ASSERT_EQ (other.bridge->getTakeChoices().size(), 1u);
    EXPECT_FALSE (other.bridge->getTakeChoices()[0].matchByFingerprint);
}

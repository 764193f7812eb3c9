/*
 * Tests the offline source-choice helpers on a TestHost ARA document. They cover how playback
 * regions become SourceChoice entries with item keys, occurrence numbers and take identifiers, and
 * how one shared, trimmed track name is found. They also cover how the analysis region list merges
 * in the document's regions without repeats, and how a host take is matched to an audio source by
 * the hex digits of its ID or by a content fingerprint. fingerprintOf supplies the reference
 * fingerprint, computed from raw samples.
 */
#include "AraTestSupport.h"
#include "offline/ContentFingerprint.h"
#include "offline/DocumentController.h"
#include "offline/SourceChoices.h"

#include <gtest/gtest.h>

using wek::ara::TestHost;
using namespace wek::offline;

namespace
{
/** The fingerprint computed straight from the samples, without the ARA reader. */
std::uint64_t fingerprintOf (const juce::AudioBuffer<float>& samples)
{
    // The reader fills each window interleaved at two slots per frame, from at most the first two
    // channels, starting at the placement's start sample. It always returns true, and the optional
    // result is dereferenced directly.
    return *wek::offline::contentFingerprint (samples.getNumSamples(), samples.getNumChannels(),
                                              [&] (const ContentFingerprint::Placement& p, ContentFingerprint::Window& w)
                                              {
                                                  for (int i = 0; i < p.frames; ++i)
                                                      for (int c = 0; c < juce::jmin (2, samples.getNumChannels()); ++c)
                                                          w[(size_t) (i * 2 + c)] = samples.getSample (c, (int) p.startSample + i);
                                                  return true;
                                              });
}
} // namespace

TEST (SourceChoices, ItemKeysOccurrencesAndTakeIds)
{
    TestHost host (createARAFactory());
    auto* source = host.addAudioSource (wek::test::sourceSpec ("src", 48000, 0.0));
    auto* named = host.addAudioModification (source, "abc");
    auto* unnamed = host.addAudioModification (source, "");
    auto* upper = host.addRegionSequence ("Track 1", 1);
    auto* lower = host.addRegionSequence ("Track 0", 0);

    auto* onUpper = host.addPlaybackRegion (named, upper, 1.5, 0.5);
    auto* onLower = host.addPlaybackRegion (unnamed, lower, 1.5, 0.5);
    // This region starts at -0.25 s and gets the key ITEM:-250000, the start in microseconds,
    // which sorts before 1500000.
    auto* early = host.addPlaybackRegion (named, upper, -0.25, 0.5);
    auto* twice = host.addPlaybackRegion (named, lower, 1.5, 0.2);

    // Five entries give three choices: the null adds nothing, and onUpper and twice share a key
    // and take, so they form one choice.
    const auto choices = makeSourceChoices ({ onUpper, onLower, early, twice, nullptr });
    ASSERT_EQ (choices.size(), 3u);
    EXPECT_EQ (choices[0].itemKey, "ITEM:-250000");
    EXPECT_EQ (choices[0].takeId, "MOD:abc");
    // Same start and track: ordered by take identifier bytes ('-' sorts before ':'); the named
    // modification also plays on the upper track at the same start, which makes no second choice.
    EXPECT_EQ (choices[1].itemKey, "ITEM:1500000");
    EXPECT_EQ (choices[1].occurrence, 1);
    // A modification with an empty ID gets a take ID made from its runtime address in hex.
    EXPECT_EQ (choices[1].takeId, "MOD-RUNTIME:" + juce::String::toHexString ((juce::pointer_sized_int) unnamed));
    EXPECT_EQ (choices[2].itemKey, "ITEM:1500000");
    // Choices that share an item key are numbered from 1 in their sorted order.
    EXPECT_EQ (choices[2].occurrence, 2);
    EXPECT_EQ (choices[2].takeId, "MOD:abc");
    EXPECT_EQ (choices[2].persistentId, "src");
    EXPECT_FALSE (choices[2].hostTake);
    EXPECT_TRUE (choices[2].usable);
}

TEST (SourceChoices, TrackNameIsTheOneSharedTrimmedName)
{
    TestHost host (createARAFactory());
    auto* source = host.addAudioSource (wek::test::sourceSpec ("src", 4800, 0.0));
    auto* mod = host.addAudioModification (source, "m");
    auto* padded = host.addRegionSequence ("  Bass DI \t", 0);
    auto* other = host.addRegionSequence ("Keys", 1);
    auto* r1 = host.addPlaybackRegion (mod, padded, 0.0, 0.1);
    auto* r2 = host.addPlaybackRegion (mod, padded, 0.2, 0.1);
    auto* r3 = host.addPlaybackRegion (mod, other, 0.4, 0.1);

    // Spaces and tabs at both ends are trimmed, and the second call finds the track through the
    // extra sequence list. Regions on two tracks, or no regions at all, give an empty name.
    EXPECT_EQ (getUnambiguousTrackName ({ r1, r2 }, {}), "Bass DI");
    EXPECT_EQ (getUnambiguousTrackName ({ r1 }, { padded }), "Bass DI");
    EXPECT_EQ (getUnambiguousTrackName ({ r1, r3 }, {}), "");
    EXPECT_EQ (getUnambiguousTrackName ({}, {}), "");
}

TEST (SourceChoices, RegionListAddsTheDocumentWithoutDuplicates)
{
    TestHost host (createARAFactory());
    auto* source = host.addAudioSource (wek::test::sourceSpec ("src", 4800, 0.0));
    auto* mod = host.addAudioModification (source, "m");
    auto* r1 = host.addPlaybackRegion (mod, nullptr, 0.0, 0.1);
    auto* r2 = host.addPlaybackRegion (mod, nullptr, 0.2, 0.1);
    auto* controller = host.getSpecialisation<DocumentController>();

    // The given regions come first, with nulls and repeats removed, and then the controller's
    // remaining region r1 is appended. With no controller, only the deduplicated input remains.
    EXPECT_EQ (collectAnalysisRegions (controller, { r2, nullptr, r2 }), (std::vector<juce::ARAPlaybackRegion*> { r2, r1 }));
    EXPECT_EQ (collectAnalysisRegions (nullptr, { r2, r2 }), (std::vector<juce::ARAPlaybackRegion*> { r2 }));
}

TEST (SourceChoices, HostTakeFindsItsSourceByIdOrContent)
{
    TestHost host (createARAFactory());
    auto* decoy = host.addAudioSource (wek::test::sourceSpec ("{0000-0001}", 4800, 3.0));
    auto spec = wek::test::sourceSpec ("{ABCD-12}", 4800, 1.0);
    const auto samples = spec.samples;
    auto* wanted = host.addAudioSource (std::move (spec));
    auto* shortOne = host.addAudioSource (wek::test::sourceSpec ("zz-short", 10, 2.0, 44100.0, 1));
    auto* controller = host.getSpecialisation<DocumentController>();

    SourceChoice choice;
    // Only the hex digits are compared, ignoring case and punctuation, so abcd12 finds {ABCD-12}
    // and not the decoy.
    choice.persistentId = "abcd12";
    EXPECT_EQ (findHostTakeAudioSource (controller, choice), wanted);

    choice.persistentId = "xyz-!"; // no hex digits: falls through to the content
    EXPECT_EQ (findHostTakeAudioSource (controller, choice), nullptr);
    // Once fingerprint matching is on, the content path finds the source whose samples produce the
    // same fingerprint.
    choice.matchByFingerprint = true;
    choice.fingerprint = fingerprintOf (samples);
    EXPECT_EQ (findHostTakeAudioSource (controller, choice), wanted);

    // A 10-sample mono source: every window reads the 10 samples and 22 zero frames.
    const auto shortFingerprint = contentFingerprint (*shortOne);
    ASSERT_TRUE (shortFingerprint.has_value());
    // The fingerprint read through ARA from the short source equals the one from its raw test
    // signal.
    EXPECT_EQ (*shortFingerprint, fingerprintOf (wek::test::testSignal (1, 10, 2.0)));

    // Without sample access the content cannot be read and nothing matches.
    host.setSampleAccess (wanted, false);
    // Only the wanted source has matching content, so turning off its sample access leaves nothing
    // to match.
    EXPECT_EQ (findHostTakeAudioSource (controller, choice), nullptr);
    // decoy exists only to give the search a non-matching source to skip.
    juce::ignoreUnused (decoy);
}

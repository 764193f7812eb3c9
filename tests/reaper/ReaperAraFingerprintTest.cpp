/*
 * Checks that a REAPER take and an ARA audio source with the same samples get equal content
 * fingerprints. It also checks that findHostTakeAudioSource pairs them by that fingerprint when
 * the take's GUID names no ARA source. Each case adds a take on the own track and a matching ARA
 * source; then one forced catalogue build is compared against them.
 */
#include "ReaperTestHarness.h"
#include "offline/DocumentController.h"
#include "offline/SourceChoices.h"
#include "platform/ara/AraTestHost.h"

#include <gtest/gtest.h>

using wek::test::FakeReaperHost;
using wek::test::ReaperHarness;
using wek::test::makeSource;

namespace
{
/** The same samples as an ARA audio source. */
wek::ara::TestHost::AudioSourceSpec araSpecOf (const FakeReaperHost::Source& source, const std::string& id)
{
    // Copies every channel at the source's sample rate. The length comes from the first channel,
    // so every other channel must hold at least that many samples.
    wek::ara::TestHost::AudioSourceSpec spec;
    spec.persistentId = id;
    spec.name = id;
    spec.sampleRate = source.sampleRate;
    const auto channels = (int) source.channels.size();
    const auto length = (int) source.channels.front().size();
    spec.samples.setSize (channels, length);
    for (int c = 0; c < channels; ++c)
        spec.samples.copyFrom (c, 0, source.channels[(size_t) c].data(), length);
    return spec;
}
} // namespace

TEST (ReaperAraFingerprint, ATakeFindsTheAraSourceWithTheSameAudio)
{
    struct Case { double rate; int channels; int length; };
    // Rates of 44.1, 48 and 96 kHz with one to three channels and mostly odd lengths, down to 17
    // samples.
    const Case cases[] = {
        { 44100.0, 2, 44101 }, { 44100.0, 1, 20001 }, { 48000.0, 2, 47999 }, { 48000.0, 1, 12345 },
        { 96000.0, 2, 96001 }, { 96000.0, 1, 4097 }, { 48000.0, 2, 17 }, { 44100.0, 3, 333 },
    };

    wek::ara::TestHost ara (createARAFactory());
    ReaperHarness h;
    auto& track = h.reaper.addTrack ("{T}", "T", 1.0);
    h.reaper.ownTrack = &track;

    std::vector<juce::ARAAudioSource*> araSources;
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        auto source = makeSource (c.rate, c.channels, c.length);
        // Different audio per case: scale each source so that no two share a fingerprint.
        for (auto& channel : source->channels)
            for (auto& sample : channel)
                sample *= 1.0f - 0.05f * (float) i;
        // Item {I<i>} sits at position i with take {K<i>}. The ARA source gets the unrelated id
        // ara-<i>, so only content can link the two. The scale 1 - 0.05 i puts case 7 at 0.65 of
        // full level.
        track.addItem ("{I" + juce::String ((int) i) + "}", (double) i, 1.0).addTake ("{K" + juce::String ((int) i) + "}", source);
        araSources.push_back (ara.addAudioSource (araSpecOf (*source, "ara-" + std::to_string (i))));
    }

    h.bridge->updateCatalogue (true);
    const auto catalogue = h.bridge->getTakeChoices();
    ASSERT_EQ (catalogue.size(), std::size (cases));

    auto* controller = ara.getSpecialisation<wek::offline::DocumentController>();
    for (size_t i = 0; i < catalogue.size(); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, " << c.channels << " channels, " << c.length << " samples");
        // Takes on the own track are marked for fingerprint matching.
        ASSERT_TRUE (catalogue[i].matchByFingerprint);

        const auto araFingerprint = wek::offline::contentFingerprint (*araSources[i]);
        ASSERT_TRUE (araFingerprint.has_value());
        EXPECT_EQ (catalogue[i].fingerprint, *araFingerprint);

        // The take's GUID names no ARA source, so the match is made by content.
        EXPECT_EQ (wek::offline::findHostTakeAudioSource (controller, catalogue[i]), araSources[i]);
    }
}

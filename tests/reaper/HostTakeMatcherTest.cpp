#include "offline/PlaybackRenderer.h"
#include "offline/SourceChoices.h"
#include "platform/ara/AraTestHost.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

struct PluginProcessorTestAccess
{
    static bool ownTrackCatalogue (PluginProcessor& p, const std::vector<wek::offline::SourceChoice>& c) { return p.handleOwnTrackCatalogue (c); }
};

namespace
{
/** The in-memory ARA host, counting every sample read the plug-in asks of it. */
struct CountingHost : wek::ara::TestHost
{
    using TestHost::TestHost;

    bool readAudioSamples (const juce::ARAAudioSource& source, int channel, ARA::ARASamplePosition position,
                           ARA::ARASampleCount samplesPerChannel, float* destination) const noexcept override
    {
        ++reads;
        return TestHost::readAudioSamples (source, channel, position, samplesPerChannel, destination);
    }

    mutable std::atomic<int> reads { 0 };
};

juce::AudioBuffer<float> signal (int length, double seed)
{
    juce::AudioBuffer<float> samples (2, length);
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < length; ++n)
            samples.setSample (c, n, (float) (0.5 * std::sin (0.003 * n * (c + 1) + seed)));
    return samples;
}

wek::ara::TestHost::AudioSourceSpec spec (const std::string& id, double seed)
{
    wek::ara::TestHost::AudioSourceSpec s;
    s.persistentId = id;
    s.name = id;
    s.samples = signal (48000, seed);
    return s;
}

/** A REAPER take whose GUID names no ARA source, so it can only be matched by content. */
wek::offline::SourceChoice takeWithFingerprint (std::uint64_t fingerprint)
{
    wek::offline::SourceChoice take;
    take.itemKey = "REAPER:{I}";
    take.takeId = "REAPER:{K}";
    take.persistentId = "{K}";
    take.hostTake = take.usable = take.matchByFingerprint = true;
    take.length = 1.0;
    take.fingerprint = fingerprint;
    return take;
}

/** A document of three sources with a processor bound to it as playback renderer. */
struct Session
{
    Session()
    {
        for (int i = 0; i < 3; ++i)
            sources.push_back (host.addAudioSource (spec ("src-" + std::to_string (i), i)));
        auto* modification = host.addAudioModification (sources[0], "mod");
        host.addPlaybackRegion (modification, host.addRegionSequence ("T", 0), 0.0, 0.5);
        host.bind (processor, ARA::kARAPlaybackRendererRole);
    }

    std::uint64_t fingerprintOf (juce::ARAAudioSource* source)
    {
        const auto before = host.reads.load();
        const auto value = wek::offline::contentFingerprint (*source);
        host.reads = before; // the test's own reads do not count
        return value.value_or (0);
    }

    bool offer (const wek::offline::SourceChoice& take) { return PluginProcessorTestAccess::ownTrackCatalogue (processor, { take }); }

    juce::ARAAudioSource* published()
    {
        auto list = processor.getPlaybackRenderer<wek::offline::PlaybackRenderer>()->hostTakes.getPublished();
        return list != nullptr && list->size() == 1 ? (*list)[0].audioSource : nullptr;
    }

    CountingHost host { createARAFactory() };
    std::vector<juce::ARAAudioSource*> sources;
    PluginProcessor processor;
};
} // namespace

// A refused catalogue is offered at every poll; the document's sources are read for it once.
TEST (HostTakeMatcher, RepeatedOffersReadEachSourceOnce)
{
    Session s;
    const auto unmatched = takeWithFingerprint (0x1234);

    EXPECT_FALSE (s.offer (unmatched));
    const auto firstOffer = s.host.reads.load();
    EXPECT_GT (firstOffer, 0);

    for (int poll = 0; poll < 9; ++poll)
        EXPECT_FALSE (s.offer (unmatched));
    EXPECT_EQ (s.host.reads.load(), firstOffer) << "later offers are served from the kept fingerprints";

    const auto matching = takeWithFingerprint (s.fingerprintOf (s.sources[2]));
    EXPECT_TRUE (s.offer (matching));
    EXPECT_EQ (s.published(), s.sources[2]);
    EXPECT_EQ (s.host.reads.load(), firstOffer);
}

// A kept fingerprint never outlives the content it was made from.
TEST (HostTakeMatcher, ChangedOrReplacedSourcesAreFingerprintedAgain)
{
    Session s;
    const auto old = takeWithFingerprint (s.fingerprintOf (s.sources[1]));
    ASSERT_TRUE (s.offer (old));
    ASSERT_EQ (s.published(), s.sources[1]);

    // The host reports new samples for the source: the old take no longer matches, the new one does.
    s.host.replaceSamples (s.sources[1], signal (48000, 7.0));
    const auto readsBefore = s.host.reads.load();
    EXPECT_FALSE (s.offer (old));
    EXPECT_GT (s.host.reads.load(), readsBefore) << "the changed source is read again";
    EXPECT_TRUE (s.offer (takeWithFingerprint (s.fingerprintOf (s.sources[1]))));
    EXPECT_EQ (s.published(), s.sources[1]);

    // A source removed and another one, with the same ID and size, added in its place (perhaps at
    // the same address) is fingerprinted from its own samples.
    const auto removedFingerprint = s.fingerprintOf (s.sources[2]);
    s.host.removeAudioSource (s.sources[2]);
    auto* replacement = s.host.addAudioSource (spec ("src-2", 11.0));
    EXPECT_FALSE (s.offer (takeWithFingerprint (removedFingerprint)));
    EXPECT_TRUE (s.offer (takeWithFingerprint (s.fingerprintOf (replacement))));
    EXPECT_EQ (s.published(), replacement);
}

// A source whose samples cannot be read is tried again at the next offer, not remembered as
// matching nothing.
TEST (HostTakeMatcher, AFailedReadIsTriedAgain)
{
    Session s;
    const auto take = takeWithFingerprint (s.fingerprintOf (s.sources[0]));
    s.host.setReadsFail (true);
    EXPECT_FALSE (s.offer (take));
    s.host.setReadsFail (false);
    EXPECT_TRUE (s.offer (take));
    EXPECT_EQ (s.published(), s.sources[0]);
}

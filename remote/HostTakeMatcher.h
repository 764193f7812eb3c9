#pragma once

#include "offline/SourceChoice.h"
#include "platform/ara/AraLayer.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

/** Finds the ARA audio source that carries a REAPER take, by the same rule as
    wek::offline::findHostTakeAudioSource (equal persistent ID, else equal content fingerprint),
    but fingerprints each audio source once for its content. A catalogue the processor refuses is
    offered again at every 10 Hz poll; without the cache each offer with a take that matches no
    source read four windows of every source of the document on the message thread.

    A source's fingerprint is kept while its persistent ID, sample count, sample rate and channel
    count stay the same and the host reports no change of its content, and is dropped when the
    source is destroyed. A fingerprint that fails is not kept, so a read that failed is tried again
    at the next offer.

    Thread: find runs on the message thread with the read side of the document's processing lock
    held; the host's notifications about a source come inside its edits, which hold the write
    side, so they never overlap a find. */
class HostTakeMatcher : private juce::ARAAudioSource::Listener
{
public:
    HostTakeMatcher() = default;
    /** [message thread] Stops listening to the sources it still holds fingerprints of. */
    ~HostTakeMatcher() override;

    /** [message thread, read lock held] The document's audio source that carries the take, or
        null when none does or there is no document. */
    juce::ARAAudioSource* find (juce::ARADocumentControllerSpecialisation* documentController, const wek::offline::SourceChoice& take);

private:
    /** What a kept fingerprint was computed for. */
    struct Key
    {
        std::string persistentId;
        std::int64_t sampleCount = 0;
        double sampleRate = 0.0;
        int channels = 0;

        bool operator== (const Key& other) const noexcept
        {
            return persistentId == other.persistentId && sampleCount == other.sampleCount && sampleRate == other.sampleRate
                && channels == other.channels;
        }
    };

    struct Entry
    {
        Key key;
        std::uint64_t fingerprint = 0;
    };

    static Key keyOf (const juce::ARAAudioSource& source);
    std::optional<std::uint64_t> fingerprintOf (juce::ARAAudioSource& source);
    void forget (juce::ARAAudioSource* source);

    void doUpdateAudioSourceContent (juce::ARAAudioSource* source, juce::ARAContentUpdateScopes scopes) override;
    void willDestroyAudioSource (juce::ARAAudioSource* source) override;

    std::mutex mutex;
    std::map<juce::ARAAudioSource*, Entry> entries;

    JUCE_DECLARE_NON_COPYABLE (HostTakeMatcher)
};

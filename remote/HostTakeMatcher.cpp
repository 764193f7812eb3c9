/*
 * Looks up the ARA audio source that carries a take: first by identifier through the shared
 * offline rule, then by comparing each source's content fingerprint with the take's. Fingerprints
 * are cached per source pointer, together with the key they were computed for, and a cached value
 * is reused only while that key still matches. Adding an entry registers this object as the
 * source's listener, and every removal unregisters it, so entries and listening stay paired.
 * Content updates and destruction of a source drop its entry, and the mutex guards only the map,
 * not the fingerprint read.
 */
#include "remote/HostTakeMatcher.h"

#include "offline/SourceChoices.h"

HostTakeMatcher::~HostTakeMatcher()
{
    // Each source still in the map has this object as a listener, so it is removed first to stop
    // callbacks into a destroyed matcher.
    const std::lock_guard<std::mutex> lock (mutex);
    for (auto& [source, entry] : entries)
        source->removeListener (this);
    entries.clear();
}

juce::ARAAudioSource* HostTakeMatcher::find (juce::ARADocumentControllerSpecialisation* documentController,
                                             const wek::offline::SourceChoice& take)
{
    // The identifier rule is the shared one; only the content search below is cached.
    auto byIdentifier = take;
    // Fingerprint matching is switched off for the shared call so that it checks identifiers only;
    // the content comparison runs below through the cache.
    byIdentifier.matchByFingerprint = false;
    if (auto* source = wek::offline::findHostTakeAudioSource (documentController, byIdentifier))
        return source;

    auto* document = documentController != nullptr ? documentController->getDocument() : nullptr;
    if (document == nullptr || ! take.matchByFingerprint)
        return nullptr;

    // Sources with no samples or no rate are skipped before any read; the first source in document
    // order whose fingerprint equals the take's wins.
    for (auto* source : document->getAudioSources())
        if (source->getSampleCount() > 0 && source->getSampleRate() > 0.0)
            if (const auto fingerprint = fingerprintOf (*source); fingerprint && *fingerprint == take.fingerprint)
                return source;
    return nullptr;
}

HostTakeMatcher::Key HostTakeMatcher::keyOf (const juce::ARAAudioSource& source)
{
    return { source.getPersistentID(), (std::int64_t) source.getSampleCount(), (double) source.getSampleRate(), (int) source.getChannelCount() };
}

std::optional<std::uint64_t> HostTakeMatcher::fingerprintOf (juce::ARAAudioSource& source)
{
    const auto key = keyOf (source);
    {
        const std::lock_guard<std::mutex> lock (mutex);
        const auto found = entries.find (&source);
        // A hit counts only while the stored key equals the current one; a source whose sample
        // count grew from 48000 to 96000 is read again.
        if (found != entries.end() && found->second.key == key)
            return found->second.fingerprint;
    }

    // The read runs outside the lock, so the map is searched again afterwards because the entry
    // may have been dropped meanwhile.
    const auto fingerprint = wek::offline::contentFingerprint (source);

    const std::lock_guard<std::mutex> lock (mutex);
    auto found = entries.find (&source);
    if (! fingerprint)
    {
        // A failed read removes any stale entry and its listener, so the next offer reads the
        // source again.
        if (found != entries.end())
        {
            source.removeListener (this);
            entries.erase (found);
        }
        return fingerprint;
    }

    if (found == entries.end())
    {
        // The listener is added only on first insert, so a source never gets this listener twice.
        source.addListener (this);
        entries.emplace (&source, Entry { key, *fingerprint });
    }
    else
    {
        found->second = Entry { key, *fingerprint };
    }
    return fingerprint;
}

void HostTakeMatcher::forget (juce::ARAAudioSource* source)
{
    const std::lock_guard<std::mutex> lock (mutex);
    // The listener is removed only when an entry existed, matching the single addListener per
    // entry.
    if (entries.erase (source) > 0)
        source->removeListener (this);
}

void HostTakeMatcher::doUpdateAudioSourceContent (juce::ARAAudioSource* source, juce::ARAContentUpdateScopes)
{
    // Whatever the scope says, a kept fingerprint may no longer describe the samples.
    forget (source);
}

void HostTakeMatcher::willDestroyAudioSource (juce::ARAAudioSource* source)
{
    // A later source may be created at the same address.
    forget (source);
}

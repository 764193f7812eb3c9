/*
 * Turns ARA playback regions into an ordered list of source choices, and finds the audio behind a
 * host take. Regions are gathered without repeats, sorted, and keyed by their start in whole
 * microseconds plus a take identifier. A host take is looked up by normalised persistent ID, then
 * by content fingerprint, and opened from its file only when no ARA source matches.
 */
#include "offline/SourceChoices.h"

#include "offline/ContentFingerprint.h"
#include "offline/SourceReader.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace wek::offline
{
// The runtime form depends on an object's address, so it identifies a take only while that object
// exists.
juce::String getTakeId (const juce::ARAAudioModification* modification, const void* fallback)
{
    if (modification != nullptr && ! modification->getPersistentID().empty())
        return "MOD:" + juce::String (juce::CharPointer_UTF8 (modification->getPersistentID().c_str()));

    // Without a modification, the caller's fallback gives the id. In makeSourceChoices that
    // fallback is the region itself, so each such region gets its own take.
    const auto* object = modification != nullptr ? static_cast<const void*> (modification) : fallback;
    return "MOD-RUNTIME:" + juce::String::toHexString ((juce::pointer_sized_int) object);
}

namespace
{
// Keeps only hexadecimal digits and lower-cases them, so IDs that differ in braces, dashes or
// letter case compare equal. For example, "{AB-12}" gives "ab12". An ID with no hex digits gives
// empty, which findHostTakeAudioSource treats as no ID.
juce::String normalizePersistentId (const std::string& id)
{
    juce::String result;
    for (auto c : juce::String (juce::CharPointer_UTF8 (id.c_str())))
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))
            result += juce::CharacterFunctions::toLowerCase (c);
    return result;
}

// Orders by UTF-8 bytes through std::string::compare, so the tie-break between takes does not
// depend on locale.
int compareBytes (const juce::String& a, const juce::String& b)
{
    const auto ab = a.toStdString();
    const auto bb = b.toStdString();
    return ab.compare (bb);
}
} // namespace

std::vector<juce::ARAPlaybackRegion*> collectAnalysisRegions (juce::ARADocumentControllerSpecialisation* documentController,
                                                              const std::vector<juce::ARAPlaybackRegion*>& regions)
{
    std::vector<juce::ARAPlaybackRegion*> result;
    // The set rejects repeats while the vector keeps first-seen order, so the given regions stay
    // ahead of the document's.
    std::set<const juce::ARAPlaybackRegion*> listed;
    const auto add = [&] (juce::ARAPlaybackRegion* region)
    {
        if (region != nullptr && listed.insert (region).second)
            result.push_back (region);
    };

    for (auto* region : regions)
        add (region);

    if (documentController != nullptr)
        if (auto* document = documentController->getDocument())
            for (auto* source : document->getAudioSources())
                for (auto* modification : source->getAudioModifications())
                    for (auto* region : modification->getPlaybackRegions())
                        add (region);
    return result;
}

juce::String getUnambiguousTrackName (const std::vector<juce::ARAPlaybackRegion*>& regions,
                                      const std::vector<juce::ARARegionSequence*>& sequences)
{
    // shared holds the first non-null sequence seen, and any different one sets several. Null
    // sequences are ignored, so regions without a track do not prevent a name.
    const juce::ARARegionSequence* shared = nullptr;
    bool several = false;
    const auto note = [&] (const juce::ARARegionSequence* sequence)
    {
        if (sequence == nullptr)
            return;
        if (shared == nullptr)
            shared = sequence;
        else if (shared != sequence)
            several = true;
    };

    for (auto* sequence : sequences)
        note (sequence);
    for (auto* region : regions)
        if (region != nullptr)
            note (region->getRegionSequence());

    // No sequence at all, or two distinct ones, gives an empty name.
    if (several || shared == nullptr)
        return {};
    const char* name = shared->getName();
    return name != nullptr ? juce::convertARAString (name).trim() : juce::String();
}

std::vector<SourceChoice> makeSourceChoices (const std::vector<juce::ARAPlaybackRegion*>& regions)
{
    auto sorted = regions;
    // Null entries sort last. Otherwise regions order by earlier start, then by lower sequence
    // order index (0 without a sequence), then by take-id bytes. Being a stable sort, it keeps the
    // input order of regions tied on all three.
    std::stable_sort (sorted.begin(), sorted.end(), [] (const juce::ARAPlaybackRegion* a, const juce::ARAPlaybackRegion* b)
                      {
                          if (a == nullptr || b == nullptr)
                              return a != nullptr && b == nullptr;
                          if (a->getStartInPlaybackTime() != b->getStartInPlaybackTime())
                              return a->getStartInPlaybackTime() < b->getStartInPlaybackTime();
                          const auto orderOf = [] (const juce::ARAPlaybackRegion* r)
                          { return r->getRegionSequence() != nullptr ? r->getRegionSequence()->getOrderIndex() : 0; };
                          if (orderOf (a) != orderOf (b))
                              return orderOf (a) < orderOf (b);
                          return compareBytes (getTakeId (a->getAudioModification(), a), getTakeId (b->getAudioModification(), b)) < 0;
                      });

    std::vector<SourceChoice> choices;
    // Item key and take id joined by a newline identify a choice. A later region with the same
    // start microsecond and the same modification is dropped.
    std::set<std::string> pairs;
    std::map<std::string, int> occurrences;

    for (auto* region : sorted)
    {
        if (region == nullptr)
            continue;
        auto* modification = region->getAudioModification();
        auto* source = modification != nullptr ? modification->getAudioSource() : nullptr;
        if (source == nullptr)
            continue;

        // Rounding to whole microseconds means 1.5000004 s gives key "ITEM:1500000". Regions whose
        // starts round alike share an item.
        const auto micros = std::llround (region->getStartInPlaybackTime() * 1000000.0);
        SourceChoice choice;
        choice.itemKey = "ITEM:" + juce::String ((juce::int64) micros);
        choice.takeId = getTakeId (modification, region);
        if (! pairs.insert ((choice.itemKey + "\n" + choice.takeId).toStdString()).second)
            continue;

        // Counted only after the duplicate check, in sorted order from 1. A second distinct take
        // at the same start gets 2.
        choice.occurrence = ++occurrences[choice.itemKey.toStdString()];
        choice.persistentId = juce::String (juce::CharPointer_UTF8 (source->getPersistentID().c_str()));
        choices.push_back (std::move (choice));
    }
    return choices;
}

std::optional<std::uint64_t> contentFingerprint (juce::ARAAudioSource& source)
{
    const auto length = (std::int64_t) source.getSampleCount();
    // Writing ! (rate > 0) also rejects a NaN rate.
    if (length <= 0 || ! (source.getSampleRate() > 0.0))
        return std::nullopt;

    const auto channels = (int) source.getChannelCount();
    // A mono source reads one channel; a source with more than two channels reads only the first
    // two.
    const auto used = channels >= 2 ? 2 : 1;
    juce::ARAAudioSourceReader reader (&source);
    juce::AudioBuffer<float> block (used, ContentFingerprint::windowFrames);

    return wek::offline::contentFingerprint (length, channels, [&] (const ContentFingerprint::Placement& placement, ContentFingerprint::Window& window)
                                             {
                                                 // Clearing first leaves zeros in any part of the
                                                 // block that a read does not fill.
                                                 block.clear();
                                                 if (! reader.read (block.getArrayOfWritePointers(), used, placement.startSample, placement.frames))
                                                     return false;
                                                 // The window is interleaved by pairs: frame i,
                                                 // channel c sits at 2 i + c.
                                                 for (int i = 0; i < placement.frames; ++i)
                                                     for (int c = 0; c < used; ++c)
                                                         window[(size_t) (i * 2 + c)] = block.getSample (c, i);
                                                 return true;
                                             });
}

juce::ARAAudioSource* findHostTakeAudioSource (juce::ARADocumentControllerSpecialisation* documentController, const SourceChoice& choice)
{
    auto* document = documentController != nullptr ? documentController->getDocument() : nullptr;
    if (document == nullptr)
        return nullptr;

    // An empty or digit-free ID skips matching by ID altogether.
    const auto wanted = normalizePersistentId (choice.persistentId.toStdString());
    if (wanted.isNotEmpty())
        for (auto* source : document->getAudioSources())
            if (normalizePersistentId (source->getPersistentID()) == wanted)
                return source;

    // Fingerprinting reads every candidate source through the host, so it runs only after ID
    // matching failed and the choice allows it. The first source whose fingerprint is equal is
    // returned.
    if (choice.matchByFingerprint)
        for (auto* source : document->getAudioSources())
            if (source->getSampleCount() > 0 && source->getSampleRate() > 0.0)
                if (const auto fingerprint = contentFingerprint (*source); fingerprint && *fingerprint == choice.fingerprint)
                    return source;
    return nullptr;
}

std::unique_ptr<juce::AudioFormatReader> createHostTakeReader (juce::ARADocumentControllerSpecialisation* documentController,
                                                               const SourceChoice& choice)
{
    if (auto* source = findHostTakeAudioSource (documentController, choice))
        return std::make_unique<SourceReader> (source);

    // A path that is not absolute yields null instead of being resolved against any directory.
    if (! juce::File::isAbsolutePath (choice.filePath))
        return nullptr;

    // A fresh manager is built for each call. createReaderFor gives null when no registered format
    // opens the file, and the unique_ptr takes ownership of the reader it returns.
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (juce::File (choice.filePath)));
}
} // namespace wek::offline

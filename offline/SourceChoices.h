#pragma once

#include "offline/SourceChoice.h"
#include "platform/ara/AraLayer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace wek::offline
{
/** [any thread, read side of the document's processing lock held] The given regions without null
    entries and duplicates, followed, when a document controller with a document is given, by every
    playback region of every audio modification of every audio source of the document (document
    order), again without duplicates. */
std::vector<juce::ARAPlaybackRegion*> collectAnalysisRegions (juce::ARADocumentControllerSpecialisation* documentController,
                                                              const std::vector<juce::ARAPlaybackRegion*>& regions);

/** [any thread, read lock held] The trimmed name of the one region sequence (track) that all given
    sequences and the sequences of all given regions share; empty when they name several, none,
    or a sequence without a name. */
juce::String getUnambiguousTrackName (const std::vector<juce::ARAPlaybackRegion*>& regions,
                                      const std::vector<juce::ARARegionSequence*>& sequences);

/** [any thread, read lock held] The take identifier of a region's audio modification: "MOD:" + its
    persistent ID, or, without one, "MOD-RUNTIME:" + the hexadecimal address of the modification
    (of fallback, the region, when there is no modification). */
juce::String getTakeId (const juce::ARAAudioModification* modification, const void* fallback);

/** [any thread, read lock held] One source choice per distinct (item, take) of the regions, sorted by
    playback start, track order and take identifier; repeated item keys count up their occurrence. */
std::vector<SourceChoice> makeSourceChoices (const std::vector<juce::ARAPlaybackRegion*>& regions);

/** [any thread, read lock held] The document's audio source that carries a host take: by equal
    persistent ID (hexadecimal digits only, lower case), else, when the choice allows it, by equal
    content fingerprint; null when none matches. */
juce::ARAAudioSource* findHostTakeAudioSource (juce::ARADocumentControllerSpecialisation* documentController, const SourceChoice& choice);

/** [any thread, read lock held] The content fingerprint of an ARA audio source, read through the
    host in four windows of 32 frames; empty for an empty source, a rate of 0 or a failed read. */
std::optional<std::uint64_t> contentFingerprint (juce::ARAAudioSource& source);

/** [any thread, read lock held] A reader for a host take: on its ARA audio source when one matches,
    else on its file when filePath is absolute and a basic format opens it; null otherwise. */
std::unique_ptr<juce::AudioFormatReader> createHostTakeReader (juce::ARADocumentControllerSpecialisation* documentController,
                                                               const SourceChoice& choice);
} // namespace wek::offline

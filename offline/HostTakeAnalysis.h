#pragma once

#include "offline/OfflineSourcePass.h"
#include "offline/SourceChoice.h"
#include "platform/ara/AraLayer.h"

#include <vector>

namespace wek::offline
{
/** [worker thread, read lock held when controller is given] A reader for a host take: its ARA audio
    source when the document has one (and sample access is on), else its file opened read-only
    through the formats of this build (WAV, AIFF, FLAC, Ogg Vorbis); null when neither is readable or
    an uncompressed file holds fewer bytes than its header promises (a truncated file). */
std::unique_ptr<juce::AudioFormatReader> openHostTakeReader (juce::ARADocumentControllerSpecialisation* controller, const SourceChoice& choice);

/** [worker thread] Analyses one host take through reader: the samples from sourceOffset on covering
    length seconds of the timeline at the take's playback rate, placed at its start. With a map
    writer only the spectrogram map is fed (at the reader's rate, without gain); otherwise the page's
    engines get every block at the run's analysis rate (resampled when the reader's rate differs) with
    the take's gain applied. takeProgress receives 0..1 of this take. True when read to the end or
    when there was nothing to read; false on cancellation or a failed read. */
bool analyseHostTakeChoice (AnalysisResult& result, juce::AudioFormatReader& reader, const SourceChoice& choice, const ScopSettings& scop,
                            const PageFlags& page, const LvlsConfig& lvlsConfig, SpectrogramMapWriter* mapWriter,
                            const CancellationCheck& shouldCancel, const SourceProgress& takeProgress);

/** [worker thread] The host-take branch of the analysis: selects the host takes of the take slot (an
    item's second take for slot 2 when it has one, else its first), lays them out on one timeline,
    runs the passes of the page (two for the correlation) weighting takes by their length, and
    finishes the scope envelopes and the map. A take whose reader cannot be made (missing,
    unreadable or truncated file) is left out and the others are analysed. columns: the scope's
    column count (at least 1). False on cancellation or a failed read. */
bool analyseHostTakeChoices (AnalysisResult& result, juce::ARADocumentControllerSpecialisation* controller, const std::vector<SourceChoice>& choices,
                             std::int32_t takeSlot, const ScopSettings& scop, std::uint64_t columns, const PageFlags& page,
                             const LvlsConfig& lvlsConfig, SpectrogramMapWriter* mapWriter, const CancellationCheck& shouldCancel,
                             const std::function<void (float)>& reportProgress);
} // namespace wek::offline

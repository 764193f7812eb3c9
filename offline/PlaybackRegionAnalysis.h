#pragma once

#include "offline/AnalysisRequest.h"
#include "offline/AnalysisResult.h"
#include "platform/ara/AraLayer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace wek::offline
{
/** Supplies a reader for an ARA audio source (null when it cannot); the analysis owns and deletes it. */
using AudioSourceReaderFactory = std::function<std::unique_ptr<juce::AudioFormatReader> (juce::ARAAudioSource*)>;

/** [worker thread] A new result for a request before any source is read: the page's engine (a fresh
    spectrum processor with the map and its sizes when one is asked for, a correlation processor,
    a level meter, or none for the scope), the band count and the generation. */
std::shared_ptr<AnalysisResult> makeAnalysisResult (const AnalysisRequest& request, std::uint64_t generation);

/** [worker thread, read side of the document's processing lock held when regions are given] The
    offline analysis behind every worker. Analyses the request's host takes (when the request is a
    host-file request or names a host take) or the regions (null entries skipped) that its source
    choices select by item, take slot and occurrence, in the caller's order, on one timeline from the
    earliest selected start to the latest end. Sources are read in blocks of 4096, every block
    brought to the rate of the first source that reached an engine (the scope page and the
    spectrogram map run each source at its own rate); the correlation page reads everything twice.

    controller: the document (may be null), needed only to find host takes' audio sources.
    shouldCancel is polled before every source and block; reportProgress receives 0..1.
    readerFactory (may be empty): readers of the regions' audio sources; empty makes an
    ARAAudioSourceReader per region.

    Returns null when cancelled, when a reader cannot be made for a region or a read fails; a result
    with noSources set when nothing was selected. Regions without source, rate or samples in range
    are skipped. Allocation failure propagates as an exception. */
std::shared_ptr<AnalysisResult> analysePlaybackRegions (juce::ARADocumentControllerSpecialisation* controller,
                                                        const std::vector<juce::ARAPlaybackRegion*>& regions, const AnalysisRequest& request,
                                                        std::uint64_t generation, const std::function<bool()>& shouldCancel,
                                                        const std::function<void (float)>& reportProgress,
                                                        const AudioSourceReaderFactory& readerFactory);
} // namespace wek::offline

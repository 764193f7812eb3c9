/*
 * Routes offline analysis between a host-file worker, an editor view of clip regions, and editor
 * and playback renderers attached to a document. makeOfflineRequest turns the current parameter
 * values into an AnalysisRequest, and requestOfflineAnalysis sends it to one destination.
 * getSourceChoices, getAnalysisResult and getOfflineTrackName check synced bridge sources first
 * and the attached document objects after them, each in its own order. The document's processing
 * read lock is only ever tried; when the document is busy, the cached choices or names are
 * returned. The catalogue handlers copy bridge catalogues into the synced sources and into the
 * playback renderer's take list.
 */
#include "processor/PluginProcessor.h"

#include "engines/ParameterValues.h"
#include "engines/StereoFftStream.h"
#include "offline/DocumentController.h"
#include "offline/EditorRenderer.h"
#include "offline/EditorView.h"
#include "offline/PlaybackRenderer.h"
#include "offline/SourceChoices.h"
#include "platform/window/ForegroundWindow.h"

#include <cmath>

using wek::offline::AnalysisRequest;
using wek::offline::AnalysisResult;
using wek::offline::SourceChoice;

namespace
{
/** A choice parameter's index: the value rounded to the nearest integer. */
int choiceIndex (const std::atomic<float>* value, int fallback) noexcept
{
    // A missing parameter gives the fallback; otherwise a stored 2.6 gives 3 and 2.4 gives 2.
    return value != nullptr ? (int) std::lround (value->load (std::memory_order_relaxed)) : fallback;
}

using wek::dsp::valueOr;

/** Makes choices from the object's regions under one try of the read lock and keeps them in its
    cache, unless the revision of what they are made from is the one they were made at; with the
    document busy, the cached choices. */
template <typename Revision, typename Collect>
std::vector<SourceChoice> choicesOf (wek::offline::ProcessingLock& lock, wek::offline::SourceChoiceCache& cache, Revision&& revisionNow,
                                     Collect&& collect)
{
    const wek::offline::ScopedTryProcessingReadLock readLock (lock.getProcessingReadWriteLock());
    const juce::ScopedLock scope (cache.lock);
    // Without the read lock nothing is rebuilt, and the old choices are returned; that list is
    // empty if they were never made.
    if (readLock.isLocked())
        if (const auto revision = revisionNow(); ! cache.made || cache.revision != revision)
        {
            cache.choices = wek::offline::makeSourceChoices (collect());
            cache.revision = revision;
            cache.made = true;
            // Both counters are only incremented here: one per rebuild and one per call.
            ++cache.rebuilds;
        }
    ++cache.handedOut;
    return cache.choices;
}

/** The one track name of the given regions and sequences, kept as the object's cached name; with
    the document busy, the cached name. */
template <typename Holder>
juce::String trackNameOf (Holder& holder, juce::CriticalSection& nameLock, const std::vector<juce::ARAPlaybackRegion*>& regions,
                          const std::vector<juce::ARARegionSequence*>& sequences, bool locked)
{
    // A failed try of the read lock (locked false) leaves the cached name as it is, which is empty
    // if none was ever made.
    const juce::ScopedLock scope (nameLock);
    if (locked)
        holder.cachedTrackName = wek::offline::getUnambiguousTrackName (regions, sequences);
    return holder.cachedTrackName;
}
} // namespace

//==============================================================================
bool PluginProcessor::isLiveHost() const noexcept
{
    // A negative override means none is set; 0 forces false and any other value forces true.
    if (liveHostOverride >= 0)
        return liveHostOverride != 0;
    // Function-local static, so the host check runs once per process and every instance shares the
    // answer.
    static const bool live = juce::PluginHostType().isAbletonLive();
    return live;
}

bool PluginProcessor::hasHostFileSources() const noexcept
{
    // Host files count as sources when REAPER is present with the selected-track monitor location,
    // or when the own-track bridge holds a catalogue.
    return (isReaperPresent() && offlineMonitorLocation.load()) || ownTrackBridge.haveCatalogue.load();
}

bool PluginProcessor::routesToEditorView() const noexcept
{
    // In Live the editor view always takes the work; elsewhere it does so only when neither
    // renderer is attached.
    return getEditorView() != nullptr && (isLiveHost() || (getPlaybackRenderer() == nullptr && getEditorRenderer() == nullptr));
}

//==============================================================================
AnalysisRequest PluginProcessor::makeOfflineRequest (std::uint64_t columns, bool wantMap, std::uint64_t mapRows) const
{
    const auto& fftSizes = wek::fft::StereoFftStream::supportedFftSizes;
    // A missing size parameter selects index 2; any other index is clamped into the table of
    // supported sizes.
    const auto fftSizeAt = [&] (const char* id)
    { return (std::uint32_t) fftSizes[(size_t) juce::jlimit (0, (int) fftSizes.size() - 1, choiceIndex (getRawParameterValue (id), 2))]; };
    const auto visible = [&] (const char* id) { return valueOr (getRawParameterValue (id), 1.0f) >= 0.5f; };

    AnalysisRequest request;
    request.crossoverFrequencies = getCrossoverFrequencies();
    if (const auto* count = getRawParameterValue ("scop/cross-count"))
    {
        // Half away from zero; below 1 means no crossover.
        const auto rounded = std::round ((double) count->load (std::memory_order_relaxed));
        // For example, 2.5 rounds to 3, 0.4 gives 0 and 7 is capped at 5; a missing parameter
        // gives 5.
        request.crossoverCount = rounded < 1.0 ? 0 : (std::uint64_t) juce::jmin (rounded, 5.0);
    }
    else
        request.crossoverCount = 5;
    request.scopeSlope = valueOr (getRawParameterValue ("scop/slope"), 0.0f);
    // At least one column, so a request for 0 columns still asks for 1.
    request.columns = juce::jmax<std::uint64_t> (columns, 1);
    request.specFftSize = fftSizeAt ("spec/freq/fft-size");
    request.specOverlap = valueOr (getRawParameterValue ("spec/freq/fft-overlap"), 0.75f);
    const auto factor = wek::spec::SpecProcessor::mapTimeOversamplingFactor (
        juce::jlimit (0, 4, choiceIndex (getRawParameterValue ("spec/map/time-overlap"), 0)));
    // Turns the oversampling factor into an overlap fraction: a factor of 4 gives 0.75 and a
    // factor of 1 gives 0.
    request.mapTimeOverlap = 1.0f - 1.0f / (float) factor;

    const auto moduleIndex = choiceIndex (parameters.getRawParameterValue ("module"), 0);
    // An index outside 0..3 falls back to module 0.
    request.module = (std::uint8_t) (moduleIndex >= 0 && moduleIndex <= 3 ? moduleIndex : 0);
    // Only module 0 ever asks for a map, whatever the caller wants.
    request.buildMap = wantMap && request.module == 0;
    // Caps the map height at 8193 rows.
    request.mapRows = juce::jmin<std::uint64_t> (mapRows, 8193);
    request.corrFftSize = fftSizeAt ("corr/phase/fft-size");
    request.corrOverlap = valueOr (getRawParameterValue ("corr/phase/fft-overlap"), 0.75f);
    request.corrMode = juce::jlimit (0, 2, choiceIndex (parameters.getRawParameterValue ("corr/mode"), 0));
    // Slot 2 is chosen when the second take is kept, slot 1 otherwise.
    request.takeSlot = offlineKeepSecondTake.load() ? 2 : 1;
    request.hostFile = hasHostFileSources();
    request.peakRmsVisible = visible ("lvls/peak-rms/visible");
    request.loudnessVisible = visible ("lvls/loudness/visible");
    request.metricsVisible = visible ("lvls/metrics/visible");
    request.rmsWindowMs = valueOr (getRawParameterValue ("lvls/peak-rms/rms-window"), 300.0f);
    request.peakHoldMs = valueOr (getRawParameterValue ("lvls/peak-rms/peak-hold"), 1000.0f);
    // Each destination's contentRevision is filled in later, by requestOfflineAnalysis or
    // requestFromEditorView.
    request.contentRevision = 0;
    request.generation = 0;
    return request;
}

void PluginProcessor::requestOfflineAnalysis (std::uint64_t columns, bool force, bool wantMap, std::uint64_t mapRows)
{
    // An early return here leaves offlineRefreshRequested set for a later call.
    if (! isOfflineModeActive())
        return;

    // Host files are only worth reading while the user looks at the host; the refresh flag waits.
    if (hasHostFileSources() && wek::platform::ForegroundWindow::isOwnedByAnotherProcess())
        return;

    // The refresh flag is consumed by every request that gets this far, a forced one too.
    const bool refreshRequested = offlineRefreshRequested.exchange (false);
    const bool forceAll = force || refreshRequested;
    auto request = makeOfflineRequest (columns, wantMap, mapRows);

    auto* playback = getPlaybackRenderer<wek::offline::PlaybackRenderer>();
    auto* editor = getEditorRenderer<wek::offline::EditorRenderer>();

    // The editor view is used only when there are no host-file sources; host files always go to
    // hostFileWorker.
    if (! request.hostFile && routesToEditorView())
    {
        request.sources = getSourceChoices();
        requestFromEditorView (std::move (request), forceAll);
        return;
    }

    // With host files, or with no renderer attached, the host-file worker takes the request, and
    // every source choice in it is marked unusable.
    if (request.hostFile || (playback == nullptr && editor == nullptr))
    {
        request.sources = getSourceChoices();
        request.hostFile = true;
        for (auto& source : request.sources)
            source.usable = false;
        hostFileWorker.request (std::move (request), forceAll);
        return;
    }

    // The renderers' choices are made from the document: while neither renderer's revision moved,
    // a request with the settings offered last carries the choices offered last, and each worker
    // would drop it (unless its last run failed and may be retried).
    bool synced = false;
    {
        const juce::ScopedLock scope (offlineSourceLock);
        synced = syncedSourcesValid;
    }
    // Sums both renderers' revisions; for example, playback at 3 and editor at 4 give 7, and an
    // absent renderer adds 0.
    const auto revision = (playback != nullptr ? playback->getContentRevision() : 0) + (editor != nullptr ? editor->getContentRevision() : 0);
    const auto repeats = [&] (auto* target)
    {
        if (target == nullptr)
            return true;
        // The compared copy carries the target's own contentRevision, like the copy stored by
        // remember below, so unchanged settings compare equal.
        auto settings = request;
        settings.contentRevision = target->getContentRevision();
        // A worker whose last run failed never counts as a repeat, so it gets a retry.
        return target->offeredRequest.repeats (settings, revision) && target->worker.getProgress() != wek::offline::Worker::progressFailed;
    };
    // The request is skipped only when it is not forced, no synced sources are valid, and both
    // renderers repeat; an absent renderer counts as repeating.
    if (! forceAll && ! synced && repeats (playback) && repeats (editor))
        return;

    request.sources = getSourceChoices();
    if (playback != nullptr)
    {
        // Playback gets a copy because the original request is moved to the editor afterwards.
        auto copy = request;
        copy.contentRevision = playback->getContentRevision();
        playback->offeredRequest.remember (copy, revision);
        playback->worker.request (std::move (copy), forceAll);
    }
    if (editor != nullptr)
    {
        request.contentRevision = editor->getContentRevision();
        editor->offeredRequest.remember (request, revision);
        editor->worker.request (std::move (request), forceAll);
    }
}

void PluginProcessor::requestFromEditorView (AnalysisRequest request, bool force)
{
    auto* view = getEditorView<wek::offline::EditorView>();
    // Force accumulates, so a call that finds the document busy keeps it for the next attempt.
    view->pendingForce = view->pendingForce || force;

    const wek::offline::ScopedTryProcessingReadLock readLock (view->processingLock.getProcessingReadWriteLock());
    if (! readLock.isLocked())
        return; // the next call retries; the force flag stays pending

    std::vector<wek::offline::EditorView::ClipRange> ranges;
    for (auto* region : view->collectReadableRegions())
    {
        auto* source = region->getAudioModification()->getAudioSource();
        const auto rate = source->getSampleRate();
        const auto start = region->getStartInAudioModificationTime();
        const auto duration = region->getDurationInAudioModificationTime();
        // Converts to sample frames, rounding half up; for example, a start of 1.5 s at 48000 Hz
        // gives frame 72000.
        ranges.push_back ({ source, (std::int64_t) std::floor (start * rate + 0.5), (std::int64_t) std::floor ((start + duration) * rate + 0.5),
                            region->getStartInPlaybackTime(), region->getDurationInPlaybackTime(), rate });
    }

    const auto counter = view->documentController.getContentCounter();
    // selectionRevision moves only when the clip ranges or the document's content counter changed;
    // it becomes the request's contentRevision, so the worker sees a new revision only for new
    // content.
    if (ranges != view->clipRanges || counter != view->contentCounterCopy)
    {
        view->clipRanges = std::move (ranges);
        view->contentCounterCopy = counter;
        ++view->selectionRevision;
    }

    request.contentRevision = view->selectionRevision;
    // The pending force is cleared only once a request is actually sent to the worker.
    const auto forced = std::exchange (view->pendingForce, false);
    view->worker.request (std::move (request), forced);
}

//==============================================================================
std::vector<SourceChoice> PluginProcessor::getSourceChoices() const
{
    {
        // Valid synced bridge sources win over every other source.
        const juce::ScopedLock scope (offlineSourceLock);
        if (syncedSourcesValid)
            return syncedSources;
    }

    // Then the active bridge's catalogue: the selected track under REAPER's selected-track
    // monitoring, otherwise the own track.
    if (isReaperPresent() && offlineMonitorLocation.load())
        return selectedTrackBridge.getTakeChoices();
    if (ownTrackBridge.haveCatalogue.load())
        return ownTrackBridge.getTakeChoices();

    if (routesToEditorView())
    {
        auto* view = getEditorView<wek::offline::EditorView>();
        // The readable regions follow the document, the samples (a reader that stopped reading) and
        // the selection.
        const auto revision = [view]
        { return wek::offline::DocumentController::contentRevision (view->documentController.getDocumentController(), view->selectionChanges.load()); };
        return choicesOf (view->processingLock, view->sourceChoiceCache, revision, [view] { return view->collectReadableRegions(); });
    }

    if (auto* editor = getEditorRenderer<wek::offline::EditorRenderer>())
    {
        auto choices = choicesOf (editor->processingLock, editor->sourceChoiceCache, [editor] { return editor->getContentRevision(); },
                                  [editor] { return editor->collectPlaybackRegions(); });
        // An editor renderer with no choices falls through to the playback renderer.
        if (! choices.empty())
            return choices;
    }

    if (auto* playback = getPlaybackRenderer<wek::offline::PlaybackRenderer>())
        return choicesOf (playback->processingLock, playback->sourceChoiceCache, [playback] { return playback->getContentRevision(); },
                          [playback] { return playback->collectPlaybackRegions(); });

    return {};
}

std::shared_ptr<const AnalysisResult> PluginProcessor::getAnalysisResult() const
{
    // Results come from the same sources that requests go to: host files, then the editor view,
    // then the renderers, and finally the host-file worker when nothing is attached.
    if (hasHostFileSources())
        return hostFileWorker.getAnalysisResult();

    if (routesToEditorView())
        return getEditorView<wek::offline::EditorView>()->worker.getAnalysisResult();

    auto* editor = getEditorRenderer<wek::offline::EditorRenderer>();
    auto* playback = getPlaybackRenderer<wek::offline::PlaybackRenderer>();

    if (editor != nullptr)
        // A track result that covers a timeline wins over the document's; so does the empty result
        // of a track that has no sources, which shows nothing rather than the whole document.
        if (auto result = editor->worker.getAnalysisResult(); result != nullptr && (result->timelineDuration > 0.0 || result->noSources))
            return result;

    // With an editor but no playback renderer, and no qualifying editor result, there is no result
    // (nullptr).
    if (editor != nullptr || playback != nullptr)
        return playback != nullptr ? playback->worker.getAnalysisResult() : nullptr;

    return hostFileWorker.getAnalysisResult();
}

void PluginProcessor::setCachedOfflineSpectrogramImage (const juce::Image& image)
{
    // An invalid image is ignored, so the last valid one stays cached.
    if (! image.isValid())
        return;
    const juce::ScopedLock scope (offlineImageLock);
    cachedOfflineSpectrogramImage = image;
}

juce::Image PluginProcessor::getCachedOfflineSpectrogramImage() const
{
    const juce::ScopedLock scope (offlineImageLock);
    return cachedOfflineSpectrogramImage;
}

std::int32_t PluginProcessor::getOfflineTrackNumber() const
{
    {
        const juce::ScopedLock scope (offlineSourceLock);
        if (syncedSourcesValid)
            return syncedTrackNumber;
    }

    // Uses the same bridge choice as getSourceChoices: the selected track only under REAPER's
    // selected-track monitoring.
    const auto& bridge = isReaperPresent() && offlineMonitorLocation.load() ? selectedTrackBridge : ownTrackBridge;
    const auto track = bridge.getWatchedTrack();
    // Returns 0 when no track is watched; negative numbers also clamp to 0.
    return track.handle != nullptr ? juce::jmax (0, (int) track.number) : 0;
}

juce::String PluginProcessor::getOfflineTrackName() const
{
    // The synced name is used only in selected-track mode; other modes go on to the document's
    // names below.
    if (isReaperPresent() && offlineMonitorLocation.load())
    {
        {
            const juce::ScopedLock scope (offlineSourceLock);
            if (syncedSourcesValid)
                return syncedTrackName;
        }
        const auto track = selectedTrackBridge.getWatchedTrack();
        return track.handle != nullptr ? track.name : juce::String();
    }

    if (routesToEditorView())
    {
        auto* view = getEditorView<wek::offline::EditorView>();
        const wek::offline::ScopedTryProcessingReadLock readLock (view->processingLock.getProcessingReadWriteLock());
        std::vector<juce::ARAPlaybackRegion*> regions;
        std::vector<juce::ARARegionSequence*> sequences;
        if (readLock.isLocked())
        {
            const auto selected = view->getSelectedRegions();
            auto* document = view->documentController.getDocument();
            // With no selection, the name comes from every region sequence of the document;
            // otherwise from the selected regions, in collectAnalysisRegions' order.
            if (selected.empty())
                sequences = document->getRegionSequences();
            else
                for (auto* region : wek::offline::collectAnalysisRegions (&view->documentController, {}))
                    if (std::find (selected.begin(), selected.end(), region) != selected.end())
                        regions.push_back (region);
        }
        // When the lock was not gained, regions and sequences stay empty and the cached name is
        // returned.
        if (auto name = trackNameOf (*view, view->viewLock, regions, sequences, readLock.isLocked()); name.isNotEmpty())
            return name;
    }

    if (const auto track = ownTrackBridge.getWatchedTrack(); track.handle != nullptr && track.name.isNotEmpty())
        return track.name;

    if (auto* editor = getEditorRenderer<wek::offline::EditorRenderer>())
    {
        const wek::offline::ScopedTryProcessingReadLock readLock (editor->processingLock.getProcessingReadWriteLock());
        if (auto name = trackNameOf (*editor, editor->sourceChoiceCache.lock, editor->getPlaybackRegions(), editor->getRegionSequences(),
                                     readLock.isLocked());
            name.isNotEmpty())
            return name;
    }

    if (auto* playback = getPlaybackRenderer<wek::offline::PlaybackRenderer>())
    {
        const wek::offline::ScopedTryProcessingReadLock readLock (playback->processingLock.getProcessingReadWriteLock());
        if (auto name = trackNameOf (*playback, playback->sourceChoiceCache.lock, playback->getPlaybackRegions(), {}, readLock.isLocked());
            name.isNotEmpty())
            return name;
    }

    // Fallback when no source yields a non-empty name.
    return "CURRENT";
}

//==============================================================================
void PluginProcessor::cancelOfflineWorkers()
{
    hostFileWorker.cancel();
    if (auto* view = getEditorView<wek::offline::EditorView>())
        view->worker.cancel();
    if (auto* editor = getEditorRenderer<wek::offline::EditorRenderer>())
    {
        editor->worker.cancel();
        // Forgetting the offered request keeps the next request from being dropped as a repeat of
        // the cancelled one.
        editor->offeredRequest.forget();
    }
    if (auto* playback = getPlaybackRenderer<wek::offline::PlaybackRenderer>())
    {
        playback->worker.cancel();
        playback->offeredRequest.forget();
    }
}

wek::offline::EditorView* PluginProcessor::getClipAnalysisView() const noexcept
{
    return routesToEditorView() ? getEditorView<wek::offline::EditorView>() : nullptr;
}

bool PluginProcessor::hasTakeSources() const noexcept
{
    // Any attached document object counts as a take source, whatever the bridges hold.
    if (getPlaybackRenderer() != nullptr || getEditorRenderer() != nullptr || getEditorView() != nullptr)
        return true;
    const bool selectedTrack = isReaperPresent() && offlineMonitorLocation.load();
    return (selectedTrack ? selectedTrackBridge : ownTrackBridge).haveCatalogue.load();
}

//==============================================================================
void PluginProcessor::setOfflineMode (bool offline)
{
    auto* mode = parameters.getParameter ("mode");
    if (mode == nullptr)
        return;

    // Offline mode is only set when it is available; otherwise the parameter is driven to 0.
    const auto target = offline && isOfflineAvailable() ? 1.0f : 0.0f;
    // An unchanged value sends no gesture, runs no refresh or cancel, and sends no state
    // notification.
    if (juce::approximatelyEqual (mode->getValue(), target))
        return;

    mode->beginChangeGesture();
    mode->setValueNotifyingHost (target);
    mode->endChangeGesture();

    // Entering offline mode queues a refresh; leaving it stops every worker.
    if (isOfflineModeActive())
        refreshOfflineAnalysis();
    else
        cancelOfflineWorkers();

    notifyStateChange();
}

bool PluginProcessor::handleOwnTrackCatalogue (const std::vector<SourceChoice>& catalogue)
{
    // Own-track catalogues feed the synced sources only when the selected-track bridge is not the
    // active one.
    if (! (isReaperPresent() && offlineMonitorLocation.load()))
        syncOfflineAnalysisSources();

    auto* playback = getPlaybackRenderer<wek::offline::PlaybackRenderer>();
    if (playback == nullptr)
        return false;

    // The document may be in the middle of an edit cycle: look sources up only with the read side,
    // and refuse the catalogue while it is busy so the bridge offers it again at its next poll.
    const wek::offline::ScopedTryProcessingReadLock readLock (playback->processingLock.getProcessingReadWriteLock());
    if (! readLock.isLocked())
        return false;

    auto* controller = juce::ARADocumentControllerSpecialisation::getSpecialisedDocumentController (playback->getDocumentController());
    auto takes = std::make_shared<wek::offline::PlaybackRenderer::RtTakeList>();
    bool allFound = true;
    for (const auto& entry : catalogue)
    {
        // Skipped entries do not count as missing; a NaN length or rate fails the
        // greater-than-zero test and is skipped too.
        if (! entry.usable || entry.takeId.isEmpty() || ! (entry.length > 0.0) || ! (entry.rate > 0.0))
            continue;
        if (auto* source = hostTakeMatcher.find (controller, entry))
            takes->push_back ({ source, entry.start, entry.length, entry.sourceOffset, entry.rate, entry.gain });
        else
            allFound = false;
    }
    // All or nothing: one unmatched entry publishes an empty take list and makes the call return
    // false.
    if (! allFound)
        takes->clear();

    playback->publishHostTakes (std::move (takes));
    return allFound;
}

bool PluginProcessor::shouldPollOwnTrack() const { return isOfflineModeActive() || getPlaybackRenderer() != nullptr; }

bool PluginProcessor::handleSelectedTrackCatalogue (const std::vector<SourceChoice>&)
{
    if (isReaperPresent() && offlineMonitorLocation.load())
        syncOfflineAnalysisSources();
    return true;
}

bool PluginProcessor::shouldPollSelectedTrack() const
{
    return isOfflineModeActive() && isReaperPresent() && offlineMonitorLocation.load();
}

std::shared_ptr<AnalysisResult> PluginProcessor::analyseHostFiles (const AnalysisRequest& request, const std::function<bool()>& cancelled,
                                                                   const std::function<void (float)>& progress)
{
    // Analyses with no document controller and no regions; the generation is tagged with
    // hostFileOriginBit so the result's origin stays visible.
    return wek::offline::DocumentController::analyse (nullptr, {}, request, request.generation | AnalysisResult::hostFileOriginBit, cancelled,
                                                      progress, {});
}

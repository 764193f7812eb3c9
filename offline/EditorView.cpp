/*
 * Turns the host's editor-view selection into clip analyses and keeps the bound processor's
 * settings in step with the selected clip. Selection notifications store the regions under
 * viewLock and bump a counter. The worker collects readable selected regions under the read lock
 * and reads only through the controller's clip readers. synchroniseClipState loads the stored
 * state of a newly selected clip and saves the previous one. flushClipState writes the processor's
 * state back to the controller, using reloadRequested to avoid overwriting a restore.
 */
#include "offline/EditorView.h"

#include "offline/DocumentController.h"
#include "offline/SourceChoices.h"
#include "processor/PluginProcessor.h"

#include <algorithm>

namespace wek::offline
{
EditorView::EditorView (ARA::PlugIn::DocumentController* araController, ProcessingLock& lock, DocumentController& controller)
    : juce::ARAEditorView (araController), processingLock (lock), documentController (controller),
      worker ("WEK Clip Offline Analysis", [this] (const AnalysisRequest& r, const auto& cancelled, const auto& progress)
              { return analyseSelection (r, cancelled, progress); })
{
}

EditorView::~EditorView()
{
    // The analysis reads the selection and the document through this view until it returns.
    worker.stop();
}

void EditorView::doNotifySelection (const ARA::PlugIn::ViewSelection* selection) noexcept
{
    // The base class records the selection first.
    juce::ARAEditorView::doNotifySelection (selection);

    std::vector<juce::ARAPlaybackRegion*> regions;
    if (selection != nullptr)
    {
        const auto& named = selection->getPlaybackRegions<juce::ARAPlaybackRegion>();
        // Explicitly selected regions take precedence over sequences and time ranges.
        if (! named.empty())
            regions = named;
        else
        {
            const ARA::ARAContentTimeRange* range = selection->getTimeRange();
            for (auto* sequence : selection->getRegionSequences<juce::ARARegionSequence>())
                for (auto* region : sequence->getPlaybackRegions<juce::ARAPlaybackRegion>())
                    if (range == nullptr
                        || (region->getStartInPlaybackTime() < range->start + range->duration
                            && range->start < region->getStartInPlaybackTime() + region->getDurationInPlaybackTime()))
                        regions.push_back (region);
        }
    }

    {
        const juce::ScopedLock scope (viewLock);
        selectedRegions = std::move (regions);
    }
    // Bumped after the new selection is visible.
    selectionChanges.fetch_add (1);
}

std::vector<juce::ARAPlaybackRegion*> EditorView::getSelectedRegions() const
{
    const juce::ScopedLock scope (viewLock);
    return selectedRegions;
}

std::vector<juce::ARAPlaybackRegion*> EditorView::collectReadableRegions() const
{
    // Collected before viewLock is taken.
    auto regions = collectAnalysisRegions (&documentController, {});
    const juce::ScopedLock scope (viewLock);
    regions.erase (std::remove_if (regions.begin(), regions.end(),
                                   [this] (juce::ARAPlaybackRegion* region)
                                   {
                                       auto* source = region->getAudioModification()->getAudioSource();
                                       if (documentController.getClipReader (source) == nullptr)
                                           return true;
                                       // With nothing selected, every region that has a reader is
                                       // kept.
                                       return ! selectedRegions.empty()
                                              && std::find (selectedRegions.begin(), selectedRegions.end(), region) == selectedRegions.end();
                                   }),
                   regions.end());
    return regions;
}

std::shared_ptr<AnalysisResult> EditorView::analyseSelection (const AnalysisRequest& request, const std::function<bool()>& cancelled,
                                                              const std::function<void (float)>& progress)
{
    return runWithReadLock (processingLock.getProcessingReadWriteLock(), cancelled, [&] (const std::function<bool()>& stop)
                            {
                                const auto regions = collectReadableRegions();
                                auto clipRequest = request;
                                // The sources are rebuilt from just these regions.
                                clipRequest.sources = makeSourceChoices (regions);
                                // Passing no controller leaves the reader factory below as the
                                // only way to read samples.
                                return DocumentController::analyse (
                                    nullptr, regions, clipRequest, request.generation | AnalysisResult::editorOriginBit, stop, progress,
                                    [this] (juce::ARAAudioSource* source) -> std::unique_ptr<juce::AudioFormatReader>
                                    {
                                        // The analysis reads only through the controller's shared clip readers.
                                        auto* reader = documentController.getClipReader (source);
                                        if (reader == nullptr)
                                            return nullptr;
                                        // The subsection does not own the shared reader, so the
                                        // controller keeps ownership of it.
                                        return std::make_unique<juce::AudioSubsectionReader> (reader, 0, reader->lengthInSamples, false);
                                    });
                            });
}

//==============================================================================
juce::String EditorView::getCurrentClipKey() const
{
    const juce::ScopedLock scope (documentController.clipStateLock);
    return currentClipKey;
}

bool EditorView::isReloadRequested() const
{
    const juce::ScopedLock scope (documentController.clipStateLock);
    return reloadRequested;
}

void EditorView::bindProcessor (PluginProcessor& processorToBind)
{
    // REAPER keeps its own per-take state; there the view keeps none.
    if (processorToBind.isReaperPresent())
        return;

    PluginProcessor* expected = nullptr;
    // Binds only when nothing is bound yet; a second processor leaves the first in place.
    processor.compare_exchange_strong (expected, &processorToBind);
    auto* bound = processor.load();

    if (defaultState.isEmpty())
        bound->getStateInformation (defaultState);

    synchroniseClipState();
}

void EditorView::unbindProcessor (PluginProcessor& processorToUnbind) noexcept
{
    PluginProcessor* expected = &processorToUnbind;
    // Unbinds only if this processor is the bound one.
    processor.compare_exchange_strong (expected, nullptr);
}

juce::String EditorView::findSelectedClipKey() const
{
    // Must be called with viewLock held, since it reads selectedRegions.
    juce::String key;
    for (auto* region : collectAnalysisRegions (&documentController, {}))
    {
        if (! selectedRegions.empty() && std::find (selectedRegions.begin(), selectedRegions.end(), region) == selectedRegions.end())
            continue;
        const auto* modification = region->getAudioModification();
        if (modification == nullptr)
            continue;
        const auto id = juce::String (juce::CharPointer_UTF8 (modification->getPersistentID().c_str()));
        // Modifications without an ID are ignored.
        if (id.isEmpty())
            continue;
        if (key.isNotEmpty() && key != id)
            return {}; // clips of several modifications: no single clip is selected
        key = id;
    }
    return key;
}

void EditorView::synchroniseClipState()
{
    auto* bound = processor.load();
    if (bound == nullptr)
        return;

    juce::String key;
    {
        // A try-lock, so a host edit holding the write lock is never waited on.
        const ScopedTryProcessingReadLock readLock (processingLock.getProcessingReadWriteLock());
        if (! readLock.isLocked())
            return; // the next tick tries again
        const juce::ScopedLock scope (viewLock);
        key = findSelectedClipKey();
    }
    if (key.isEmpty())
        return;

    juce::String previousKey;
    bool reload = false;
    {
        const juce::ScopedLock scope (documentController.clipStateLock);
        previousKey = currentClipKey;
        reload = reloadRequested;
    }

    if (key == previousKey && ! reload)
    {
        // Same clip and no pending reload: only a processor change since the last sync is saved.
        if (bound->stateChangeCounter.load() != stateCounterCopy.load())
            flushClipState (true);
        return;
    }

    if (previousKey.isNotEmpty() && key != previousKey)
        flushClipState (true);

    juce::MemoryBlock stored;
    {
        // The state is taken and the reload flag cleared in one step, so a restore that lands after
        // this point asks for another reload.
        const juce::ScopedLock scope (documentController.clipStateLock);
        // Re-read, since the key may have changed since the first read.
        previousKey = currentClipKey;
        currentClipKey = key;
        reloadRequested = false;
        if (const auto found = documentController.clipStates.find (key); found != documentController.clipStates.end())
            stored = found->second;
    }

    if (! stored.isEmpty())
        bound->setStateInformation (stored.getData(), (int) stored.getSize());
    else if (previousKey.isNotEmpty() && ! defaultState.isEmpty())
        bound->setStateInformation (defaultState.getData(), (int) defaultState.getSize());
    // With no clip before, the present settings stay and become this clip's at the next flush.

    stateCounterCopy = bound->stateChangeCounter.load();
}

void EditorView::flushClipState (bool notifyHost)
{
    auto* bound = processor.load();
    if (bound == nullptr)
        return;

    juce::String key;
    {
        const juce::ScopedLock scope (documentController.clipStateLock);
        // A pending reload means a restored state is waiting, which must not be overwritten.
        if (currentClipKey.isEmpty() || reloadRequested)
            return;
        key = currentClipKey;
    }

    // Read before the state is taken, so a change made during getStateInformation leaves the
    // counters unequal and is saved by the next sync.
    const auto counter = bound->stateChangeCounter.load();
    juce::MemoryBlock state;
    bound->getStateInformation (state);
    stateCounterCopy = counter;
    if (state.isEmpty())
        return;

    {
        const juce::ScopedLock scope (documentController.clipStateLock);
        if (currentClipKey != key || reloadRequested)
            return; // the clip changed or was restored while the state was taken
        auto& stored = documentController.clipStates[key];
        // An unchanged state writes nothing and does not notify the host.
        if (stored == state)
            return;
        stored = std::move (state);
    }

    if (notifyHost)
        notifyHostOfClipChange (key);
}

void EditorView::notifyHostOfClipChange (const juce::String& key)
{
    // Skipped while an edit holds the write lock; the state is stored anyway.
    const ScopedTryProcessingReadLock readLock (processingLock.getProcessingReadWriteLock());
    if (! readLock.isLocked())
        return;

    auto* araController = getDocumentController();
    // Without a model update controller there is no way to tell the host.
    if (araController == nullptr || araController->getHostModelUpdateController() == nullptr)
        return;

    for (auto* source : documentController.getDocument()->getAudioSources())
        for (auto* modification : source->getAudioModifications())
            if (juce::String (juce::CharPointer_UTF8 (modification->getPersistentID().c_str())) == key)
            {
                // Only the stored state changed: every content scope stays as it was.
                modification->notifyContentChanged (juce::ARAContentUpdateScopes::nothingIsAffected(), true);
                // Persistent IDs are matched as text, and only the first matching modification is
                // notified.
                return;
            }
}
} // namespace wek::offline

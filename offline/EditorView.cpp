#include "offline/EditorView.h"

#include "offline/DocumentController.h"
#include "offline/SourceChoices.h"

#include <algorithm>

namespace wek::offline
{
EditorView::EditorView (ARA::PlugIn::DocumentController* araController, ProcessingLock& lock, DocumentController& controller)
    : juce::ARAEditorView (araController), processingLock (lock), documentController (controller),
      worker ("WEK Clip Offline Analysis", [this] (const AnalysisRequest& r, const auto& cancelled, const auto& progress)
              { return analyseSelection (r, cancelled, progress); })
{
}

EditorView::~EditorView() = default;

void EditorView::doNotifySelection (const ARA::PlugIn::ViewSelection* selection) noexcept
{
    juce::ARAEditorView::doNotifySelection (selection);

    std::vector<juce::ARAPlaybackRegion*> regions;
    if (selection != nullptr)
    {
        const auto& named = selection->getPlaybackRegions<juce::ARAPlaybackRegion>();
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

    const juce::ScopedLock scope (viewLock);
    selectedRegions = std::move (regions);
}

std::vector<juce::ARAPlaybackRegion*> EditorView::getSelectedRegions() const
{
    const juce::ScopedLock scope (viewLock);
    return selectedRegions;
}

std::vector<juce::ARAPlaybackRegion*> EditorView::collectReadableRegions() const
{
    auto regions = collectAnalysisRegions (&documentController, {});
    const juce::ScopedLock scope (viewLock);
    regions.erase (std::remove_if (regions.begin(), regions.end(),
                                   [this] (juce::ARAPlaybackRegion* region)
                                   {
                                       auto* source = region->getAudioModification()->getAudioSource();
                                       if (documentController.getClipReader (source) == nullptr)
                                           return true;
                                       return ! selectedRegions.empty()
                                              && std::find (selectedRegions.begin(), selectedRegions.end(), region) == selectedRegions.end();
                                   }),
                   regions.end());
    return regions;
}

std::shared_ptr<AnalysisResult> EditorView::analyseSelection (const AnalysisRequest& request, const std::function<bool()>& cancelled,
                                                              const std::function<void (float)>& progress)
{
    return runWithReadLock (processingLock.getProcessingReadWriteLock(), cancelled, [&]
                            {
                                const auto regions = collectReadableRegions();
                                auto clipRequest = request;
                                clipRequest.sources = makeSourceChoices (regions);
                                return DocumentController::analyse (
                                    nullptr, regions, clipRequest, request.generation | AnalysisResult::editorOriginBit, cancelled, progress,
                                    [this] (juce::ARAAudioSource* source) -> std::unique_ptr<juce::AudioFormatReader>
                                    {
                                        // The analysis reads only through the controller's shared clip readers.
                                        auto* reader = documentController.getClipReader (source);
                                        if (reader == nullptr)
                                            return nullptr;
                                        return std::make_unique<juce::AudioSubsectionReader> (reader, 0, reader->lengthInSamples, false);
                                    });
                            });
}
} // namespace wek::offline

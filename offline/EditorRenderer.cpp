/*
 * Follows the playback regions and region sequences the host assigns to this editor renderer and
 * re-analyses the track whenever they change. Each change bumps an edit counter and reschedules
 * the worker with the combined content revision. The worker reads the controller and the regions
 * only when it runs, through lambdas bound to this renderer. The worker must be stopped before the
 * renderer's listeners and regions go.
 */
#include "offline/EditorRenderer.h"

#include "offline/DocumentController.h"
#include "offline/SourceChoices.h"

namespace wek::offline
{
// The lambdas capture this, so the worker reads the current controller and regions each time it
// runs.
EditorRenderer::EditorRenderer (ARA::PlugIn::DocumentController* araController, ProcessingLock& lock)
    : juce::ARAEditorRenderer (araController), processingLock (lock),
      worker ("WEK Track Offline Analysis",
              DocumentController::makeRendererAnalysis (
                  lock, [this] { return getDocumentController(); }, [this] { return collectPlaybackRegions(); }, AnalysisResult::editorOriginBit))
{
}

EditorRenderer::~EditorRenderer()
{
    // The analysis walks this renderer's regions and sequences until it returns: stop it before the
    // renderer lets go of anything.
    worker.stop();
    // Detaches from every sequence that was attached in didAddRegionSequence.
    for (auto* sequence : observedSequences)
        sequence->removeListener (this);
}

void EditorRenderer::countChange() noexcept
{
    editCounter.fetch_add (1);
    // The new revision is passed on, so the worker can drop work started for an older one.
    worker.rescheduleLatest (getContentRevision());
}

std::uint64_t EditorRenderer::getContentRevision() const noexcept
{
    return DocumentController::contentRevision (getDocumentController(), editCounter.load());
}

void EditorRenderer::didAddPlaybackRegion (ARA::PlugIn::PlaybackRegion*) noexcept { countChange(); }
void EditorRenderer::didRemovePlaybackRegion (ARA::PlugIn::PlaybackRegion*) noexcept { countChange(); }

void EditorRenderer::didAddRegionSequence (ARA::PlugIn::RegionSequence* sequence) noexcept
{
    auto* ours = static_cast<juce::ARARegionSequence*> (sequence);
    // insert reports a duplicate, so the listener is added at most once per sequence.
    if (observedSequences.insert (ours).second)
        ours->addListener (this);
    countChange();
}

void EditorRenderer::willRemoveRegionSequence (ARA::PlugIn::RegionSequence* sequence) noexcept
{
    auto* ours = static_cast<juce::ARARegionSequence*> (sequence);
    // Only sequences that were observed are detached.
    if (observedSequences.erase (ours) > 0)
        ours->removeListener (this);
    countChange();
}

std::vector<juce::ARAPlaybackRegion*> EditorRenderer::collectPlaybackRegions() const
{
    auto regions = getPlaybackRegions();
    for (auto* sequence : getRegionSequences())
        for (auto* region : sequence->getPlaybackRegions())
            regions.push_back (region);
    auto* controller = juce::ARADocumentControllerSpecialisation::getSpecialisedDocumentController (getDocumentController());
    // The region list goes through collectAnalysisRegions before being returned.
    return collectAnalysisRegions (controller, regions);
}
} // namespace wek::offline

#pragma once

#include "offline/ProcessingLock.h"
#include "offline/SourceChoice.h"
#include "offline/Worker.h"
#include "platform/ara/AraLayer.h"

#include <vector>

class PluginProcessor;

namespace wek::offline
{
class DocumentController;

/** The source choices a renderer or editor view last made, returned while the document is busy. */
struct SourceChoiceCache
{
    juce::CriticalSection lock;
    std::vector<SourceChoice> choices;
};

/** The editor view the host binds to a view of the document: follows the host's selection,
    analyses the selected clips on its worker and keeps one plug-in state per clip. */
class EditorView : public juce::ARAEditorView
{
public:
    /** One readable region as the request bookkeeping remembers it. */
    struct ClipRange
    {
        const juce::ARAAudioSource* audioSource = nullptr;
        std::int64_t startSample = 0, endSample = 0;
        double playbackStart = 0.0, playbackDuration = 0.0;
        double sampleRate = 0.0;

        bool operator== (const ClipRange& other) const noexcept
        {
            return audioSource == other.audioSource && startSample == other.startSample && endSample == other.endSample
                   && playbackStart == other.playbackStart && playbackDuration == other.playbackDuration && sampleRate == other.sampleRate;
        }
        bool operator!= (const ClipRange& other) const noexcept { return ! operator== (other); }
    };

    EditorView (ARA::PlugIn::DocumentController* araController, ProcessingLock& lock, DocumentController& controller);
    ~EditorView() override;

    /** [read lock held] The document's regions in the current selection (all of them with an empty
        selection) whose audio source has a valid clip reader with sample access; document order. */
    std::vector<juce::ARAPlaybackRegion*> collectReadableRegions() const;

    /** [read lock held] The selected regions, under the view lock. */
    std::vector<juce::ARAPlaybackRegion*> getSelectedRegions() const;

    ProcessingLock& processingLock;
    DocumentController& documentController;

    /** Guards the selected regions and the cached track name. */
    juce::CriticalSection viewLock;
    SourceChoiceCache sourceChoiceCache;
    juce::String cachedTrackName;

    /** Request bookkeeping of the processor (message thread). */
    std::vector<ClipRange> clipRanges;
    std::uint64_t contentCounterCopy = 0;
    std::uint64_t selectionRevision = 0;
    bool pendingForce = false;

    /** The clip analysis ("WEK Clip Offline Analysis"). */
    Worker worker;

    /** Per-clip state (message thread): the bound processor, the current clip, reload flag. */
    PluginProcessor* processor = nullptr;
    juce::String currentClipKey;
    juce::MemoryBlock defaultState;
    std::uint64_t stateCounterCopy = 0;
    bool reloadRequested = false;

protected:
    void doNotifySelection (const ARA::PlugIn::ViewSelection* selection) noexcept override;

private:
    std::shared_ptr<AnalysisResult> analyseSelection (const AnalysisRequest& request, const std::function<bool()>& cancelled,
                                                      const std::function<void (float)>& progress);

    std::vector<juce::ARAPlaybackRegion*> selectedRegions;

    JUCE_DECLARE_NON_COPYABLE (EditorView)
};
} // namespace wek::offline

#pragma once

#include "offline/ProcessingLock.h"
#include "offline/SourceChoice.h"
#include "offline/Worker.h"
#include "platform/ara/AraLayer.h"

#include <atomic>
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
    /** The revision of what the choices were made from (valid once made), how often they were
        made, and how often they were handed out (a copy of the list each time). */
    std::uint64_t revision = 0;
    bool made = false;
    std::uint64_t rebuilds = 0, handedOut = 0;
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
    /** Stops the worker before anything its analysis reads (the selection, the caches) is freed. */
    ~EditorView() override;

    /** [read lock held] The document's regions in the current selection (all of them with an empty
        selection) whose audio source has a valid clip reader with sample access; document order. */
    std::vector<juce::ARAPlaybackRegion*> collectReadableRegions() const;

    /** [read lock held] The selected regions, under the view lock. */
    std::vector<juce::ARAPlaybackRegion*> getSelectedRegions() const;

    //==============================================================================
    /** [message thread] Binds the processor whose state follows the selected clip (the first one
        bound stays), keeps its present state as the default state when there is none yet, and
        synchronises. Inside REAPER nothing is bound and no per-clip state is kept. */
    void bindProcessor (PluginProcessor& processorToBind);

    /** [message thread] Forgets the bound processor when it is this one (the editor that bound it
        closes); later synchronisations and flushes do nothing until a processor is bound again. */
    void unbindProcessor (PluginProcessor& processorToUnbind) noexcept;

    /** [any thread] The processor whose state follows the selected clip, or null. */
    PluginProcessor* getBoundProcessor() const noexcept { return processor.load(); }

    /** [message thread] Follows the selected clip: saves the processor's state for the clip it
        leaves and loads the state stored for the clip it enters (the default state for a clip
        without one; the present settings for the first clip). Skipped while the document is busy
        or the selection names clips of several audio modifications. Called on every editor tick. */
    void synchroniseClipState();

    /** [any thread] Stores the processor's present state as the current clip's state when it
        differs from the stored one; with notifyHost, tells the host that the clip's content
        changed (nothing of the signal) so that it saves its document. */
    void flushClipState (bool notifyHost);

    /** [any thread] The clip whose state the processor holds; empty when none. */
    juce::String getCurrentClipKey() const;
    /** [any thread] The stored state of the current clip was replaced (an archive restore) and is
        loaded at the next synchronisation. */
    bool isReloadRequested() const;

    ProcessingLock& processingLock;
    DocumentController& documentController;

    /** Guards the selected regions and the cached track name. */
    juce::CriticalSection viewLock;
    SourceChoiceCache sourceChoiceCache;
    juce::String cachedTrackName;

    /** Request bookkeeping of the processor (message thread). */
    /** Counts the host's selection changes. */
    std::atomic<std::uint64_t> selectionChanges { 0 };
    std::vector<ClipRange> clipRanges;
    std::uint64_t contentCounterCopy = 0;
    std::uint64_t selectionRevision = 0;
    bool pendingForce = false;

    /** The clip analysis ("WEK Clip Offline Analysis"). */
    Worker worker;

protected:
    void doNotifySelection (const ARA::PlugIn::ViewSelection* selection) noexcept override;

private:
    friend class DocumentController;

    std::shared_ptr<AnalysisResult> analyseSelection (const AnalysisRequest& request, const std::function<bool()>& cancelled,
                                                      const std::function<void (float)>& progress);
    /** [read lock and view lock held] The one clip key of the selected regions; empty when there
        is none or the regions name several. */
    juce::String findSelectedClipKey() const;
    void notifyHostOfClipChange (const juce::String& key);

    std::vector<juce::ARAPlaybackRegion*> selectedRegions;

    /** Per-clip state. The processor is set once on the message thread and read by flushes from
        the host's archive thread. */
    std::atomic<PluginProcessor*> processor { nullptr };
    juce::MemoryBlock defaultState;
    std::atomic<std::uint64_t> stateCounterCopy { 0 };
    /** Guarded by the document controller's clip-state lock. */
    juce::String currentClipKey;
    bool reloadRequested = false;

    JUCE_DECLARE_NON_COPYABLE (EditorView)
};
} // namespace wek::offline

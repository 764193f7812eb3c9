#pragma once

#include "offline/AnalysisRequest.h"
#include "offline/AnalysisResult.h"
#include "offline/ProcessingLock.h"
#include "offline/SourceReader.h"
#include "offline/Worker.h"
#include "platform/ara/AraLayer.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>

namespace wek::offline
{
class EditorView;

/** One analysis run over playback regions or host takes, with the call shape of the offline
    analysis engine: document controller (or null), regions, request, generation with origin bits,
    cancellation test, progress sink, and a reader factory (may be empty). Returns null on failure
    or cancellation. */
using RegionAnalysis = std::function<std::shared_ptr<AnalysisResult> (
    juce::ARADocumentControllerSpecialisation*, const std::vector<juce::ARAPlaybackRegion*>&, const AnalysisRequest&, std::uint64_t,
    const std::function<bool()>&, const std::function<void (float)>&,
    const std::function<std::unique_ptr<juce::AudioFormatReader> (juce::ARAAudioSource*)>&)>;

/** The ARA document controller of one host document: owns the processing lock, one shared clip
    reader per readable audio source, the content counter and one plug-in state per clip (audio
    modification), which it stores in and restores from the host's document archive; creates the
    playback renderers, editor renderers and editor views. */
class DocumentController : public juce::ARADocumentControllerSpecialisation, private ProcessingLock
{
public:
    /** Reads one audio source through the host; reads from several threads are serialised. */
    class ClipReader : public SourceReader
    {
    public:
        explicit ClipReader (juce::ARAAudioSource* source) : SourceReader (source) {}
        bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer, juce::int64 startSampleInFile,
                          int numSamples) override;
        // The controller replaces readers itself after access comes back.
        void didEnableAudioSourceSamplesAccess (juce::ARAAudioSource*, bool) override {}

    private:
        juce::CriticalSection readLock;
    };

    /** Archive format of the clip states. */
    static constexpr std::uint32_t archiveMagic = 0x4B455701;
    static constexpr std::uint32_t maximumEntries = 65536;
    static constexpr std::uint32_t maximumKeyBytes = 4096;
    static constexpr std::uint32_t maximumDataBytes = 0x10000000;

    using juce::ARADocumentControllerSpecialisation::ARADocumentControllerSpecialisation;
    ~DocumentController() override;

    /** [any thread] The document's processing lock. */
    ProcessingReadWriteLock& getProcessingReadWriteLock() noexcept override { return processingLock; }
    /** [any thread] The same lock through the interface the renderers and views hold. */
    ProcessingLock& getProcessingLock() noexcept { return *this; }

    /** [any thread] Incremented by every content update that affects an audio source's samples. */
    std::uint64_t getContentCounter() const noexcept { return contentCounter.load(); }

    /** [any thread] The content revision of what a renderer analyses: its own count of changes
        to what the host assigned to it, plus every edit of the document and every change of
        samples, so that a trim or new samples anywhere re-analyse as an assignment does. */
    static std::uint64_t contentRevision (ARA::PlugIn::DocumentController* araController, std::uint64_t ownChanges) noexcept;

    /** [any thread] Incremented by every edit of the document's model on any track: regions added,
        removed, moved, trimmed or renamed, tracks and sources and modifications added or removed,
        track properties, and sample access switched. What is made from the model (source choices,
        track names, analyses) stays valid while it and the content counter stay the same. */
    std::uint64_t getDocumentEditCounter() const noexcept { return documentEditCounter.load(); }

    /** [read lock held] The valid clip reader of a source with sample access, or null. */
    ClipReader* getClipReader (const juce::ARAAudioSource* source) const noexcept;

    /** [any thread] A copy of the state stored for a clip (an audio modification's persistent
        ID); empty when there is none. */
    juce::MemoryBlock getClipState (const juce::String& clipKey) const;
    /** [any thread] Stores or replaces a clip's state. */
    void setClipState (const juce::String& clipKey, juce::MemoryBlock state);
    /** [any thread] The keys of all stored clip states, in order. */
    std::vector<juce::String> getClipStateKeys() const;

    /** [any thread] Runs the offline analysis (analysePlaybackRegions), or the analysis installed
        with setRegionAnalysis when one is installed (tests stand in for the engine with it). */
    static std::shared_ptr<AnalysisResult> analyse (juce::ARADocumentControllerSpecialisation* controller,
                                                    const std::vector<juce::ARAPlaybackRegion*>& regions, const AnalysisRequest& request,
                                                    std::uint64_t generation, const std::function<bool()>& cancelled,
                                                    const std::function<void (float)>& progress,
                                                    const std::function<std::unique_ptr<juce::AudioFormatReader> (juce::ARAAudioSource*)>& readers);
    /** [any thread] Installs an analysis that analyse calls in place of the real one; an empty
        function restores the real one. An analysis already running finishes with the one it began
        with, which stays alive until then. */
    static void setRegionAnalysis (RegionAnalysis analysis);

    /** The analysis function of a renderer's worker: waits for the read side (trying every
        millisecond until cancelled), then analyses collectRegions() with the renderer's document
        controller and the request's generation with originBits, holding the read side throughout. */
    static Worker::AnalysisFunction makeRendererAnalysis (ProcessingLock& lock, std::function<ARA::PlugIn::DocumentController*()> araController,
                                                          std::function<std::vector<juce::ARAPlaybackRegion*>()> collectRegions,
                                                          std::uint64_t originBits);

    void willBeginEditing (juce::ARADocument* document) override;
    void didEndEditing (juce::ARADocument* document) override;
    void willRemoveAudioSourceFromDocument (juce::ARADocument* document, juce::ARAAudioSource* source) override;
    void willEnableAudioSourceSamplesAccess (juce::ARAAudioSource* source, bool enable) override;
    void didEnableAudioSourceSamplesAccess (juce::ARAAudioSource* source, bool enable) override;
    void willDestroyAudioModification (juce::ARAAudioModification* modification) override;
    void doUpdateAudioSourceContent (juce::ARAAudioSource* source, juce::ARAContentUpdateScopes scopeFlags) override;

    // Model edits, counted by the document edit counter.
    void didAddRegionSequenceToDocument (juce::ARADocument*, juce::ARARegionSequence*) override { countEdit(); }
    void willRemoveRegionSequenceFromDocument (juce::ARADocument*, juce::ARARegionSequence*) override { countEdit(); }
    void didAddAudioSourceToDocument (juce::ARADocument*, juce::ARAAudioSource*) override { countEdit(); }
    void didUpdateRegionSequenceProperties (juce::ARARegionSequence*) override { countEdit(); }
    void didAddPlaybackRegionToRegionSequence (juce::ARARegionSequence*, juce::ARAPlaybackRegion*) override { countEdit(); }
    void willRemovePlaybackRegionFromRegionSequence (juce::ARARegionSequence*, juce::ARAPlaybackRegion*) override { countEdit(); }
    void didAddAudioModificationToAudioSource (juce::ARAAudioSource*, juce::ARAAudioModification*) override { countEdit(); }
    void willRemoveAudioModificationFromAudioSource (juce::ARAAudioSource*, juce::ARAAudioModification*) override { countEdit(); }
    void didAddPlaybackRegionToAudioModification (juce::ARAAudioModification*, juce::ARAPlaybackRegion*) override { countEdit(); }
    void willRemovePlaybackRegionFromAudioModification (juce::ARAAudioModification*, juce::ARAPlaybackRegion*) override { countEdit(); }
    void didUpdatePlaybackRegionProperties (juce::ARAPlaybackRegion*) override { countEdit(); }

protected:
    bool doRestoreObjectsFromStream (juce::ARAInputStream& input, const juce::ARARestoreObjectsFilter* filter) override;
    bool doStoreObjectsToStream (juce::ARAOutputStream& output, const juce::ARAStoreObjectsFilter* filter) override;
    juce::ARAPlaybackRenderer* doCreatePlaybackRenderer() override;
    juce::ARAEditorRenderer* doCreateEditorRenderer() override;
    juce::ARAEditorView* doCreateEditorView() override;

private:
    void countEdit() noexcept { documentEditCounter.fetch_add (1); }
    void refreshClipReader (juce::ARAAudioSource* source);
    std::vector<EditorView*> getEditorViews();

    friend class EditorView;

    ProcessingReadWriteLock processingLock;
    std::map<const juce::ARAAudioSource*, std::unique_ptr<ClipReader>> clipReaders;
    std::atomic<std::uint64_t> contentCounter { 0 }, documentEditCounter { 0 };
    /** Guards the clip states and every editor view's clip key and reload flag: the host may store,
        restore or destroy on another thread than the editor's. Nothing is called out while it is
        held. */
    juce::CriticalSection clipStateLock;
    std::map<juce::String, juce::MemoryBlock> clipStates;

    JUCE_DECLARE_NON_COPYABLE (DocumentController)
};
} // namespace wek::offline

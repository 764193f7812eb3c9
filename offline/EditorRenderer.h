#pragma once

#include "offline/EditorView.h"
#include "offline/RequestMemo.h"

#include <atomic>
#include <set>

namespace wek::offline
{
/** The editor renderer the host binds, usually for the plug-in's track: renders nothing, follows
    its regions and region sequences, counts their changes and analyses the track on its worker. */
class EditorRenderer : public juce::ARAEditorRenderer, private juce::ARARegionSequence::Listener
{
public:
    EditorRenderer (ARA::PlugIn::DocumentController* araController, ProcessingLock& lock);
    /** Stops the worker, then stops listening to the observed sequences. */
    ~EditorRenderer() override;

    /** [read lock held] Own regions, then the regions of its sequences, then every other region of
        the document; no duplicates. */
    std::vector<juce::ARAPlaybackRegion*> collectPlaybackRegions() const;

    ProcessingLock& processingLock;
    SourceChoiceCache sourceChoiceCache;
    juce::String cachedTrackName;
    /** Counts changes of the assigned regions and sequences. */
    std::atomic<std::uint64_t> editCounter { 0 };
    /** [any thread] The revision of what the track analysis reads: the edit counter with every
        edit and sample change of the document (DocumentController::contentRevision). */
    std::uint64_t getContentRevision() const noexcept;
    /** The processor's last request to the worker. */
    RequestMemo offeredRequest;
    /** The track analysis ("WEK Track Offline Analysis"). */
    Worker worker;

protected:
    void didAddPlaybackRegion (ARA::PlugIn::PlaybackRegion* region) noexcept override;
    void didRemovePlaybackRegion (ARA::PlugIn::PlaybackRegion* region) noexcept override;
    void didAddRegionSequence (ARA::PlugIn::RegionSequence* sequence) noexcept override;
    void willRemoveRegionSequence (ARA::PlugIn::RegionSequence* sequence) noexcept override;

private:
    void didAddPlaybackRegionToRegionSequence (juce::ARARegionSequence*, juce::ARAPlaybackRegion*) override { countChange(); }
    void willRemovePlaybackRegionFromRegionSequence (juce::ARARegionSequence*, juce::ARAPlaybackRegion*) override { countChange(); }
    void countChange() noexcept;

    std::set<juce::ARARegionSequence*> observedSequences;

    JUCE_DECLARE_NON_COPYABLE (EditorRenderer)
};
} // namespace wek::offline

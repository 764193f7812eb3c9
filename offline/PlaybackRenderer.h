#pragma once

#include "offline/EditorView.h"

#include <atomic>
#include <map>

namespace wek::offline
{
/** The playback renderer the host binds: renders its regions (or the host takes the processor
    publishes) into the output block, and analyses the document on its worker. */
class PlaybackRenderer : public juce::ARAPlaybackRenderer
{
public:
    /** A host take to play instead of the assigned regions. */
    struct RtTake
    {
        juce::ARAAudioSource* audioSource = nullptr;
        double start = 0.0, length = 0.0, sourceOffset = 0.0, rate = 1.0, gain = 1.0;
    };
    using RtTakeList = std::vector<RtTake>;

    /** Hands immutable take lists from the message thread to the audio thread without locks,
        allocations or frees on the audio thread: the reader announces the list it reads (a hazard
        pointer) and the publisher frees a replaced list only once no reader announces it. */
    class HostTakeSlot
    {
    public:
        ~HostTakeSlot();

        /** [message thread] Replaces the list (null counts as empty). */
        void publish (std::shared_ptr<const RtTakeList> list);
        /** [message thread] The list last published. */
        std::shared_ptr<const RtTakeList> getPublished() const;

        /** [audio thread] Pins the current list for the reader's lifetime. */
        class Reader
        {
        public:
            explicit Reader (HostTakeSlot& slot) noexcept;
            ~Reader() { owner.inUse.store (nullptr, std::memory_order_seq_cst); }
            const RtTakeList* get() const noexcept { return list; }

        private:
            HostTakeSlot& owner;
            const RtTakeList* list = nullptr;
            JUCE_DECLARE_NON_COPYABLE (Reader)
        };

    private:
        void collectRetired();

        std::atomic<const RtTakeList*> current { nullptr };
        std::atomic<const RtTakeList*> inUse { nullptr };
        mutable juce::CriticalSection publisherLock;
        std::shared_ptr<const RtTakeList> published;
        std::vector<std::shared_ptr<const RtTakeList>> retired;
    };

    PlaybackRenderer (ARA::PlugIn::DocumentController* araController, ProcessingLock& lock);
    ~PlaybackRenderer() override;

    void prepareToPlay (double sampleRate, int maximumSamplesPerBlock, int numChannels, juce::AudioProcessor::ProcessingPrecision precision,
                        AlwaysNonRealtime alwaysNonRealtime = AlwaysNonRealtime::no) override;
    void releaseResources() override;

    /** [audio thread] Tries the document's read lock once; renders the assigned regions (or the
        host takes) overlapping the block over the buffer's channels and returns true when every
        one rendered; busy lock, wrong block shape or a failed span while playing leave the buffer
        untouched and return false. */
    bool processBlock (juce::AudioBuffer<float>& buffer, juce::AudioProcessor::Realtime realtime,
                       const juce::AudioPlayHead::PositionInfo& positionInfo) noexcept override;

    /** [read lock held] Own regions, then every other region of the document; no duplicates. */
    std::vector<juce::ARAPlaybackRegion*> collectPlaybackRegions() const;

    ProcessingLock& processingLock;
    SourceChoiceCache sourceChoiceCache;
    juce::String cachedTrackName;
    /** Counts region assignments and withdrawals. */
    std::atomic<std::uint64_t> editCounter { 0 };
    /** The host takes the processor publishes; read by the audio thread. */
    HostTakeSlot hostTakes;
    /** The document analysis ("WEK Offline Analysis"). */
    Worker worker;

protected:
    void didAddPlaybackRegion (ARA::PlugIn::PlaybackRegion* region) noexcept override;
    void didRemovePlaybackRegion (ARA::PlugIn::PlaybackRegion* region) noexcept override;

private:
    void countChange() noexcept;
    void rebuildReaders();
    bool renderSpan (juce::ARAAudioSource* source, std::int64_t blockStart, std::int64_t a, std::int64_t b, double sourcePosition,
                     double step, float gain, bool playing) noexcept;

    std::map<const juce::ARAAudioSource*, std::unique_ptr<juce::ARAAudioSourceReader>> readers;
    juce::AudioBuffer<float> mixBuffer, renderBuffer;
    bool mixWritten = false;
    bool prepared = false;
    int channelCount = 2, maximumBlock = 512;
    double sampleRate = 44100.0;

    JUCE_DECLARE_NON_COPYABLE (PlaybackRenderer)
};
} // namespace wek::offline

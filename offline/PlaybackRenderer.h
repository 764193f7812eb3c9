#pragma once

#include "offline/AudioThreadSlot.h"
#include "offline/BandlimitedResampler.h"
#include "offline/EditorView.h"
#include "offline/PlaybackBufferingReader.h"
#include "offline/PlaybackReaderThread.h"
#include "offline/PlaybackRenderPlan.h"
#include "offline/RequestMemo.h"

#include <atomic>
#include <map>

namespace wek::offline
{
/** The playback renderer the host binds: renders its regions (or the host takes the processor
    publishes) into the output block, reading the sources through readers that a shared background
    thread keeps ahead of the playhead and resampling with the band-limited interpolator where a
    source's rate or a region's stretch differs from the output; analyses the document on its
    worker.

    Everything the audio thread reads (the render plan: readers, regions, buffers; the host takes)
    is handed over through AudioThreadSlot, and a source the host removes is withdrawn from both
    before the host frees it. The audio thread never touches an ARA model object. */
class PlaybackRenderer : public juce::ARAPlaybackRenderer, private juce::ARADocument::Listener
{
public:
    /** A host take to play instead of the assigned regions. */
    struct RtTake
    {
        juce::ARAAudioSource* audioSource = nullptr;
        double start = 0.0, length = 0.0, sourceOffset = 0.0, rate = 1.0, gain = 1.0;
    };
    using RtTakeList = std::vector<RtTake>;
    using HostTakeSlot = AudioThreadSlot<RtTakeList>;
    using SharedReaderThread = PlaybackReaderThread::Shared;

    /** The readers of one read lane of a source (see PlaybackRenderPlan). */
    using AudioSourceReader = PlaybackRenderPlan::Reader;

    PlaybackRenderer (ARA::PlugIn::DocumentController* araController, ProcessingLock& lock);
    /** Stops the worker first, then drops the take list, the plan and the readers (which leave the
        reader thread), then lets go of the reader thread (member order). */
    ~PlaybackRenderer() override;

    void prepareToPlay (double sampleRate, int maximumSamplesPerBlock, int numChannels, juce::AudioProcessor::ProcessingPrecision precision,
                        AlwaysNonRealtime alwaysNonRealtime = AlwaysNonRealtime::no) override;
    void releaseResources() override;

    /** [audio thread] Renders the assigned regions (or the host takes) overlapping the block over
        the buffer's channels, as the last published render plan has them, and returns true when
        every one rendered; a wrong block shape or a failed span while playing leave the buffer
        untouched and return false. Takes no lock: while the host edits the document, blocks play
        the plan last published, the one from before the edit cycle (or, once the host removed a
        source inside the cycle, the one made then without it). Buffered reads of one block wait
        at most the read time-out in all. */
    bool processBlock (juce::AudioBuffer<float>& buffer, juce::AudioProcessor::Realtime realtime,
                       const juce::AudioPlayHead::PositionInfo& positionInfo) noexcept override;

    /** [read lock held] Own regions, then every other region of the document; no duplicates. */
    std::vector<juce::ARAPlaybackRegion*> collectPlaybackRegions() const;

    /** [message thread] Makes readers for the takes' sources, then publishes the takes (a take
        whose source has no reader would fail its blocks). The readers stay while the takes do. */
    void publishHostTakes (std::shared_ptr<const RtTakeList> takes);

    /** [message thread] True when every buffering reader holds the samples from the position it
        was last asked for up to count samples on (all are ready when rendering is not realtime). */
    bool isReadAheadReady (int count) const;
    /** [message thread] Whether the renderer holds a reader for the source (compares addresses). */
    bool hasReaderFor (const juce::ARAAudioSource* source) const;
    /** [message thread] The number of readers (one per read lane of a played source) and the bytes
        their read-ahead holds. */
    std::size_t getNumReaders() const noexcept { return readers.size(); }
    std::size_t getBufferedBytes() const noexcept;
    /** [message thread] How many render plans were published so far. */
    std::uint64_t getNumPlansPublished() const noexcept { return plansPublished; }
    /** [message thread] The window capacity in samples (0 while not prepared). */
    int getWindowCapacity() const noexcept { return prepared ? windowCapacity : 0; }

private:
    SharedReaderThread readerThread;

public:
    ProcessingLock& processingLock;
    SourceChoiceCache sourceChoiceCache;
    juce::String cachedTrackName;
    /** Counts region assignments and withdrawals. */
    std::atomic<std::uint64_t> editCounter { 0 };
    /** [any thread] The revision of what the document analysis reads: the edit counter with every
        edit and sample change of the document (DocumentController::contentRevision). */
    std::uint64_t getContentRevision() const noexcept;
    /** The processor's last request to the worker. */
    RequestMemo offeredRequest;
    /** The host takes the processor publishes; read by the audio thread. */
    HostTakeSlot hostTakes;

private:
    using RenderPlan = PlaybackRenderPlan;
    struct SpanContext;

    void didAddPlaybackRegion (ARA::PlugIn::PlaybackRegion* region) noexcept override;
    void didRemovePlaybackRegion (ARA::PlugIn::PlaybackRegion* region) noexcept override;

    // ARADocument::Listener: sources come and go inside the host's edit cycles.
    void willBeginEditing (juce::ARADocument* document) override;
    void didEndEditing (juce::ARADocument* document) override;
    void willRemoveAudioSourceFromDocument (juce::ARADocument* document, juce::ARAAudioSource* source) override;
    void willDestroyDocument (juce::ARADocument* document) override;

    void countChange() noexcept;
    void publishPlan (const juce::ARAAudioSource* leaving = nullptr);
    void publishPlanOrNothing (const juce::ARAAudioSource* leaving = nullptr) noexcept;
    std::shared_ptr<const AudioSourceReader> makeReader (const juce::ARAAudioSource* source, juce::int64 primeAt) const;
    static bool renderSpan (const RenderPlan& plan, SpanContext& context, const AudioSourceReader& reader, std::int64_t a, std::int64_t b,
                            double sourcePosition, double step, float gain) noexcept;
    static void primeIdleLanes (const RenderPlan& plan, std::int64_t blockEnd) noexcept;

    juce::ARADocument* document = nullptr;
    // The readers of the published plan, by source and lane: only the sources its regions and the
    // host takes play, so that a document's other sources cost nothing.
    std::map<PlaybackRenderPlan::ReaderKey, std::shared_ptr<const AudioSourceReader>> readers;
    std::vector<const juce::ARAAudioSource*> takeSources; // sources of the published host takes
    std::uint64_t plansPublished = 0;
    bool editing = false; // inside the host's edit cycle: the plan is published when it ends
    std::uint64_t scheduledRevision = 0; // the content revision last handed to the worker
    std::atomic<std::int64_t> nextBlockStart { 0 }; // where the audio thread expects to render next
    AudioThreadSlot<RenderPlan> plan;
    const BandlimitedResampler::KernelTable* kernels = nullptr;
    bool realtimeCapable = true, prepared = false;
    int channelCount = 2, maximumBlock = 512, windowCapacity = 520;
    double sampleRate = 44100.0;

public:
    /** The document analysis ("WEK Offline Analysis"); stopped first on destruction. */
    Worker worker;

private:
    JUCE_DECLARE_NON_COPYABLE (PlaybackRenderer)
};
} // namespace wek::offline

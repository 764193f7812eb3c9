#pragma once

#include "engines/CorrProcessor.h"
#include "engines/LvlsProcessor.h"
#include "engines/MultibandScop.h"
#include "engines/SpecProcessor.h"
#include "offline/Worker.h"
#include "processor/HostSlots.h"
#include "remote/HostTakeMatcher.h"
#include "remote/OscController.h"
#include "remote/OscSettings.h"
#include "remote/ReaperHostBridge.h"
#include "platform/ara/AraLayer.h"
#include "platform/host/BackgroundRelease.h"
#include "platform/host/IdleMessageWait.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace wek::offline
{
class EditorView;
}

namespace wek
{
/** The four analyzer pages in "module" order. */
enum class AnalyzerPage
{
    spectrum = 0,
    correlation = 1,
    levels = 2,
    scope = 3
};
} // namespace wek

/** The plug-in's audio processor: passes the audio through unchanged and feeds the engine of the
    active page with a gained copy of it. Owns the parameter state, the engines, the host slots,
    the remote control, the REAPER bridges and the host-file analysis worker. */
class PluginProcessor : public juce::AudioProcessor,
                        public juce::VST3ClientExtensions, // the VST3 wrapper finds it by dynamic_cast
                        public juce::AudioProcessorARAExtension,
                        private juce::ValueTree::Listener,
                        private juce::AsyncUpdater,
                        private juce::AudioProcessorParameter::Listener
{
public:
    PluginProcessor();
    ~PluginProcessor() override;

    const juce::String getName() const override { return "WEK"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** [message thread] Hands the host's application object to both REAPER bridges. */
    void setIHostApplication (Steinberg::FUnknown* host) override;

    /** The parameter table of the host, in host order. */
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    /** [any thread] The ID a base parameter ID denotes in the current spectrum view and correlation
        mode. Allocates nothing; the pointer is static or the argument itself. */
    const char* resolveParameterId (const char* baseId) const noexcept;
    /** [any thread] The current real value of the resolved parameter, or null when there is none. */
    std::atomic<float>* getRawParameterValue (const char* baseId) const noexcept;
    /** [any thread] The resolved parameter object, or null when there is none. */
    juce::RangedAudioParameter* getActiveParameter (const char* baseId) const noexcept;

    static const char* const crossoverParameterIds[5];
    static const char* const scopChannelModeParameterIds[6];
    static const char* const scopVerticalZoomParameterIds[6];
    static const char* const scopNormalizeParameterIds[6];
    static const char* const scopRangeStartParameterIds[6];
    static const char* const scopRangeEndParameterIds[6];

    /** [any thread] True when the processor is bound to an ARA document controller. */
    bool isBoundToAra() const noexcept { return isBoundToARA(); }
    /** [any thread] The own-track bridge holds REAPER's interface or a bridge built its catalogue. */
    bool isReaperPresent() const noexcept;
    /** [message thread] The bridge that watches the plug-in's own track (bridge 0); screensets are
        registered through it. */
    ReaperHostBridge& getOwnTrackBridge() noexcept { return ownTrackBridge; }
    /** [any thread] ARA bound or REAPER present. */
    bool isOfflineAvailable() const noexcept;
    /** [any thread] "mode" is OFFLINE and offline analysis is available. */
    bool isOfflineModeActive() const noexcept;

    //==============================================================================
    /** [message thread] The OSC settings kept in the state tree; defaults for absent keys. */
    OscSettings getOscSettings() const;
    /** [message thread] Applies the settings through the OSC controller and, when it accepts them,
        stores them in the state tree. False (and nothing stored) when they are refused. */
    bool setOscSettings (const OscSettings& settings);
    /** [message thread] Runs the asynchronous update now when one is pending, also one that a
        listener on another thread left for the message thread. */
    void handleUpdateNowIfNeeded();

    //==============================================================================
    /** [message thread] Display choice 0 SPEC FREQ, 1 SPEC MAP, 2 CORR, 3 LVLS, 4 SCOP, derived from
        "module" and "spec/view". */
    int getDisplayChoiceIndex() const noexcept;
    /** [any thread] Whether a change gesture of the parameter is open on the plug-in's side (begun
        by a control of the plug-in and not yet ended); false for an unknown ID. */
    bool isGestureOpen (const juce::String& parameterId) const noexcept;
    /** [message thread] Writes a display choice that follows "module" and "spec/view" into
        "unit/display", notifying the host, and remembers it. A host may hand an earlier write of
        ours back after the page has moved on (the framework's own VST3 host does, from its
        parameter cache); such a stale value, arriving within a second of the newer write, is not
        taken as the user's choice. */
    void mirrorDisplayChoice (int index);
    /** Time within which a display value mirrored earlier coming back counts as stale, in ms,
        from when another mirrored value replaced it. */
    static constexpr std::uint32_t staleDisplayEchoMs = 1000;
    /** Time after a restore within which a value told to the host before it, handed back by the
        host, is refused, in ms (a host that queues such values sets them from its next timer). */
    static constexpr std::uint32_t staleRestoreEchoMs = 1000;
    /** [message thread] Selects the analyzer page; nothing happens when it is already selected. */
    void setAnalyzerPageState (wek::AnalyzerPage page);
    /** [message thread] Selects the spectrogram (true) or the spectrum (false) view. */
    void setSpecMapView (bool map);
    /** [message thread] Selects correlation mode 0 PHASE, 1 FREQ, 2 SIGNED (clamped). */
    void setCorrMode (int mode);
    /** [message thread] In FREQ mode keeps the correlation range within 0..1, at least 0.01 wide. */
    void constrainCorrRangeForMode (int mode);
    /** [message thread] Relative heights of the six scope bands, summing to 1. */
    std::array<float, 6> getScopBandHeightWeights() const;
    /** [message thread] Stores cleaned, normalised band heights (bands within 1e-5 are left alone). */
    void setScopBandHeightWeights (const std::array<float, 6>& weights);
    /** [message thread] Index 0..5 of the scope band shown alone, or -1. */
    int getScopSingleViewBand() const;
    /** [message thread] Shows one scope band alone (0..5) or none (-1); clamped. */
    void setScopSingleViewBand (int band);
    /** [message thread] Sets "scop/equal-height"; when on, gives the six bands equal weights. */
    void setScopBandsEqualHeight (bool on);
    /** [message thread] Sets "scop/overall-full"; when on, ends a single-band view. */
    void setScopFullSourceView (bool on);
    /** [any thread] The five crossover frequencies in Hz, defaults for missing parameters. */
    std::array<double, 5> getCrossoverFrequencies() const noexcept;
    /** [message thread] Remembers the editor size in pixels and stores it in the state tree. */
    void setLastEditorSize (int width, int height);

    //==============================================================================
    /** [message thread] Takes sources from the selected track (true, only with REAPER) or the own track. */
    void setOfflineMonitorLocation (bool selectedTrack);
    /** [message thread] Asks offline requests for each item's second take. */
    void setOfflineKeepSecondTake (bool secondTake);
    /** [message thread] Switches "mode" to OFFLINE (only when offline analysis is available) or
        REALTIME as one gesture; refreshes offline analysis, or cancels the workers. */
    void setOfflineMode (bool offline);
    /** [message thread] In offline mode: re-reads the active bridge's catalogue and forces the next request. */
    void refreshOfflineAnalysis();
    /** [message thread] Copies the active REAPER bridge's catalogue and track into the synced sources. */
    void syncOfflineAnalysisSources();
    /** [message thread] The selected-track bridge when REAPER is present and sources come from the
        selected track, else the own-track bridge. */
    ReaperHostBridge& getActiveReaperBridge() noexcept { return activeReaperBridge(); }

    /** [message thread] Builds an offline request from the parameters and routes it to the host-file
        worker, the editor view's worker or the renderers' workers. columns: result columns (at
        least 1); force: analyse even when the settings did not change; wantMap and mapRows: the
        spectrogram map (spectrum page only, at most 8193 rows). */
    void requestOfflineAnalysis (std::uint64_t columns, bool force, bool wantMap, std::uint64_t mapRows);
    /** [message thread] The sources offline analysis currently offers. */
    std::vector<wek::offline::SourceChoice> getSourceChoices() const;
    /** [message thread] The current offline result of the active route, or null. */
    std::shared_ptr<const wek::offline::AnalysisResult> getAnalysisResult() const;
    /** [message thread] Keeps the offline spectrum view's last image (null images are ignored). */
    void setCachedOfflineSpectrogramImage (const juce::Image& image);
    /** [message thread] The offline spectrum view's last image, or a null image. */
    juce::Image getCachedOfflineSpectrogramImage() const;
    /** [any thread] Sets a bit of the main action requests (1 monitor, 2 keep second take,
        4 refresh) and asks for the asynchronous update that carries them out. */
    void requestMainAction (std::uint32_t bit) noexcept
    {
        mainRequests.fetch_or (bit);
        requestAsyncUpdate();
    }
    /** [message thread] Cancels the host-file worker and the workers of the bound editor view,
        editor renderer and playback renderer, in this order. */
    void cancelOfflineWorkers();
    /** [any thread] Offline sources are REAPER's files: the selected track's, or the own track's
        catalogue. */
    bool isReaperHostFileMode() const noexcept { return hasHostFileSources(); }
    /** [any thread] The bound ARA editor view when clip analysis goes through it, else null. */
    wek::offline::EditorView* getClipAnalysisView() const noexcept;
    /** [any thread] Takes can be chosen: an ARA playback renderer, editor renderer or editor view is
        bound, or the active REAPER bridge holds a take catalogue. */
    bool hasTakeSources() const noexcept;
    /** [message thread] The host-file analysis worker. */
    wek::offline::Worker& getHostFileWorker() noexcept { return hostFileWorker; }
    /** [message thread] Number of the track offline analysis looks at, 0 when unknown. */
    std::int32_t getOfflineTrackNumber() const;
    /** [message thread] Name of the track offline analysis looks at; "CURRENT" when nothing tells one. */
    juce::String getOfflineTrackName() const;

    /** [any thread] Offline sources come from the selected track. */
    std::atomic<bool> offlineMonitorLocation { false };
    /** [any thread] Offline requests ask for take slot 2. */
    std::atomic<bool> offlineKeepSecondTake { false };
    /** [any thread] The next offline request is forced. */
    std::atomic<bool> offlineRefreshRequested { false };
    /** Guards the synced sources, track number, track name and valid flag. */
    juce::CriticalSection offlineSourceLock;
    std::vector<wek::offline::SourceChoice> syncedSources;
    int syncedTrackNumber = 0;
    juce::String syncedTrackName;
    bool syncedSourcesValid = false;

    juce::AudioProcessorValueTreeState parameters;
    std::atomic<bool> restoringState { false };
    std::atomic<std::uint64_t> stateRestoreCounter { 0 };
    std::atomic<std::uint64_t> stateChangeCounter { 0 };
    juce::CriticalSection stateLock;

    /** Opened by the destructor: the memory the engines below give back on their way out goes to
        one thread of its own when they are gone, not back to the system on the host's thread. */
    wek::platform::BackgroundReleaseBatch engineRelease;
    wek::spec::SpecProcessor specProcessor;
    wek::corr::CorrProcessor corrProcessor;
    wek::lvls::LvlsProcessor peakRmsMeter;
    wek::MultibandScop scopeStore;
    wek::lvls::LvlsProcessor loudnessMeter;
    wek::lvls::LvlsProcessor metricsMeter;

    std::unique_ptr<OscController> oscController;
    std::unique_ptr<HostSlots> hostSlots;

    int monitorParameterIndex = -1, keepSecondTakeParameterIndex = -1, refreshParameterIndex = -1;
    std::atomic<std::uint32_t> mainRequests { 0 };
    int equalHeightParameterIndex = -1, fullSourceParameterIndex = -1, clearParameterIndex = -1;
    std::atomic<std::uint32_t> scopRequests { 0 };
    std::atomic<std::uint64_t> scopClearCounter { 0 };
    int displayParameterIndex = -1, corrModeParameterIndex = -1, moduleParameterIndex = -1;
    std::atomic<bool> constrainCorrRequested { false };
    std::atomic<int> pendingDisplayChoice { -1 };
    /** The last display choice mirrorDisplayChoice wrote, and per choice (0-4) when another one
        last replaced it there (juce::Time::getMillisecondCounter), -1 when never: a host may hand
        back any of the values it was told, in an order of its own. */
    std::atomic<int> mirroredDisplayLatest { -1 };
    std::array<std::atomic<std::int64_t>, 5> mirroredDisplayReplacedMs { -1, -1, -1, -1, -1 };

    /** Transport seen by the last block: 1 playing, 0 stopped, -1 unknown. */
    std::atomic<int> playingState { -1 };
    /** Number of blocks in which some sample reached magnitude 1. */
    std::atomic<std::int32_t> clipCounter { 0 };
    /** Last valid host tempo in beats per minute. */
    std::atomic<double> tempo { 120.0 };
    /** Last editor size in pixels, 0 when none (written on the message thread, read by saves on any thread). */
    std::atomic<int> lastEditorWidth { 0 }, lastEditorHeight { 0 };

private:
    /** [audio thread] The realtime feed of each page, called once per chunk of the work buffer. */
    void feedSpectrum (const juce::AudioBuffer<float>& chunk, bool playStart) noexcept;
    void feedCorrelation (const juce::AudioBuffer<float>& chunk, bool playStart) noexcept;
    void feedLevels (const juce::AudioBuffer<float>& chunk, bool playStart, bool transportStopped) noexcept;
    void feedScope (const juce::AudioBuffer<float>& chunk, bool playStart) noexcept;

    /** [audio thread] Clears every realtime engine (offline-mode flips). */
    void restartRealtimeEngines() noexcept;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void handleAsyncUpdate() override;
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    /** [any thread] Counts a change of the state and asks for the asynchronous update (not while
        a restore runs). */
    void notifyStateChange() noexcept;
    /** [any thread] Asks for the asynchronous update. Off the message thread it only sets a flag
        that the message tick turns into the update, so no lock is taken and nothing is
        allocated on the audio thread. */
    void requestAsyncUpdate() noexcept;
    /** [message thread, inside a restore] Sets every parameter whose normalised value disagrees with
        its restored raw value to exactly that value, with host notification. */
    void holdRestoredValues();
    /** [message thread] Sets a parameter to a plain value with host notification, when it differs. */
    static void setPlainValueNotifyingHost (juce::RangedAudioParameter& parameter, float plainValue);
    /** [message thread] The active REAPER bridge: the selected-track bridge when REAPER is present
        and sources come from the selected track, else the own-track bridge. */
    ReaperHostBridge& activeReaperBridge() noexcept;

    /** [message thread] Every messageTickMs: posts the asynchronous update when a listener on
        another thread asked for it, keeps the plug-in framework's own message thread waiting while
        idle and, on every ticksPerReaperPoll-th tick, polls the own-track bridge, then the
        selected-track bridge. */
    void runMessageTick();

    /** The message tick's period, in ms. */
    static constexpr int messageTickMs = 20;
    /** Message ticks per poll of the REAPER bridges, which poll at ReaperHostBridge::pollRateHz. */
    static constexpr int ticksPerReaperPoll = 1000 / (messageTickMs * ReaperHostBridge::pollRateHz);
    static_assert (ticksPerReaperPoll * messageTickMs * ReaperHostBridge::pollRateHz == 1000);

    /** The one timer of the processor. A timer per rate would wake the message thread for each of
        them (and the framework's timer thread before it, with a message posted in between); the
        bridges' polls ride on every ticksPerReaperPoll-th tick instead. */
    class MessageTick final : public juce::Timer
    {
    public:
        explicit MessageTick (PluginProcessor& processorToUse) : owner (processorToUse) {}
        void timerCallback() override { owner.runMessageTick(); }

    private:
        PluginProcessor& owner;
    };

    std::atomic<bool> deferredUpdateRequested { false };
    /** releaseResources cleared the engines and no block or preparation came since. */
    std::atomic<bool> enginesClearedByRelease { false };
    /** Message ticks since the bridges last polled; message thread only. */
    int ticksSinceReaperPoll = 0;
    /** In the VST3 plug-in: the framework's own message thread sleeps until its next event. */
    std::optional<wek::platform::IdleMessageWait> idleMessageWait;
    MessageTick messageTick { *this };

    /** Hears every parameter change after the host's listeners (it is the processor's first
        listener, and the framework calls them last first). When the host was just told a value the
        parameter does not hold (a non-finite value that was kept out, a value between the steps of
        a stepped parameter, a host-slot value that was snapped to its target, or a value corrected
        while the host's own change was still being delivered), it tells the host the held value. */
    class HeldValueAnnouncer final : public juce::AudioProcessorListener
    {
    public:
        explicit HeldValueAnnouncer (PluginProcessor& processorToUse) : owner (processorToUse) {}
        void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue) override;
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    private:
        PluginProcessor& owner;
    };

    /** The smallest difference, normalised, between a value the host was told and the value the
        parameter holds that the host is told about (below: rounding of the normalised round trip). */
    static constexpr float heldValueTolerance = 1.0e-6f;

    /** [any thread] Tells the host the parameter's held value: at once on the message thread, and
        again from the asynchronous update, since the VST3 wrapper passes on no change made while it
        delivers the host's own. Allocates nothing and never waits. */
    void announceHeldValue (int parameterIndex);
    /** [message thread] The deferred announcements of announceHeldValue. */
    void announcePendingHeldValues();
    /** [message thread] Tells the host and the listeners the value the parameter holds, leaving
        the value itself alone; while settledValue has none, it tells it from the next message tick. */
    void tellHeldValue (juce::AudioProcessorParameter& parameter);
    /** [any thread] The parameter's value, or nothing while it may be a value another thread is
        handing over right now. A value is stored before its notification runs, and one this
        processor refuses (a stale echo, a non-finite value) stays stored until the notification
        puts the held value back: passed on meanwhile (told to the host, mirrored into a slot), it
        would outlive its refusal. */
    std::optional<float> settledValue (const juce::AudioProcessorParameter& parameter) const noexcept;

    HeldValueAnnouncer heldValueAnnouncer { *this };
    /** Per parameter index: its held value is still to be told to the host. */
    std::vector<std::atomic<bool>> heldValueAnnouncements;

    /** [any thread, inside parameterValueChanged] True when a value the host hands over is one
        the message thread told it before the last restore and the host hands back only now: the
        framework's own VST3 host queues every value the plug-in tells it from a thread other than
        its message thread and sets it on the plug-in from its next timer, which may come after a
        restore it ran in between. Consumes the guard of the parameter. */
    bool isStaleEchoAfterRestore (int parameterIndex, float newValue) noexcept;
    /** [any thread, inside parameterValueChanged] True when a display choice the host hands over
        is one mirrorDisplayChoice wrote before the current one, replaced less than
        staleDisplayEchoMs ago: the host handing back what it was told, not a choice. */
    bool isStaleDisplayEcho (int choice) const noexcept;
    /** [message thread, inside a restore] Arms the stale-echo guard of every parameter with the
        values told to the host since the previous restore that differ from its restored value, and forgets
        the held-value announcements still pending: the host reads every restored value at the end
        of the restore. */
    void forgetWhatTheRestoreReplaced();
    /** How many of the values told to the host since the last restore are kept per parameter. The
        host keeps only the latest it heard, but not every value told reaches it: the framework's
        VST3 wrapper passes on no change made while the host is inside its state call, and a
        message-thread change made there right before the restore leaves the host with an earlier
        one. */
    static constexpr size_t toldHistory = 4;
    /** [message thread] Remembers a value told to the host (see toldHistory) and disarms the
        parameter's stale-echo guard: what was told before this change can no longer come back. */
    void rememberToldValue (size_t parameterIndex, float value) noexcept;
    /** [any thread] True while the parameter's stale-echo guard is armed with this value. */
    bool isArmedStaleEcho (size_t parameterIndex, float value) const noexcept;
    /** Per parameter index, toldHistory entries each: the distinct values the message thread told
        the host since the last restore, NaN where none. */
    std::vector<std::atomic<float>> toldValues;
    /** Per parameter index: where its next told value goes in toldValues. [message thread] */
    std::vector<std::uint8_t> toldNext;
    /** Per parameter index, toldHistory entries each: the values told before the last restore that
        must not come back, NaN where none; read only while the guard is armed. */
    std::vector<std::atomic<float>> staleEchoes;
    /** Per parameter index: its stale-echo guard is armed (set after its staleEchoes are written). */
    std::vector<std::atomic<bool>> staleEchoArmed;
    /** Per parameter index: the value whose notification runs on a thread other than the message
        thread, NaN when none. */
    std::vector<std::atomic<float>> arrivingValues;
    /** When the last restore ended (juce::Time::getMillisecondCounter). */
    std::atomic<std::uint32_t> lastRestoreMs { 0 };
    /** Per parameter index: begins minus ends of its change gestures. */
    std::vector<std::atomic<int>> openGestures;
    std::atomic<bool> heldValueAnnouncementPending { false };

    friend struct PluginProcessorTestAccess;

    // Offline analysis bridge (PluginProcessorOffline.cpp).
    bool handleOwnTrackCatalogue (const std::vector<wek::offline::SourceChoice>& catalogue);
    bool shouldPollOwnTrack() const;
    bool handleSelectedTrackCatalogue (const std::vector<wek::offline::SourceChoice>& catalogue);
    bool shouldPollSelectedTrack() const;
    static std::shared_ptr<wek::offline::AnalysisResult> analyseHostFiles (const wek::offline::AnalysisRequest& request,
                                                                           const std::function<bool()>& cancelled,
                                                                           const std::function<void (float)>& progress);
    bool hasHostFileSources() const noexcept;
    bool isLiveHost() const noexcept;
    bool routesToEditorView() const noexcept;
    wek::offline::AnalysisRequest makeOfflineRequest (std::uint64_t columns, bool wantMap, std::uint64_t mapRows) const;
    void requestFromEditorView (wek::offline::AnalysisRequest request, bool force);

    /** -1: ask the host type; 0 or 1: answer given by a test. */
    int liveHostOverride = -1;
    juce::CriticalSection offlineImageLock;
    juce::Image cachedOfflineSpectrogramImage;

    bool wasPlaying = false;
    bool lastOfflineModeActive = false;
    juce::AudioBuffer<float> workBuffer;

    /** Matches the own-track catalogue's takes to ARA sources; outlives the bridges that use it. */
    HostTakeMatcher hostTakeMatcher;
    ReaperHostBridge ownTrackBridge;
    ReaperHostBridge selectedTrackBridge;
    wek::offline::Worker hostFileWorker;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProcessor)
};

#pragma once

#include "engines/CorrProcessor.h"
#include "engines/LvlsProcessor.h"
#include "engines/MultibandScop.h"
#include "engines/SpecProcessor.h"
#include "offline/Worker.h"
#include "processor/HostSlots.h"
#include "remote/OscController.h"
#include "remote/ReaperHostBridge.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <memory>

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
    bool isBoundToAra() const noexcept { return false; }
    /** [any thread] The own-track bridge holds REAPER's interface or a bridge built its catalogue. */
    bool isReaperPresent() const noexcept;
    /** [any thread] ARA bound or REAPER present. */
    bool isOfflineAvailable() const noexcept;
    /** [any thread] "mode" is OFFLINE and offline analysis is available. */
    bool isOfflineModeActive() const noexcept;

    juce::AudioProcessorValueTreeState parameters;
    std::atomic<bool> restoringState { false };
    std::atomic<std::uint64_t> stateRestoreCounter { 0 };
    std::atomic<std::uint64_t> stateChangeCounter { 0 };
    juce::CriticalSection stateLock;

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

    /** Transport seen by the last block: 1 playing, 0 stopped, -1 unknown. */
    std::atomic<int> playingState { -1 };
    /** Number of blocks in which some sample reached magnitude 1. */
    std::atomic<std::int32_t> clipCounter { 0 };
    /** Last valid host tempo in beats per minute. */
    std::atomic<double> tempo { 120.0 };
    int lastEditorWidth = 0, lastEditorHeight = 0;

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

    bool wasPlaying = false;
    bool lastOfflineModeActive = false;
    juce::AudioBuffer<float> workBuffer;

    ReaperHostBridge ownTrackBridge;
    ReaperHostBridge selectedTrackBridge;
    wek::offline::Worker hostFileWorker;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProcessor)
};

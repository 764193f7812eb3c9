/*
 * Sets up the processor's parameter state, host bridges and per-parameter tables, and runs the
 * audio path. The constructor sizes several atomic tables to the parameter count and caches the
 * indices of parameters it looks up later. It also registers the listeners that the destructor
 * removes. processBlock lets the bound renderers run, counts clipping, tracks the transport and
 * the offline mode, then copies the block in chunks of the prepared size into a gain-compensated
 * work buffer. Each chunk goes to the analyser of the selected module page. Until prepareToPlay
 * has sized the work buffer, no chunk is fed at all.
 */
#include "processor/PluginProcessor.h"

#include "editor/PluginEditor.h"

#include "processor/SubmoduleParameters.h"
#include "platform/window/X11ErrorFilter.h"

#include <cmath>
#include <limits>

namespace
{
// Returns -1 when the id is not in the layout, and the cached indices below keep that -1.
int parameterIndexOf (juce::AudioProcessorValueTreeState& state, const char* id)
{
    if (auto* parameter = state.getParameter (id))
        return parameter->getParameterIndex();
    return -1;
}
} // namespace

PluginProcessor::PluginProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, juce::Identifier ("WEK_PARAMETERS"), createParameterLayout()),
      ownTrackBridge ([this] (const auto& catalogue) { return handleOwnTrackCatalogue (catalogue); }, false, [this] { return shouldPollOwnTrack(); }),
      selectedTrackBridge ([this] (const auto& catalogue) { return handleSelectedTrackCatalogue (catalogue); }, true,
                           [this] { return shouldPollSelectedTrack(); }),
      hostFileWorker ("WEK Host File Analysis", &PluginProcessor::analyseHostFiles)
{
    // First of the processor's listeners, so that it hears each change after the host's.
    addListener (&heldValueAnnouncer);
    // Each table has one entry per parameter, indexed by parameter index, so the parameter state
    // must already exist. The told and stale-echo tables hold a run of toldHistory entries for
    // each parameter.
    heldValueAnnouncements = std::vector<std::atomic<bool>> ((size_t) getParameters().size());
    openGestures = std::vector<std::atomic<int>> ((size_t) getParameters().size());
    const auto parameterCount = (size_t) getParameters().size();
    toldValues = std::vector<std::atomic<float>> (parameterCount * toldHistory);
    toldNext = std::vector<std::uint8_t> (parameterCount, 0);
    staleEchoes = std::vector<std::atomic<float>> (parameterCount * toldHistory);
    staleEchoArmed = std::vector<std::atomic<bool>> (parameterCount);
    arrivingValues = std::vector<std::atomic<float>> (parameterCount);
    // NaN marks an empty entry. NaN compares equal to nothing, so an empty entry never matches a
    // real value.
    for (size_t i = 0; i < toldValues.size(); ++i)
    {
        toldValues[i].store (std::numeric_limits<float>::quiet_NaN());
        staleEchoes[i].store (std::numeric_limits<float>::quiet_NaN());
    }
    for (size_t i = 0; i < parameterCount; ++i)
    {
        staleEchoArmed[i].store (false);
        arrivingValues[i].store (std::numeric_limits<float>::quiet_NaN());
    }

    monitorParameterIndex = parameterIndexOf (parameters, "unit/main/monitor");
    keepSecondTakeParameterIndex = parameterIndexOf (parameters, "unit/main/kst");
    refreshParameterIndex = parameterIndexOf (parameters, "unit/main/refr");
    equalHeightParameterIndex = parameterIndexOf (parameters, "scop/equal-height");
    fullSourceParameterIndex = parameterIndexOf (parameters, "scop/overall-full");
    clearParameterIndex = parameterIndexOf (parameters, "scop/clear");
    displayParameterIndex = parameterIndexOf (parameters, "unit/display");
    corrModeParameterIndex = parameterIndexOf (parameters, "corr/mode");
    moduleParameterIndex = parameterIndexOf (parameters, "module");

    // The slots are built and refreshed before they are published to hostSlots. Its callbacks
    // reach this processor's async update and settledValue.
    auto slots = std::make_unique<HostSlots> (parameters, [this] { requestAsyncUpdate(); },
                                              [this] (const juce::AudioProcessorParameter& parameter) { return settledValue (parameter); });
    slots->refresh();
    hostSlots = std::move (slots);

    // The listeners are attached only after the tables and slots exist, so any callback finds them
    // in place.
    parameters.state.addListener (this);
    for (auto* parameter : getParameters())
        parameter->addListener (this);

    // The selected-track bridge stays off until setIHostApplication decides whether to enable it.
    selectedTrackBridge.setEnabled (false);
    oscController = std::make_unique<OscController> (*this);

    // Loaded by a host, the plug-in's timers and updates run on the framework's own message thread
    // until the host hands over its run loop; that thread then waits for them instead of polling.
    if (wrapperType == wrapperType_VST3)
        idleMessageWait.emplace();

    messageTick.startTimer (messageTickMs);

   #if JUCE_LINUX || JUCE_BSD
    // A host's wrapper creates the framework's window system before the processor.
    wek::platform::x11::keepModuleOnceWindowSystemExists();
   #endif
}

PluginProcessor::~PluginProcessor()
{
    // The members that own threads join them on their way out. Asked first, the threads end while
    // the rest is taken down, and each join finds its thread gone instead of waiting, on the host's
    // thread, for that thread's next turn on a core.
    hostFileWorker.requestStop();
    scopeStore.requestThreadStop();
   #if JUCE_LINUX || JUCE_BSD
    wek::platform::x11::keepModuleOnceWindowSystemExists(); // in case something created it since
   #endif
    // The timer and idle wait are stopped before the slots and listeners they could reach are
    // taken down.
    messageTick.stopTimer();
    idleMessageWait.reset();
    hostSlots.reset();
    parameters.state.removeListener (this);
    for (auto* parameter : getParameters())
        parameter->removeListener (this);
    // The pending update is cancelled only after the slots and parameter listeners are gone, so no
    // later callback can queue another one.
    cancelPendingUpdate();
    removeListener (&heldValueAnnouncer);
    engineRelease.open();
}

//==============================================================================
const char* PluginProcessor::resolveParameterId (const char* baseId) const noexcept
{
    // With no parameters registered, the base id is returned unchanged.
    if (getParameters().isEmpty())
        return baseId;

    // A missing corr/mode or spec/view leaves mode 0 and the frequency view. Both are read with
    // relaxed loads, so this can run on any thread.
    int corrMode = 0;
    if (auto* mode = parameters.getRawParameterValue ("corr/mode"))
        corrMode = juce::roundToInt (mode->load (std::memory_order_relaxed));

    bool mapView = false;
    if (auto* view = parameters.getRawParameterValue ("spec/view"))
        mapView = view->load (std::memory_order_relaxed) >= 0.5f;

    return wek::submodules::selectedId (baseId, mapView, corrMode);
}

// Returns null when the resolved id is not in the state. Callers such as valueOr then supply their
// own default.
std::atomic<float>* PluginProcessor::getRawParameterValue (const char* baseId) const noexcept
{
    return parameters.getRawParameterValue (resolveParameterId (baseId));
}

juce::RangedAudioParameter* PluginProcessor::getActiveParameter (const char* baseId) const noexcept
{
    return parameters.getParameter (resolveParameterId (baseId));
}

//==============================================================================
bool PluginProcessor::isReaperPresent() const noexcept
{
    // Any one of the three flags is enough.
    return ownTrackBridge.hasInterface.load() || ownTrackBridge.haveCatalogue.load() || selectedTrackBridge.haveCatalogue.load();
}

bool PluginProcessor::isOfflineAvailable() const noexcept { return isBoundToAra() || isReaperPresent(); }

// The raw value of the mode choice is its index, so 1 ("OFFLINE") reads as at least 0.5. The
// parameter alone is not enough; offline must also be available.
bool PluginProcessor::isOfflineModeActive() const noexcept
{
    auto* mode = parameters.getRawParameterValue ("mode");
    return mode != nullptr && isOfflineAvailable() && mode->load (std::memory_order_relaxed) >= 0.5f;
}

//==============================================================================
bool PluginProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // Input and output must be the same set and must be mono or stereo. Mono in with stereo out is
    // rejected.
    const auto input = layouts.getMainInputChannelSet();
    const auto output = layouts.getMainOutputChannelSet();
    return input == output && (output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo());
}

double PluginProcessor::getTailLengthSeconds() const
{
    // The tail stays 0 unless the bound-renderer call writes one.
    double tail = 0.0;
    getTailLengthSecondsForARA (tail);
    return tail;
}

const juce::String PluginProcessor::getProgramName (int)
{
    // Hosts and validators reject a program list whose one program has no name.
    return "WEK";
}

juce::AudioProcessorEditor* PluginProcessor::createEditor()
{
    // The framework keeps at most one editor per processor (createEditorIfNeeded); each call here
    // builds a fresh one from the processor's state.
    jassert (getActiveEditor() == nullptr);
    return new PluginEditor (*this);
}

bool PluginProcessor::hasEditor() const { return true; }

void PluginProcessor::setIHostApplication (Steinberg::FUnknown* host)
{
    ownTrackBridge.setHostApplication (host);
    selectedTrackBridge.setHostApplication (host);
    // This is enabled only when isReaperPresent holds and offlineMonitorLocation is set.
    selectedTrackBridge.setEnabled (isReaperPresent() && offlineMonitorLocation.load());
}

//==============================================================================
void PluginProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    // The work buffer always has 2 channels and at least 1 sample. It is resized only when its
    // shape changes.
    const auto samples = juce::jmax (maximumBlockSize, 1);
    if (workBuffer.getNumChannels() != 2 || workBuffer.getNumSamples() != samples)
        workBuffer.setSize (2, samples);

    // The scope, spectrum and correlation engines get the sample rate clamped to at least 1. The
    // meters receive the host's values unchanged.
    const auto fs = juce::jmax (sampleRate, 1.0);
    scopeStore.prepare (fs);
    specProcessor.prepare (fs);
    corrProcessor.prepare (fs);
    peakRmsMeter.prepare (sampleRate, maximumBlockSize);
    loudnessMeter.prepare (sampleRate, maximumBlockSize);
    metricsMeter.prepare (sampleRate, maximumBlockSize);

    const auto* output = getBus (false, 0);
    // An output bus that does not exist is reported as 0 channels.
    prepareToPlayForARA (sampleRate, maximumBlockSize, output != nullptr ? output->getNumberOfChannels() : 0, getProcessingPrecision());

    // Recording the offline state here keeps the first block from restarting the engines.
    // Resetting wasPlaying makes a transport already running at that block count as a play start.
    lastOfflineModeActive = isOfflineModeActive();
    wasPlaying = false;
    playingState.store (-1);
    enginesClearedByRelease.store (false);
}

void PluginProcessor::releaseResources()
{
    releaseResourcesForARA();
    // The framework's VST3 wrapper calls this twice when a host releases the plug-in (deactivation,
    // then termination): engines cleared by the first call that have seen neither a block nor a
    // preparation since are not cleared again.
    if (! enginesClearedByRelease.exchange (true))
        restartRealtimeEngines();
}

void PluginProcessor::restartRealtimeEngines() noexcept
{
    // restartRealtimeEngines resets every realtime engine and forgets the transport. The next
    // known transport state then starts fresh, with a playing one taken as a play start.
    scopeStore.restart();
    specProcessor.reset();
    corrProcessor.reset();
    peakRmsMeter.reset();
    loudnessMeter.reset();
    metricsMeter.reset();
    wasPlaying = false;
    playingState.store (-1);
}

void PluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;
    // Any processed block re-arms the clear in releaseResources.
    enginesClearedByRelease.store (false, std::memory_order_relaxed);

    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();

    // The bound renderers process the block first (the playback renderer takes no lock); the
    // analysis below sees the buffer as they left it.
    processBlockForARA (buffer, isNonRealtime() ? Realtime::no : Realtime::yes, getPlayHead());

    // Clip test: a block counts once, whatever the number of clipping channels or samples.
    if (numChannels >= 1 && ! buffer.hasBeenCleared())
    {
        for (int channel = 0; channel < numChannels; ++channel)
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax (buffer.getReadPointer (channel), numSamples);
            // The threshold is an absolute value of 1.0, so a sample of exactly -1.0 counts. If
            // both stereo channels clip, the counter still rises by 1.
            if (juce::jmax (std::abs (range.getStart()), std::abs (range.getEnd())) >= 1.0f)
            {
                clipCounter.fetch_add (1, std::memory_order_relaxed);
                break;
            }
        }
    }

    // Switching mode in either direction clears the realtime engines, so nothing they analysed
    // earlier carries over.
    const auto offlineModeActive = isOfflineModeActive();
    if (offlineModeActive != lastOfflineModeActive)
    {
        lastOfflineModeActive = offlineModeActive;
        restartRealtimeEngines();
    }

    bool transportKnown = false, playing = false;
    if (auto* playHead = getPlayHead())
    {
        if (const auto position = playHead->getPosition())
        {
            transportKnown = true;
            playing = position->getIsPlaying();
            // Only a finite, positive tempo is stored. Otherwise the last stored tempo stays.
            if (const auto bpm = position->getBpm(); bpm.hasValue() && std::isfinite (*bpm) && *bpm > 0.0)
                tempo.store (*bpm, std::memory_order_relaxed);
        }
    }
    // The state is stored as -1 for unknown, 0 for stopped and 1 for playing.
    playingState.store (transportKnown ? (playing ? 1 : 0) : -1, std::memory_order_relaxed);

    // In offline mode no analysis runs, and the clearing of extra output channels at the end is
    // skipped too.
    if (offlineModeActive)
        return;

    float gain = 1.0f;
    if (auto* compensation = getRawParameterValue ("unit/compensation"))
    {
        const auto decibels = compensation->load (std::memory_order_relaxed);
        // Decibels become linear gain: 6 dB gives 10^0.3, about 1.995, and -20 dB gives 0.1. At or
        // below -100 dB the gain is 0.
        gain = decibels > -100.0f ? std::pow (10.0f, decibels * 0.05f) : 0.0f;
    }

    // A play start needs a known transport that is now playing after the last known state was not
    // playing. A stop needs a known transport.
    const bool playStart = transportKnown && playing && ! wasPlaying;
    const bool transportStopped = transportKnown && ! playing;

    int page = 0;
    if (auto* module = parameters.getRawParameterValue ("module"))
    {
        const auto m = juce::roundToInt (module->load (std::memory_order_relaxed));
        // Any page outside 0..3 falls back to 0, the spectrum.
        page = (m >= 0 && m <= 3) ? m : 0;
    }

    // At most 2 channels are analysed; a mono buffer analyses 1.
    const auto analysedChannels = juce::jmin (workBuffer.getNumChannels(), numChannels);
    const auto chunkLength = workBuffer.getNumSamples();

    // Before the first prepareToPlay there is no work buffer to analyse in.
    for (int start = 0; chunkLength > 0 && start < numSamples; start += chunkLength)
    {
        // Chunks are the prepared size except the last. For example, a 1000-sample block with
        // 512-sample chunks is fed as 512 and then 488.
        const auto n = juce::jmin (numSamples - start, chunkLength);

        for (int channel = 0; channel < analysedChannels; ++channel)
        {
            const auto* source = buffer.getReadPointer (channel, start);
            auto* destination = workBuffer.getWritePointer (channel);
            for (int i = 0; i < n; ++i)
            {
                const auto sample = gain * source[i];
                // Any sample that becomes infinite or NaN after the gain is fed as 0.
                destination[i] = std::isfinite (sample) ? sample : 0.0f;
            }
        }

        // The chunk points into the work buffer's memory and covers only the analysed channels and
        // n samples.
        juce::AudioBuffer<float> chunk (workBuffer.getArrayOfWritePointers(), analysedChannels, n);
        // Only the first chunk carries the play start, so a clear on play happens once per block.
        const bool firstChunk = start == 0;

        switch (page)
        {
            case 1: feedCorrelation (chunk, firstChunk && playStart); break;
            case 2: feedLevels (chunk, firstChunk && playStart, transportStopped); break;
            case 3: feedScope (chunk, firstChunk && playStart); break;
            default: feedSpectrum (chunk, firstChunk && playStart); break;
        }
    }

    // When the transport is unknown, wasPlaying keeps the last known state and the next play start
    // is judged against it.
    if (transportKnown)
        wasPlaying = playing;

    // Output channels beyond the input count are cleared so that they carry no stale data.
    if (! buffer.hasBeenCleared())
        for (auto channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels() && channel < numChannels; ++channel)
            buffer.clear (channel, 0, numSamples);
}

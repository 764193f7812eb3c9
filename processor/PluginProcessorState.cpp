#include "processor/PluginProcessor.h"

#include "processor/MessageThread.h"
#include "processor/StateChunk.h"

#include <cmath>
#include <limits>
#include <optional>

namespace
{
const juce::Identifier editorWidthKey ("wek.editor.width");
const juce::Identifier editorHeightKey ("wek.editor.height");
const juce::Identifier oscEnabledKey ("wek.osc.enabled");
const juce::Identifier oscInputPortKey ("wek.osc.inputPort");
const juce::Identifier oscOutputHostKey ("wek.osc.outputHost");
const juce::Identifier oscOutputPortKey ("wek.osc.outputPort");

bool isOn (const juce::RangedAudioParameter* parameter) noexcept
{
    return parameter != nullptr && parameter->getValue() >= 0.5f;
}

int roundedPlainValue (const juce::AudioProcessorValueTreeState& state, const char* id) noexcept
{
    if (auto* value = state.getRawParameterValue (id))
        return juce::roundToInt (value->load());
    return 0;
}

/** An editor size read from the state: absent or below 1 gives 0. */
int editorDimension (const juce::ValueTree& tree, const juce::Identifier& key)
{
    const int value = tree.getProperty (key, 0);
    return value >= 1 ? value : 0;
}
} // namespace

//==============================================================================
void PluginProcessor::notifyStateChange() noexcept
{
    if (restoringState.load())
        return;

    stateChangeCounter.fetch_add (1);
    requestAsyncUpdate();
}

void PluginProcessor::requestAsyncUpdate() noexcept
{
    // Posting a message takes the message queue's lock and may grow it, so listeners on the audio
    // thread or another host thread only leave a flag; the message tick turns it into the update.
    if (wek::isMessageThread())
        triggerAsyncUpdate();
    else
        deferredUpdateRequested.store (true);
}

void PluginProcessor::runMessageTick()
{
    if (deferredUpdateRequested.exchange (false))
        triggerAsyncUpdate();
    if (idleMessageWait.has_value())
        idleMessageWait->keepWaiting();

    if (++ticksSinceReaperPoll < ticksPerReaperPoll)
        return;
    ticksSinceReaperPoll = 0;
    ownTrackBridge.updateCatalogue (false);
    selectedTrackBridge.updateCatalogue (false);
}

void PluginProcessor::handleUpdateNowIfNeeded()
{
    if (deferredUpdateRequested.exchange (false))
        triggerAsyncUpdate();

    juce::AsyncUpdater::handleUpdateNowIfNeeded();
}

void PluginProcessor::setPlainValueNotifyingHost (juce::RangedAudioParameter& parameter, float plainValue)
{
    const auto normalised = parameter.convertTo0to1 (plainValue);
    if (! juce::approximatelyEqual (parameter.getValue(), normalised))
        parameter.setValueNotifyingHost (normalised);
}

//==============================================================================
void PluginProcessor::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree != parameters.state)
        return;

    if (! restoringState.load() && hostSlots != nullptr && ! hostSlots->isRefreshing()
        && property.toString().startsWith ("wek.host_slot."))
        hostSlots->refresh();

    notifyStateChange();
}

void PluginProcessor::HeldValueAnnouncer::audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue)
{
    if (owner.restoringState.load())
        return;

    auto* parameter = owner.getParameters()[parameterIndex];
    if (parameter == nullptr)
        return;

    // A stepped parameter holds its nearest step, a slot its target's snapped value, a crossover
    // the value its neighbours leave it: the host hears what the parameter holds, as a correction
    // (no gesture). Float noise of the normalised round trip is no correction.
    const auto held = parameter->getValue();
    const bool slot = owner.hostSlots != nullptr && owner.hostSlots->isSlotParameter (parameterIndex);
    const auto tolerance = slot ? HostSlots::valueTolerance : heldValueTolerance;
    if (! std::isfinite (newValue) || std::abs (held - newValue) > tolerance)
        owner.announceHeldValue (parameterIndex);
}

void PluginProcessor::announceHeldValue (int parameterIndex)
{
    if (! juce::isPositiveAndBelow (parameterIndex, (int) heldValueAnnouncements.size()))
        return;

    heldValueAnnouncements[(size_t) parameterIndex].store (true);
    heldValueAnnouncementPending.store (true);
    requestAsyncUpdate();

    if (wek::isMessageThread())
        if (auto* parameter = getParameters()[parameterIndex])
            tellHeldValue (*parameter);
}

void PluginProcessor::tellHeldValue (juce::AudioProcessorParameter& parameter)
{
    const auto value = settledValue (parameter);
    if (! value.has_value())
    {
        const auto index = parameter.getParameterIndex();
        if (juce::isPositiveAndBelow (index, (int) heldValueAnnouncements.size()))
        {
            heldValueAnnouncements[(size_t) index].store (true);
            heldValueAnnouncementPending.store (true);
            deferredUpdateRequested.store (true);
        }
        return;
    }

    // Only the listeners hear it: setting the value read a moment ago would take back a value the
    // host's audio thread set in between.
    parameter.sendValueChangedMessageToListeners (*value);
}

std::optional<float> PluginProcessor::settledValue (const juce::AudioProcessorParameter& parameter) const noexcept
{
    const auto value = parameter.getValue();
    const auto index = parameter.getParameterIndex();
    if (! std::isfinite (value))
        return std::nullopt;
    if (! juce::isPositiveAndBelow (index, (int) arrivingValues.size()))
        return value;

    // A value stored by another thread is marked from before it is stored (a stale echo is armed
    // at the restore) or from the start of its notification until its end, which has put the held
    // value back if it refused it; read again after the marks, a value that was put back meanwhile
    // shows as a change.
    const auto i = (size_t) index;
    if (value == arrivingValues[i].load() || isArmedStaleEcho (i, value) || parameter.getValue() != value)
        return std::nullopt;
    return value;
}

void PluginProcessor::announcePendingHeldValues()
{
    if (! heldValueAnnouncementPending.exchange (false))
        return;

    const auto& all = getParameters();
    for (size_t i = 0; i < heldValueAnnouncements.size(); ++i)
        if (heldValueAnnouncements[i].exchange (false))
            tellHeldValue (*all[(int) i]);
}

bool PluginProcessor::isStaleEchoAfterRestore (int parameterIndex, float newValue) noexcept
{
    if (! juce::isPositiveAndBelow (parameterIndex, (int) staleEchoArmed.size()))
        return false;

    const auto i = (size_t) parameterIndex;
    if (wek::isMessageThread())
    {
        // The wrapper tells the host every change made here (but those made inside the host's
        // state call), and the host keeps only the latest value of a parameter it heard.
        rememberToldValue (i, newValue);
        return false;
    }

    // The first value the host hands over after a restore is either one it still held queued or a
    // newer one of the host's own, which replaced it in the host's queue.
    if (! staleEchoArmed[i].exchange (false))
        return false;
    bool told = false;
    for (size_t k = 0; k < toldHistory; ++k)
        told = told || staleEchoes[i * toldHistory + k].load() == newValue;
    return told && juce::Time::getMillisecondCounter() - lastRestoreMs.load() < staleRestoreEchoMs;
}

void PluginProcessor::rememberToldValue (size_t parameterIndex, float value) noexcept
{
    staleEchoArmed[parameterIndex].store (false);

    auto* told = &toldValues[parameterIndex * toldHistory];
    for (size_t k = 0; k < toldHistory; ++k)
        if (told[k].load() == value)
            return;
    auto& next = toldNext[parameterIndex];
    told[next].store (value);
    next = (std::uint8_t) ((next + 1) % toldHistory);
}

bool PluginProcessor::isArmedStaleEcho (size_t parameterIndex, float value) const noexcept
{
    if (! staleEchoArmed[parameterIndex].load())
        return false;
    for (size_t k = 0; k < toldHistory; ++k)
        if (staleEchoes[parameterIndex * toldHistory + k].load() == value)
            return true;
    return false;
}

void PluginProcessor::forgetWhatTheRestoreReplaced()
{
    const auto& all = getParameters();
    for (size_t i = 0; i < staleEchoArmed.size(); ++i)
    {
        const auto restored = all[(int) i]->getValue();
        bool armed = false;
        for (size_t k = 0; k < toldHistory; ++k)
        {
            const auto told = toldValues[i * toldHistory + k].exchange (std::numeric_limits<float>::quiet_NaN());
            const bool stale = std::isfinite (told) && told != restored;
            staleEchoes[i * toldHistory + k].store (stale ? told : std::numeric_limits<float>::quiet_NaN());
            armed = armed || stale;
        }
        toldNext[i] = 0;
        staleEchoArmed[i].store (armed);
        heldValueAnnouncements[i].store (false);
    }
    heldValueAnnouncementPending.store (false);
    lastRestoreMs.store (juce::Time::getMillisecondCounter());
}

bool PluginProcessor::isStaleDisplayEcho (int choice) const noexcept
{
    if (choice == mirroredDisplayLatest.load() || ! juce::isPositiveAndBelow (choice, (int) mirroredDisplayReplacedMs.size()))
        return false;
    const auto replacedMs = mirroredDisplayReplacedMs[(size_t) choice].load();
    return replacedMs >= 0 && juce::Time::getMillisecondCounter() - (std::uint32_t) replacedMs < staleDisplayEchoMs;
}

void PluginProcessor::parameterValueChanged (int parameterIndex, float newValue)
{
    // Marks the value as arriving while its notification runs off the message thread (see
    // settledValue); the mark is set before the stale-echo guard is consumed.
    struct ArrivingMark
    {
        ArrivingMark (std::vector<std::atomic<float>>& marks, int index, float value) noexcept
            : mark (juce::isPositiveAndBelow (index, (int) marks.size()) && ! wek::isMessageThread() ? &marks[(size_t) index] : nullptr)
        {
            if (mark != nullptr)
                mark->store (value);
        }
        ~ArrivingMark()
        {
            if (mark != nullptr)
                mark->store (std::numeric_limits<float>::quiet_NaN());
        }
        std::atomic<float>* mark;
    };
    const ArrivingMark arriving (arrivingValues, parameterIndex, newValue);

    // Puts the last value the parameter state stored back, without telling anyone, before the
    // parameter state's adapter reads the parameter; the host hears the held value from
    // heldValueAnnouncer.
    const auto keepStoredValue = [this, parameterIndex]
    {
        auto* parameter = getParameters()[parameterIndex];
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (auto* raw = parameters.getRawParameterValue (ranged->getParameterID()))
                static_cast<juce::AudioProcessorParameter*> (ranged)->setValue (ranged->convertTo0to1 (raw->load()));
    };

    if (! std::isfinite (newValue))
    {
        keepStoredValue();
        return;
    }

    if (! restoringState.load() && isStaleEchoAfterRestore (parameterIndex, newValue))
    {
        keepStoredValue();
        return;
    }

    if (! restoringState.load())
    {
        if (parameterIndex == displayParameterIndex)
        {
            // Still the previous "module" and "spec/view": the adapter stores after this listener.
            const auto choice = juce::roundToInt (4.0f * newValue);
            const bool staleEcho = isStaleDisplayEcho (choice);
            if (choice != getDisplayChoiceIndex() && ! staleEcho)
                pendingDisplayChoice.store (choice);
        }
        else if (parameterIndex == corrModeParameterIndex)
        {
            corrProcessor.resetRequested.store (true);
            constrainCorrRequested.store (true);
        }
        else if (parameterIndex == moduleParameterIndex && juce::roundToInt (3.0f * newValue) == 0)
        {
            specProcessor.newPassRequested.store (true);
        }

        if (parameterIndex == monitorParameterIndex)
            mainRequests.fetch_or (1);
        else if (parameterIndex == keepSecondTakeParameterIndex)
            mainRequests.fetch_or (2);
        else if (parameterIndex == refreshParameterIndex)
            mainRequests.fetch_or (4);

        if (parameterIndex == equalHeightParameterIndex)
            scopRequests.fetch_or (1);
        else if (parameterIndex == fullSourceParameterIndex)
            scopRequests.fetch_or (2);
        else if (parameterIndex == clearParameterIndex && newValue >= 0.5f)
            scopRequests.fetch_or (4);

        if (hostSlots != nullptr)
            hostSlots->parameterValueChanged (parameterIndex, newValue);
    }

    notifyStateChange();
}

bool PluginProcessor::isGestureOpen (const juce::String& parameterId) const noexcept
{
    const auto* parameter = parameters.getParameter (parameterId);
    const auto index = parameter != nullptr ? parameter->getParameterIndex() : -1;
    return juce::isPositiveAndBelow (index, (int) openGestures.size()) && openGestures[(size_t) index].load() > 0;
}

void PluginProcessor::parameterGestureChanged (int parameterIndex, bool gestureIsStarting)
{
    if (juce::isPositiveAndBelow (parameterIndex, (int) openGestures.size()))
        openGestures[(size_t) parameterIndex].fetch_add (gestureIsStarting ? 1 : -1);
    if (hostSlots != nullptr && ! restoringState.load())
        hostSlots->gestureChanged (parameterIndex, gestureIsStarting);
}

//==============================================================================
void PluginProcessor::handleAsyncUpdate()
{
    if (restoringState.load())
        return;

    if (hostSlots != nullptr)
        hostSlots->sync();
    announcePendingHeldValues();

    if (constrainCorrRequested.exchange (false) && parameters.getParameter ("corr/mode") != nullptr)
        constrainCorrRangeForMode (roundedPlainValue (parameters, "corr/mode"));

    const auto scop = scopRequests.exchange (0);
    if ((scop & 1) != 0)
        setScopBandsEqualHeight (isOn (parameters.getParameter ("scop/equal-height")));
    if ((scop & 2) != 0)
        setScopFullSourceView (isOn (parameters.getParameter ("scop/overall-full")));
    if ((scop & 4) != 0)
    {
        if (! isOfflineModeActive())
            scopClearCounter.fetch_add (1);
        if (auto* clear = parameters.getParameter ("scop/clear"))
            setPlainValueNotifyingHost (*clear, 0.0f);
    }

    const auto main = mainRequests.exchange (0);
    if ((main & 1) != 0)
        setOfflineMonitorLocation (isOn (parameters.getParameter ("unit/main/monitor")));
    if ((main & 2) != 0)
        setOfflineKeepSecondTake (isOn (parameters.getParameter ("unit/main/kst")));
    if ((main & 4) != 0)
    {
        if (auto* refresh = parameters.getParameter ("unit/main/refr"); isOn (refresh))
        {
            refreshOfflineAnalysis();
            setPlainValueNotifyingHost (*refresh, 0.0f);
        }
    }

    if (const auto choice = pendingDisplayChoice.exchange (-1); choice >= 0)
    {
        auto* module = parameters.getParameter ("module");
        if (choice >= 2)
        {
            if (module != nullptr)
                setPlainValueNotifyingHost (*module, (float) (choice - 1));
        }
        else
        {
            if (auto* view = parameters.getParameter ("spec/view"))
                setPlainValueNotifyingHost (*view, (float) choice);
            if (module != nullptr)
                setPlainValueNotifyingHost (*module, 0.0f);
        }
    }

    updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true));
}

//==============================================================================
void PluginProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // A change made in this message-loop turn has not had its corrections yet (a display choice
    // not yet turned into the page, a monitor switch not yet refused without REAPER); the state
    // holds what the plug-in makes of the change, so they run first.
    if (wek::isMessageThread())
        handleUpdateNowIfNeeded();

    const juce::ScopedLock stateScope (stateLock);
    const juce::ScopedLock slotScope (hostSlots->getLock());

    hostSlots->sync();

    auto copy = parameters.copyState();

    // The parameter state writes a value only once it changed; an entry it created for a
    // parameter the restored tree lacked has none yet, and a later restore would read that as
    // "keep the current value". Every entry carries its parameter's value.
    for (auto child : copy)
        if (auto* value = parameters.getRawParameterValue (child.getProperty ("id").toString()))
            if (! child.hasProperty ("value") || (float) child.getProperty ("value") != value->load())
                child.setProperty ("value", value->load(), nullptr);
    const auto width = lastEditorWidth.load(), height = lastEditorHeight.load();
    if (width > 0 && height > 0)
    {
        copy.setProperty (editorWidthKey, width, nullptr);
        copy.setProperty (editorHeightKey, height, nullptr);
    }

    if (copy.isValid())
        if (auto xml = copy.createXml())
            wek::state::writeChunk (*xml, destData);
}

void PluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = wek::state::readChunk (data, sizeInBytes);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (parameters.state.getType().toString()))
        return;

    std::optional<juce::MessageManagerLock> messageLock;
    do
        messageLock.emplace();
    while (! messageLock->lockWasGained());

    const juce::ScopedLock stateScope (stateLock);

    auto restored = wek::state::buildParameterTree (*xml, parameters);
    if (! restored.isValid())
        return;

    const auto wasRestoring = restoringState.exchange (true);
    cancelPendingUpdate();
    deferredUpdateRequested.store (false);
    pendingDisplayChoice.store (-1);
    mainRequests.store (0);
    scopRequests.store (0);
    constrainCorrRequested.store (false);

    parameters.state.removeListener (this);
    parameters.replaceState (restored);
    holdRestoredValues();

    if (auto* display = parameters.getParameter ("unit/display"))
        setPlainValueNotifyingHost (*display, (float) getDisplayChoiceIndex());
    if (auto* clear = parameters.getParameter ("scop/clear"))
        setPlainValueNotifyingHost (*clear, 0.0f);
    if (parameters.getParameter ("corr/mode") != nullptr)
        constrainCorrRangeForMode (roundedPlainValue (parameters, "corr/mode"));

    auto* monitor = parameters.getParameter ("unit/main/monitor");
    auto* keepSecond = parameters.getParameter ("unit/main/kst");
    const bool monitorSelected = isOn (monitor), secondTake = isOn (keepSecond);
    offlineKeepSecondTake.store (secondTake);
    {
        const juce::ScopedLock sourceScope (offlineSourceLock);
        syncedSourcesValid = false;
    }
    offlineMonitorLocation.store (monitorSelected);
    selectedTrackBridge.setEnabled (monitorSelected);
    if (monitor != nullptr)
        setPlainValueNotifyingHost (*monitor, monitorSelected ? 1.0f : 0.0f);
    if (keepSecond != nullptr)
        setPlainValueNotifyingHost (*keepSecond, secondTake ? 1.0f : 0.0f);
    if (auto* refresh = parameters.getParameter ("unit/main/refr"))
        setPlainValueNotifyingHost (*refresh, 0.0f);

    if (oscController != nullptr)
        oscController->setPendingSettings (getOscSettings());

    syncOfflineAnalysisSources();

    lastEditorWidth.store (editorDimension (parameters.state, editorWidthKey));
    lastEditorHeight.store (editorDimension (parameters.state, editorHeightKey));

    if (hostSlots != nullptr)
    {
        hostSlots->dropPendingValues();
        hostSlots->refresh();
    }

    forgetWhatTheRestoreReplaced();
    stateRestoreCounter.fetch_add (1);

    parameters.state.addListener (this);
    restoringState.store (wasRestoring);
}

void PluginProcessor::holdRestoredValues()
{
    // The parameter state skips a parameter whose stored value equals its raw value. A switch keeps
    // the fraction a host gave it (0.149 reads as off) and would go on reporting that fraction, so
    // every parameter is set to exactly the value the restored state gives it.
    for (auto* parameter : getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr)
            continue;
        if (auto* raw = parameters.getRawParameterValue (ranged->getParameterID()))
            if (const auto held = ranged->convertTo0to1 (raw->load()); ranged->getValue() != held)
                ranged->setValueNotifyingHost (held);
    }
}

//==============================================================================
OscSettings PluginProcessor::getOscSettings() const
{
    const OscSettings defaults;
    const auto& tree = parameters.state;

    OscSettings settings;
    settings.enabled = tree.getProperty (oscEnabledKey, defaults.enabled);
    settings.inputPort = tree.getProperty (oscInputPortKey, defaults.inputPort);
    settings.outputHost = tree.getProperty (oscOutputHostKey, defaults.outputHost).toString();
    settings.outputPort = tree.getProperty (oscOutputPortKey, defaults.outputPort);
    return settings;
}

bool PluginProcessor::setOscSettings (const OscSettings& settings)
{
    if (oscController == nullptr || ! oscController->applySettings (settings))
        return false;

    auto& tree = parameters.state;
    tree.setProperty (oscEnabledKey, settings.enabled, nullptr);
    tree.setProperty (oscInputPortKey, settings.inputPort, nullptr);
    tree.setProperty (oscOutputHostKey, settings.outputHost.trim(), nullptr);
    tree.setProperty (oscOutputPortKey, settings.outputPort, nullptr);
    return true;
}

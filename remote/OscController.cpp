/*
 * Manages the OSC connections and the 30 Hz feedback of the parameters that host slots target.
 * applySettings validates the settings, resolves the host once, closes the old receiver and sender
 * and connects new ones, and rolls back to the previous ports and addresses when connecting fails.
 * Settings from any thread arrive through setPendingSettings and are applied on the message thread
 * by the asynchronous update. Each feedback tick re-reads the 64 slot targets, rebuilds the
 * assigned-parameter list only when the targets, the state tree or its child count changed, and
 * sends each value that moved beyond the tolerance.
 */
#include "remote/OscController.h"

#include "processor/HostSlots.h"
#include "processor/PluginProcessor.h"
#include "remote/OscNetwork.h"

#include <cmath>
#include <set>

static_assert (HostSlots::numSlots == 64, "the slot target and key tables cover 64 slots");

namespace
{
/** Normalised values closer than this to the last sent one are not sent again. */
constexpr float feedbackTolerance = 1.0e-6f;
// Feedback ticks per second while the sender is connected.
constexpr int feedbackHz = 30;
// Longest output host text accepted after trimming.
constexpr int maxHostLength = 253;
// Property on each state child that holds the ID of the parameter it stores.
const juce::Identifier parameterIdProperty ("id");

bool isValidPort (int port) noexcept { return port >= 1 && port <= 65535; }
} // namespace

OscController::OscController (PluginProcessor& owner) : processor (owner)
{
    // Identifiers are built once here, so feedback ticks look the properties up without making
    // strings.
    for (int i = 0; i < HostSlots::numSlots; ++i)
        slotKeys[(size_t) i] = HostSlots::key (i);

    receiver.addListener (this);
}

OscController::~OscController()
{
    // Cancelling first keeps a queued settings update from reconnecting while the connections are
    // being closed.
    cancelPendingUpdate();
    stopTimer();
    receiver.removeListener (this);
    receiver.disconnect();
    sender.disconnect();
}

//==============================================================================
bool OscController::applySettings (const OscSettings& settings)
{
    const auto host = settings.outputHost.trim();
    if (! isValidPort (settings.inputPort) || ! isValidPort (settings.outputPort) || host.isEmpty()
        || host.length() > maxHostLength)
        return false;

    // The one name lookup for these settings; sends and the sender check use its result. A
    // lookup past its deadline refuses the host, so the settings in force stay.
    juce::StringArray hostAddresses;
    if (settings.enabled)
    {
        // Disabled settings skip the lookup, so their host is checked only for length.
        hostAddresses = hostLookup.resolve (host);
        if (hostAddresses.isEmpty())
            return false;
    }

    // Kept to rebuild the earlier connections if the new ones fail.
    const auto previous = appliedSettings;
    const auto previousAddresses = appliedHostAddresses;
    const bool receiverWasConnected = receiverConnected, senderWasConnected = senderConnected;

    // Both ends are released before connecting, so an input port equal to the old one can be bound
    // again.
    if (receiverConnected)
        receiver.disconnect();
    if (senderConnected)
        sender.disconnect();
    receiverConnected = senderConnected = false;

    if (settings.enabled && ! connect (settings, hostAddresses))
    {
        if (receiverConnected)
            receiver.disconnect();
        if (senderConnected)
            sender.disconnect();

        // Each end is restored only if it was connected before: the receiver on the old port and
        // addresses, the sender at the first old address.
        receiverConnected = receiverWasConnected && receiver.connect (previous.inputPort, previousAddresses);
        senderConnected = senderWasConnected && sender.connect (previousAddresses[0], previous.outputPort);
        // Busy here means the old receiver was not rebound, including when it was not connected
        // before.
        inputPortBusy = ! receiverConnected;
        return false;
    }

    appliedSettings = settings;
    appliedSettings.outputHost = host;
    appliedHostAddresses = hostAddresses;

    // Disabled settings bind nothing, so the port is probed to tell whether it is free.
    inputPortBusy = settings.enabled ? ! receiverConnected : wek::osc::isPortBusy (settings.inputPort);
    // Emptied so that the forced send below, and later ticks, report from scratch.
    lastSentValues.clear();

    if (senderConnected)
    {
        startTimerHz (feedbackHz);
        sendCurrentState (true);
    }
    else
    {
        stopTimer();
    }
    return true;
}

bool OscController::connect (const OscSettings& settings, const juce::StringArray& hostAddresses)
{
    receiverConnected = receiver.connect (settings.inputPort, hostAddresses);
    // The sender is tried only after the receiver bound; the first resolved address receives the
    // feedback.
    senderConnected = receiverConnected && sender.connect (hostAddresses[0], settings.outputPort);
    return receiverConnected && senderConnected;
}

void OscController::setPendingSettings (const OscSettings& settings)
{
    {
        const juce::ScopedLock lock (pendingLock);
        // The lock covers only the copy; a later call before the update runs replaces the earlier
        // settings, so only the newest are applied.
        pendingSettings = settings;
    }
    triggerAsyncUpdate();
}

void OscController::handleAsyncUpdate()
{
    OscSettings settings;
    {
        const juce::ScopedLock lock (pendingLock);
        settings = pendingSettings;
    }
    applySettings (settings);
}

void OscController::probeInputPort (juce::int32 nowMs)
{
    lastPortProbeMs = nowMs;
    inputPortBusy = wek::osc::isPortBusy (appliedSettings.inputPort);
}

//==============================================================================
bool OscController::readSlotTargets()
{
    const auto& state = processor.parameters.state;
    // The first reading always reports a change, so the first tick builds the assigned list.
    bool changed = ! slotTargetsRead;
    for (size_t i = 0; i < slotKeys.size(); ++i)
    {
        // Targets are compared as texts, as they name parameters; a text target, the usual kind,
        // is compared without building one.
        const auto& target = state.getProperty (slotKeys[i]);
        // Example: a slot holding the text "gain" is unchanged when the stored var is also "gain";
        // a non-text target such as 3 is compared as "3".
        const bool same = slotTargetsRead
                       && (target.isString() ? target.equalsWithSameType (slotTargets[i]) : target.toString() == slotTargets[i].toString());
        if (! same)
        {
            // Stored as text, so later comparisons with text targets need no conversion.
            slotTargets[i] = juce::var (target.toString());
            changed = true;
        }
    }
    slotTargetsRead = true;
    return changed;
}

void OscController::collectAssignedParameters()
{
    // A set merges duplicate targets, so two slots naming the same ID add it once.
    std::set<juce::String> ids;
    for (const auto& target : slotTargets)
        if (const auto id = target.toString(); id.isNotEmpty())
            ids.insert (id);

    assignedParameters.clear();
    // The tree handle and child count are recorded so that sendCurrentState can tell when to
    // rebuild.
    assignedFromState = processor.parameters.state;
    assignedFromEntries = assignedFromState.getNumChildren();
    if (ids.empty())
        return;

    // Walking the tree's children rather than the set gives the list in state-tree order; IDs with
    // no parameter are skipped.
    for (const auto& child : assignedFromState)
    {
        const auto id = child.getProperty (parameterIdProperty).toString();
        if (id.isEmpty() || ids.count (id) == 0)
            continue;
        if (auto* parameter = processor.parameters.getParameter (id))
            assignedParameters.push_back ({ id, parameter, dynamic_cast<juce::AudioParameterChoice*> (parameter) != nullptr });
    }
}

void OscController::timerCallback() { sendCurrentState (false); }

void OscController::sendCurrentState (bool force)
{
    if (! senderConnected)
        return;

    // A tick with nothing reassigned and nothing moved reads the 64 targets and the assigned
    // values, and builds nothing.
    const auto retargeted = readSlotTargets();
    if (retargeted)
        lastSentValues.clear(); // any reassignment reports every assigned parameter again
    // The list is also rebuilt when the state tree is replaced or its child count changes, since
    // the parameters it lists could then differ.
    if (retargeted || assignedFromState != processor.parameters.state || assignedFromEntries != assignedFromState.getNumChildren())
        collectAssignedParameters();

    for (const auto& assigned : assignedParameters)
    {
        const auto& id = assigned.id;
        auto* parameter = assigned.parameter;
        const auto value = parameter->getValue();
        const auto last = lastSentValues.find (id);
        // Example: a last sent 0.5 and a current 0.5000005 differ by 5e-7, which is within the
        // tolerance, so nothing is sent unless forced.
        if (! force && last != lastSentValues.end() && std::abs (last->second - value) <= feedbackTolerance)
            continue;

        auto plain = parameter->convertFrom0to1 (value);
        // Choice indices go out counted from 1, so index 0 is sent as 1.0.
        if (assigned.choice)
            plain += 1.0f;

        try
        {
            const juce::OSCMessage message (juce::OSCAddressPattern (addressPrefix + id), plain);
            // Only a successful send updates the table, so a failed one is tried again on the next
            // tick.
            if (sender.send (message))
                lastSentValues[id] = value;
        }
        catch (const juce::OSCException&)
        {
            // An ID that cannot form an OSC address is never reported.
        }
    }
}

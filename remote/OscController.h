#pragma once

#include "remote/OscHostLookup.h"
#include "remote/OscReceiver.h"
#include "remote/OscSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>
#include <juce_osc/juce_osc.h>

#include <array>
#include <map>
#include <vector>

class PluginProcessor;

/** OSC remote control of the parameters assigned to host slots.

    An incoming message "/wek/" + parameter ID with one int32 or float32 sets that parameter when
    it is assigned to a host slot and the value passes every check (range, legal step, low/high
    spacing, crossover spacing); choices are numbered from 1. "/wek/request" asks for a report of
    every assigned parameter. While sending is on, the value of every assigned parameter that
    changed is reported at 30 Hz to the output host and port as "/wek/" + ID with one float32.

    With a loopback output host (127.0.0.1, or a name such as the machine's own that resolves to
    127.x) the input port is bound on 127.0.0.1 and on the host's addresses only, and any sender on
    this machine is accepted; nothing outside the machine can reach it. With any other host the
    port listens on every interface and only datagrams whose source address is one of the host's
    are accepted. A source address is not proof of the sender: a machine that can reach this one
    can forge it, so the check keeps out stray traffic, not an attacker on the network. The output
    host is resolved once each time settings are applied, waiting at most about a second for the
    resolver so that the message thread never hangs on it; sending never looks a name up. */
class OscController : private juce::OSCReceiver::Listener<juce::OSCReceiver::MessageLoopCallback>,
                      private juce::Timer,
                      private juce::AsyncUpdater
{
public:
    /** [message thread] Nothing connected, no timer; the controller listens to its receiver. */
    explicit OscController (PluginProcessor& owner);
    /** [message thread] Cancels a pending settings update, stops sending and disconnects. */
    ~OscController() override;

    /** [message thread] Validates and applies settings: ports 1..65535, output host 1..253
        characters after trimming and, when enabled, resolvable to an IPv4 address within the host
        lookup's deadline (a lookup that takes longer refuses the host). When enabled,
        binds the input port and aims the sender at the host; on success clears the last-sent
        table and, with the sender connected, starts the 30 Hz feedback and reports everything.
        False when the settings are invalid or a connection fails; the previous connections are
        then restored and the applied settings stay as they were. */
    bool applySettings (const OscSettings& settings);

    /** [message thread] One feedback pass: reports every assigned parameter whose normalised value
        moved by more than 1e-6 since its last successful send, or all of them when forced. Does
        nothing while the sender is not connected. */
    void sendCurrentState (bool force);

    /** [any thread] Hands over settings read from a restored state; they are applied on the
        message thread by the asynchronous update (a failure there is not reported). */
    void setPendingSettings (const OscSettings& settings);

    /** [message thread] The settings now in force (the defaults until some were applied). */
    const OscSettings& getAppliedSettings() const noexcept { return appliedSettings; }
    /** [message thread] The receiver is listening on the applied input port. */
    bool isReceiverConnected() const noexcept { return receiverConnected; }
    /** [message thread] The sender is aimed at the applied output host and port. */
    bool isSenderConnected() const noexcept { return senderConnected; }
    /** [message thread] The input port could not be bound at the last attempt or probe. */
    bool isInputPortBusy() const noexcept { return inputPortBusy; }
    /** [message thread] Millisecond-counter time of the last probe made by probeInputPort. */
    juce::int32 getLastPortProbeMs() const noexcept { return lastPortProbeMs; }
    /** [message thread] Binds a fresh socket to the applied input port, closes it at once and
        records whether that failed; remembers nowMs as the probe time. */
    void probeInputPort (juce::int32 nowMs);

    /** [message thread] Datagrams refused because they did not come from the output host. */
    std::uint64_t getRefusedSenderCount() const noexcept { return receiver.getRefusedSenderCount(); }

    /** The prefix of every address the controller reads and writes. */
    static constexpr const char* addressPrefix = "/wek/";

private:
    friend struct OscControllerTestAccess;

    void oscMessageReceived (const juce::OSCMessage& message) override;
    void oscBundleReceived (const juce::OSCBundle& bundle) override;
    void timerCallback() override;
    void handleAsyncUpdate() override;

    /** [message thread] Handles one element of a bundle: messages in order, bundles recursively. */
    void handleElement (const juce::OSCBundle::Element& element);
    /** [message thread] Reads the 64 slot target properties; true when any differs from the last
        reading (always on the first), which is then remembered. Allocates nothing when none does. */
    bool readSlotTargets();
    /** [message thread] Lists the parameters the remembered slot targets name, in the order of
        the state tree's entries. */
    void collectAssignedParameters();
    /** [message thread] Applies a checked plain value to the parameter with the given ID. */
    void applyValue (const juce::String& id, juce::RangedAudioParameter& parameter, float value);
    /** [message thread] Connects both ends for enabled settings; false when either fails. */
    bool connect (const OscSettings& settings, const juce::StringArray& hostAddresses);

    PluginProcessor& processor;
    /** Resolves the output host off the message thread, with a deadline. */
    OscHostLookup hostLookup;
    OscReceiver receiver { "WEK OSC receiver" };
    juce::OSCSender sender;

    OscSettings appliedSettings;
    OscSettings pendingSettings;
    juce::CriticalSection pendingLock;

    std::map<juce::String, float> lastSentValues;

    /** One parameter a slot targets, as feedback reports it. */
    struct AssignedParameter
    {
        juce::String id;
        juce::RangedAudioParameter* parameter = nullptr;
        /** Choices are reported counted from 1. */
        bool choice = false;
    };
    /** The slot target properties at the last reading (void before the first). */
    std::array<juce::var, 64> slotTargets;
    bool slotTargetsRead = false;
    /** The assigned parameters, and the state tree and its entry count they were listed from:
        feedback ticks reuse the list until the targets, the tree or its entries change. */
    std::vector<AssignedParameter> assignedParameters;
    juce::ValueTree assignedFromState;
    int assignedFromEntries = -1;
    bool receiverConnected = false, senderConnected = false;
    bool inputPortBusy = false;
    juce::int32 lastPortProbeMs = 0;

    /** The addresses the applied output host resolved to; the first is the feedback target. */
    juce::StringArray appliedHostAddresses;
    /** The slots' target property names, made once. */
    std::array<juce::Identifier, 64> slotKeys;

    JUCE_DECLARE_NON_COPYABLE (OscController)
};

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <optional>

/** The 64 host-automation slots: automatable parameters "host_slot_NN" that mirror any other
    parameter named by the state property "wek.host_slot.NN.target". Host automation of a slot moves
    its target (snapped to the target's legal values) and every change of the target moves the
    slot; gestures are mirrored both ways and every gesture opened here is closed here.

    Listener paths only try the lock. What they cannot apply at once is left in atomics and applied
    by the next sync on the message thread (the change callback asks for one). */
class HostSlots
{
public:
    static constexpr int numSlots = 64;
    /** Normalised values closer than this count as equal. */
    static constexpr float valueTolerance = 1.0e-7f;

    /** Reads a parameter's value for mirroring; nothing while the value may still be refused. */
    using SettledValue = std::function<std::optional<float> (const juce::AudioProcessorParameter&)>;

    /** [message thread] Binds the slot parameters of the state and reads the targets. A target
        whose value settledValue does not give is mirrored by a later sync. */
    HostSlots (juce::AudioProcessorValueTreeState& parameters, std::function<void()> changeCallback,
               SettledValue settledValue);
    /** [message thread] Ends every gesture held open, with the listener calls it causes ignored. */
    ~HostSlots();

    /** [any thread] "host_slot_" and the slot number i+1 in two digits. */
    static juce::String id (int index);
    /** [any thread] "wek.host_slot." + two digits + ".target". */
    static juce::Identifier key (int index);
    /** [any thread] Two letters: "A" + i / 26, then "A" + i mod 26. */
    static juce::String letter (int index);

    /** [message thread] Re-reads and validates the 64 target properties and re-binds the slots;
        removes invalid ones (empty, another slot, unknown, taken by a lower slot). A slot whose
        target stays the same keeps its pending host value and gestures. */
    void refresh();

    /** [any thread] Forgets every host value not yet applied (a restored state replaces them);
        pending gestures stay, so that every gesture still ends. */
    void dropPendingValues() noexcept;
    /** [message thread] Maps slot i onto the parameter with the given ID (an empty ID unmaps it). */
    void assign (int index, const juce::String& parameterId);
    /** [message thread] True when some slot's target property holds the ID. */
    bool assigned (const juce::String& parameterId) const;
    /** [message thread] The name of slot i's target, its raw ID when no parameter has it, or empty. */
    juce::String displayName (int index) const;
    /** [message thread] The text of slot i's target property; empty when unmapped or out of range. */
    juce::String targetId (int index) const;
    /** [message thread] Unmaps slot i and returns its parameter to 0; nothing for i outside 0..63. */
    void clear (int index);
    /** [message thread] Exchanges the targets of slots a and b; nothing when they are equal or either
        lies outside 0..63. */
    void swap (int a, int b);

    /** [any thread] Records a gesture of a slot parameter or of a target. Never waits. */
    void gestureChanged (int parameterIndex, bool starting) noexcept;
    /** [any thread] Records a new normalised value of any parameter; a slot's value becomes pending.
        Non-finite values are dropped. Never waits; applies at once only on the message thread. */
    void parameterValueChanged (int parameterIndex, float normalisedValue) noexcept;
    /** [any thread, message thread in practice] Applies pending gestures and values and mirrors every
        target to its slot. When another thread holds the lock it asks for a later sync instead. */
    void sync();

    /** The HostSlots lock; taken after the processor's state lock and before the parameter state's. */
    juce::CriticalSection& getLock() noexcept { return lock; }
    /** [any thread] Set while refresh or swap rewrites target properties. */
    bool isRefreshing() const noexcept { return refreshing.load(); }
    /** [any thread] True when the parameter index is that of a host-slot parameter. */
    bool isSlotParameter (int parameterIndex) const noexcept { return slotForParameterIndex (parameterIndex) >= 0; }
    /** [any thread] The parameter index of slot i's target, -1 when unmapped. */
    int getTargetIndex (int index) const noexcept;

private:
    /** Ends the gestures held open on slot i's parameter and on its target (caller holds the lock
        and has set syncing). */
    void endGestures (int index);
    /** The slot whose parameter has this index, or -1. */
    int slotForParameterIndex (int parameterIndex) const noexcept;
    /** Pending work that could not be applied here goes to the message thread; lockTaken says
        whether this call holds the lock (it is released). */
    void finishListenerCall (bool lockTaken);

    juce::AudioProcessorValueTreeState& parameters;
    std::function<void()> changeCallback;
    SettledValue settledValue;
    juce::CriticalSection lock;
    std::atomic<bool> syncing { false };
    std::atomic<bool> refreshing { false };

    std::array<juce::AudioProcessorParameter*, numSlots> slotParameters {};
    std::array<int, numSlots> slotParameterIndices {};
    std::array<juce::RangedAudioParameter*, numSlots> targets {};
    std::array<std::atomic<float>, numSlots> pendingValues;
    std::array<std::atomic<int>, numSlots> targetIndices;
    std::array<std::atomic<int>, numSlots> pendingGestures;
    std::array<bool, numSlots> slotGestureOpen {};
    std::array<bool, numSlots> targetGestureOpen {};

    JUCE_DECLARE_NON_COPYABLE (HostSlots)
};

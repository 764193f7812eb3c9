#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

/** The 64 host-automation slots: automatable parameters "host_slot_NN" that mirror any other
    parameter named by the state property "wek.host_slot.NN.target". */
class HostSlots
{
public:
    static constexpr int numSlots = 64;

    /** [message thread] Binds the slot parameters of the state and reads the targets. */
    HostSlots (juce::AudioProcessorValueTreeState& parameters, std::function<void()> changeCallback);
    ~HostSlots();

    /** [any thread] "host_slot_" and the slot number i+1 in two digits. */
    static juce::String id (int index);
    /** [any thread] "wek.host_slot." + two digits + ".target". */
    static juce::Identifier key (int index);
    /** [any thread] Two letters: "A" + i / 26, then "A" + i mod 26. */
    static juce::String letter (int index);

    /** [message thread] Re-reads and validates the 64 target properties and re-binds the slots. */
    void refresh();

private:
    juce::AudioProcessorValueTreeState& parameters;
    std::function<void()> changeCallback;

    JUCE_DECLARE_NON_COPYABLE (HostSlots)
};

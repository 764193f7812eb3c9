#include "processor/HostSlots.h"

HostSlots::HostSlots (juce::AudioProcessorValueTreeState& state, std::function<void()> callback)
    : parameters (state), changeCallback (std::move (callback))
{
    refresh();
}

HostSlots::~HostSlots() = default;

juce::String HostSlots::id (int index) { return "host_slot_" + juce::String::formatted ("%02d", index + 1); }

juce::Identifier HostSlots::key (int index)
{
    return juce::Identifier ("wek.host_slot." + juce::String::formatted ("%02d", index + 1) + ".target");
}

juce::String HostSlots::letter (int index)
{
    juce::String letters;
    letters << juce::String::charToString ((juce::juce_wchar) ('A' + index / 26))
            << juce::String::charToString ((juce::juce_wchar) ('A' + index % 26));
    return letters;
}

void HostSlots::refresh() {}

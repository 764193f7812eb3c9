/*
 * Test processor that owns a parameter state holding gain, choice, other and one float per host
 * slot, plus a HostSlots built on that state, and counts what its parameters report through the
 * listener callbacks. The constructor registers the rig on every parameter and the destructor
 * removes it, so the counters cover all parameters for the rig's whole life. Tests call
 * resetCounts after their setup, so that only the gesture under test is counted, and then read
 * gestureBegins, gestureEnds, valueChanges and changeOutsideGesture.
 */
#pragma once

#include "processor/HostSlots.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace wek::test
{
/** A processor with a parameter state holding a few parameters and the 64 host-slot parameters,
    recording every gesture and value change of its parameters as a host would see them. */
class ParameterRig : public juce::AudioProcessor, private juce::AudioProcessorParameter::Listener
{
public:
    // slots is built from state, which is initialised first because it is declared first. The
    // second lambda hands HostSlots each parameter's current normalised value, wrapped in an
    // optional.
    ParameterRig()
        : state (*this, nullptr, "WEK_PARAMETERS", createLayout()),
          slots (state, [] {}, [] (const juce::AudioProcessorParameter& parameter) { return std::optional<float> (parameter.getValue()); })
    {
        // Runs after state is built, so getParameters already holds every parameter in the layout,
        // host slots included.
        for (auto* parameter : getParameters())
            parameter->addListener (this);
    }

    ~ParameterRig() override
    {
        for (auto* parameter : getParameters())
            parameter->removeListener (this);
    }

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "gain", 1 }, "Gain",
                                                                 juce::NormalisableRange<float> (-60.0f, 12.0f), 0.0f));
        layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "choice", 1 }, "Choice",
                                                                  juce::StringArray { "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K" }, 0));
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "other", 1 }, "Other",
                                                                 juce::NormalisableRange<float> (0.0f, 1.0f), 0.0f));
        // One 0..1 float per slot, with HostSlots::id as both ID and name, so every slot key names
        // a real parameter in the state.
        for (int i = 0; i < HostSlots::numSlots; ++i)
            layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { HostSlots::id (i), 1 }, HostSlots::id (i),
                                                                     juce::NormalisableRange<float> (0.0f, 1.0f), 0.0f));
        return layout;
    }

    juce::RangedAudioParameter& parameter (const juce::String& id) { return *state.getParameter (id); }

    /** Gestures and value changes seen so far. */
    int gestureBegins = 0, gestureEnds = 0, valueChanges = 0;
    /** Whether a change arrived while no gesture was open. */
    bool changeOutsideGesture = false;
    // Begins minus ends since the last reset. It goes below zero if an end arrives with no begin.
    int openGestures = 0;

    // Clears only the counters and the flag. Parameter values and slot mappings stay as they are.
    void resetCounts() { gestureBegins = gestureEnds = valueChanges = openGestures = 0; changeOutsideGesture = false; }

    juce::AudioProcessorValueTreeState state;
    HostSlots slots;

    // AudioProcessor
    const juce::String getName() const override { return "rig"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "p"; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

private:
    void parameterValueChanged (int, float) override
    {
        ++valueChanges;
        // Sticky: once any change arrives while no gesture is open, the flag stays true until
        // resetCounts.
        changeOutsideGesture = changeOutsideGesture || openGestures == 0;
    }
    void parameterGestureChanged (int, bool starting) override
    {
        if (starting)
        {
            ++gestureBegins;
            ++openGestures;
        }
        else
        {
            ++gestureEnds;
            --openGestures;
        }
    }
};
} // namespace wek::test

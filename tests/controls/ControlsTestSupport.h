#pragma once

#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <vector>

namespace wek::test
{
/** Records, as a host would see them, the gestures and value changes of a processor's parameters,
    by parameter ID. */
struct HostRecorder : juce::AudioProcessorListener
{
    explicit HostRecorder (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostRecorder() override { processor.removeListener (this); }

    struct Event
    {
        char kind; // 'b' gesture begin, 'e' gesture end, 'v' value change
        juce::String id;
    };
    std::vector<Event> events;

    /** The events of one parameter as a string of kinds, e.g. "bve". */
    juce::String kindsFor (const juce::String& id) const
    {
        juce::String s;
        for (const auto& e : events)
            if (e.id == id)
                s << juce::String::charToString (e.kind);
        return s;
    }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { add ('v', index); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { add ('b', index); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { add ('e', index); }

private:
    void add (char kind, int index)
    {
        auto* parameter = dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[index]);
        events.push_back ({ kind, parameter != nullptr ? parameter->paramID : juce::String() });
    }

    juce::AudioProcessor& processor;
};

/** Sets a parameter to a real value as host automation would. */
inline void setReal (PluginProcessor& p, const juce::String& id, float value)
{
    auto* parameter = p.parameters.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** The current real value of a parameter. */
inline float real (PluginProcessor& p, const juce::String& id)
{
    return p.parameters.getRawParameterValue (id)->load();
}
} // namespace wek::test

#include "processor/PluginProcessor.h"

#include <cmath>

void PluginProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = parameters.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void PluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (auto xml = getXmlFromBinary (data, sizeInBytes))
        if (xml->hasTagName (parameters.state.getType()))
            parameters.replaceState (juce::ValueTree::fromXml (*xml));
}

void PluginProcessor::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) {}

void PluginProcessor::handleAsyncUpdate() {}

void PluginProcessor::parameterValueChanged (int parameterIndex, float newValue)
{
    if (! std::isfinite (newValue))
    {
        // Put the last finite value back before the parameter state's adapter reads the parameter.
        auto* parameter = getParameters()[parameterIndex];
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (auto* raw = parameters.getRawParameterValue (ranged->getParameterID()))
                ranged->setValueNotifyingHost (ranged->convertTo0to1 (raw->load()));
        return;
    }
}

void PluginProcessor::parameterGestureChanged (int, bool) {}

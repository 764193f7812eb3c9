#include "processor/PluginProcessor.h"

void PluginProcessor::feedCorrelation (const juce::AudioBuffer<float>& chunk, bool playStart) noexcept
{
    juce::ignoreUnused (chunk, playStart);
}

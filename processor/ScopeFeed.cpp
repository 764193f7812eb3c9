#include "processor/PluginProcessor.h"

void PluginProcessor::feedScope (const juce::AudioBuffer<float>& chunk, bool playStart) noexcept
{
    juce::ignoreUnused (chunk, playStart);
}

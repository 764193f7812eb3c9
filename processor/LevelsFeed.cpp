#include "processor/PluginProcessor.h"

void PluginProcessor::feedLevels (const juce::AudioBuffer<float>& chunk, bool playStart, bool transportStopped) noexcept
{
    juce::ignoreUnused (chunk, playStart, transportStopped);
}

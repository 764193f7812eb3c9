#include "processor/PluginProcessor.h"

void PluginProcessor::feedSpectrum (const juce::AudioBuffer<float>& chunk, bool playStart) noexcept
{
    juce::ignoreUnused (chunk, playStart);
}

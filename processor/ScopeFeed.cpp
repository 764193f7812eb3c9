#include "processor/PluginProcessor.h"

// The scope page's realtime feed: one call per chunk of the gained, sanitised work buffer. The
// settings are read once per chunk; the store has no paused flag (the scope view freezes itself).
void PluginProcessor::feedScope (const juce::AudioBuffer<float>& chunk, bool playStart) noexcept
{
    juce::ignoreUnused (playStart);
    constexpr auto relaxed = std::memory_order_relaxed;

    wek::MultibandScop::ChunkSettings settings;
    if (auto* count = getRawParameterValue ("scop/cross-count"))
        settings.crossoverCount = count->load (relaxed);
    for (std::size_t i = 0; i < settings.crossoverFrequencies.size(); ++i)
        if (auto* frequency = getRawParameterValue (crossoverParameterIds[i]))
            settings.crossoverFrequencies[i] = (double) frequency->load (relaxed);
    if (auto* slope = getRawParameterValue ("scop/slope"))
        settings.slope = slope->load (relaxed);

    scopeStore.writeChunk (chunk.getArrayOfReadPointers(), chunk.getNumChannels(), chunk.getNumSamples(), settings);
}

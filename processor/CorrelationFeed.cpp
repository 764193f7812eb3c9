/*
 * Reads the correlation settings from the current parameter values and hands them, with the audio
 * chunk, to the correlation processor.
 */
#include "processor/PluginProcessor.h"

#include "engines/ParameterValues.h"

void PluginProcessor::feedCorrelation (const juce::AudioBuffer<float>& chunk, bool playStart) noexcept
{
    // Every "corr/phase/" ID resolves to the copy of the selected mode.
    using wek::dsp::valueOr;
    wek::corr::CorrProcessor::RealtimeSettings settings;
    // When the parameter is missing, valueOr supplies 2. The value is then rounded to an index
    // clamped to 0..5.
    settings.sizeIndex = wek::dsp::roundedIndex (valueOr (getRawParameterValue ("corr/phase/fft-size"), 2.0f), 0, 5);
    settings.overlap = valueOr (getRawParameterValue ("corr/phase/fft-overlap"), 0.75f);
    settings.averageTimeMs = valueOr (getRawParameterValue ("corr/phase/avg-time"), 500.0f);
    settings.mode = wek::dsp::roundedIndex (valueOr (getRawParameterValue ("corr/mode"), 0.0f), 0, 2);
    // A switch-like value turns on at 0.5 or above.
    settings.clearOnPlay = valueOr (getRawParameterValue ("corr/phase/clear-on-play"), 0.0f) >= 0.5f;

    corrProcessor.processRealtimeChunk (chunk, settings, playStart);
}

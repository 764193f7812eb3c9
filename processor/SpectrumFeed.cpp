/*
 * Fills the spectrum processor's realtime settings from the current parameter values, once per
 * chunk, and hands the chunk, those settings and the play-start flag on to the spectrum processor.
 */
#include "processor/PluginProcessor.h"

#include "engines/ParameterValues.h"

void PluginProcessor::feedSpectrum (const juce::AudioBuffer<float>& chunk, bool playStart) noexcept
{
    // The "spec/freq/" IDs resolve to their "spec/map/" copies while the map view is selected.
    using wek::dsp::valueOr;
    wek::spec::SpecProcessor::RealtimeSettings settings;
    // A choice or toggle value of 0.5 or more counts as selected; the clear-on-play flag below
    // uses the same threshold.
    settings.mapView = valueOr (getRawParameterValue ("spec/view"), 0.0f) >= 0.5f;
    settings.sizeIndex = wek::dsp::roundedIndex (valueOr (getRawParameterValue ("spec/freq/fft-size"), 2.0f), 0, 5);
    settings.overlap = valueOr (getRawParameterValue ("spec/freq/fft-overlap"), 0.75f);
    settings.averageTimeMs = valueOr (getRawParameterValue ("spec/freq/avg-time"), 500.0f);
    settings.timeOverlapIndex = wek::dsp::roundedIndex (valueOr (getRawParameterValue ("spec/map/time-overlap"), 0.0f), 0, 4);
    settings.clearOnPlay = valueOr (getRawParameterValue ("spec/freq/clear-on-play"), 0.0f) >= 0.5f;

    specProcessor.processRealtimeChunk (chunk, settings, playStart);
}

#include "processor/PluginProcessor.h"

#include "engines/ParameterValues.h"

namespace
{
using wek::dsp::valueOr;

/** A visibility switch: on at 0.5 and above, and on when the parameter does not exist. */
bool isOn (const std::atomic<float>* parameter) noexcept
{
    return valueOr (parameter, 1.0f) >= 0.5f;
}
} // namespace

void PluginProcessor::feedLevels (const juce::AudioBuffer<float>& chunk, bool playStart, bool transportStopped) noexcept
{
    using Options = wek::lvls::LvlsProcessor::ProcessingOptions;

    if (playStart && isOn (getRawParameterValue ("lvls/clear-on-play")))
    {
        for (auto* meter : { &peakRmsMeter, &loudnessMeter, &metricsMeter })
        {
            meter->resetRequested.store (true);
            meter->resetGeneration.fetch_add (1);
            meter->frameCounter.fetch_add (1);
        }
    }

    const auto rmsWindowMs = valueOr (getRawParameterValue ("lvls/peak-rms/rms-window"), 300.0f);
    const auto peakHoldMs = valueOr (getRawParameterValue ("lvls/peak-rms/peak-hold"), 1000.0f);

    // Each visibility is read just before its meter runs; a hidden part gets no option and so
    // keeps its last readings.
    Options peakRms;
    peakRms.peaksAndRms = isOn (getRawParameterValue ("lvls/peak-rms/visible"));
    peakRmsMeter.processBlock (chunk, rmsWindowMs, peakHoldMs, transportStopped, peakRms);

    Options loudness;
    loudness.loudness = isOn (getRawParameterValue ("lvls/loudness/visible"));
    loudnessMeter.processBlock (chunk, 300.0f, 1000.0f, transportStopped, loudness);

    Options metrics;
    metrics.peaksAndRms = metrics.metrics = isOn (getRawParameterValue ("lvls/metrics/visible"));
    metricsMeter.processBlock (chunk, rmsWindowMs, 1000.0f, transportStopped, metrics);
}

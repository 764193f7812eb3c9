#include "views/OfflineSpecView.h"

#include "offline/AnalysisResult.h"
#include "processor/PluginProcessor.h"
#include "ui/Palette.h"
#include "ui/UiEnvironment.h"
#include "views/RealtimeSpecView.h"
#include "views/SpecDisplay.h"

#include <algorithm>
#include <cmath>

namespace wek::spec
{
OfflineSpecView::OfflineSpecView (PluginProcessor& processorToUse, const std::vector<SpectrumSnapshot>& slots)
    : processor (processorToUse), snapshots (slots)
{
    setName ("spec-offline-graph");
    if (const auto result = processor.getAnalysisResult())
    {
        shownGeneration = result->generation;
        hadResult = true;
    }
    ui::uiEnvironment().startTimer (*this, 1000 / 60);
}

OfflineSpecView::~OfflineSpecView() { ui::uiEnvironment().stopTimer (*this); }

void OfflineSpecView::timerCallback()
{
    if (! ui::uiEnvironment().isShowing (*this))
        return;
    const auto result = processor.getAnalysisResult();
    const auto generation = result != nullptr ? result->generation : 0;
    if (generation == shownGeneration && (result != nullptr) == hadResult)
        return;
    shownGeneration = generation;
    hadResult = result != nullptr;
    repaint();
}

void OfflineSpecView::paint (juce::Graphics& g)
{
    g.fillAll (ui::windowBackground);
    const auto result = processor.getAnalysisResult();
    if (result == nullptr || result->spec == nullptr || ! (result->specSampleRate > 0.0))
        return;

    const auto read = [this] (const char* id, float fallback)
    {
        const auto* value = processor.getRawParameterValue (id);
        return value != nullptr ? value->load (std::memory_order_relaxed) : fallback;
    };
    const auto settings = display::CurveSettings::fromProcessor (processor);
    const auto area = getLocalBounds().toFloat();
    for (const auto& slot : snapshots)
        if (slot.visible && slot.hasData)
            display::drawSpec (settings, g, slot.curveA, slot.fftSize, slot.sampleRate, area, juce::Colour (slot.colour),
                               ui::dark, false, slot.gainDb);

    const auto channels = monitorChannels (read ("spec/freq/monitor-mode", 0.0f));
    const auto fftSize = result->spec->publishedLiveFftSize.load();
    const auto bins = fftSize >= 1 ? (size_t) std::min (fftSize / 2 + 1, SpecProcessor::maxBins) : (size_t) 0;
    const auto drawGraph = [&] (int view, const char* typeId, const char* colourId)
    {
        const auto* source = read (typeId, 0.0f) >= 0.5f ? result->spec->publishedMaximum (view)
                                                         : result->spec->publishedAverage (view);
        curve.resize (bins);
        for (size_t k = 0; k < bins; ++k)
            curve[k] = source[k].load (std::memory_order_relaxed);
        const auto colour = ui::graphColour ((int) std::lround (std::clamp (read (colourId, 8.0f), 0.0f, 10.0f)));
        display::drawSpec (settings, g, curve, fftSize, result->specSampleRate, area, colour, colour.withAlpha (0.5f),
                           true, 0.0f);
    };
    if (read ("spec/freq/graph-2", 1.0f) >= 0.5f)
        drawGraph (channels.second, "spec/freq/graph-2-type", "spec/freq/graph-2-color");
    drawGraph (channels.first, "spec/freq/graph-1-type", "spec/freq/graph-1-color");
}
} // namespace wek::spec

#pragma once

#include "views/SpectrumSnapshot.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <vector>

class PluginProcessor;

namespace wek::spec
{
/** The spectrum page's offline view: draws the mean spectrum of the processor's current offline
    analysis result (graph 1's channel view and type, graph 2's below it when the monitor mode is a
    pair) over the snapshot curves, and nothing but its background while there is no result with a
    spectrum. Polls the result on a 60 Hz timer and repaints only when its generation changed.
    Message thread only. */
class OfflineSpecView : public juce::Component, private juce::Timer
{
public:
    /** [message thread] Takes the current result and starts the 60 Hz timer. */
    OfflineSpecView (PluginProcessor& processor, const std::vector<SpectrumSnapshot>& snapshots);
    ~OfflineSpecView() override;

    void paint (juce::Graphics&) override;

private:
    void timerCallback() override;

    PluginProcessor& processor;
    const std::vector<SpectrumSnapshot>& snapshots;
    std::uint64_t shownGeneration = 0;
    bool hadResult = false;
    std::vector<float> curve;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OfflineSpecView)
};
} // namespace wek::spec

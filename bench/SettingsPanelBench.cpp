#include "BenchSupport.h"
#include "processor/PluginProcessor.h"
#include "settings/SettingsPanel.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace
{
constexpr int referenceComponents = 200;

/** The reference of the construction: 200 sliders, the value model every tile keeps, built and
    added to one parent. */
void BM_SettingsPanelConstructReference (benchmark::State& state)
{
    for (auto _ : state)
    {
        juce::Component parent;
        std::vector<std::unique_ptr<juce::Slider>> sliders;
        for (int i = 0; i < referenceComponents; ++i)
        {
            sliders.push_back (std::make_unique<juce::Slider>());
            parent.addAndMakeVisible (*sliders.back());
        }
        benchmark::DoNotOptimize (parent.getNumChildComponents());
    }
}

/** The whole panel on a real processor: every tile, its binding and its re-binding timer. */
void BM_SettingsPanelConstruct (benchmark::State& state)
{
    PluginProcessor processor;
    for (auto _ : state)
    {
        SettingsPanel panel (processor);
        benchmark::DoNotOptimize (panel.rowsHolder.getNumChildComponents());
    }
}

/** The reference of the layout: 200 plain components given new bounds. */
void BM_SettingsPanelLayoutReference (benchmark::State& state)
{
    juce::Component parent;
    std::vector<std::unique_ptr<juce::Component>> children;
    for (int i = 0; i < referenceComponents; ++i)
    {
        children.push_back (std::make_unique<juce::Component>());
        parent.addAndMakeVisible (*children.back());
    }
    int shift = 0;
    for (auto _ : state)
    {
        shift = 1 - shift;
        for (int i = 0; i < referenceComponents; ++i)
            children[(size_t) i]->setBounds (88 * i + shift, 0, 80, 80);
    }
}

/** resized over every tile, alternating two widths so that every layout moves the rows. */
void BM_SettingsPanelLayout (benchmark::State& state)
{
    PluginProcessor processor;
    SettingsPanel panel (processor);
    panel.setBounds (0, 0, 1200, 900);
    int width = 1200;
    for (auto _ : state)
    {
        width = width == 1200 ? 1201 : 1200;
        panel.setSize (width, 900);
    }
}
} // namespace

BENCHMARK (BM_SettingsPanelConstructReference)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SettingsPanelConstruct)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SettingsPanelLayoutReference)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_SettingsPanelLayout)->Unit (benchmark::kMicrosecond);
WEK_BENCH_RATIO ("BM_SettingsPanelConstruct", "BM_SettingsPanelConstructReference");
WEK_BENCH_RATIO ("BM_SettingsPanelLayout", "BM_SettingsPanelLayoutReference");

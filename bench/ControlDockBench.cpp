#include "BenchSupport.h"
#include "processor/PluginProcessor.h"
#include "settings/ControlDock.h"
#include "settings/SettingsPanel.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace
{
constexpr int pinnedControls = 16;

/** Pins the first controls of the panel that can be pinned, up to count. */
int pinControls (SettingsPanel& panel, int count)
{
    int pinned = 0;
    for (auto* control : panel.settingsControls())
    {
        if (pinned == count)
            break;
        std::function<void()> toggle;
        if (auto* tile = dynamic_cast<ParameterControl*> (control))
            toggle = tile->getValueBox().onToggleMark;
        else if (auto* button = dynamic_cast<ControlButton*> (control))
            toggle = button->onToggleMark;
        else if (auto* box = dynamic_cast<wek::ui::NumericValueBox*> (control))
            toggle = box->onToggleMark;
        if (toggle && (bool) control->getProperties().getWithDefault ("dockAllowed", true))
        {
            toggle();
            ++pinned;
        }
    }
    return pinned;
}

/** The floor of any pass over the candidates: 200 components, each asked for two properties. */
void BM_DockRefreshReference (benchmark::State& state)
{
    juce::Component parent;
    std::vector<std::unique_ptr<juce::Component>> children;
    for (int i = 0; i < 200; ++i)
    {
        children.push_back (std::make_unique<juce::Component>());
        children.back()->getProperties().set ("dockSelectionKey", "wek.settings.selected." + juce::String (i));
        parent.addAndMakeVisible (*children.back());
    }
    for (auto _ : state)
    {
        int found = 0;
        for (auto& child : children)
            found += (bool) child->getProperties().getWithDefault ("dockAllowed", true)
                     && child->getProperties()["dockSelectionKey"].toString().isNotEmpty();
        benchmark::DoNotOptimize (found);
    }
}

/** One refresh of a dock with 16 pinned controls among all of the panel's candidates, the clones
    in place (the steady state of the 30 Hz timer). */
void BM_DockRefresh (benchmark::State& state)
{
    PluginProcessor processor;
    SettingsPanel panel (processor);
    panel.setBounds (0, 0, 1200, 800);
    ControlDock dock (processor, panel);
    dock.setBounds (0, 0, 6 * 88, 100);
    const auto pinned = pinControls (panel, pinnedControls);
    dock.refresh();
    for (auto _ : state)
        dock.refresh();
    state.counters["pinned"] = (double) pinned;
    state.counters["clones"] = (double) dock.getItems().size();
    state.counters["candidates"] = (double) panel.settingsControls().size();
}

/** The floor of a mirroring pass: 200 tiles made visible and 40 raw parameter values read. */
void BM_MirrorTickReference (benchmark::State& state)
{
    PluginProcessor processor;
    juce::Component parent;
    std::vector<std::unique_ptr<juce::Component>> children;
    for (int i = 0; i < 200; ++i)
    {
        children.push_back (std::make_unique<juce::Component>());
        parent.addAndMakeVisible (*children.back());
    }
    auto* value = processor.parameters.getRawParameterValue ("mode");
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (auto& child : children)
            child->setVisible (true);
        for (int i = 0; i < 40; ++i)
            sum += value->load();
        benchmark::DoNotOptimize (sum);
    }
}

/** One tick of the panel's 15 Hz mirroring with nothing to change. */
void BM_MirrorTick (benchmark::State& state)
{
    PluginProcessor processor;
    SettingsPanel panel (processor);
    panel.setBounds (0, 0, 1200, 800);
    panel.refreshExternalState();
    for (auto _ : state)
        panel.refreshExternalState();
}
} // namespace

BENCHMARK (BM_DockRefreshReference)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_DockRefresh)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_MirrorTickReference)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_MirrorTick)->Unit (benchmark::kMicrosecond);
WEK_BENCH_RATIO ("BM_DockRefresh", "BM_DockRefreshReference");
WEK_BENCH_RATIO ("BM_MirrorTick", "BM_MirrorTickReference");

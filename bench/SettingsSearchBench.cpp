// One keystroke in the settings search over the whole panel, the 64 host slots and 64 snapshots:
// the candidate list is rebuilt from the component trees, filtered, sorted and laid out, beside
// the bare substring test over the same titles.
#include "BenchSupport.h"
#include "processor/PluginProcessor.h"
#include "settings/SettingsPanel.h"
#include "settings/SlotsPanel.h"
#include "views/SnapshotsWindowContent.h"
#include "views/SpecView.h"

#include <benchmark/benchmark.h>

namespace
{
using Search = wek::ui::SettingsSearch;

/** The settings panel with the slots panel and a snapshots page of 64 snapshots as extra results. */
struct SearchScene
{
    SearchScene()
    {
        snapshots.setBounds (0, 0, 520, 10);
        for (int i = 0; i < 64; ++i)
            snapshots.addSnapshotRow();
        snapshots.setVisible (true);
        slots.setVisible (true);
        panel.extraSearchResults = [this] (std::vector<Search::Result>& results)
        {
            Search::appendControls (results, slots, "SLOTS", Search::Page::slots);
            Search::appendControls (results, snapshots, "SNAP SHOTS", Search::Page::snapshots);
        };
        panel.setBounds (0, 0, 1200, 900);
        panel.searchBox.beginEdit();
    }

    std::vector<Search::Result> candidates() { return panel.searchBox.resultsProvider(); }

    juce::ScopedJuceInitialiser_GUI gui;
    PluginProcessor processor;
    SettingsPanel panel { processor };
    SlotsPanel slots { *processor.hostSlots };
    SpecView page { processor };
    wek::spec::SnapshotsWindowContent snapshots { page };
};

/** Alternates the query between a prefix and the word, as typing and deleting one letter does. */
void BM_SearchKeystroke (benchmark::State& state)
{
    SearchScene scene;
    auto& field = static_cast<juce::TextEditor&> (scene.panel.searchBox.getInput());
    if (scene.candidates().size() < 64 + 64 + 100)
        state.SkipWithError ("the scene lacks candidates");
    bool longer = false;
    for (auto _ : state)
    {
        longer = ! longer;
        field.setText (longer ? "SLO" : "SL", false);
        scene.panel.searchBox.refreshMatches();
        benchmark::DoNotOptimize (scene.panel.searchBox.getNumResults());
    }
    state.counters["candidates"] = (double) scene.candidates().size();
}
BENCHMARK (BM_SearchKeystroke)->Unit (benchmark::kMillisecond)->UseRealTime();

/** The reference: the substring test alone over the same match texts, already collected. */
void BM_SearchKeystrokeReference (benchmark::State& state)
{
    SearchScene scene;
    std::vector<juce::String> titles;
    for (const auto& candidate : scene.candidates())
        titles.push_back (candidate.matchText);
    bool longer = false;
    for (auto _ : state)
    {
        longer = ! longer;
        const juce::String query (longer ? "SLO" : "SL");
        int hits = 0;
        for (const auto& title : titles)
            hits += title.contains (query) ? 1 : 0;
        benchmark::DoNotOptimize (hits);
    }
}
BENCHMARK (BM_SearchKeystrokeReference)->Unit (benchmark::kMillisecond)->UseRealTime();

WEK_BENCH_RATIO ("BM_SearchKeystroke/real_time", "BM_SearchKeystrokeReference/real_time");
} // namespace

// Opening the editor: construction (pages, settings panel, snapshots content, handles), layout at
// 1300 x 720 and one paint into an image, headless. The reference builds, lays out and paints the
// four pages alone, so the ratio is what the editor shell adds.
#include "BenchSupport.h"

#include "editor/PluginEditor.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int width = 1300, height = 720;

void BM_EditorOpen (benchmark::State& state)
{
    PluginProcessor processor;
    processor.setLastEditorSize (width, height);
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        PluginEditor editor (processor);
        editor.setVisible (true);
        juce::Graphics g (image);
        editor.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (editor.getWidth());
    }
}
BENCHMARK (BM_EditorOpen)->Unit (benchmark::kMillisecond);

void BM_EditorPagesOpenReference (benchmark::State& state)
{
    PluginProcessor processor;
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Component holder;
        ScopView scope (processor);
        SpecView spectrum (processor);
        CorrView correlation (processor);
        LvlsView levels (processor);
        for (juce::Component* page : { (juce::Component*) &scope, (juce::Component*) &spectrum, (juce::Component*) &correlation,
                                       (juce::Component*) &levels })
        {
            holder.addChildComponent (page);
            page->setBounds (8, 8, width - 16, height - 16);
        }
        spectrum.setVisible (true);
        holder.setBounds (0, 0, width, height);
        holder.setVisible (true);
        juce::Graphics g (image);
        holder.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (holder.getWidth());
    }
}
BENCHMARK (BM_EditorPagesOpenReference)->Unit (benchmark::kMillisecond);
WEK_BENCH_RATIO ("BM_EditorOpen", "BM_EditorPagesOpenReference");
} // namespace

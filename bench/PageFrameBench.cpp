// One frame of the editor at 1600 x 900 on each display: stereo pink noise through the real
// processor, the ticks that fall due in one 60 Hz frame (the page's own timers and the editor's),
// then the paint of exactly what those ticks invalidated, as the window's repaint would do it.
// The editor sits in a desktop window (its views tick only while they show), so the benchmark
// needs an X display (Xvfb); the repaints are collected on the window's component and painted
// into an image instead of the window.
#include "BenchSupport.h"

#include "editor/PluginEditor.h"
#include "tests/support/PinkNoise.h"
#include "tests/support/RepaintCollector.h"
#include "tests/support/SetParameter.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
constexpr int width = 1600, height = 900;
constexpr double sampleRate = 48000.0;
constexpr int samplesPerFrame = 800; // 1/60 s

using PinkNoise = wek::test::StereoPinkNoise;

/** The displays the editor has, as "module" and "spec/view" select them. */
struct Display
{
    const char* name;
    float module, specView;
};
constexpr Display displays[] = { { "spectrum", 0.0f, 0.0f }, { "spectrogram", 0.0f, 1.0f }, { "correlation", 1.0f, 0.0f },
                                 { "levels", 2.0f, 0.0f }, { "scope", 3.0f, 0.0f } };

struct PageFrameRig
{
    PluginProcessor processor;
    std::unique_ptr<PluginEditor> editor;
    juce::Component window;
    wek::test::RepaintCollector* collector = nullptr;
    juce::AudioBuffer<float> block { 2, samplesPerFrame };
    juce::MidiBuffer midi;
    PinkNoise noise;
    juce::Image image { juce::Image::ARGB, width, height, true, juce::SoftwareImageType() };
    int frame = 0;

    explicit PageFrameRig (const Display& display)
    {
        wek::test::setPlainValue (processor, "module", display.module);
        wek::test::setPlainValue (processor, "spec/view", display.specView);
        processor.setLastEditorSize (width, height);
        processor.prepareToPlay (sampleRate, samplesPerFrame);
        editor = std::make_unique<PluginEditor> (processor);
        // The spectrogram advances by its clock: one frame of it per iteration, however fast they run.
        editor->getSpecView().realtimeView.clock = [this] { return 1000.0 + frame * 1000.0 / 60.0; };
        window.setSize (width, height);
        window.addAndMakeVisible (*editor);
        window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        window.setVisible (true);
        for (int i = 0; i < 100 && ! editor->isShowing(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        // From here on the window hears of no repaint: the benchmark paints what is collected.
        collector = new wek::test::RepaintCollector (window);
        window.setCachedComponentImage (collector);
        for (int i = 0; i < 120; ++i) // two seconds of signal: meters, averages and history settle
            step();
    }
    ~PageFrameRig()
    {
        window.setCachedComponentImage (nullptr);
        window.removeChildComponent (editor.get());
        window.removeFromDesktop();
        editor.reset();
        processor.releaseResources();
    }

    void feed()
    {
        noise.fill (block);
        processor.processBlock (block, midi);
    }

    /** The ticks due in this 60 Hz frame: 60 Hz views every frame, 30 Hz every second, 20 Hz every
        third, the editor's 15 Hz every fourth. */
    void tick()
    {
        auto& spec = editor->getSpecView();
        auto& scope = editor->getScopView().getRealtimeView();
        const auto due = [this] (int every) { return frame % every == 0; };
        if (spec.isShowing())
        {
            spec.realtimeView.tick();
            if (due (3))
                spec.tick();
        }
        if (scope.isShowing())
            scope.tick();
        if (due (2))
        {
            if (editor->getCorrView().isShowing())
                editor->getCorrView().tick();
            if (editor->getLvlsView().isShowing())
                editor->getLvlsView().update();
        }
        if (due (4))
            editor->timerCallback();
        ++frame;
    }

    /** Paints what the ticks invalidated, as the window's repaint does; returns the painted share
        of the window. */
    double paint() { return collector->paintInto (*editor, image); }

    void step()
    {
        feed();
        tick();
        paint();
    }
};

void BM_PageFrame (benchmark::State& state)
{
    if (std::getenv ("DISPLAY") == nullptr)
    {
        state.SkipWithError ("needs an X display (run under xvfb-run)");
        return;
    }
    PageFrameRig rig (displays[state.range (0)]);
    double painted = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        rig.feed();
        state.ResumeTiming();
        rig.tick();
        painted += rig.paint();
    }
    state.SetLabel (displays[state.range (0)].name);
    // The share of the window painted per frame, and what one frame costs as a share of one core at
    // 60 frames a second.
    state.counters["painted"] = benchmark::Counter (painted, benchmark::Counter::kAvgIterations);
}
BENCHMARK (BM_PageFrame)->DenseRange (0, 4)->Unit (benchmark::kMicrosecond);

/** The reference at the frame's own size: filling a 1600 x 900 ARGB image once. */
void BM_FillFrameReference (benchmark::State& state)
{
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colours::grey);
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BM_FillFrameReference)->Unit (benchmark::kMicrosecond);
} // namespace

WEK_BENCH_RATIO ("BM_PageFrame/0", "BM_FillPageReference");
WEK_BENCH_RATIO ("BM_PageFrame/1", "BM_FillPageReference");
WEK_BENCH_RATIO ("BM_PageFrame/2", "BM_FillPageReference");
WEK_BENCH_RATIO ("BM_PageFrame/3", "BM_FillPageReference");
WEK_BENCH_RATIO ("BM_PageFrame/4", "BM_FillPageReference");
WEK_BENCH_RATIO ("BM_PageFrame/0", "BM_FillFrameReference");
WEK_BENCH_RATIO ("BM_PageFrame/1", "BM_FillFrameReference");
WEK_BENCH_RATIO ("BM_PageFrame/2", "BM_FillFrameReference");
WEK_BENCH_RATIO ("BM_PageFrame/3", "BM_FillFrameReference");
WEK_BENCH_RATIO ("BM_PageFrame/4", "BM_FillFrameReference");

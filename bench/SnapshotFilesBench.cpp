// Bulk import of 100 snapshot files of FFT 16384 with two curves through the snapshots window, as
// IMPORT ALL runs it (a slot added, named, coloured and filled per file, the state persisted after
// each step), beside reading the same files into a scratch store that never persists.
#include "BenchSupport.h"
#include "processor/PluginProcessor.h"
#include "views/SnapshotFiles.h"
#include "views/SnapshotsWindowContent.h"
#include "views/SpecView.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace wek::spec;

constexpr int fileCount = 100;

/** Answers the bulk import chooser with the prepared files. */
struct FixedChoice : SnapshotFileDialogs
{
    juce::Array<juce::File> files;
    void choose (const Chooser&, std::function<void (const juce::Array<juce::File>&)> done) override { done (files); }
    void inform (const juce::String&, const juce::String&) override {}
    void confirm (const juce::String&, const juce::String&, std::function<void (bool)> done) override { done (false); }
};

/** 100 files of FFT 16384 with two curves in a temporary folder. */
struct Files
{
    juce::TemporaryFile folderName;
    juce::File folder = folderName.getFile();
    juce::Array<juce::File> files;

    Files()
    {
        folder.createDirectory();
        SnapshotStore scratch;
        auto& slot = scratch.snapshots.emplace_back();
        slot.fftSize = 16384;
        slot.sampleRate = 48000.0;
        slot.hasSecondCurve = slot.hasData = true;
        juce::Random random (3);
        for (int k = 0; k <= 8192; ++k)
        {
            slot.curveA.push_back (-40.0f + 20.0f * random.nextFloat());
            slot.curveB.push_back (-50.0f + 20.0f * random.nextFloat());
        }
        for (int i = 0; i < fileCount; ++i)
        {
            scratch.snapshots[0].name = "TAKE " + juce::String (i);
            files.add (folder.getChildFile ("take" + juce::String (i) + ".weksnapshot"));
            snapshot_files::exportSnapshotToFile (scratch, 0, files.getLast());
        }
    }
    ~Files() { folder.deleteRecursively(); }
};

void BM_SnapshotBulkImport100 (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    Files prepared;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto processor = std::make_unique<PluginProcessor>();
        auto page = std::make_unique<SpecView> (*processor);
        auto dialogs = std::make_unique<FixedChoice>();
        dialogs->files = prepared.files;
        auto content = std::make_unique<SnapshotsWindowContent> (*page, std::move (dialogs));
        content->setBounds (0, 0, 520, 10);
        state.ResumeTiming();

        content->beginBulkSnapshotImport();
        benchmark::DoNotOptimize (page->snapshotStore.snapshots.size());

        state.PauseTiming();
        if (page->snapshotStore.snapshots.size() != (size_t) fileCount)
            state.SkipWithError ("not every file was imported");
        content.reset();
        page.reset();
        processor.reset();
        state.ResumeTiming();
    }
}
BENCHMARK (BM_SnapshotBulkImport100)->Unit (benchmark::kMillisecond)->UseRealTime();

void BM_SnapshotFileRead100 (benchmark::State& state)
{
    Files prepared;
    for (auto _ : state)
    {
        SnapshotStore scratch;
        scratch.snapshots.resize ((size_t) fileCount);
        for (int i = 0; i < fileCount; ++i)
            benchmark::DoNotOptimize (snapshot_files::importSnapshotFromFile (scratch, (std::uint64_t) i, prepared.files[i]));
    }
}
BENCHMARK (BM_SnapshotFileRead100)->Unit (benchmark::kMillisecond)->UseRealTime();

WEK_BENCH_RATIO ("BM_SnapshotBulkImport100/real_time", "BM_SnapshotFileRead100/real_time");
} // namespace

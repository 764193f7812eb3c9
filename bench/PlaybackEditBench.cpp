#include "BenchSupport.h"
#include "offline/DocumentController.h"
#include "offline/PlaybackRenderer.h"
#include "platform/ara/AraTestHost.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

namespace
{
constexpr int blockSize = 512;
constexpr double renderRate = 48000.0;
constexpr double blockMs = blockSize * 1000.0 / renderRate;

using Clock = std::chrono::steady_clock;

double msSince (Clock::time_point start) { return std::chrono::duration<double, std::milli> (Clock::now() - start).count(); }

struct Extension : juce::AudioProcessorARAExtension
{
};

/** A document of stereo 48 kHz sources, one modification each, and an instance bound as playback
    renderer. */
struct Document
{
    Document (int sources, double sourceSeconds)
    {
        for (int k = 0; k < sources; ++k)
        {
            wek::ara::TestHost::AudioSourceSpec spec;
            spec.persistentId = spec.name = "s" + std::to_string (k);
            spec.sampleRate = renderRate;
            spec.samples.setSize (2, (int) (renderRate * sourceSeconds));
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < spec.samples.getNumSamples(); ++i)
                    spec.samples.setSample (c, i, (float) (0.01 * std::sin (0.01 * i * (c + 1) + k)));
            modifications.push_back (host.addAudioModification (host.addAudioSource (std::move (spec)), "m" + std::to_string (k)));
        }
        host.bind (extension, ARA::kARAPlaybackRendererRole);
        renderer = extension.getPlaybackRenderer<wek::offline::PlaybackRenderer>();
    }
    ~Document() { renderer->releaseResources(); }

    juce::ARAPlaybackRegion* addRegion (int source, double start, double duration, double sourceStart = 0.0)
    {
        return host.addPlaybackRegion (modifications[(size_t) source], nullptr, start, duration, sourceStart, duration);
    }

    wek::ara::TestHost host { createARAFactory() };
    Extension extension;
    wek::offline::PlaybackRenderer* renderer = nullptr;
    std::vector<juce::ARAAudioModification*> modifications;
};

/** Assigns a region of a source nothing plays yet, or withdraws it again (every other iteration),
    in a document of range(0) sources with one region each while the renderer plays 20 of them;
    timed from the host's call until it returns with the new render plan published. */
void BM_RegionChange (benchmark::State& state)
{
    const auto sources = (int) state.range (0);
    constexpr int played = 20;
    Document document (sources, 0.1);
    std::vector<juce::ARAPlaybackRegion*> regions;
    for (int k = 0; k < sources; ++k)
        regions.push_back (document.addRegion (k, 0.05 * (k % 100), 0.1));
    for (int k = 0; k < played; ++k)
        document.renderer->addPlaybackRegion (regions[(size_t) k]);
    document.renderer->prepareToPlay (renderRate, blockSize, 2, juce::AudioProcessor::ProcessingPrecision::singlePrecision);
    const auto perReader = (double) document.renderer->getBufferedBytes() / (double) document.renderer->getNumReaders();

    std::int64_t change = 0;
    std::vector<double> times;
    for (auto _ : state)
    {
        auto* region = regions[(size_t) (played + (change / 2) % (sources - played))];
        const auto published = document.renderer->getNumPlansPublished();
        const auto start = Clock::now();
        if (change % 2 == 0)
            document.renderer->addPlaybackRegion (region);
        else
            document.renderer->removePlaybackRegion (region);
        const auto ms = msSince (start);
        if (document.renderer->getNumPlansPublished() == published)
        {
            state.SkipWithError ("no plan was published");
            break;
        }
        state.SetIterationTime (ms / 1000.0);
        times.push_back (ms);
        ++change;
    }
    // The slowest changes are mostly the scheduler's on a busy machine; the 99th percentile shows
    // what the changes themselves cost.
    std::sort (times.begin(), times.end());
    state.counters["p99Ms"] = times.empty() ? 0.0 : times[(size_t) ((double) (times.size() - 1) * 0.99)];
    state.counters["slowestMs"] = times.empty() ? 0.0 : times.back();
    state.counters["readers"] = (double) document.renderer->getNumReaders();
    state.counters["KBPerPlayedSource"] = perReader / 1024.0;
}
BENCHMARK (BM_RegionChange)->Arg (100)->Arg (1000)->UseManualTime()->Unit (benchmark::kMillisecond);

/** The least a change that brings a new source must do: make and clear one 2 s stereo read-ahead
    ring at 48 kHz. */
void BM_RegionChangeReference (benchmark::State& state)
{
    for (auto _ : state)
    {
        juce::AudioBuffer<float> ring (2, (int) (2 * renderRate));
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::clear (ring.getWritePointer (c), ring.getNumSamples());
        benchmark::DoNotOptimize (ring.getReadPointer (1)[100]);
    }
}
BENCHMARK (BM_RegionChangeReference)->Unit (benchmark::kMillisecond);

/** Plays blocks at the real block rate on an audio thread of its own for seconds, the reader
    thread running as in a host, while edit (called on this thread every few blocks, at a random
    point of the block period as a host's message thread makes it, timed) changes the document.
    Reports the blocks that failed, those of them that overlapped an edit cycle, and the change
    times. */
template <typename Edit>
void playInRealTime (benchmark::State& state, Document& document, double seconds, int blocksPerEdit, Edit&& edit)
{
    auto& renderer = *document.renderer;
    juce::AudioBuffer<float> block (2, blockSize);
    juce::AudioPlayHead::PositionInfo position;
    position.setTimeInSamples (0);
    position.setIsPlaying (false);
    renderer.processBlock (block, juce::AudioProcessor::Realtime::yes, position);
    std::this_thread::sleep_for (std::chrono::milliseconds (300)); // a host's pre-roll

    const auto blocks = (int) std::ceil (seconds * 1000.0 / blockMs);
    std::atomic<int> rendered { 0 }, failed { 0 }, failedWhileEditing { 0 };
    std::thread audio ([&] {
        juce::AudioBuffer<float> out (2, blockSize);
        juce::AudioPlayHead::PositionInfo playing;
        playing.setIsPlaying (true);
        const auto start = Clock::now();
        for (int k = 0; k < blocks; ++k)
        {
            std::this_thread::sleep_until (start + std::chrono::microseconds ((std::int64_t) (k * blockMs * 1000.0)));
            playing.setTimeInSamples ((std::int64_t) k * blockSize);
            const auto& lock = renderer.processingLock.getProcessingReadWriteLock();
            const auto editingBefore = lock.isWriterActive();
            if (! renderer.processBlock (out, juce::AudioProcessor::Realtime::yes, playing))
            {
                ++failed;
                if (editingBefore || lock.isWriterActive())
                    ++failedWhileEditing;
            }
            ++rendered;
        }
    });

    double slowest = 0.0, total = 0.0, slowestOfKind[3] {};
    std::vector<double> times;
    int edits = 0;
    std::mt19937 moments (11);
    for (int next = blocksPerEdit; rendered.load() < blocks; next += blocksPerEdit)
    {
        while (rendered.load() < next && rendered.load() < blocks)
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        if (rendered.load() >= blocks)
            break;
        std::this_thread::sleep_for (std::chrono::microseconds ((std::int64_t) std::uniform_real_distribution<double> (0.0, blockMs * 1000.0) (moments)));
        const auto start = Clock::now();
        edit (edits);
        const auto ms = msSince (start);
        slowestOfKind[edits % 3] = std::max (slowestOfKind[edits % 3], ms);
        slowest = std::max (slowest, ms);
        total += ms;
        times.push_back (ms);
        ++edits;
    }
    audio.join();

    state.counters["blocks"] = blocks;
    state.counters["failedBlocks"] = failed.load();
    state.counters["failedInEditCycle"] = failedWhileEditing.load();
    state.counters["changes"] = edits;
    state.counters["slowestChangeMs"] = slowest;
    std::sort (times.begin(), times.end());
    state.counters["p99ChangeMs"] = times.empty() ? 0.0 : times[(size_t) ((double) (times.size() - 1) * 0.99)];
    state.counters["meanChangeMs"] = edits > 0 ? total / edits : 0.0;
    state.counters["slowestAddMs"] = slowestOfKind[0];
    state.counters["slowestMoveMs"] = slowestOfKind[1];
    state.counters["slowestRemoveMs"] = slowestOfKind[2];
}

/** range(0) regions of one 10 s source playing at once from source offsets 0.6 s apart, for 3 s
    at the real block rate. */
void BM_SimultaneousRegionsRealtime (benchmark::State& state)
{
    const auto count = (int) state.range (0);
    for (auto _ : state)
    {
        Document document (1, 10.0);
        for (int k = 0; k < count; ++k)
            document.renderer->addPlaybackRegion (document.addRegion (0, 0.0, 3.0, 0.6 * k));
        document.renderer->prepareToPlay (renderRate, blockSize, 2, juce::AudioProcessor::ProcessingPrecision::singlePrecision);
        playInRealTime (state, document, 3.0, 1 << 30, [] (int) {});
    }
}
BENCHMARK (BM_SimultaneousRegionsRealtime)->Arg (2)->Arg (8)->Iterations (1)->Unit (benchmark::kMillisecond);

/** 1,000 regions of 0.5 s over 200 sources of 2 s on a 10 s timeline, all played, for 10 s at the
    real block rate, while every fourth block a region is added, moved or removed. */
void BM_DocumentPlaysWhileEdited (benchmark::State& state)
{
    for (auto _ : state)
    {
        constexpr int sources = 200;
        Document document (sources, 2.0);
        std::mt19937 random (52);
        const auto anywhere = [&random] (double from, double to) { return std::uniform_real_distribution<double> (from, to) (random); };
        std::vector<juce::ARAPlaybackRegion*> regions;
        const auto add = [&]
        {
            auto* region = document.addRegion ((int) (random() % sources), anywhere (0.0, 10.0), 0.5, anywhere (0.0, 1.5));
            document.renderer->addPlaybackRegion (region);
            regions.push_back (region);
        };
        for (int k = 0; k < 1000; ++k)
            add();
        document.renderer->prepareToPlay (renderRate, blockSize, 2, juce::AudioProcessor::ProcessingPrecision::singlePrecision);
        state.counters["readersAtStart"] = (double) document.renderer->getNumReaders();
        state.counters["MBAtStart"] = (double) document.renderer->getBufferedBytes() / (1024.0 * 1024.0);

        playInRealTime (state, document, 10.0, 4, [&] (int edit)
                        {
                            const auto which = (size_t) (random() % regions.size());
                            if (edit % 3 == 0)
                                add();
                            else if (edit % 3 == 1)
                                document.host.movePlaybackRegion (regions[which], nullptr, anywhere (0.0, 10.0), 0.5);
                            else
                            {
                                document.host.removePlaybackRegion (regions[which]);
                                regions.erase (regions.begin() + (std::ptrdiff_t) which);
                            }
                        });
    }
}
BENCHMARK (BM_DocumentPlaysWhileEdited)->Iterations (1)->Unit (benchmark::kMillisecond);
} // namespace

WEK_BENCH_RATIO ("BM_RegionChange/100/manual_time", "BM_RegionChangeReference");
WEK_BENCH_RATIO ("BM_RegionChange/1000/manual_time", "BM_RegionChangeReference");

/*
 * Runs the offline analysis workers end to end: one worker whose analysis reads through a decoder
 * that throws, then every renderer role and page through a PluginProcessor bound to a test ARA
 * host, then the processor's host-file worker reading a WAV take from disk. Results arrive from
 * another thread, so each test posts an AnalysisRequest and polls the worker or the processor with
 * waitFor. Checks cover the failed progress state, the origin bits in a result's generation, the
 * timeline duration and which engine the chosen module fills.
 */
#include "OfflineAnalysisTestSupport.h"
#include "ara/AraTestSupport.h"
#include "offline/DocumentController.h"
#include "offline/EditorRenderer.h"
#include "offline/EditorView.h"
#include "offline/PlaybackRenderer.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

using wek::ara::TestHost;
using wek::offline::AnalysisRequest;
using wek::offline::AnalysisResult;

// Gives the tests the processor's host-file worker and lets them set the live-host override,
// stored as 1 or 0.
struct PluginProcessorTestAccess
{
    static wek::offline::Worker& hostFileWorker (PluginProcessor& p) { return p.hostFileWorker; }
    static void setLiveHost (PluginProcessor& p, bool live) { p.liveHostOverride = live ? 1 : 0; }
};
using Access = PluginProcessorTestAccess;

namespace
{
/** Waits (bounded) until check holds. */
template <typename Check>
bool waitFor (Check&& check)
{
    // Up to 10000 polls with a 1 ms sleep, so at least ten seconds before giving up; the check
    // after the loop catches a condition that turned true during the last sleep.
    for (int i = 0; i < 10000; ++i)
    {
        if (check())
            return true;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return check();
}

/** A reader whose every read throws, as a broken decoder might. */
class ThrowingReader : public juce::AudioFormatReader
{
public:
    // The fields describe one second of 48 kHz stereo float, so the analysis has a length to read
    // and reaches readSamples.
    ThrowingReader() : juce::AudioFormatReader (nullptr, "throwing")
    {
        sampleRate = 48000.0;
        numChannels = 2;
        lengthInSamples = 48000;
        bitsPerSample = 32;
        usesFloatingPointData = true;
    }
    bool readSamples (int* const*, int, int, juce::int64, int) override { throw std::runtime_error ("decoder failure"); }
};

// Module 0 needs the spectrum, plus a map with a non-empty stView only when map is asked for; 1
// needs the correlation after its minimum pass; 2 needs the levels. Every rate must match the 48
// kHz source.
bool holdsPage (const AnalysisResult& result, int module, bool map)
{
    switch (module)
    {
        case 0: return result.spec != nullptr && result.specSampleRate == 48000.0 && (result.map != nullptr) == map
                       && (! map || ! result.map->stView.empty());
        case 1: return result.corr != nullptr && result.corrSampleRate == 48000.0 && result.corr->isMinimumPass();
        case 2: return result.lvls != nullptr && result.lvlsSampleRate == 48000.0;
        // Any other module is checked through the wideband envelopes: 64 is the count passed to
        // requestOfflineAnalysis in the page test, and index 10 must hold signal above 0.1.
        default: return result.widebandEnvelopes[0].maxima.size() == 64 && result.widebandEnvelopes[0].maxima[10] > 0.1f;
    }
}
} // namespace

TEST (OfflineAnalysisWorkers, AnExceptionInsideTheAnalysisFailsTheRun)
{
    TestHost host (createARAFactory());
    auto* source = host.addAudioSource (wek::test::sourceSpec ("src", 48000, 0.0));
    auto* track = host.addRegionSequence ("Track", 0);
    auto* region = host.addPlaybackRegion (host.addAudioModification (source, "mod"), track, 0.0, 1.0);

    // Atomic because the reader factory runs on the worker's thread while the test reads the
    // count.
    std::atomic<int> readersMade { 0 };
    wek::offline::Worker worker ("throwing", [&] (const AnalysisRequest& request, const auto& cancelled, const auto& progress)
    {
        return wek::offline::DocumentController::analyse (nullptr, { region }, request, request.generation, cancelled, progress,
                                                          [&] (juce::ARAAudioSource*) -> std::unique_ptr<juce::AudioFormatReader>
                                                          {
                                                              ++readersMade;
                                                              return std::make_unique<ThrowingReader>();
                                                          });
    });
    AnalysisRequest request;
    request.module = 2;
    worker.request (request, true);
    ASSERT_TRUE (waitFor ([&] { return worker.getProgress() == wek::offline::Worker::progressFailed; }));
    // Exactly one reader: the run ends at the first throwing read.
    EXPECT_EQ (readersMade.load(), 1);
    // A failed run publishes no result.
    EXPECT_EQ (worker.getAnalysisResult(), nullptr);
}

TEST (OfflineAnalysisWorkers, EveryPageGetsAFullResultThroughTheWorkers)
{
    struct Case
    {
        const char* name;
        ARA::ARAPlugInInstanceRoleFlags roles;
        std::uint64_t originBit;
    };
    const Case cases[] = {
        { "editor renderer", ARA::kARAEditorRendererRole, AnalysisResult::editorOriginBit },
        { "playback renderer", ARA::kARAPlaybackRendererRole, 0 },
        { "editor view", ARA::kARAEditorViewRole, AnalysisResult::editorOriginBit },
    };
    // Three roles over modules 0 to 3, with a map only for module 0, gives 15 cases, each on a
    // fresh host and processor.
    for (const auto& c : cases)
        for (int module = 0; module < 4; ++module)
            for (const auto map : { false, true })
            {
                if (map && module != 0)
                    continue;
                SCOPED_TRACE (std::string (c.name) + " page " + std::to_string (module) + (map ? " with map" : ""));
                TestHost host (createARAFactory());
                auto* source = host.addAudioSource (wek::test::sourceSpec ("src", 48000, 0.0));
                auto* track = host.addRegionSequence ("Track", 0);
                auto* region = host.addPlaybackRegion (host.addAudioModification (source, "mod"), track, 0.0, 1.0);
                PluginProcessor processor;
                host.bind (processor, c.roles);
                Access::setLiveHost (processor, false);
                processor.setOfflineMode (true);
                // Only a role that gives the processor an editor view gets the region selected in
                // it.
                if (auto* view = processor.getEditorView<wek::offline::EditorView>())
                    host.select (*view, { region });
                auto* parameter = processor.parameters.getParameter ("module");
                // The parameter takes normalised values, so the page index is converted to 0..1
                // first.
                parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) module));

                processor.requestOfflineAnalysis (64, true, map, 32);
                std::shared_ptr<const AnalysisResult> result;
                // Assigning inside the predicate keeps the non-null result that ended the wait as
                // the one checked below.
                ASSERT_TRUE (waitFor ([&] { return (result = processor.getAnalysisResult()) != nullptr; }));
                // Editor renderer and editor view must carry the editor origin bit; the playback
                // renderer must carry neither bit.
                EXPECT_EQ (result->generation & (AnalysisResult::editorOriginBit | AnalysisResult::hostFileOriginBit), c.originBit);
                EXPECT_FALSE (result->noSources);
                // 1.0 is the length of the single region placed at 0.
                EXPECT_DOUBLE_EQ (result->timelineDuration, 1.0);
                EXPECT_TRUE (holdsPage (*result, module, map));
            }
}

TEST (OfflineAnalysisWorkers, HostFileWorkerReadsTakesStraightFromTheirFiles)
{
    juce::TemporaryFile file (".wav");
    // One second of a full-scale 997 Hz stereo sine at 48 kHz, written as 24-bit WAV.
    wek::test::writeWav (file.getFile(), wek::test::sineBuffer (2, 48000, 48000.0, 997.0, 1.0f), 48000.0);
    wek::offline::SourceChoice take;
    take.itemKey = take.takeId = "T";
    take.hostTake = true;
    take.length = 1.0;
    take.filePath = file.getFile().getFullPathName();

    PluginProcessor processor;
    AnalysisRequest request;
    request.module = 2;
    request.hostFile = true;
    request.sources = { take };
    auto& worker = Access::hostFileWorker (processor);
    // The request goes to the host-file worker directly, with no ARA host bound.
    worker.request (request, true);
    ASSERT_TRUE (waitFor ([&] { return worker.getAnalysisResult() != nullptr; }));
    const auto result = worker.getAnalysisResult();
    EXPECT_NE (result->generation & AnalysisResult::hostFileOriginBit, 0u);
    ASSERT_NE (result->lvls, nullptr);
    // The true peak must lie within 0.01 of 1.0, the sine's amplitude.
    EXPECT_NEAR (result->lvls->readRecord()[wek::lvls::rec::maxTruePeak], 1.0f, 0.01f);
    // Once a result is delivered the worker reports progressIdle again.
    EXPECT_EQ (worker.getProgress(), wek::offline::Worker::progressIdle);
}

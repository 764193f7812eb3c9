#include "offline/DocumentController.h"
#include "offline/PlaybackRenderer.h"
#include "offline/SourceChoices.h"
#include "platform/ara/AraTestHost.h"
#include "processor/PluginProcessor.h"
#include "BenchSupport.h"

#include <benchmark/benchmark.h>

namespace
{
/** A processor bound as playback renderer to a document of range(0) regions of 0.25 s over 100
    short sources on four tracks, in offline mode; the analysis answers at once, so that only the
    request path is measured. */
struct RequestDocument
{
    explicit RequestDocument (int regions)
    {
        wek::offline::DocumentController::setRegionAnalysis (
            [] (auto*, const auto&, const wek::offline::AnalysisRequest&, std::uint64_t generation, const auto&, const auto&, const auto&)
            {
                auto result = std::make_shared<wek::offline::AnalysisResult>();
                result->generation = generation;
                return result;
            });
        std::vector<juce::ARAAudioModification*> modifications;
        for (int k = 0; k < 100; ++k)
        {
            wek::ara::TestHost::AudioSourceSpec spec;
            spec.persistentId = spec.name = "s" + std::to_string (k);
            spec.samples.setSize (2, 4800);
            spec.samples.clear();
            modifications.push_back (host.addAudioModification (host.addAudioSource (std::move (spec)), "m" + std::to_string (k)));
        }
        std::vector<juce::ARARegionSequence*> tracks;
        for (int t = 0; t < 4; ++t)
            tracks.push_back (host.addRegionSequence ("track " + std::to_string (t), t));
        for (int k = 0; k < regions; ++k)
            host.addPlaybackRegion (modifications[(size_t) (k % 100)], tracks[(size_t) (k % 4)], 0.25 * k, 0.25);
    }
    ~RequestDocument() { wek::offline::DocumentController::setRegionAnalysis ({}); }

    void bind()
    {
        host.bind (processor, ARA::kARAPlaybackRendererRole);
        processor.setOfflineMode (true);
    }

    wek::ara::TestHost host { createARAFactory() };
    PluginProcessor processor;
};

/** One 60 Hz request of the offline spectrum view while nothing in the document changes. */
void BM_OfflineRequestTick (benchmark::State& state)
{
    RequestDocument document ((int) state.range (0));
    document.bind();
    document.processor.requestOfflineAnalysis (1, false, false, 2);
    for (auto _ : state)
        document.processor.requestOfflineAnalysis (1, false, false, 2);
}
BENCHMARK (BM_OfflineRequestTick)->Arg (1000)->Arg (10000)->Unit (benchmark::kMillisecond);

/** What each tick did before: collect the document's regions and make their source choices. */
void BM_OfflineRequestTickReference (benchmark::State& state)
{
    RequestDocument document ((int) state.range (0));
    auto* controller = document.host.getSpecialisation<wek::offline::DocumentController>();
    for (auto _ : state)
        benchmark::DoNotOptimize (wek::offline::makeSourceChoices (wek::offline::collectAnalysisRegions (controller, {})));
}
BENCHMARK (BM_OfflineRequestTickReference)->Arg (1000)->Arg (10000)->Unit (benchmark::kMillisecond);
} // namespace

WEK_BENCH_RATIO ("BM_OfflineRequestTick/1000", "BM_OfflineRequestTickReference/1000");
WEK_BENCH_RATIO ("BM_OfflineRequestTick/10000", "BM_OfflineRequestTickReference/10000");

#include "AraTestSupport.h"
#include "offline/DocumentController.h"
#include "offline/EditorRenderer.h"
#include "offline/EditorView.h"
#include "offline/SourceReader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

using wek::ara::TestHost;
using wek::offline::AnalysisRequest;
using wek::offline::AnalysisResult;
using wek::offline::DocumentController;

namespace
{
/** A long analysis: runs until the test lets it finish, or stops at its cancellation test; gives
    up after 5 s so that a host edit that waits for it cannot hang the test. */
struct LongAnalysis
{
    std::atomic<int> started { 0 }, stopped { 0 }, ranToTheEnd { 0 };
    std::atomic<bool> finish { false };

    LongAnalysis()
    {
        DocumentController::setRegionAnalysis (
            [this] (auto*, const auto&, const AnalysisRequest&, std::uint64_t generation, const auto& cancelled, const auto&, const auto&)
                -> std::shared_ptr<AnalysisResult>
            {
                ++started;
                const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (5);
                while (! finish && std::chrono::steady_clock::now() < giveUp)
                {
                    if (cancelled())
                    {
                        ++stopped;
                        return nullptr;
                    }
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
                }
                ++ranToTheEnd;
                auto result = std::make_shared<AnalysisResult>();
                result->generation = generation;
                result->timelineDuration = 1.0;
                return result;
            });
    }
    ~LongAnalysis() { DocumentController::setRegionAnalysis ({}); }
};

template <typename Condition>
bool waitFor (Condition&& condition)
{
    for (int i = 0; i < 5000 && ! condition(); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    return condition();
}
} // namespace

// A host edit takes the write side while an analysis holds the read side: the analysis stops at
// once (the edit does not wait for it, and the playback renderer is not kept silent), is not
// counted as a failure, and runs again on the edited document once the edit is over.
TEST (AraEditConcurrency, AnEditStopsTheRunningAnalysisWhichResumesAfterIt)
{
    struct Case
    {
        const char* owner;
        bool editorView;
    };
    for (const auto& c : { Case { "editor view", true }, Case { "editor renderer", false } })
    {
        SCOPED_TRACE (c.owner);
        LongAnalysis analysis;
        TestHost host { createARAFactory() };
        auto* source = host.addAudioSource (wek::test::sourceSpec ("src", 4800, 0.0));
        auto* track = host.addRegionSequence ("Track", 0);
        auto* region = host.addPlaybackRegion (host.addAudioModification (source, "mod"), track, 0.0, 0.05);
        auto& lock = host.getSpecialisation<DocumentController>()->getProcessingReadWriteLock();

        std::unique_ptr<wek::offline::EditorView> view;
        std::unique_ptr<wek::offline::EditorRenderer> renderer;
        wek::offline::Worker* worker = nullptr;
        if (c.editorView)
        {
            view.reset (dynamic_cast<wek::offline::EditorView*> (host.getDocumentController().createEditorView()));
            worker = &view->worker;
        }
        else
        {
            renderer.reset (dynamic_cast<wek::offline::EditorRenderer*> (host.getDocumentController().createEditorRenderer()));
            worker = &renderer->worker;
        }
        ASSERT_NE (worker, nullptr);

        worker->request (AnalysisRequest(), false);
        const auto generation = worker->getCurrentRequest().generation;
        ASSERT_TRUE (waitFor ([&] { return analysis.started.load() == 1; }));

        {
            const TestHost::ScopedEditCycle edit (host);
            EXPECT_EQ (analysis.stopped.load(), 1) << "the edit got the document only after the analysis ended";
            EXPECT_EQ (analysis.ranToTheEnd.load(), 0);
            host.movePlaybackRegion (region, track, 0.5, 0.05);
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
            EXPECT_EQ (analysis.started.load(), 1) << "nothing runs during the edit";
            EXPECT_NE (worker->getProgress(), wek::offline::Worker::progressFailed);
        }

        ASSERT_TRUE (waitFor ([&] { return analysis.started.load() == 2; })) << "the analysis runs again after the edit";
        analysis.finish = true;
        ASSERT_TRUE (waitFor ([&] { return worker->getAnalysisResult() != nullptr; }));
        EXPECT_EQ (worker->getProgress(), wek::offline::Worker::progressIdle);
        EXPECT_FALSE (worker->isRetrying());
        EXPECT_EQ (AnalysisResult::withoutOriginBits (worker->getAnalysisResult()->generation), generation)
            << "the interrupted request itself finished";
        EXPECT_TRUE (waitFor ([&] { return lock.getNumReaders() == 0; }));
    }
}

// Readers of one audio source open, read and close on several threads at once, as the renderers'
// analyses do: every reader reads the source's samples, and the source's listener list, which
// every reader joins and leaves, stays whole (under ThreadSanitizer, a reader joining or leaving
// it beside another would be reported).
TEST (SourceReaderConcurrency, ReadersOfOneSourceOpenAndCloseOnManyThreadsAtOnce)
{
    TestHost host { createARAFactory() };
    auto* source = host.addAudioSource (wek::test::sourceSpec ("src", 4800, 0.25, 48000.0, 1));
    juce::AudioBuffer<float> expected (1, 64);
    {
        wek::offline::SourceReader reader (source);
        ASSERT_TRUE (reader.read (&expected, 0, 64, 0, true, true));
    }
    ASSERT_GT (expected.getMagnitude (0, 64), 0.0f);

    std::atomic<int> mismatches { 0 }, opened { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back ([&]
        {
            juce::AudioBuffer<float> read (1, 64);
            for (int i = 0; i < 100; ++i)
            {
                wek::offline::SourceReader reader (source);
                ++opened;
                read.clear();
                if (! reader.read (&read, 0, 64, 0, true, true)
                    || ! std::equal (read.getReadPointer (0), read.getReadPointer (0) + 64, expected.getReadPointer (0)))
                    ++mismatches;
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ (opened.load(), 400);
    EXPECT_EQ (mismatches.load(), 0);

    // A change of the source's samples reaches the one reader still open, and none of the closed
    // ones (one left in the list would be called after its end).
    wek::offline::SourceReader last (source);
    host.replaceSamples (source, expected);
    EXPECT_FALSE (last.isValid()) << "the reader still listening was not told";
}

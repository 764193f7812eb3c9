/*
 * Exercises the processor's offline-analysis bridge against a test ARA host. A request goes to one
 * of four workers: the playback renderer's, the editor renderer's, the editor view's or the
 * host-file worker. The tests cover which worker is chosen for each set of roles and for Live, how
 * request fields follow the parameters, and when repeated requests are skipped, forced or held
 * back. They also cover which worker's result getAnalysisResult prefers, cached answers while the
 * document is busy, realtime rendering, and teardown. FakeAnalysis swaps the region analysis
 * through a static DocumentController hook, so no real analysis runs here.
 */
#include "AraTestSupport.h"
#include "ProcessorTestAccess.h"
#include "offline/DocumentController.h"
#include "offline/EditorRenderer.h"
#include "offline/EditorView.h"
#include "offline/PlaybackRenderer.h"
#include "platform/window/ForegroundWindow.h"
#include "processor/PluginProcessor.h"
#include "support/AudioThreadGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

using wek::ara::TestHost;
using wek::offline::AnalysisRequest;
using wek::offline::AnalysisResult;
using wek::platform::ForegroundWindow;

using Access = PluginProcessorTestAccess;

namespace
{
/** Stands in for the analysis engine: counts runs and answers with a result whose duration the
    test chooses per origin (editor bit, host-file bit, none). */
struct FakeAnalysis
{
    // Counts every call of the hook from any worker; tests compare it before and after a step.
    std::atomic<int> runs { 0 };
    // Timeline duration for editor-origin results only; other origins always get 2.0, and
    // ResultPriority sets this to 0.0 to make the editor renderer's result empty.
    std::atomic<double> editorDuration { 1.0 };
    /** The editor-origin analysis finds nothing to analyse (an empty track). */
    std::atomic<bool> editorFindsNothing { false };

    // The hook is static, so installing it here affects every worker in the process until the
    // destructor clears it with an empty function.
    FakeAnalysis()
    {
        wek::offline::DocumentController::setRegionAnalysis (
            [this] (auto*, const auto&, const AnalysisRequest&, std::uint64_t generation, const auto&, const auto&, const auto&)
            {
                ++runs;
                auto result = std::make_shared<AnalysisResult>();
                result->generation = generation;
                // The origin is read from the generation's bits; for example, an editor-origin
                // generation with editorFindsNothing set gives noSources true and a duration of 0.
                const bool editorOrigin = (generation & AnalysisResult::editorOriginBit) != 0;
                result->noSources = editorOrigin && editorFindsNothing.load();
                result->timelineDuration = result->noSources ? 0.0 : editorOrigin ? editorDuration.load() : 2.0;
                return result;
            });
    }
    ~FakeAnalysis() { wek::offline::DocumentController::setRegionAnalysis ({}); }
};

// A generation of 0 means the worker holds no request, whether it never accepted one or it was
// cancelled.
bool accepted (const wek::offline::Worker& worker) { return worker.getCurrentRequest().generation != 0; }

/** Waits until the worker has a result, for at most 20 s (a busy machine's worker thread may wait
    long for its turn). */
std::shared_ptr<const AnalysisResult> waitForResult (const wek::offline::Worker& worker)
{
    // Returns null if the 20 s pass, so callers assert on the pointer before using it.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (20);
    while (worker.getAnalysisResult() == nullptr && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    return worker.getAnalysisResult();
}

/** A document with two tracks, one audio source and two regions, and a processor bound to it. */
struct Session
{
    // The document is built before the processor is bound, and the Live flag is set before offline
    // mode is switched on.
    explicit Session (ARA::ARAPlugInInstanceRoleFlags roles, bool live = false)
    {
        source = host.addAudioSource (wek::test::sourceSpec ("src", 48000, 0.0));
        auto* mod = host.addAudioModification (source, "mod");
        track = host.addRegionSequence ("Vocals", 0);
        region = host.addPlaybackRegion (mod, track, 0.0, 0.5);
        host.bind (processor, roles);
        // The Live flag changes the routing; in RoutesToTheRightWorker it sends a three-role
        // request to the editor view alone.
        Access::setLiveHost (processor, live);
        processor.setOfflineMode (true);
    }

    // These may be null when the matching role was not bound, which is why the routing test checks
    // each one first.
    wek::offline::PlaybackRenderer* playback() { return processor.getPlaybackRenderer<wek::offline::PlaybackRenderer>(); }
    wek::offline::EditorRenderer* editor() { return processor.getEditorRenderer<wek::offline::EditorRenderer>(); }
    wek::offline::EditorView* view() { return processor.getEditorView<wek::offline::EditorView>(); }

    // Declared first, so the hook is installed before the host and processor exist and is removed
    // only after both are destroyed.
    FakeAnalysis analysis;
    TestHost host { createARAFactory() };
    juce::ARAAudioSource* source = nullptr;
    juce::ARARegionSequence* track = nullptr;
    juce::ARAPlaybackRegion* region = nullptr;
    // Declared last, so the processor is destroyed before the host's document, the order
    // AraSessionLifetime also tests.
    PluginProcessor processor;
};

constexpr auto playbackRole = ARA::kARAPlaybackRendererRole;
constexpr auto editorRole = ARA::kARAEditorRendererRole;
constexpr auto viewRole = ARA::kARAEditorViewRole;
} // namespace

TEST (ProcessorOffline, WithoutAraOrReaperNothingHappens)
{
    PluginProcessor processor;
    processor.setOfflineMode (true);
    // Without ARA or REAPER, switching offline mode on leaves the "mode" parameter at 0.
    EXPECT_EQ (processor.parameters.getRawParameterValue ("mode")->load(), 0.0f);
    processor.requestOfflineAnalysis (100, true, false, 2);
    EXPECT_FALSE (accepted (Access::hostFileWorker (processor)));
    EXPECT_EQ (processor.getOfflineTrackName(), "CURRENT");
    EXPECT_EQ (processor.getOfflineTrackNumber(), 0);
    // The monitor location is refused: the flag stays false.
    processor.setOfflineMonitorLocation (true);
    EXPECT_FALSE (processor.offlineMonitorLocation.load());
}

TEST (ProcessorOffline, RoutesToTheRightWorker)
{
    struct Case
    {
        const char* name;
        ARA::ARAPlugInInstanceRoleFlags roles;
        bool live;
        bool view, playback, editor, hostFile;
    };
    // Columns after the roles and Live flag give the expected acceptance per worker. With both
    // renderers in a non-Live host the view gets nothing; in Live only the view does; with no role
    // only the host-file worker does.
    const Case cases[] = {
        { "editor view alone", viewRole, false, true, false, false, false },
        { "both renderers and a view", playbackRole | editorRole | viewRole, false, false, true, true, false },
        { "Live host with renderers and a view", playbackRole | editorRole | viewRole, true, true, false, false, false },
        { "playback renderer alone", playbackRole, false, false, true, false, false },
        { "editor renderer alone", editorRole, false, false, false, true, false },
        { "bound without any role", 0, false, false, false, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Session s (c.roles, c.live);
        s.processor.requestOfflineAnalysis (64, false, false, 2);
        const auto& hostFile = Access::hostFileWorker (s.processor);
        EXPECT_EQ (accepted (hostFile), c.hostFile);
        if (c.hostFile)
            EXPECT_TRUE (hostFile.getCurrentRequest().hostFile) << "a request without a target becomes a host-file request";
        if (s.view() != nullptr)
            EXPECT_EQ (accepted (s.view()->worker), c.view);
        if (s.playback() != nullptr)
        {
            EXPECT_EQ (accepted (s.playback()->worker), c.playback);
            // An accepted playback request carries the renderer's current content revision.
            if (c.playback)
                EXPECT_EQ (s.playback()->worker.getCurrentRequest().contentRevision, s.playback()->getContentRevision());
        }
        if (s.editor() != nullptr)
            EXPECT_EQ (accepted (s.editor()->worker), c.editor);
    }
}

TEST (ProcessorOffline, HostFileSourcesGoToTheHostFileWorkerWithoutActiveTakes)
{
    Session s (playbackRole | viewRole);
    wek::offline::SourceChoice take;
    take.takeId = "T1";
    take.hostTake = true;
    take.usable = true;
    take.length = 1.0;
    // Setting haveCatalogue and the synced sources directly stands in for a REAPER catalogue on an
    // ARA-bound processor.
    Access::ownTrack (s.processor).haveCatalogue = true;
    {
        const juce::ScopedLock scope (s.processor.offlineSourceLock);
        s.processor.syncedSources = { take };
        // The sources and their valid flag are set together inside the lock's scope.
        s.processor.syncedSourcesValid = true;
    }

    s.processor.requestOfflineAnalysis (64, false, false, 2);
    const auto& worker = Access::hostFileWorker (s.processor);
    ASSERT_TRUE (accepted (worker));
    EXPECT_TRUE (worker.getCurrentRequest().hostFile);
    ASSERT_EQ (worker.getCurrentRequest().sources.size(), 1u);
    // The copy in the request has usable cleared even though the take was marked usable.
    EXPECT_FALSE (worker.getCurrentRequest().sources[0].usable);
    // The playback role is bound, yet host-file sources keep the request away from its worker.
    EXPECT_FALSE (accepted (s.playback()->worker));
}

TEST (ProcessorOffline, RequestFieldsAreClampedFromTheParameters)
{
    Session s (editorRole);
    auto& p = s.processor;
    const auto set = [&] (const char* id, float plain)
    {
        auto* parameter = p.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
    };

    set ("module", 3.0f);
    // Extreme arguments: the first, 0, comes out as one column, and the fourth, 10000, as 8193 map
    // rows.
    p.requestOfflineAnalysis (0, true, true, 10000);
    auto request = s.editor()->worker.getCurrentRequest();
    EXPECT_EQ (request.columns, 1u);
    EXPECT_EQ (request.mapRows, 8193u);
    // Module 3 is the scope page, so the map is off even though the request asked for it.
    EXPECT_FALSE (request.buildMap) << "no map on the scope page";
    EXPECT_EQ (request.takeSlot, 1);
    EXPECT_EQ (request.module, 3);

    struct CountCase { float value; std::uint64_t count; };
    // The crossover count follows the parameter's plain value over the cases tried, including 0.
    for (const auto c : { CountCase { 3.0f, 3 }, CountCase { 0.0f, 0 }, CountCase { 1.0f, 1 }, CountCase { 5.0f, 5 } })
    {
        set ("scop/cross-count", c.value);
        p.requestOfflineAnalysis (10, true, false, 2);
        EXPECT_EQ (s.editor()->worker.getCurrentRequest().crossoverCount, c.count) << c.value;
    }

    set ("module", 0.0f);
    p.setOfflineKeepSecondTake (true);
    p.requestOfflineAnalysis (10, true, true, 100);
    request = s.editor()->worker.getCurrentRequest();
    EXPECT_TRUE (request.buildMap);
    EXPECT_EQ (request.takeSlot, 2);
}

TEST (ProcessorOffline, RepeatedUnforcedRequestsCostNothing)
{
    // A view asks on every tick: while nothing changed, a request makes no source choices and
    // offers the worker nothing (at 10,000 regions that work is milliseconds a tick).
    Session s (playbackRole | editorRole);
    auto* playback = s.playback();
    auto& worker = playback->worker;
    s.processor.requestOfflineAnalysis (64, false, false, 2);
    // The run count covers both renderers' workers: both have finished their first analysis.
    ASSERT_NE (waitForResult (worker), nullptr);
    ASSERT_NE (waitForResult (s.editor()->worker), nullptr);
    const auto generation = worker.getCurrentRequest().generation;
    const auto runs = s.analysis.runs.load();
    const auto handedOut = [] (wek::offline::SourceChoiceCache& cache)
    {
        // The counter is read under the cache's own lock.
        const juce::ScopedLock scope (cache.lock);
        return cache.handedOut;
    };
    // Summed because with both renderer roles each request that goes through is offered to both
    // workers, hence the +2 below.
    const auto offers = [&] { return worker.getNumRequestsOffered() + s.editor()->worker.getNumRequestsOffered(); };
    const auto choicesBefore = handedOut (playback->sourceChoiceCache) + handedOut (s.editor()->sourceChoiceCache);
    const auto offersBefore = offers();

    for (int i = 0; i < 20; ++i)
        s.processor.requestOfflineAnalysis (64, false, false, 2);
    EXPECT_EQ (handedOut (playback->sourceChoiceCache) + handedOut (s.editor()->sourceChoiceCache), choicesBefore) << "no source choices made";
    EXPECT_EQ (offers(), offersBefore) << "no request offered";
    EXPECT_EQ (worker.getCurrentRequest().generation, generation);
    EXPECT_EQ (s.analysis.runs.load(), runs);

    // Other settings (the spectrogram map), a change of the document and a forced request each
    // go through.
    auto offered = offers();
    s.processor.requestOfflineAnalysis (64, false, true, 2);
    EXPECT_EQ (offers(), offered + 2) << "other settings";
    offered = offers();
    // A rename alters the document without touching anything the analysis reads, yet it still
    // counts as a change.
    s.host.renamePlaybackRegion (s.region, "Chorus");
    s.processor.requestOfflineAnalysis (64, false, true, 2);
    EXPECT_EQ (offers(), offered + 2) << "an edit of the document";
    offered = offers();
    const auto settled = worker.getCurrentRequest().generation;
    s.processor.requestOfflineAnalysis (64, true, true, 2);
    EXPECT_EQ (offers(), offered + 2);
    // Forcing gives a new generation even with the same settings.
    EXPECT_NE (worker.getCurrentRequest().generation, settled) << "force runs again";
}

TEST (ProcessorOffline, RefreshForcesTheNextRequestAndWaitsForTheForeground)
{
    Session s (editorRole);
    auto& worker = s.editor()->worker;
    s.processor.requestOfflineAnalysis (64, false, false, 2);
    const auto first = worker.getCurrentRequest().generation;

    // Setting the flag directly stands in for a refresh request.
    s.processor.offlineRefreshRequested = true;
    s.processor.requestOfflineAnalysis (64, false, false, 2);
    EXPECT_NE (worker.getCurrentRequest().generation, first);
    EXPECT_FALSE (s.processor.offlineRefreshRequested.load()) << "consumed";

    // With host files and another program in front, nothing is sent and the flag survives.
    Access::ownTrack (s.processor).haveCatalogue = true;
    ForegroundWindow::ScopedScenario scenario (ForegroundWindow::Owner::anotherProcess);
    s.processor.offlineRefreshRequested = true;
    s.processor.requestOfflineAnalysis (64, false, false, 2);
    EXPECT_FALSE (accepted (Access::hostFileWorker (s.processor)));
    EXPECT_TRUE (s.processor.offlineRefreshRequested.load());

    // Once this process is in front, the held refresh is sent and consumed.
    scenario.setOwner (ForegroundWindow::Owner::thisProcess);
    s.processor.requestOfflineAnalysis (64, false, false, 2);
    EXPECT_TRUE (accepted (Access::hostFileWorker (s.processor)));
    EXPECT_FALSE (s.processor.offlineRefreshRequested.load());
}

TEST (ProcessorOffline, AForcedRequestAlsoConsumesTheRefresh)
{
    Session s (playbackRole);
    auto& worker = s.playback()->worker;
    s.processor.requestOfflineAnalysis (64, false, false, 2);
    ASSERT_NE (waitForResult (worker), nullptr);

    s.processor.offlineRefreshRequested = true;
    s.processor.requestOfflineAnalysis (64, true, false, 2);
    const auto forced = worker.getCurrentRequest().generation;
    EXPECT_FALSE (s.processor.offlineRefreshRequested.load());
    // Waits up to about 5 s for the forced run's request to reach the worker's cache.
    for (int i = 0; i < 5000 && worker.getCachedRequests().empty(); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    const auto runs = s.analysis.runs.load();

    // The same request again is answered by the forced run: no new analysis, the cache kept.
    s.processor.requestOfflineAnalysis (64, false, false, 2);
    // The unforced request matches the forced one, so the generation stays the same.
    EXPECT_EQ (worker.getCurrentRequest().generation, forced);
    EXPECT_EQ (worker.getCachedRequests().size(), 1u);
    EXPECT_EQ (s.analysis.runs.load(), runs);
}

TEST (ProcessorOffline, EditorViewRequestWaitsForABusyDocumentAndKeepsItsForce)
{
    Session s (viewRole);
    auto* view = s.view();
    {
        // While the document is busy the view accepts nothing but keeps the force pending, so the
        // later unforced request still goes through.
        wek::test::BusyDocument busy (view->processingLock.getProcessingReadWriteLock());
        s.processor.requestOfflineAnalysis (64, true, false, 2);
        EXPECT_FALSE (accepted (view->worker));
        EXPECT_TRUE (view->pendingForce);
    }
    s.processor.requestOfflineAnalysis (64, false, false, 2);
    EXPECT_TRUE (accepted (view->worker));
    EXPECT_FALSE (view->pendingForce);
    // The first accepted request leaves both revisions at 1.
    EXPECT_EQ (view->selectionRevision, 1u);
    EXPECT_EQ (view->worker.getCurrentRequest().contentRevision, 1u);

    // The same selection and content keep the revision; new samples move it.
    s.processor.requestOfflineAnalysis (64, false, false, 2);
    EXPECT_EQ (view->selectionRevision, 1u);
    // New samples for the same source move the selection revision from 1 to 2.
    s.host.replaceSamples (s.source, wek::test::testSignal (2, 48000, 5.0));
    s.processor.requestOfflineAnalysis (64, false, false, 2);
    EXPECT_EQ (view->selectionRevision, 2u);
}

TEST (ProcessorOffline, ResultPriority)
{
    {
        SCOPED_TRACE ("a track result covering a timeline wins");
        Session s (playbackRole | editorRole);
        s.processor.requestOfflineAnalysis (64, false, false, 2);
        auto editorResult = waitForResult (s.editor()->worker);
        ASSERT_NE (waitForResult (s.playback()->worker), nullptr);
        // The editor renderer's result covers a 1.0 s timeline, so it wins over the playback
        // renderer's.
        EXPECT_EQ (s.processor.getAnalysisResult(), editorResult);
    }
    {
        SCOPED_TRACE ("an empty track result falls back to the playback renderer's");
        Session s (playbackRole | editorRole);
        // The editor result's duration is 0 with noSources false, so the playback result is used
        // instead.
        s.analysis.editorDuration = 0.0;
        s.processor.requestOfflineAnalysis (64, false, false, 2);
        ASSERT_NE (waitForResult (s.editor()->worker), nullptr);
        auto playbackResult = waitForResult (s.playback()->worker);
        EXPECT_EQ (s.processor.getAnalysisResult(), playbackResult);
        EXPECT_EQ (playbackResult->generation & AnalysisResult::editorOriginBit, 0u);
    }
    {
        SCOPED_TRACE ("a track without sources shows its empty result, not the document's");
        Session s (playbackRole | editorRole);
        // A noSources result still beats the playback renderer's result.
        s.analysis.editorFindsNothing = true;
        s.processor.requestOfflineAnalysis (64, false, false, 2);
        auto editorResult = waitForResult (s.editor()->worker);
        ASSERT_NE (editorResult, nullptr);
        ASSERT_NE (waitForResult (s.playback()->worker), nullptr);
        EXPECT_EQ (s.processor.getAnalysisResult(), editorResult);
        EXPECT_TRUE (s.processor.getAnalysisResult()->noSources);
    }
    {
        SCOPED_TRACE ("the editor view's result in Live");
        // In Live, the editor view's worker does the analysis.
        Session s (playbackRole | editorRole | viewRole, true);
        s.processor.requestOfflineAnalysis (64, false, false, 2);
        auto viewResult = waitForResult (s.view()->worker);
        EXPECT_EQ (s.processor.getAnalysisResult(), viewResult);
    }
    {
        SCOPED_TRACE ("host-file sources: the host-file worker's result");
        Session s (playbackRole | editorRole);
        // A catalogue makes the host-file worker's result, marked by hostFileOriginBit, the one
        // shown.
        Access::ownTrack (s.processor).haveCatalogue = true;
        s.processor.requestOfflineAnalysis (64, false, false, 2);
        auto hostResult = waitForResult (Access::hostFileWorker (s.processor));
        ASSERT_NE (hostResult, nullptr);
        EXPECT_NE (hostResult->generation & AnalysisResult::hostFileOriginBit, 0u);
        EXPECT_EQ (s.processor.getAnalysisResult(), hostResult);
    }
}

TEST (ProcessorOffline, SourceChoicesAndTrackNameFromTheDocument)
{
    Session s (editorRole);
    // Giving the editor renderer the track makes its modification the single choice, with the
    // "MOD:" prefix.
    s.editor()->addRegionSequence (s.track);
    const auto choices = s.processor.getSourceChoices();
    ASSERT_EQ (choices.size(), 1u);
    EXPECT_EQ (choices[0].takeId, "MOD:mod");
    EXPECT_EQ (s.processor.getOfflineTrackName(), "Vocals");

    // A busy document answers from the caches.
    wek::test::BusyDocument busy (s.editor()->processingLock.getProcessingReadWriteLock());
    EXPECT_EQ (s.processor.getSourceChoices(), choices);
    EXPECT_EQ (s.processor.getOfflineTrackName(), "Vocals");
}

TEST (ProcessorOffline, OwnTrackCatalogueOnlyTriesTheDocumentLock)
{
    Session s (playbackRole);
    wek::offline::SourceChoice take;
    take.takeId = "T1";
    take.persistentId = "src";
    take.hostTake = true;
    take.usable = true;
    take.start = 1.0;
    take.length = 0.5;
    take.gain = 0.5;

    {
        wek::test::BusyDocument busy (s.playback()->processingLock.getProcessingReadWriteLock());
        // The catalogue is refused and nothing is published while the document lock is held
        // elsewhere.
        EXPECT_FALSE (Access::ownTrackCatalogue (s.processor, { take })) << "refused while the document is busy";
        EXPECT_EQ (s.playback()->hostTakes.getPublished(), nullptr);
    }

    EXPECT_TRUE (Access::ownTrackCatalogue (s.processor, { take }));
    auto published = s.playback()->hostTakes.getPublished();
    ASSERT_NE (published, nullptr);
    ASSERT_EQ (published->size(), 1u);
    // The take's persistentId "src" is matched to the session's audio source, and its gain is
    // carried over.
    EXPECT_EQ ((*published)[0].audioSource, s.source);
    EXPECT_EQ ((*published)[0].gain, 0.5);

    auto missing = take;
    missing.persistentId = "nowhere";
    // One unmatched take refuses the whole catalogue and leaves an empty published list, not a
    // null one.
    EXPECT_FALSE (Access::ownTrackCatalogue (s.processor, { take, missing }));
    EXPECT_TRUE (s.playback()->hostTakes.getPublished()->empty()) << "a catalogue that cannot all be matched is refused";
}

TEST (ProcessorOffline, AudioThreadRendersWhileTheDocumentIsBusy)
{
    Session s (playbackRole | editorRole);
    s.playback()->addPlaybackRegion (s.region);
    // prepareToPlay comes before any processBlock.
    s.processor.prepareToPlay (48000.0, 256);

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    // A nonzero sample at index 0 makes any overwrite with silence visible.
    const auto fill = [&] { buffer.applyGain (0.0f); for (int c = 0; c < 2; ++c) buffer.setSample (c, 0, 0.25f); };

    // Stopped transport, document free: the renderer writes silence over the block.
    fill();
    // With the transport stopped, the renderer overwrites the block with zeros.
    EXPECT_REALTIME_SAFE (s.processor.processBlock (buffer, midi));
    EXPECT_EQ (buffer.getSample (0, 0), 0.0f);

    // Busy document (a host edit cycle): the renderer still renders its block, and nothing waited
    // or allocated.
    {
        wek::test::BusyDocument busy (s.playback()->processingLock.getProcessingReadWriteLock());
        fill();
        EXPECT_REALTIME_SAFE (s.processor.processBlock (buffer, midi));
        EXPECT_EQ (buffer.getSample (0, 0), 0.0f);
    }
    s.processor.releaseResources();
}

TEST (ProcessorOffline, LeavingOfflineModeCancelsEveryWorker)
{
    // Each of the four workers gets a request of its own (the renderers', then the editor view's
    // as in Live, then the host-file worker's with a catalogue of host takes); leaving offline
    // mode forgets every one.
    Session s (playbackRole | editorRole | viewRole);
    // The first request goes to the renderers; the Live flag then moves the second to the view,
    // and the catalogue moves the third to the host-file worker.
    s.processor.requestOfflineAnalysis (64, false, false, 2);
    Access::setLiveHost (s.processor, true);
    s.processor.requestOfflineAnalysis (64, false, false, 2);
    Access::ownTrack (s.processor).haveCatalogue = true;
    s.processor.requestOfflineAnalysis (64, false, false, 2);

    const std::pair<const char*, const wek::offline::Worker*> workers[] {
        { "playback renderer", &s.playback()->worker },
        { "editor renderer", &s.editor()->worker },
        { "editor view", &s.view()->worker },
        { "host files", &Access::hostFileWorker (s.processor) },
    };
    for (const auto& [name, worker] : workers)
        ASSERT_TRUE (accepted (*worker)) << name << " has work";

    // Leaving offline mode resets "mode" to 0 and leaves every worker with generation 0.
    s.processor.setOfflineMode (false);
    EXPECT_EQ (s.processor.parameters.getRawParameterValue ("mode")->load(), 0.0f);
    for (const auto& [name, worker] : workers)
        EXPECT_FALSE (accepted (*worker)) << name << " was cancelled";
}

TEST (AraSessionLifetime, TearsDownWhileAnalysesRunAndTakesArePublished)
{
    // The plug-in instance (and with it the renderers and view) goes before the document, as hosts
    // do; workers may still be running and the renderer may still hold a published take list.
    for (int round = 0; round < 3; ++round)
    {
        // Round 0 is plain, round 1 runs as Live so the view's worker is used, and round 2 also
        // asks for the map.
        SCOPED_TRACE (round);
        FakeAnalysis analysis;
        TestHost host { createARAFactory() };
        auto* source = host.addAudioSource (wek::test::sourceSpec ("src", 48000, 0.0));
        auto* region = host.addPlaybackRegion (host.addAudioModification (source, "mod"), host.addRegionSequence ("Vocals", 0), 0.0, 0.5);
        auto& araController = host.getDocumentController();
        // The lock is taken from the document, so it can still be checked after the processor is
        // gone.
        auto& lock = host.getSpecialisation<wek::offline::DocumentController>()->getProcessingReadWriteLock();

        auto processor = std::make_unique<PluginProcessor>();
        host.bind (*processor, playbackRole | editorRole | viewRole);
        Access::setLiveHost (*processor, round == 1);
        processor->setOfflineMode (true);
        auto* playback = processor->getPlaybackRenderer<wek::offline::PlaybackRenderer>();
        auto* view = processor->getEditorView<wek::offline::EditorView>();

        wek::offline::SourceChoice take;
        take.takeId = "T";
        take.persistentId = "src";
        take.usable = true;
        take.length = 0.25;
        EXPECT_TRUE (Access::ownTrackCatalogue (*processor, { take }));
        ASSERT_NE (playback->hostTakes.getPublished(), nullptr);
        processor->requestOfflineAnalysis (32, true, round == 2, 16);
        EXPECT_TRUE (accepted (round == 1 ? view->worker : playback->worker)) << "an analysis was asked for";
        playback->addPlaybackRegion (region);
        processor->prepareToPlay (44100.0, 128);
        // The view is bound and synchronised, so a clip key is live when the instance goes.
        view->bindProcessor (*processor);
        host.select (*view, { region });
        view->synchroniseClipState();
        EXPECT_EQ (view->getCurrentClipKey(), "mod");
        ASSERT_EQ (araController.getEditorViews().size(), 1u);

        // The processor goes while its workers may still be analysing and the renderer holds the
        // published takes.
        processor.reset();

        // Nothing of the instance stays registered with the document, no analysis holds it, and
        // the document goes on working: an edit cycle and an archive store still succeed.
        EXPECT_TRUE (araController.getPlaybackRenderers().empty());
        EXPECT_TRUE (araController.getEditorRenderers().empty());
        EXPECT_TRUE (araController.getEditorViews().empty());
        // No reader or writer is left in the lock, so later edits are not blocked.
        EXPECT_EQ (lock.getNumReaders(), 0u);
        EXPECT_FALSE (lock.isWriterActive());
        // An edit cycle and an archive store after teardown show the document still works.
        host.movePlaybackRegion (region, region->getRegionSequence(), 1.0, 0.5);
        juce::MemoryBlock archive;
        EXPECT_TRUE (host.storeArchive ({ region->getAudioModification() }, archive));
    }
}

namespace
{
/** Waits (bounded) until the worker runs nothing and has nothing pending. */
void waitUntilIdle (const wek::offline::Worker& worker)
{
    // Bounded to about 5000 sleeps of 1 ms.
    for (int i = 0; i < 5000 && worker.getProgress() != wek::offline::Worker::progressIdle; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
}
} // namespace

TEST (ProcessorOffline, TrimsAndNewSamplesReanalyseTheRenderersTargets)
{
    // Each change alters what the analysis reads without assigning anything: the next request
    // analyses again, once; a request with nothing changed analyses nothing.
    struct Change
    {
        const char* name;
        std::function<void (Session&)> apply;
    };
    const Change changes[] = {
        { "end trimmed", [] (Session& s) { s.host.trimPlaybackRegion (s.region, 0.0, 0.25, 0.0, 0.25); } },
        { "slipped in its source", [] (Session& s) { s.host.trimPlaybackRegion (s.region, 0.1, 0.5, 0.0, 0.5); } },
        { "samples replaced", [] (Session& s) { s.host.replaceSamples (s.source, wek::test::testSignal (2, 48000, 9.0)); } },
    };

    for (const auto roles : { playbackRole, editorRole })
        for (const auto& change : changes)
        {
            SCOPED_TRACE (std::string (roles == playbackRole ? "playback renderer, " : "editor renderer, ") + change.name);
            Session s (roles);
            const auto& worker = roles == playbackRole ? s.playback()->worker : s.editor()->worker;
            // Two requests, each waited out, settle the worker before runs are counted.
            s.processor.requestOfflineAnalysis (64, false, false, 2);
            waitUntilIdle (worker);
            s.processor.requestOfflineAnalysis (64, false, false, 2);
            waitUntilIdle (worker);
            const auto before = s.analysis.runs.load();
            ASSERT_GE (before, 1);

            change.apply (s);
            s.processor.requestOfflineAnalysis (64, false, false, 2);
            waitUntilIdle (worker);
            s.processor.requestOfflineAnalysis (64, false, false, 2);
            waitUntilIdle (worker);
            // Each change leads to exactly one new run across the two requests that follow it.
            EXPECT_EQ (s.analysis.runs.load(), before + 1);
        }
}

TEST (ProcessorOffline, SourceChoicesAreMadeAgainOnlyWhenTheDocumentChanges)
{
    // The views ask on every tick; the choices are made again only after an edit of the document,
    // on any track, including one that changes nothing but a name.
    for (const auto roles : { playbackRole, editorRole, viewRole })
    {
        SCOPED_TRACE (roles == playbackRole ? "playback renderer" : roles == editorRole ? "editor renderer" : "editor view");
        Session s (roles);
        auto& cache = roles == playbackRole ? s.playback()->sourceChoiceCache
                      : roles == editorRole ? s.editor()->sourceChoiceCache
                                            : s.view()->sourceChoiceCache;
        const auto rebuilds = [&cache]
        {
            const juce::ScopedLock scope (cache.lock);
            return cache.rebuilds;
        };
        const auto choices = [&s] { return s.processor.getSourceChoices().size(); };

        // Five ticks with no change make only the first rebuild.
        for (int tick = 0; tick < 5; ++tick)
            s.processor.requestOfflineAnalysis (64, false, false, 2);
        const auto first = rebuilds();
        EXPECT_EQ (first, 1u);
        EXPECT_EQ (choices(), 1u);

        auto* drums = s.host.addRegionSequence ("Drums", 1);
        auto* other = s.host.addAudioSource (wek::test::sourceSpec ("other", 48000, 3.0));
        s.host.addPlaybackRegion (s.host.addAudioModification (other, "other-mod"), drums, 1.0, 0.5);
        // A region added on another track causes a rebuild, and the choices then number two.
        s.processor.requestOfflineAnalysis (64, false, false, 2);
        EXPECT_EQ (rebuilds(), first + 1) << "a region added on another track";
        EXPECT_EQ (choices(), 2u);

        // A name-only edit still causes a rebuild.
        s.host.renamePlaybackRegion (s.region, "Chorus");
        s.processor.requestOfflineAnalysis (64, false, false, 2);
        EXPECT_EQ (rebuilds(), first + 2) << "a renamed region";

        // With nothing changed after that, five more ticks rebuild nothing.
        for (int tick = 0; tick < 5; ++tick)
            s.processor.requestOfflineAnalysis (64, false, false, 2);
        EXPECT_EQ (rebuilds(), first + 2);
    }
}

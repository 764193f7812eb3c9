#include "offline/Worker.h"

#include <gtest/gtest.h>

#if defined(__linux__)
 #include <pthread.h>
 #include <sched.h>
#endif

#include <atomic>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <condition_variable>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <new>
#include <random>
#include <thread>
#include <vector>

using wek::offline::AnalysisRequest;
using wek::offline::AnalysisResult;
using wek::offline::Worker;

namespace
{
/** Waits (bounded) until the condition holds; the bound only keeps a broken build from hanging. */
bool eventually (const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);
    while (! condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}

/** What the scripted analysis does with its next call. */
enum class Outcome
{
    succeed,
    fail,
    throwBadAlloc,
    throwRuntime
};

/** An analysis function the test steers: it records every request, can hold a run until the test
    releases it (or the worker cancels it), reports progress and returns, fails or throws. */
class ScriptedAnalysis
{
public:
    Worker::AnalysisFunction function()
    {
        return [this] (const AnalysisRequest& request, const Worker::CancellationTest& cancelled, const Worker::ProgressSink& progress)
            -> std::shared_ptr<AnalysisResult>
        {
            Outcome outcome;
            {
                std::unique_lock<std::mutex> l (mutex);
                requests.push_back (request);
                outcome = nextOutcome;
                running = true;
                changed.notify_all();
            }
            progress (0.5f);
            {
                std::unique_lock<std::mutex> l (mutex);
                // Wait for the test's release or the worker's cancellation, whichever first.
                while (holding && ! released && ! cancelled())
                    changed.wait_for (l, std::chrono::milliseconds (1));
                released = false;
                running = false;
                sawCancellation = cancelled();
            }
            progress (0.75f);

            switch (outcome)
            {
                case Outcome::fail: return nullptr;
                case Outcome::throwBadAlloc: throw std::bad_alloc();
                case Outcome::throwRuntime: throw std::runtime_error ("analysis broke");
                case Outcome::succeed: break;
            }
            auto result = std::make_shared<AnalysisResult>();
            result->generation = request.generation | AnalysisResult::hostFileOriginBit;
            result->timelineDuration = (double) request.columns;
            return result;
        };
    }

    void hold (bool shouldHold) { std::lock_guard<std::mutex> l (mutex); holding = shouldHold; }
    void release() { std::lock_guard<std::mutex> l (mutex); released = true; changed.notify_all(); }
    void setOutcome (Outcome o) { std::lock_guard<std::mutex> l (mutex); nextOutcome = o; }
    size_t calls() { std::lock_guard<std::mutex> l (mutex); return requests.size(); }
    AnalysisRequest call (size_t i) { std::lock_guard<std::mutex> l (mutex); return requests.at (i); }
    bool isRunning() { std::lock_guard<std::mutex> l (mutex); return running; }
    bool cancellationSeen() { std::lock_guard<std::mutex> l (mutex); return sawCancellation; }

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<AnalysisRequest> requests;
    Outcome nextOutcome = Outcome::succeed;
    bool holding = false, released = false, running = false, sawCancellation = false;
};

/** A settable millisecond clock shared with the worker thread. */
struct FakeClock
{
    std::atomic<double> now { 10000.0 };
    Worker::Clock function() { return [this] { return now.load(); }; }
};

AnalysisRequest withColumns (std::uint64_t columns)
{
    AnalysisRequest request;
    request.module = 3; // scope: the column count is part of the settings
    request.takeSlot = 1;
    request.columns = columns;
    return request;
}

/** A worker on a fake clock whose first run (100 columns) ends with the given outcome. */
struct FirstRunEndsWith
{
    explicit FirstRunEndsWith (Outcome outcome)
    {
        analysis.setOutcome (outcome);
        worker.request (withColumns (100), false);
    }

    bool failed() { return eventually ([this] { return worker.getProgress() == -1; }); }

    ScriptedAnalysis analysis;
    FakeClock clock;
    Worker worker { "WEK Test Analysis", analysis.function(), clock.function() };
};

bool idleWithResult (Worker& worker)
{
    return worker.getProgress() == Worker::progressIdle && worker.getAnalysisResult() != nullptr;
}

std::vector<std::uint64_t> cachedColumns (const Worker& worker)
{
    std::vector<std::uint64_t> columns;
    for (const auto& request : worker.getCachedRequests())
        columns.push_back (request.columns);
    return columns;
}
} // namespace

TEST (WorkerConcurrency, RunsARequestAndPublishesItsResultWithProgress)
{
    ScriptedAnalysis analysis;
    analysis.hold (true);
    Worker worker ("WEK Test Analysis", analysis.function());
    EXPECT_EQ (worker.getThreadName(), "WEK Test Analysis");
    EXPECT_EQ (worker.getProgress(), 100);
    EXPECT_EQ (worker.getAnalysisResult(), nullptr);

    worker.request (withColumns (100), false);
    ASSERT_TRUE (eventually ([&] { return analysis.isRunning() && worker.getProgress() == 50; }));
    EXPECT_EQ (worker.getAnalysisResult(), nullptr);

    analysis.release();
    ASSERT_TRUE (eventually ([&] { return idleWithResult (worker); }));
    const auto result = worker.getAnalysisResult();
    EXPECT_EQ (result->generation, 1u | AnalysisResult::hostFileOriginBit);
    EXPECT_EQ (AnalysisResult::withoutOriginBits (result->generation), 1u);
    EXPECT_EQ (analysis.call (0).generation, 1u);
    EXPECT_EQ (cachedColumns (worker), std::vector<std::uint64_t> { 100 });
}

TEST (WorkerConcurrency, TheSameSettingsWhileRunningOrAfterSuccessChangeNothing)
{
    ScriptedAnalysis analysis;
    analysis.hold (true);
    Worker worker ("WEK Test Analysis", analysis.function());

    worker.request (withColumns (100), false);
    ASSERT_TRUE (eventually ([&] { return analysis.isRunning(); }));
    auto again = withColumns (100);
    again.generation = 77; // never counts
    worker.request (again, false);
    EXPECT_EQ (worker.getCurrentRequest().generation, 1u);

    analysis.release();
    ASSERT_TRUE (eventually ([&] { return idleWithResult (worker); }));
    worker.request (withColumns (100), false);
    EXPECT_EQ (worker.getCurrentRequest().generation, 1u);
    EXPECT_EQ (worker.getProgress(), 100);
    EXPECT_EQ (analysis.calls(), 1u);
}

TEST (WorkerConcurrency, SwitchingBackToCachedSettingsServesTheCacheWithANewGeneration)
{
    ScriptedAnalysis analysis;
    Worker worker ("WEK Test Analysis", analysis.function());

    worker.request (withColumns (100), false);
    ASSERT_TRUE (eventually ([&] { return idleWithResult (worker); }));
    const auto resultA = worker.getAnalysisResult();

    worker.request (withColumns (200), false);
    ASSERT_TRUE (eventually ([&] { return idleWithResult (worker) && worker.getAnalysisResult() != resultA; }));

    worker.request (withColumns (100), false);
    EXPECT_EQ (worker.getProgress(), 100);
    EXPECT_EQ (worker.getAnalysisResult(), resultA);
    EXPECT_EQ (worker.getCurrentRequest().generation, 3u);
    EXPECT_EQ (analysis.calls(), 2u);
    EXPECT_EQ (cachedColumns (worker), (std::vector<std::uint64_t> { 200, 100 })); // the hit moved to the newest end
}

TEST (WorkerConcurrency, SevenSettingsKeepTheNewestSixAndForceEmptiesTheCache)
{
    ScriptedAnalysis analysis;
    Worker worker ("WEK Test Analysis", analysis.function());

    for (std::uint64_t columns = 1; columns <= 7; ++columns)
    {
        worker.request (withColumns (columns), false);
        ASSERT_TRUE (eventually ([&] { return idleWithResult (worker) && analysis.calls() == columns; }));
    }
    EXPECT_EQ (cachedColumns (worker), (std::vector<std::uint64_t> { 2, 3, 4, 5, 6, 7 }));

    // The first settings fell out of the cache, so they run again.
    worker.request (withColumns (1), false);
    ASSERT_TRUE (eventually ([&] { return analysis.calls() == 8 && idleWithResult (worker); }));
    EXPECT_EQ (cachedColumns (worker), (std::vector<std::uint64_t> { 3, 4, 5, 6, 7, 1 }));

    // Forced, unchanged settings run again and leave only their own entry.
    worker.request (withColumns (1), true);
    ASSERT_TRUE (eventually ([&] { return analysis.calls() == 9 && idleWithResult (worker) && worker.getCachedRequests().size() == 1; }));
    EXPECT_EQ (cachedColumns (worker), std::vector<std::uint64_t> { 1 });
    EXPECT_EQ (worker.getAnalysisResult()->generation & ~AnalysisResult::hostFileOriginBit, worker.getCurrentRequest().generation);
}

TEST (WorkerConcurrency, AFailurePausesRetriesOfTheSameSettingsForOneSecond)
{
    FirstRunEndsWith run (Outcome::fail);
    auto& [analysis, clock, worker] = run;
    ASSERT_TRUE (run.failed());
    EXPECT_FALSE (worker.isRetrying());
    EXPECT_EQ (worker.getAnalysisResult(), nullptr);
    EXPECT_TRUE (worker.getCachedRequests().empty());

    clock.now = clock.now + 500.0;
    worker.request (withColumns (100), false);
    EXPECT_EQ (worker.getProgress(), -1);
    EXPECT_EQ (worker.getCurrentRequest().generation, 1u);

    analysis.hold (true);
    analysis.setOutcome (Outcome::succeed);
    clock.now = clock.now + 700.0; // 1.2 s after the failure
    worker.request (withColumns (100), false);
    EXPECT_TRUE (worker.isRetrying());
    EXPECT_EQ (worker.getCurrentRequest().generation, 2u);
    EXPECT_GE (worker.getProgress(), 0);
    ASSERT_TRUE (eventually ([&] { return analysis.calls() == 2; }));

    analysis.release();
    ASSERT_TRUE (eventually ([&] { return idleWithResult (worker); }));
}

TEST (WorkerConcurrency, AFailedRunIsRetriedAtOnceWithOtherSettingsOrForce)
{
    FirstRunEndsWith run (Outcome::fail);
    auto& [analysis, clock, worker] = run;
    ASSERT_TRUE (run.failed());

    worker.request (withColumns (100), true);
    EXPECT_FALSE (worker.isRetrying());
    ASSERT_TRUE (eventually ([&] { return analysis.calls() == 2 && worker.getProgress() == -1; }));

    analysis.setOutcome (Outcome::succeed);
    worker.request (withColumns (101), false);
    ASSERT_TRUE (eventually ([&] { return idleWithResult (worker); }));
    EXPECT_EQ (analysis.calls(), 3u);
}

TEST (WorkerConcurrency, AnExceptionFromTheAnalysisCountsAsAFailureAndTheThreadLivesOn)
{
    for (const auto outcome : { Outcome::throwBadAlloc, Outcome::throwRuntime })
    {
        FirstRunEndsWith run (outcome);
        auto& [analysis, clock, worker] = run;
        ASSERT_TRUE (run.failed());
        EXPECT_EQ (worker.getAnalysisResult(), nullptr);

        // The retry pause applies as to any failure.
        clock.now = clock.now + 999.0;
        worker.request (withColumns (100), false);
        EXPECT_EQ (worker.getProgress(), -1);

        analysis.setOutcome (Outcome::succeed);
        clock.now = clock.now + 2.0;
        worker.request (withColumns (100), false);
        ASSERT_TRUE (eventually ([&] { return idleWithResult (worker); }));
        EXPECT_EQ (analysis.calls(), 2u);
    }
}

TEST (WorkerConcurrency, CancelDropsTheRunningResultAndTheSameRequestRunsAgain)
{
    ScriptedAnalysis analysis;
    analysis.hold (true);
    Worker worker ("WEK Test Analysis", analysis.function());

    worker.request (withColumns (100), false);
    ASSERT_TRUE (eventually ([&] { return analysis.isRunning(); }));
    worker.cancel();
    EXPECT_EQ (worker.getProgress(), 100);
    EXPECT_EQ (worker.getCurrentRequest().generation, 0u);

    // The run notices its cancellation test and returns a result, which must be dropped.
    ASSERT_TRUE (eventually ([&] { return ! analysis.isRunning(); }));
    EXPECT_TRUE (analysis.cancellationSeen());
    worker.request (withColumns (50), true); // a marker run: once it is done, the cancelled one has been handled
    analysis.release();
    ASSERT_TRUE (eventually ([&] { return idleWithResult (worker); }));
    EXPECT_EQ (cachedColumns (worker), std::vector<std::uint64_t> { 50 });

    worker.cancel();
    worker.request (withColumns (50), false);
    EXPECT_NE (worker.getCurrentRequest().generation, 0u); // served from the cache after cancel
    worker.cancel();
    worker.request (withColumns (100), false);
    analysis.release();
    ASSERT_TRUE (eventually ([&] { return analysis.calls() == 3 && idleWithResult (worker) && worker.getAnalysisResult()->timelineDuration == 100.0; }));
}

TEST (WorkerConcurrency, ANewerRequestSupersedesTheRunningOne)
{
    ScriptedAnalysis analysis;
    analysis.hold (true);
    Worker worker ("WEK Test Analysis", analysis.function());

    worker.request (withColumns (100), false);
    ASSERT_TRUE (eventually ([&] { return analysis.isRunning(); }));
    worker.request (withColumns (200), false);
    EXPECT_EQ (worker.getProgress(), 0);

    ASSERT_TRUE (eventually ([&] { return analysis.calls() == 2 && analysis.isRunning(); }));
    EXPECT_EQ (worker.getProgress(), 50);
    analysis.release();
    ASSERT_TRUE (eventually ([&] { return idleWithResult (worker); }));
    EXPECT_EQ (worker.getAnalysisResult()->timelineDuration, 200.0);
    EXPECT_EQ (cachedColumns (worker), std::vector<std::uint64_t> { 200 });
}

TEST (WorkerConcurrency, RescheduleRerunsOnlyPureRegionRequests)
{
    struct Case { const char* name; bool hostFile; bool hostTake; bool reruns; };
    const Case cases[] = {
        { "pure region request", false, false, true },
        { "host-file request", true, false, false },
        { "request with a host take", false, true, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScriptedAnalysis analysis;
        Worker worker ("WEK Test Analysis", analysis.function());

        worker.rescheduleLatest (5); // nothing accepted yet
        auto request = withColumns (100);
        request.hostFile = c.hostFile;
        request.sources.resize (1);
        request.sources[0].hostTake = c.hostTake;
        worker.request (request, false);
        ASSERT_TRUE (eventually ([&] { return idleWithResult (worker); }));
        const auto first = worker.getAnalysisResult();

        worker.rescheduleLatest (42);
        if (c.reruns)
        {
            ASSERT_TRUE (eventually ([&] { return analysis.calls() == 2 && idleWithResult (worker) && worker.getAnalysisResult() != first; }));
            EXPECT_EQ (analysis.call (1).contentRevision, 42u);
            EXPECT_EQ (analysis.call (1).generation, 2u);
        }
        else
        {
            EXPECT_EQ (worker.getCurrentRequest().generation, 1u);
            EXPECT_EQ (worker.getProgress(), 100);
        }

        worker.cancel();
        worker.rescheduleLatest (43); // nothing current after cancel
        EXPECT_EQ (worker.getProgress(), 100);
    }
}

TEST (WorkerConcurrency, DestructionStopsARunningAnalysis)
{
    ScriptedAnalysis analysis;
    analysis.hold (true);
    auto worker = std::make_unique<Worker> ("WEK Test Analysis", analysis.function());
    worker->request (withColumns (100), false);
    ASSERT_TRUE (eventually ([&] { return analysis.isRunning(); }));
    worker.reset(); // returns once the analysis saw its cancellation test
    EXPECT_TRUE (analysis.cancellationSeen());
}

#if defined(__linux__)
namespace
{
/** The kernel IDs of this process's threads, from the system's list. */
std::set<std::string> threadIds()
{
    std::set<std::string> ids;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator ("/proc/self/task", error))
        ids.insert (task.path().filename().string());
    return ids;
}
} // namespace

TEST (WorkerConcurrency, TheThreadStartsWithTheFirstRequestSoAnOwnerThatNeverAsksHasNoneToStop)
{
    std::atomic<bool> ran { false };
    const auto before = threadIds();
    ASSERT_FALSE (before.empty()) << "this process's thread list cannot be read";
    auto worker = std::make_unique<Worker> ("WEK Test Analysis",
                                            [&] (const AnalysisRequest&, const Worker::CancellationTest&, const Worker::ProgressSink&)
                                                -> std::shared_ptr<AnalysisResult>
                                            {
                                                ran.store (true);
                                                return nullptr;
                                            });
    for (const auto& id : threadIds())
        EXPECT_TRUE (before.count (id) == 1) << "thread " << id << " started before any request";

    worker->request (withColumns (100), false);
    EXPECT_TRUE (eventually ([&] { return ran.load(); })) << "the first request starts the thread and runs";
    worker.reset();

    // Stopped before any request, it starts none for later ones either.
    Worker stopped ("WEK Test Analysis", [&] (const AnalysisRequest&, const Worker::CancellationTest&, const Worker::ProgressSink&)
                                             -> std::shared_ptr<AnalysisResult> { return nullptr; });
    const auto beforeStopped = threadIds();
    stopped.requestStop();
    stopped.request (withColumns (100), false);
    for (const auto& id : threadIds())
        EXPECT_TRUE (beforeStopped.count (id) == 1) << "thread " << id << " started for a worker asked to stop";
}

// A host may make the plug-in on a thread of its own scheduling (idle, batch, realtime): the
// worker's thread, which would inherit it, runs its analyses under the normal policy whatever its
// creator used.
TEST (WorkerConcurrency, TheAnalysisRunsUnderTheNormalPolicyWhateverTheCreatorsThreadUsed)
{
    for (const auto creatorPolicy : { SCHED_IDLE, SCHED_BATCH })
    {
        SCOPED_TRACE (creatorPolicy);
        std::atomic<int> analysisPolicy { -1 };
        std::thread creator ([&]
        {
            const sched_param unprivileged {};
            ASSERT_EQ (pthread_setschedparam (pthread_self(), creatorPolicy, &unprivileged), 0);
            Worker worker ("WEK Test Analysis",
                           [&] (const AnalysisRequest&, const Worker::CancellationTest&, const Worker::ProgressSink&)
                               -> std::shared_ptr<AnalysisResult>
                           {
                               int policy = -1;
                               sched_param parameters {};
                               pthread_getschedparam (pthread_self(), &policy, &parameters);
                               analysisPolicy.store (policy);
                               return nullptr;
                           });
            worker.request (withColumns (100), false);
            EXPECT_TRUE (eventually ([&] { return analysisPolicy.load() != -1; }));
        });
        creator.join();
        EXPECT_EQ (analysisPolicy.load(), SCHED_OTHER);
    }
}
#endif

// Owners stop their worker before they free what the analysis reads; the worker object itself
// stays until later and must then ignore everything.
TEST (WorkerConcurrency, StopWaitsForTheRunningAnalysisAndIgnoresLaterRequests)
{
    ScriptedAnalysis analysis;
    analysis.hold (true);
    Worker worker ("WEK Test Analysis", analysis.function());
    worker.request (withColumns (100), false);
    ASSERT_TRUE (eventually ([&] { return analysis.isRunning(); }));

    worker.stop();
    EXPECT_FALSE (analysis.isRunning()) << "stop returns only after the analysis did";
    EXPECT_TRUE (analysis.cancellationSeen());
    EXPECT_EQ (worker.getAnalysisResult(), nullptr) << "the stopped run left no result";

    worker.request (withColumns (200), true);
    worker.rescheduleLatest (7);
    worker.stop(); // a second stop is harmless
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    EXPECT_EQ (analysis.calls(), 1u);
    EXPECT_EQ (worker.getCurrentRequest().columns, 100u);
}

// An owner taken down asks its worker to stop before it does the rest of its work and waits for
// the thread only at the end.
TEST (WorkerConcurrency, ARequestedStopCancelsTheRunningAnalysisWithoutWaitingForIt)
{
    ScriptedAnalysis analysis;
    analysis.hold (true);
    auto worker = std::make_unique<Worker> ("WEK Test Analysis", analysis.function());
    worker->request (withColumns (100), false);
    ASSERT_TRUE (eventually ([&] { return analysis.isRunning(); }));

    worker->requestStop();
    EXPECT_TRUE (eventually ([&] { return ! analysis.isRunning() && analysis.cancellationSeen(); }))
        << "the running analysis sees its cancellation test without stop or the destructor";
    worker.reset();
    EXPECT_EQ (analysis.calls(), 1u);
}

TEST (WorkerConcurrency, RequestsFromTwoThreadsEndWithTheNewestResult)
{
    std::atomic<int> runs { 0 };
    Worker worker ("WEK Test Analysis",
                   [&] (const AnalysisRequest& request, const Worker::CancellationTest& cancelled, const Worker::ProgressSink& progress)
                   {
                       ++runs;
                       for (int step = 0; step < 20 && ! cancelled(); ++step)
                           progress ((float) step / 20.0f);
                       auto result = std::make_shared<AnalysisResult>();
                       result->generation = request.generation;
                       result->timelineDuration = (double) request.columns;
                       return result;
                   });

    std::atomic<bool> go { false };
    auto offer = [&] (unsigned seed)
    {
        std::mt19937 random (seed);
        while (! go.load()) std::this_thread::yield();
        for (int i = 0; i < 400; ++i)
        {
            worker.request (withColumns (1 + random() % 12), random() % 16 == 0);
            if (random() % 32 == 0) worker.cancel();
            if (random() % 8 == 0) (void) worker.getAnalysisResult();
            (void) worker.getProgress();
        }
    };
    std::thread a (offer, 1u), b (offer, 2u);
    go = true;
    a.join();
    b.join();

    // One final request from here decides what the worker must end with.
    worker.request (withColumns (500), false);
    ASSERT_TRUE (eventually ([&] { return idleWithResult (worker) && worker.getAnalysisResult()->timelineDuration == 500.0; }));
    EXPECT_EQ (worker.getAnalysisResult()->generation, worker.getCurrentRequest().generation);
    EXPECT_LE (worker.getCachedRequests().size(), Worker::cacheSize);
    EXPECT_GT (runs.load(), 0);
}

namespace
{
/** The spectrum page's request with the map, as the view makes it for a plot of width x height. */
AnalysisRequest mapRequest (std::uint64_t width, std::uint64_t height)
{
    AnalysisRequest request;
    request.module = 0;
    request.takeSlot = 1;
    request.buildMap = true;
    request.specFftSize = 16384;
    request.columns = width;
    request.mapRows = height;
    return request;
}

/** An analysis whose results hold the storage of a real map for the request (columns spectra of
    FFT 16384 and five grids of the plot's size), reserved but never written, so that results of a
    full-HD or 4K plot cost the test no time. */
Worker::AnalysisFunction mapSizedResults (std::atomic<int>& runs)
{
    return [&runs] (const AnalysisRequest& request, const Worker::CancellationTest&, const Worker::ProgressSink&)
    {
        ++runs;
        auto result = std::make_shared<AnalysisResult>();
        result->generation = request.generation;
        result->timelineDuration = (double) request.columns;
        if (request.buildMap)
        {
            auto map = std::make_shared<wek::offline::SpectrogramMap>();
            map->columnSpectra.reserve (request.columns * (request.specFftSize / 2 + 1));
            for (auto* grid : { &map->stView, &map->leftView, &map->rightView, &map->midView, &map->sideView })
                grid->reserve (request.columns * request.mapRows);
            result->map = std::move (map);
        }
        return result;
    };
}

/** Offers the request and waits until its run is done; reads no result, so that the test never
    holds one the way a view does. */
void runToCompletion (Worker& worker, std::atomic<int>& runs, const AnalysisRequest& request)
{
    const auto before = runs.load();
    worker.request (request, false);
    ASSERT_TRUE (eventually ([&] { return runs.load() == before + 1 && worker.getProgress() == Worker::progressIdle; }));
}

constexpr std::size_t fullHdMapBytes = (1920 * 8193 + 5 * 1080 * 1920) * sizeof (float); // about 104 MB
} // namespace

TEST (WorkerCacheBudget, MapsOfAResizedPlotStayWithinTheBudget)
{
    std::atomic<int> runs { 0 };
    Worker worker ("WEK Test Analysis", mapSizedResults (runs));

    // A full-HD plot dragged through six widths: six maps of about 104 MB each.
    const std::uint64_t widths[] = { 1920, 1910, 1900, 1890, 1880, 1870 };
    for (const auto width : widths)
    {
        runToCompletion (worker, runs, mapRequest (width, 1080));
        EXPECT_LE (worker.getCachedBytes(), Worker::cacheBudgetBytes) << width;
    }
    EXPECT_EQ (cachedColumns (worker), (std::vector<std::uint64_t> { 1880, 1870 }));
    EXPECT_GT (worker.getCachedBytes(), 2 * fullHdMapBytes * 9 / 10);

    // The width before is still served at once; an evicted one runs again.
    worker.request (mapRequest (1880, 1080), false);
    EXPECT_EQ (worker.getProgress(), Worker::progressIdle);
    EXPECT_EQ (worker.getAnalysisResult()->timelineDuration, 1880.0);
    runToCompletion (worker, runs, mapRequest (1920, 1080));
    EXPECT_EQ (runs.load(), 7);
    EXPECT_EQ (cachedColumns (worker), (std::vector<std::uint64_t> { 1880, 1920 }));

    // Small results beside the maps are kept as long as the budget allows.
    runToCompletion (worker, runs, withColumns (64));
    EXPECT_EQ (cachedColumns (worker), (std::vector<std::uint64_t> { 1880, 1920, 64 }));
}

TEST (WorkerCacheBudget, KeepsTheResultOnShowAndResultsAViewHolds)
{
    std::atomic<int> runs { 0 };
    Worker worker ("WEK Test Analysis", mapSizedResults (runs));

    // A 4K plot's map (about 292 MB) is above the budget on its own, and is still kept and shown.
    runToCompletion (worker, runs, mapRequest (3840, 2160));
    EXPECT_EQ (cachedColumns (worker), std::vector<std::uint64_t> { 3840 });
    EXPECT_GT (worker.getCachedBytes(), Worker::cacheBudgetBytes);
    EXPECT_EQ (worker.getAnalysisResult()->timelineDuration, 3840.0);

    // Once another result is on show nothing holds it, and it goes.
    runToCompletion (worker, runs, mapRequest (1920, 1080));
    EXPECT_EQ (cachedColumns (worker), std::vector<std::uint64_t> { 1920 });

    // A view holds the full-HD result while two more widths arrive: the one between goes instead.
    auto held = worker.getAnalysisResult();
    runToCompletion (worker, runs, mapRequest (1900, 1080));
    runToCompletion (worker, runs, mapRequest (1880, 1080));
    EXPECT_EQ (cachedColumns (worker), (std::vector<std::uint64_t> { 1920, 1880 }));

    // Two held maps and the one on show are over the budget together; the next request after the
    // view lets go brings the cache back within it.
    runToCompletion (worker, runs, mapRequest (1860, 1080));
    EXPECT_EQ (cachedColumns (worker), (std::vector<std::uint64_t> { 1920, 1860 }));
    auto heldToo = worker.getAnalysisResult();
    runToCompletion (worker, runs, mapRequest (1840, 1080));
    EXPECT_EQ (cachedColumns (worker), (std::vector<std::uint64_t> { 1920, 1860, 1840 }));
    EXPECT_GT (worker.getCachedBytes(), Worker::cacheBudgetBytes);

    held.reset();
    heldToo.reset();
    worker.request (mapRequest (1840, 1080), false); // the views' next tick: nothing to run
    EXPECT_EQ (runs.load(), 6);
    EXPECT_EQ (cachedColumns (worker), (std::vector<std::uint64_t> { 1860, 1840 }));
    EXPECT_LE (worker.getCachedBytes(), Worker::cacheBudgetBytes);
}

#pragma once

#include "offline/AnalysisRequest.h"
#include "offline/AnalysisResult.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace wek::offline
{
/** A background analysis thread with one pending request, a cache of the six newest results
    within a memory budget, a generation counter and a progress value.

    Callers offer requests (request), forget them (cancel) or re-run the current region request for
    a new content revision (rescheduleLatest); none of these waits for an analysis. The thread runs
    one analysis at a time through the owner's analysis function; a result is published only while
    its request is still the newest one, and a cancelled or superseded run leaves no trace. A failed
    run (null result or an exception) sets progress to -1 and holds off retries of the same settings
    for 1000 ms.

    The worker's lock is held only for bookkeeping, never while the analysis runs. */
class Worker
{
public:
    /** Cancellation test handed to the analysis: true when the run should stop. */
    using CancellationTest = std::function<bool()>;
    /** Progress sink handed to the analysis: fraction done, 0..1. */
    using ProgressSink = std::function<void (float)>;
    /** Turns a request into a result; returns null on failure or cancellation. */
    using AnalysisFunction = std::function<std::shared_ptr<AnalysisResult> (const AnalysisRequest&, const CancellationTest&, const ProgressSink&)>;
    /** A monotonic clock in ms. */
    using Clock = std::function<double()>;

    /** A run request with its generation and the result it produced. */
    struct CacheEntry
    {
        AnalysisRequest request;
        std::shared_ptr<const AnalysisResult> result;
    };

    /** Number of results kept. */
    static constexpr std::size_t cacheSize = 6;
    /** Bytes of results kept (AnalysisResult::memoryBytes over the cache), 256 MiB: two spectrogram
        maps of a 1920 x 1080 plot at FFT 16384 (about 104 MB each), so that switching back to the
        settings or the plot size before stays immediate, while the maps of a plot resized through
        six widths no longer pile up (616 MB for 60 s of audio). The least recently used results go
        first; the current result and results a view still holds are never dropped for it (dropping
        them would free nothing), so a single result above the budget is still kept and shown. */
    static constexpr std::size_t cacheBudgetBytes = std::size_t { 256 } << 20;
    /** Pause before the same settings are tried again after a failure, in ms. */
    static constexpr double retryPauseMs = 1000.0;
    /** Progress while idle or done. */
    static constexpr int progressIdle = 100;
    /** Progress after a failure. */
    static constexpr int progressFailed = -1;

    /** [message thread] Stores the name and the function. The thread starts with the first request
        queued to it, so that an owner that never asks for an analysis (a host without host files)
        has no thread to wake and join when it goes; it runs at a worker's priority
        (platform::useWorkerPriorityOnThisThread; when no thread can be started, requests are
        accepted and never run). clock (for tests) replaces the high-resolution millisecond
        counter. */
    Worker (const juce::String& threadName, AnalysisFunction analysisFunction, Clock clock = {});

    /** [message thread] Stops the thread, waiting for a running analysis to notice its cancellation
        test, then frees the requests, the cache and the result. */
    ~Worker();

    /** [owner's thread] Stops the thread: later requests are ignored, a running analysis is asked
        to stop and waited for (an idle thread wakes at once and is joined: stopping costs no
        polling interval, which a host releasing the plug-in on its message thread would wait).
        Owners call it before they free anything the analysis function reads; the destructor calls
        it too. */
    void stop();

    /** [owner's thread] Asks the thread to end and returns at once: a running analysis sees its
        cancellation test, an idle thread ends. stop() or the destructor still waits for it; an
        owner with other work to do first lets the thread end meanwhile, and the wait then finds
        it gone instead of waiting for the thread's turn on a core. */
    void requestStop() noexcept;

    /** [any thread] Offers a request. Unforced, a request with the settings of the current one is
        ignored unless the last run failed more than 1000 ms ago; a cached result with the same
        settings is served at once; otherwise the request is queued under a new generation. force
        empties the cache and always queues. Never waits for an analysis. */
    void request (AnalysisRequest newRequest, bool force);

    /** [any thread] How many requests were offered so far, dropped ones included. */
    std::uint64_t getNumRequestsOffered() const noexcept { return requestsOffered.load(); }

    /** [any thread] Forgets the pending and current request; a running analysis stops at its next
        cancellation test and its result is dropped. The current result stays. */
    void cancel();

    /** [any thread] Re-runs the current pure region request with contentRevision = revision; nothing
        happens for host-file requests, requests with host takes, or without a current request. */
    void rescheduleLatest (std::uint64_t revision);

    /** [any thread] The current result, null when there is none. */
    std::shared_ptr<const AnalysisResult> getAnalysisResult() const;

    /** [any thread] 0..99 while an analysis runs, 100 when idle or done, -1 after a failure. */
    int getProgress() const noexcept { return progress.load(); }

    /** [any thread] The running request repeats one that failed. */
    bool isRetrying() const noexcept { return retrying.load(); }

    /** [any thread] The request last accepted; its generation is 0 before the first request and
        after cancel. */
    AnalysisRequest getCurrentRequest() const;

    /** [any thread] The requests of the cached results, oldest first. */
    std::vector<AnalysisRequest> getCachedRequests() const;

    /** [any thread] The memoryBytes of the cached results together. */
    std::size_t getCachedBytes() const;

    /** [any thread] The thread name given at construction. */
    const juce::String& getThreadName() const noexcept { return threadName; }

private:
    void run();
    /** [any thread] Wakes the thread: its next wait returns at once (one wake-up covers any number
        of calls before it). */
    void wake();
    /** [the worker's thread] Waits until woken; false once the thread is asked to stop. */
    bool waitForWork();
    /** [any thread] The thread is asked to stop. */
    bool exitRequested() const noexcept { return exitFlag.load(); }
    void queueLocked (AnalysisRequest accepted, bool isRetry);
    /** Starts the thread unless it runs, has run or is asked to stop. */
    void startThreadLocked();
    void trimCacheLocked (std::vector<CacheEntry>& evicted);
    double now() const;

    const AnalysisFunction analyse;
    const Clock clock;

    juce::CriticalSection lock;
    std::optional<AnalysisRequest> pendingRequest;
    std::shared_ptr<const AnalysisResult> currentResult;
    std::vector<CacheEntry> cache;
    AnalysisRequest currentRequest;
    double retryAfterMs = 0.0;
    std::atomic<std::uint64_t> generationCounter { 0 }, requestsOffered { 0 };
    std::atomic<int> progress { progressIdle };
    std::atomic<bool> retrying { false };
    bool stopping = false;

    const juce::String threadName;
    std::mutex wakeLock;
    std::condition_variable wakeCondition;
    /** Guarded by wakeLock: a wake-up the thread has not yet taken. */
    bool wakePending = false;
    std::atomic<bool> exitFlag { false };
    /** Started under lock by the first request queued while not stopping; joined by stop(). */
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Worker)
};
} // namespace wek::offline

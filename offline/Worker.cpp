#include "offline/Worker.h"

#include "platform/host/ThreadAllocator.h"
#include "platform/host/ThreadPriority.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <utility>

namespace wek::offline
{
Worker::Worker (const juce::String& name, AnalysisFunction analysisFunction, Clock clockToUse)
    : analyse (std::move (analysisFunction)), clock (std::move (clockToUse)), threadName (name)
{
}

void Worker::startThreadLocked()
{
    if (thread.joinable() || stopping || exitRequested())
        return;
    try
    {
        thread = std::thread ([this] { run(); });
    }
    catch (const std::system_error&)
    {
        // No thread: requests are kept and never run, as the class says.
    }
}

Worker::~Worker()
{
    stop();

    const juce::ScopedLock sl (lock);
    pendingRequest.reset();
    cache.clear();
    currentResult.reset();
}

void Worker::stop()
{
    {
        const juce::ScopedLock sl (lock);
        if (stopping)
            return;
        stopping = true;
    }

    exitFlag.store (true);
    wake();
    if (thread.joinable())
        thread.join();
}

void Worker::requestStop() noexcept
{
    exitFlag.store (true);
    wake();
}

void Worker::wake()
{
    {
        const std::lock_guard<std::mutex> wakeGuard (wakeLock);
        wakePending = true;
    }
    wakeCondition.notify_one();
}

bool Worker::waitForWork()
{
    std::unique_lock<std::mutex> wakeGuard (wakeLock);
    wakeCondition.wait (wakeGuard, [this] { return wakePending || exitRequested(); });
    wakePending = false;
    return ! exitRequested();
}

double Worker::now() const
{
    return clock != nullptr ? clock() : juce::Time::getMillisecondCounterHiRes();
}

void Worker::queueLocked (AnalysisRequest accepted, bool isRetry)
{
    accepted.generation = ++generationCounter;
    currentRequest = accepted;
    pendingRequest = std::move (accepted);
    retrying = isRetry;
    progress = 0;
    startThreadLocked();
    wake();
}

void Worker::trimCacheLocked (std::vector<CacheEntry>& evicted)
{
    if (cache.size() > cacheSize)
    {
        evicted.push_back (std::move (cache.front()));
        cache.erase (cache.begin());
    }

    std::size_t bytes = 0;
    for (const auto& entry : cache)
        bytes += entry.result->memoryBytes();

    // Oldest first, skipping what would free nothing: the result on show and results a view holds
    // (more owners than this cache entry).
    for (auto entry = cache.begin(); entry != cache.end() && bytes > cacheBudgetBytes;)
    {
        if (entry->result == currentResult || entry->result.use_count() > 1)
        {
            ++entry;
            continue;
        }
        bytes -= entry->result->memoryBytes();
        evicted.push_back (std::move (*entry));
        entry = cache.erase (entry);
    }
}

void Worker::request (AnalysisRequest newRequest, bool force)
{
    requestsOffered.fetch_add (1);
    // Results dropped from the cache are freed after the lock is released (declared first, so
    // destroyed last): a spectrogram map takes milliseconds to give back.
    std::vector<CacheEntry> evicted;
    const juce::ScopedLock sl (lock);

    if (stopping)
        return;

    // A result a view held at the last trim may be free to go now; the views ask several times a
    // second, so the budget is met again soon after they let go.
    trimCacheLocked (evicted);

    bool isRetry = false;
    if (currentRequest.generation != 0 && ! force && currentRequest.hasSameSettings (newRequest))
    {
        // The running or finished analysis already answers it; a failed one is tried again only
        // after its pause.
        if (progress.load() != progressFailed || now() < retryAfterMs)
            return;
        isRetry = true;
    }

    if (force)
    {
        for (auto& entry : cache)
            evicted.push_back (std::move (entry));
        cache.clear();
    }
    else
    {
        const auto hit = std::find_if (cache.begin(), cache.end(),
                                       [&] (const CacheEntry& entry) { return entry.request.hasSameSettings (newRequest); });
        if (hit != cache.end())
        {
            newRequest.generation = ++generationCounter;
            currentRequest = std::move (newRequest);
            currentResult = hit->result;
            pendingRequest.reset();
            progress = progressIdle;

            auto entry = std::move (*hit);
            cache.erase (hit);
            cache.push_back (std::move (entry));
            trimCacheLocked (evicted);
            return;
        }
    }

    queueLocked (std::move (newRequest), isRetry);
}

void Worker::cancel()
{
    const juce::ScopedLock sl (lock);
    ++generationCounter;
    pendingRequest.reset();
    currentRequest.generation = 0;
    progress = progressIdle;
}

void Worker::rescheduleLatest (std::uint64_t revision)
{
    const juce::ScopedLock sl (lock);

    if (stopping || currentRequest.generation == 0 || ! currentRequest.isPureRegionRequest())
        return;

    auto rerun = currentRequest;
    rerun.contentRevision = revision;
    queueLocked (std::move (rerun), false);
}

std::shared_ptr<const AnalysisResult> Worker::getAnalysisResult() const
{
    const juce::ScopedLock sl (lock);
    return currentResult;
}

AnalysisRequest Worker::getCurrentRequest() const
{
    const juce::ScopedLock sl (lock);
    return currentRequest;
}

std::vector<AnalysisRequest> Worker::getCachedRequests() const
{
    const juce::ScopedLock sl (lock);
    std::vector<AnalysisRequest> requests;
    requests.reserve (cache.size());
    for (const auto& entry : cache)
        requests.push_back (entry.request);
    return requests;
}

std::size_t Worker::getCachedBytes() const
{
    const juce::ScopedLock sl (lock);
    std::size_t bytes = 0;
    for (const auto& entry : cache)
        bytes += entry.result->memoryBytes();
    return bytes;
}

void Worker::run()
{
    juce::Thread::setCurrentThreadName (threadName);
    platform::useWorkerPriorityOnThisThread();
    platform::claimAllocatorOnThisThread();
    while (waitForWork())
    {
        std::optional<AnalysisRequest> next;
        {
            const juce::ScopedLock sl (lock);
            next.swap (pendingRequest);
        }
        if (! next.has_value())
            continue;

        const auto generation = next->generation;
        const CancellationTest shouldCancel = [this, generation]
        {
            return exitRequested() || generationCounter.load() != generation;
        };
        const ProgressSink reportProgress = [this, generation] (float fraction)
        {
            const juce::ScopedLock sl (lock);
            if (generationCounter.load() != generation)
                return;
            const auto percent = std::isfinite (fraction) ? std::lround (100.0 * (double) fraction) : 0L;
            progress = (int) std::clamp (percent, 0L, 99L);
        };

        std::shared_ptr<const AnalysisResult> result;
        try
        {
            if (analyse != nullptr)
                result = analyse (*next, shouldCancel, reportProgress);
        }
        catch (...)
        {
            // An exception must not leave the thread (it would end the host); the run counts as
            // failed like one that returned nothing.
            result.reset();
        }

        // Freed after the lock, as in request.
        std::vector<CacheEntry> evicted;
        std::shared_ptr<const AnalysisResult> replaced;
        const juce::ScopedLock sl (lock);
        if (exitRequested() || generationCounter.load() != generation)
            continue; // stopped, cancelled or superseded: dropped without a trace

        if (result != nullptr)
        {
            replaced = std::exchange (currentResult, result);
            const auto same = std::find_if (cache.begin(), cache.end(),
                                            [&] (const CacheEntry& entry) { return entry.request.hasSameSettings (*next); });
            if (same != cache.end())
            {
                evicted.push_back (std::move (*same));
                cache.erase (same);
            }
            cache.push_back ({ std::move (*next), std::move (result) });
            // While the cache keeps the replaced result, this reference must not make it look
            // held by a view.
            if (std::any_of (cache.begin(), cache.end(), [&] (const CacheEntry& entry) { return entry.result == replaced; }))
                replaced.reset();
            trimCacheLocked (evicted);
            progress = progressIdle;
        }
        else
        {
            retryAfterMs = now() + retryPauseMs;
            progress = progressFailed;
        }
    }
}
} // namespace wek::offline

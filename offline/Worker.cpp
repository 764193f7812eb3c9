#include "offline/Worker.h"

#include <algorithm>
#include <cmath>

namespace wek::offline
{
Worker::Worker (const juce::String& threadName, AnalysisFunction analysisFunction, Clock clockToUse)
    : juce::Thread (threadName), analyse (std::move (analysisFunction)), clock (std::move (clockToUse))
{
    startThread (juce::Thread::Priority::high);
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

    signalThreadShouldExit();
    notify();
    waitForThreadToExit (-1);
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
    notify();
}

void Worker::request (AnalysisRequest newRequest, bool force)
{
    const juce::ScopedLock sl (lock);

    if (stopping)
        return;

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

void Worker::run()
{
    while (! threadShouldExit())
    {
        wait (-1);
        if (threadShouldExit())
            return;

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
            return threadShouldExit() || generationCounter.load() != generation;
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

        const juce::ScopedLock sl (lock);
        if (threadShouldExit() || generationCounter.load() != generation)
            continue; // stopped, cancelled or superseded: dropped without a trace

        if (result != nullptr)
        {
            currentResult = result;
            const auto same = std::find_if (cache.begin(), cache.end(),
                                            [&] (const CacheEntry& entry) { return entry.request.hasSameSettings (*next); });
            if (same != cache.end())
                cache.erase (same);
            cache.push_back ({ std::move (*next), std::move (result) });
            if (cache.size() > cacheSize)
                cache.erase (cache.begin());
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

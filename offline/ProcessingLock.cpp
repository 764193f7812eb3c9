/*
 * Keeps a reader count and a writer bit in one atomic word. Readers add to the count only while
 * the bit is clear. A writer first takes the writers mutex, then sets the bit and sleeps until the
 * count drains. Re-entry by the writing thread is tracked in plain counters, not in that word.
 */
#include "offline/ProcessingLock.h"

#include <thread>

namespace wek::offline
{
void ProcessingReadWriteLock::enterRead() const noexcept
{
    while (! tryEnterRead())
        std::this_thread::sleep_for (std::chrono::microseconds (200));
}

bool ProcessingReadWriteLock::tryEnterRead() const noexcept
{
    // The writer's own reads go to writerReadDepth, so they never add to the count that enterWrite
    // waits to drain.
    if (isWriter())
    {
        ++writerReadDepth;
        return true;
    }

    auto current = state.load (std::memory_order_relaxed);
    // A failed exchange reloads current; the loop ends without entering once a writer sets the
    // bit.
    while ((current & writerBit) == 0)
        if (state.compare_exchange_weak (current, current + 1, std::memory_order_acquire, std::memory_order_relaxed))
            return true;
    return false;
}

void ProcessingReadWriteLock::exitRead() const noexcept
{
    if (writerReadDepth > 0 && isWriter())
    {
        --writerReadDepth;
        return;
    }

    jassert ((state.load (std::memory_order_relaxed) & readerMask) != 0);
    state.fetch_sub (1, std::memory_order_release);
}

void ProcessingReadWriteLock::enterWrite() const noexcept
{
    if (isWriter())
    {
        ++writerDepth;
        return;
    }

    writers.lock();
    // Setting the bit first turns new readers away, so the wait below only outlasts readers
    // already inside.
    state.fetch_or (writerBit, std::memory_order_acq_rel);
    while ((state.load (std::memory_order_acquire) & readerMask) != 0)
        std::this_thread::sleep_for (std::chrono::microseconds (100));

    writer.store (juce::Thread::getCurrentThreadId(), std::memory_order_release);
    writerDepth = 1;
}

bool ProcessingReadWriteLock::tryEnterWrite() const noexcept
{
    if (isWriter())
    {
        ++writerDepth;
        return true;
    }

    if (! writers.try_lock())
        return false;

    std::uint32_t expected = 0;
    // Expecting 0 means this succeeds only when there are no readers and no writer bit.
    if (! state.compare_exchange_strong (expected, writerBit, std::memory_order_acquire, std::memory_order_relaxed))
    {
        writers.unlock();
        return false;
    }

    writer.store (juce::Thread::getCurrentThreadId(), std::memory_order_release);
    writerDepth = 1;
    return true;
}

void ProcessingReadWriteLock::exitWrite() const noexcept
{
    jassert (isWriter() && writerDepth > 0);
    if (--writerDepth > 0)
        return;

    writerReadDepth = 0;
    writer.store (nullptr, std::memory_order_release);
    // Clears only the writer bit; the mutex is released last, so the next writer sets its bit
    // after this one has left.
    state.fetch_and (readerMask, std::memory_order_release);
    writers.unlock();
}
} // namespace wek::offline

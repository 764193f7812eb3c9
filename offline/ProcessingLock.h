#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace wek::offline
{
/** The read/write lock that keeps analysis and the model look-ups off the ARA document while the
    host edits it. Same members as juce::ReadWriteLock (re-entrant; the writing thread may also
    read), but the read side is a single atomic counter: tryEnterRead and exitRead never wait,
    allocate or take a mutex, so the look-ups that give up while the host edits (source choices,
    track names, the editor view's clip state) and the workers' tries cost one atomic operation
    (juce::ReadWriteLock's successful tryEnterRead adds to an Array and its exitRead signals a
    WaitableEvent, which takes a mutex). The audio thread takes neither side: blocks play the
    render plan last published, which names no model object, so a block inside an edit cycle plays
    the last plan published before it, without touching the document.

    A pending writer turns new readers away (tries fail, enterRead waits) until it has entered
    and left. A thread that holds the read side must not ask for the write side. */
class ProcessingReadWriteLock
{
public:
    ProcessingReadWriteLock() = default;
    ~ProcessingReadWriteLock() = default;

    /** [any thread but the audio thread] Waits for the read side. */
    void enterRead() const noexcept;
    /** [any thread] Takes the read side when no writer holds or waits for the lock; never waits. */
    bool tryEnterRead() const noexcept;
    /** [any thread] Leaves the read side taken by this thread. */
    void exitRead() const noexcept;

    /** [any thread but the audio thread] Waits for the write side: stops new readers, then waits
        until the current ones have left. */
    void enterWrite() const noexcept;
    /** [any thread] Takes the write side when nobody holds the lock. */
    bool tryEnterWrite() const noexcept;
    /** [writing thread] Leaves the write side. */
    void exitWrite() const noexcept;

    /** [any thread] Number of read entries of threads other than the writer (for tests). */
    std::uint32_t getNumReaders() const noexcept { return state.load (std::memory_order_acquire) & readerMask; }
    /** [any thread] True while a writer holds or waits for the lock. */
    bool isWriterActive() const noexcept { return (state.load (std::memory_order_acquire) & writerBit) != 0; }

private:
    static constexpr std::uint32_t writerBit = 0x80000000u;
    static constexpr std::uint32_t readerMask = 0x7fffffffu;

    bool isWriter() const noexcept { return writer.load (std::memory_order_acquire) == juce::Thread::getCurrentThreadId(); }

    mutable std::atomic<std::uint32_t> state { 0 };
    mutable std::atomic<juce::Thread::ThreadID> writer { nullptr };
    mutable int writerDepth = 0;     // touched only by the writing thread
    mutable int writerReadDepth = 0; // read entries of the writing thread
    mutable std::mutex writers;

    JUCE_DECLARE_NON_COPYABLE (ProcessingReadWriteLock)
};

/** Tries the read side once on construction; leaves it on destruction when it got it. */
class ScopedTryProcessingReadLock
{
public:
    explicit ScopedTryProcessingReadLock (const ProcessingReadWriteLock& l) noexcept : lock (l), locked (l.tryEnterRead()) {}
    ~ScopedTryProcessingReadLock()
    {
        if (locked)
            lock.exitRead();
    }
    bool isLocked() const noexcept { return locked; }

private:
    const ProcessingReadWriteLock& lock;
    const bool locked;
    JUCE_DECLARE_NON_COPYABLE (ScopedTryProcessingReadLock)
};

/** [worker thread] Runs one analysis with the read side held: tries the read side every
    millisecond until it gets it, then calls fn (stop) and returns its result; returns an empty
    result as soon as cancelled() is true.

    fn must pass stop on as its cancellation test: stop is true when cancelled() is, and also while
    a host edit waits for the write side (isWriterActive), so that an edit never waits for a whole
    analysis. A run stopped that way is not a failure: the read side is left, and once the edit has
    ended the analysis starts again from the beginning on the edited document. */
template <typename Fn>
auto runWithReadLock (const ProcessingReadWriteLock& lock, const std::function<bool()>& cancelled, Fn&& fn)
    -> decltype (fn (std::declval<const std::function<bool()>&>()))
{
    std::atomic<bool> interruptedByEdit { false };
    const std::function<bool()> stop = [&]
    {
        if (cancelled())
            return true;
        if (lock.isWriterActive())
            interruptedByEdit = true;
        return interruptedByEdit.load();
    };

    for (;;)
    {
        for (;;)
        {
            if (cancelled())
                return {};
            if (lock.tryEnterRead())
                break;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }

        struct Exit
        {
            const ProcessingReadWriteLock& l;
            ~Exit() { l.exitRead(); }
        };

        interruptedByEdit = false;
        {
            const Exit exit { lock };
            auto result = fn (stop);
            if (result != nullptr || ! interruptedByEdit || cancelled())
                return result;
        }
        // Left the read side for the edit; the loop above waits until the edit is over.
    }
}

/** Holds the write side for its lifetime. */
class ScopedProcessingWriteLock
{
public:
    explicit ScopedProcessingWriteLock (const ProcessingReadWriteLock& l) noexcept : lock (l) { lock.enterWrite(); }
    ~ScopedProcessingWriteLock() { lock.exitWrite(); }

private:
    const ProcessingReadWriteLock& lock;
    JUCE_DECLARE_NON_COPYABLE (ScopedProcessingWriteLock)
};

/** How renderers, editor views and the processor reach the document's processing lock without
    knowing the document controller. */
class ProcessingLock
{
public:
    virtual ~ProcessingLock() = default;

    /** [any thread] The document's processing lock. */
    virtual ProcessingReadWriteLock& getProcessingReadWriteLock() noexcept = 0;
};
} // namespace wek::offline

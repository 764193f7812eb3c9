/*
 * Tests whether ProcessingReadWriteLock meets the audio thread's needs. Read attempts must pass
 * the realtime audit, and juce::ReadWriteLock is shown to fail it. One thread may take the write
 * side repeatedly and read inside it, but no writer gets in while any reader is inside. Across
 * threads, a held or waiting writer turns new readers away. A stress run checks that readers never
 * see a half-finished write.
 */
#include "AraTestSupport.h"
#include "offline/ProcessingLock.h"
#include "support/AudioThreadGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

using wek::offline::ProcessingReadWriteLock;

TEST (ProcessingLock, ReadTriesNeverAllocateOrBlock)
{
    ProcessingReadWriteLock lock;
    bool got = false;
    // The read is released only if it was taken, so the lock ends balanced whatever the try
    // returns.
    EXPECT_REALTIME_SAFE ({
        got = lock.tryEnterRead();
        if (got)
            lock.exitRead();
    });
    EXPECT_TRUE (got);
}

TEST (ProcessingLock, GuardCatchesJuceReadWriteLockOnTheReadPath)
{
    // The reason for a lock of our own: JUCE's lock signals an event (a mutex) when a reader leaves.
    if (! wek::test::AudioThreadGuard::available())
        GTEST_SKIP() << "allocation and lock hooks are off in sanitizer builds";
    juce::ReadWriteLock lock;
    const auto problems = wek::test::auditAudioThread ([&] {
        if (lock.tryEnterRead())
            lock.exitRead();
    });
    EXPECT_FALSE (problems.empty());
}

TEST (ProcessingLock, WriterIsReentrantAndMayRead)
{
    ProcessingReadWriteLock lock;
    lock.enterWrite();
    lock.enterWrite();
    // The writing thread may still read: two enterWrite calls, then one read, undone in reverse
    // order.
    EXPECT_TRUE (lock.tryEnterRead());
    lock.exitRead();
    lock.exitWrite();
    // One exitWrite of the two leaves the writer active, because the write side counts its
    // entries.
    EXPECT_TRUE (lock.isWriterActive());
    lock.exitWrite();
    EXPECT_FALSE (lock.isWriterActive());
    EXPECT_TRUE (lock.tryEnterRead());
    EXPECT_FALSE (lock.tryEnterWrite()) << "a reader is inside";
    lock.exitRead();
    EXPECT_TRUE (lock.tryEnterWrite());
    lock.exitWrite();
}

TEST (ProcessingLockConcurrency, ReadTriesFailWhileAnotherThreadWrites)
{
    ProcessingReadWriteLock lock;
    {
        const wek::test::BusyDocument busy (lock);
        EXPECT_FALSE (lock.tryEnterRead());
        EXPECT_FALSE (lock.tryEnterWrite());
    }
    EXPECT_TRUE (lock.tryEnterRead());
    lock.exitRead();
}

TEST (ProcessingLockConcurrency, PendingWriterWaitsForReadersAndTurnsNewOnesAway)
{
    ProcessingReadWriteLock lock;
    ASSERT_TRUE (lock.tryEnterRead());
    std::atomic<bool> wrote { false };
    std::thread writer ([&] {
        lock.enterWrite();
        wrote = true;
        lock.exitWrite();
    });
    // The writer counts as active while it still waits for the reader, before it has written
    // anything.
    while (! lock.isWriterActive())
        std::this_thread::yield();

    // The read is tried from a third thread, so the answer concerns the pending writer and not the
    // main thread's own read.
    std::thread otherReader ([&] { EXPECT_FALSE (lock.tryEnterRead()); });
    otherReader.join();
    EXPECT_FALSE (wrote.load());
    lock.exitRead();
    writer.join();
    EXPECT_TRUE (wrote.load());
}

TEST (ProcessingLockConcurrency, WritersExcludeReaders)
{
    // Readers check that the protected pair never shows a half-written state.
    ProcessingReadWriteLock lock;
    std::int64_t a = 0, b = 0;
    std::atomic<bool> stop { false };
    std::atomic<int> torn { 0 }, reads { 0 };

    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r)
        readers.emplace_back ([&] {
            while (! stop)
                if (lock.tryEnterRead())
                {
                    if (a != b)
                        ++torn;
                    ++reads;
                    lock.exitRead();
                }
        });

    std::mt19937 random (7);
    // At least 2000 writes, and on until the readers got in a few hundred times between them.
    for (int i = 0; (i < 2000 || reads < 300) && i < 2000000; ++i)
    {
        lock.enterWrite();
        a = random();
        // The yield between the two stores widens the gap in which an unguarded reader would see a
        // != b.
        std::this_thread::yield();
        b = a;
        lock.exitWrite();
        std::this_thread::yield();
    }
    stop = true;
    for (auto& t : readers)
        t.join();
    EXPECT_EQ (torn.load(), 0);
    // At least one read must have got in, or a torn count of zero would prove nothing.
    EXPECT_GT (reads.load(), 0);
}

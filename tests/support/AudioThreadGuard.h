#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace wek::test
{
/** Counts heap allocations and blocking calls (mutex lock, condition wait, read/write lock,
    semaphore wait, sleep) made on the calling thread while armed. Try-locks are allowed.
    In sanitizer builds the hooks are not installed and available() is false. */
class AudioThreadGuard
{
public:
    AudioThreadGuard();
    ~AudioThreadGuard();

    std::size_t allocations() const noexcept;
    std::size_t blockingCalls() const noexcept;

    /** Whether the hooks are in place in this build. */
    static bool available() noexcept;

    AudioThreadGuard (const AudioThreadGuard&) = delete;
    AudioThreadGuard& operator= (const AudioThreadGuard&) = delete;

private:
    std::size_t allocationsAtStart, blockingAtStart;
};

/** Runs the callable under a guard and returns a description of what it did wrong (empty when it
    neither allocated nor blocked). */
std::string auditAudioThread (const std::function<void()>& callable);
} // namespace wek::test

/** Runs the statement and fails the test when it allocates or blocks on the calling thread. Where
    the guard is unavailable (the sanitizer builds) the statement still runs, unchecked. */
#define EXPECT_REALTIME_SAFE(statement)                                                     \
    do                                                                                      \
    {                                                                                       \
        if (! ::wek::test::AudioThreadGuard::available())                                   \
        {                                                                                   \
            statement;                                                                      \
            break;                                                                          \
        }                                                                                   \
        const auto wekAuditResult = ::wek::test::auditAudioThread ([&] { statement; });     \
        EXPECT_TRUE (wekAuditResult.empty()) << wekAuditResult;                             \
    } while (false)

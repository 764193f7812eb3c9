/*
 * Counts, per thread, the heap allocations and blocking waits made while an AudioThreadGuard is
 * alive, by replacing the C allocator, global operator new and several pthread, semaphore and
 * sleep functions. Each hook bumps a thread_local counter only while that thread's armed depth is
 * positive, then passes the call on. Allocation hooks go straight to glibc's __libc_ functions;
 * the others go to the next definition found through dlsym(RTLD_NEXT). A guard records the
 * counters when it is built and reports the differences, which auditAudioThread turns into a
 * message. When a sanitizer is detected at compile time, no hook is compiled and available()
 * returns false.
 */
#include "support/AudioThreadGuard.h"

#include <atomic>
#include <cstdlib>
#include <dlfcn.h>
#include <new>
#include <pthread.h>
#include <semaphore.h>
#include <time.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 // GCC marks sanitizer builds with these macros and Clang through __has_feature; any build matched
 // by neither falls through to the default of 1 below.
 #define WEK_GUARD_HOOKS 0
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
  #define WEK_GUARD_HOOKS 0
 #endif
#endif
#ifndef WEK_GUARD_HOOKS
 #define WEK_GUARD_HOOKS 1
#endif

namespace
{
// A depth rather than a flag, so nested guards keep counting until the outermost one is destroyed.
thread_local int armedDepth = 0;
thread_local std::size_t allocationCount = 0;
thread_local std::size_t blockingCount = 0;

inline void noteAllocation() noexcept
{
    if (armedDepth > 0)
        ++allocationCount;
}

inline void noteBlocking() noexcept
{
    if (armedDepth > 0)
        ++blockingCount;
}

// Looked up without a function-local static: its guard could itself take a lock.
template <typename Fn>
Fn next (std::atomic<void*>& cache, const char* name) noexcept
{
    // The first call of a hook resolves the symbol and caches it; later calls only read the cache.
    auto* p = cache.load (std::memory_order_acquire);
    if (p == nullptr)
    {
        p = dlsym (RTLD_NEXT, name);
        cache.store (p, std::memory_order_release);
    }
    return reinterpret_cast<Fn> (p);
}
} // namespace

namespace wek::test
{
// The snapshot is taken before arming, so the constructor's own work is never counted; every count
// is for the thread that calls allocations() or blockingCalls().
AudioThreadGuard::AudioThreadGuard() : allocationsAtStart (allocationCount), blockingAtStart (blockingCount) { ++armedDepth; }
AudioThreadGuard::~AudioThreadGuard() { --armedDepth; }
// The difference includes anything counted under nested guards created since this one.
std::size_t AudioThreadGuard::allocations() const noexcept { return allocationCount - allocationsAtStart; }
std::size_t AudioThreadGuard::blockingCalls() const noexcept { return blockingCount - blockingAtStart; }
bool AudioThreadGuard::available() noexcept { return WEK_GUARD_HOOKS != 0; }

std::string auditAudioThread (const std::function<void()>& callable)
{
    std::size_t allocations = 0, blocking = 0;
    {
        AudioThreadGuard guard;
        // Only the callable runs while armed. The report strings below are built after the guard's
        // scope, so their allocations are not counted.
        callable();
        allocations = guard.allocations();
        blocking = guard.blockingCalls();
    }

    std::string problems;
    if (allocations > 0)
        problems += std::to_string (allocations) + " heap allocation(s); ";
    if (blocking > 0)
        problems += std::to_string (blocking) + " blocking call(s); ";
    return problems;
}
} // namespace wek::test

#if WEK_GUARD_HOOKS
extern "C"
{
// glibc's internal allocator entry points let these hooks reach the real allocator without a dlsym
// lookup from inside malloc.
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);

void* malloc (std::size_t size)
{
    noteAllocation();
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size)
{
    noteAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* pointer, std::size_t size)
{
    noteAllocation();
    return __libc_realloc (pointer, size);
}

int posix_memalign (void** result, std::size_t alignment, std::size_t size)
{
    noteAllocation();
    *result = __libc_memalign (alignment, size);
    return *result != nullptr ? 0 : 12;
}

void* aligned_alloc (std::size_t alignment, std::size_t size)
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

// Only the waiting variants are hooked: try-lock calls reach libc untouched and are not counted.
int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    static std::atomic<void*> cache { nullptr };
    const auto real = next<int (*) (pthread_mutex_t*)> (cache, "pthread_mutex_lock");
    // The call is counted before it is made, so a wait that never returns has still been noted.
    noteBlocking();
    return real (mutex);
}

int pthread_cond_wait (pthread_cond_t* condition, pthread_mutex_t* mutex)
{
    static std::atomic<void*> cache { nullptr };
    const auto real = next<int (*) (pthread_cond_t*, pthread_mutex_t*)> (cache, "pthread_cond_wait");
    noteBlocking();
    return real (condition, mutex);
}

int pthread_cond_timedwait (pthread_cond_t* condition, pthread_mutex_t* mutex, const struct timespec* time)
{
    static std::atomic<void*> cache { nullptr };
    const auto real = next<int (*) (pthread_cond_t*, pthread_mutex_t*, const struct timespec*)> (cache, "pthread_cond_timedwait");
    noteBlocking();
    return real (condition, mutex, time);
}

int pthread_rwlock_rdlock (pthread_rwlock_t* lock)
{
    static std::atomic<void*> cache { nullptr };
    const auto real = next<int (*) (pthread_rwlock_t*)> (cache, "pthread_rwlock_rdlock");
    noteBlocking();
    return real (lock);
}

int pthread_rwlock_wrlock (pthread_rwlock_t* lock)
{
    static std::atomic<void*> cache { nullptr };
    const auto real = next<int (*) (pthread_rwlock_t*)> (cache, "pthread_rwlock_wrlock");
    noteBlocking();
    return real (lock);
}

int sem_wait (sem_t* semaphore)
{
    static std::atomic<void*> cache { nullptr };
    const auto real = next<int (*) (sem_t*)> (cache, "sem_wait");
    noteBlocking();
    return real (semaphore);
}

int nanosleep (const struct timespec* request, struct timespec* remaining)
{
    static std::atomic<void*> cache { nullptr };
    const auto real = next<int (*) (const struct timespec*, struct timespec*)> (cache, "nanosleep");
    noteBlocking();
    return real (request, remaining);
}
}

void* operator new (std::size_t size)
{
    noteAllocation();
    // A zero-byte request becomes one byte, so every successful new returns a distinct non-null
    // pointer.
    if (auto* p = __libc_malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

// The array forms forward to the single-object forms, so each new[] counts exactly once.
void* operator new[] (std::size_t size) { return operator new (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return __libc_malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept { return operator new (size, tag); }
void* operator new (std::size_t size, std::align_val_t alignment)
{
    noteAllocation();
    if (auto* p = __libc_memalign ((std::size_t) alignment, size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void* operator new[] (std::size_t size, std::align_val_t alignment) { return operator new (size, alignment); }
// Every form of delete goes to free, which has no hook and counts nothing. This matches the
// allocations above, all of which come from __libc_malloc or __libc_memalign.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
#endif

#include "platform/host/BackgroundRelease.h"

#include "platform/host/ModulePin.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace wek::platform
{
namespace
{
/** The batch open on this thread, or null. A plain pointer: nothing for the thread's exit to run. */
thread_local BackgroundReleaseBatch* openBatch = nullptr;

std::atomic<int> threadsStarted { 0 };

/** How long the thread waits before it destroys what it was handed: longer than a host's release
    of the last instance takes on a busy machine. */
constexpr std::chrono::milliseconds releaseDelay { 300 };

struct HeldBatch final : BackgroundHeld
{
    std::vector<std::unique_ptr<BackgroundHeld>> parts;
};

void startReleaseThread (std::unique_ptr<BackgroundHeld> held) noexcept
{
    // The thread runs the module's code (this function's lambda, the objects' destructors) after
    // the caller has returned, when the host may already have unloaded the module: the module is
    // pinned first, so that it stays loaded until the process ends, from the first release of a
    // processor on (as it does once the framework's window system or a left measurement exists).
    // Nothing of the module runs after an unload because there is none. Where it cannot be pinned,
    // the objects are destroyed here.
    if (held == nullptr || ! pinModuleInProcess())
        return;

    try
    {
        // The thread owns the objects from here: its function, once it returns, destroys them.
        // Detached, it never holds up the caller nor a process that exits meanwhile. It waits a
        // moment first: a host's release goes on after the processor has gone (the framework stops
        // its threads and closes its window system), and giving tens of MB back meanwhile would
        // compete with it for a core and for the allocator's lock (measured: the release's median
        // on the host's thread doubled, its CPU time more than doubled).
        std::thread ([objects = std::move (held)]() mutable {
            juce::Thread::setCurrentThreadName (backgroundReleaseThreadName);
            std::this_thread::sleep_for (releaseDelay);
            objects.reset();
        }).detach();
        ++threadsStarted;
    }
    catch (...)
    {
        // No thread (or no memory for it): the objects went with the failed start, on this thread.
    }
}
} // namespace

void destroyInBackground (std::unique_ptr<BackgroundHeld> held) noexcept
{
    if (held == nullptr)
        return;
    if (auto* batch = openBatch)
    {
        try
        {
            batch->gathered.push_back (std::move (held));
        }
        catch (...)
        {
            // No memory to gather it: destroyed here.
        }
        return;
    }
    startReleaseThread (std::move (held));
}

int backgroundReleaseThreadsStarted() noexcept { return threadsStarted.load(); }

void BackgroundReleaseBatch::open() noexcept
{
    if (opened)
        return;
    opened = true;
    outer = openBatch;
    openBatch = this;
}

BackgroundReleaseBatch::~BackgroundReleaseBatch()
{
    if (! opened)
        return;
    openBatch = outer;
    if (gathered.empty())
        return;

    std::unique_ptr<HeldBatch> batch;
    try
    {
        batch = std::make_unique<HeldBatch>();
    }
    catch (...)
    {
        return; // the parts are destroyed here, with the batch
    }
    batch->parts.swap (gathered);
    destroyInBackground (std::move (batch)); // to the outer batch if one is open
}
} // namespace wek::platform

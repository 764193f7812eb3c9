#pragma once

#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace wek::platform
{
/** What releaseInBackground hands to its thread: owned objects behind one virtual destructor. */
struct BackgroundHeld
{
    virtual ~BackgroundHeld() = default;
};

/** [any thread but the audio thread] Destroys `held` on a short-lived thread of the module a
    moment later (a few tenths of a second, so as not to compete with the rest of the caller's
    teardown) and returns at once, or adds it to the batch open on this thread
    (BackgroundReleaseBatch). Starting the thread pins the module in the process (it stays loaded
    until the process ends: a host that unloaded it would take the thread's code from under it);
    where it cannot be pinned or no thread can be started, `held` is destroyed here. Never throws. */
void destroyInBackground (std::unique_ptr<BackgroundHeld> held) noexcept;

/** Gathers what releaseInBackground is handed on its thread between open() and the batch's end,
    and hands it all to one thread then: an owner of several parts that each give memory back
    (the processor and its engines) starts one thread, not one per part. Batches nest: an inner
    batch gathers until it ends, then the outer one again. */
class BackgroundReleaseBatch
{
public:
    BackgroundReleaseBatch() = default;
    /** [the thread that destroys the batch] Gathers from now on (once; later calls do nothing). */
    void open() noexcept;
    /** [the thread that opened it] Hands what was gathered to one thread. */
    ~BackgroundReleaseBatch();

    BackgroundReleaseBatch (const BackgroundReleaseBatch&) = delete;
    BackgroundReleaseBatch& operator= (const BackgroundReleaseBatch&) = delete;

private:
    friend void destroyInBackground (std::unique_ptr<BackgroundHeld>) noexcept;

    std::vector<std::unique_ptr<BackgroundHeld>> gathered;
    BackgroundReleaseBatch* outer = nullptr;
    bool opened = false;
};

/** [any thread] Number of threads destroyInBackground has started in the module so far. */
int backgroundReleaseThreadsStarted() noexcept;

/** Name of the thread that destroys what releaseInBackground hands over (at most 15 characters,
    the longest name Linux keeps). */
inline constexpr const char* backgroundReleaseThreadName = "WEK release";

/** [any thread but the audio thread] Takes the objects (moved in: containers, unique_ptrs) and
    destroys them on a thread of the module, so that an owner destroyed on the host's message thread
    does not give its big blocks back to the system there: each page of a block the audio thread
    has written costs the system time to give back, and tens of MB take milliseconds, far more on a
    busy machine. The objects' destructors must only free memory (they may run after the caller has
    gone, even while the process exits). Where no thread can take them, they are destroyed before
    the call returns. Never throws. */
template <typename... Owned>
void releaseInBackground (Owned&&... owned) noexcept
{
    static_assert ((! std::is_lvalue_reference_v<Owned> && ...), "hand the objects over with std::move");

    struct Held final : BackgroundHeld
    {
        explicit Held (Owned&&... objects) : values (std::move (objects)...) {}
        std::tuple<std::decay_t<Owned>...> values;
    };

    std::unique_ptr<BackgroundHeld> held;
    try
    {
        held = std::make_unique<Held> (std::move (owned)...);
    }
    catch (...)
    {
        // No memory for the hand-over: the objects stay with the caller, who destroys them.
        return;
    }
    destroyInBackground (std::move (held));
}
} // namespace wek::platform

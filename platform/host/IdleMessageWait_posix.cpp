#include "platform/host/IdleMessageWait.h"

#include <juce_events/juce_events.h>

#if ! JUCE_WINDOWS
 #include <juce_events/native/juce_linux_EventLoopInternal.h>

 #include <poll.h>
 #include <sys/eventfd.h>
 #include <unistd.h>

 #include <atomic>
 #include <cstdint>
 #include <mutex>
 #include <vector>

namespace wek::platform
{
namespace
{
/** The name the framework gives the message thread it runs while no host run loop drives it. */
constexpr const char* frameworkMessageThreadName = "JUCE Plugin Message Thread";

/** Longest single wait, in ms: the framework's thread checks whether it is asked to stop only
    between waits (timers usually wake it sooner). */
constexpr int waitLimitMs = 50;

bool onFrameworkMessageThread() noexcept
{
    const auto* thread = juce::Thread::getCurrentThread();
    return thread != nullptr && thread->getThreadName() == frameworkMessageThreadName;
}

void addToCounter (int fd) noexcept
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write (fd, &one, sizeof (one));
}

void drainCounter (int fd) noexcept
{
    std::uint64_t count = 0;
    [[maybe_unused]] const auto read = ::read (fd, &count, sizeof (count));
}
} // namespace

/** The framework's thread looks for work by polling its registered descriptors without waiting,
    then sleeps 1 ms when none was ready. The installation registers one more descriptor that stays
    ready while waiting is on ("armed"); its callback, run on that thread in each round, waits in
    poll() on all the other descriptors (the message queue's, the display's...) and on its own wake
    descriptor, so the round after it finds the event that ended the wait. Run by a host's run loop
    instead, the callback disarms the descriptor at once, so that the host is not called again. */
class IdleMessageWait::Installation final : private juce::LinuxEventLoopInternal::Listener
{
public:
    Installation()
    {
        state->readyFd = ::eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC);
        state->wakeFd = ::eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (state->readyFd < 0 || state->wakeFd < 0)
            return;

        juce::LinuxEventLoopInternal::registerLinuxEventLoopListener (*this);
        state->arm();
        juce::LinuxEventLoop::registerFdCallback (state->readyFd, [s = state] (int) { s->handleReady(); });
        registered = true;
    }

    ~Installation() override
    {
        if (! registered)
            return;
        juce::LinuxEventLoop::unregisterFdCallback (state->readyFd);
        juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener (*this);
        // A wait still running ends now; the state (and its descriptors) goes with its last user.
        addToCounter (state->wakeFd);
    }

    void keepWaiting() noexcept
    {
        if (registered && ! state->armed.load (std::memory_order_relaxed) && onFrameworkMessageThread())
            state->arm();
    }

private:
    struct State
    {
        ~State()
        {
            if (readyFd >= 0)
                ::close (readyFd);
            if (wakeFd >= 0)
                ::close (wakeFd);
        }

        void arm() noexcept
        {
            if (! armed.exchange (true))
                addToCounter (readyFd);
        }

        void disarm() noexcept
        {
            if (armed.exchange (false))
                drainCounter (readyFd);
        }

        /** [the thread running the framework's messages] */
        void handleReady()
        {
            if (! onFrameworkMessageThread())
            {
                disarm();
                return;
            }

            {
                const std::lock_guard<std::mutex> lock (watchedLock);
                waiting.assign (watched.begin(), watched.end()); // no allocation once it has grown
            }
            waiting.push_back ({ wakeFd, POLLIN, 0 });
            if (::poll (waiting.data(), (nfds_t) waiting.size(), waitLimitMs) > 0 && waiting.back().revents != 0)
                drainCounter (wakeFd);
        }

        int readyFd = -1, wakeFd = -1;
        std::atomic<bool> armed { false };
        std::mutex watchedLock;
        /** The framework's descriptors other than readyFd, as the last change left them. */
        std::vector<pollfd> watched;
        /** What one wait polls; used only on the framework's thread. */
        std::vector<pollfd> waiting;
    };

    void fdCallbacksChanged() override
    {
        std::vector<pollfd> fds;
        for (const auto fd : juce::LinuxEventLoopInternal::getRegisteredFds())
            if (fd != state->readyFd)
                fds.push_back ({ fd, POLLIN, 0 });
        {
            const std::lock_guard<std::mutex> lock (state->watchedLock);
            state->watched.swap (fds);
        }
        // A wait on the former set ends, so the next one includes the new descriptor.
        addToCounter (state->wakeFd);
    }

    const std::shared_ptr<State> state = std::make_shared<State>();
    bool registered = false;
};

namespace
{
std::mutex installationLock;
std::weak_ptr<IdleMessageWait::Installation> sharedInstallation;
} // namespace

IdleMessageWait::IdleMessageWait()
{
    const std::lock_guard<std::mutex> lock (installationLock);
    installation = sharedInstallation.lock();
    if (installation == nullptr)
    {
        installation = std::make_shared<Installation>();
        sharedInstallation = installation;
    }
}

IdleMessageWait::~IdleMessageWait()
{
    const std::lock_guard<std::mutex> lock (installationLock);
    installation.reset();
}

void IdleMessageWait::keepWaiting() noexcept { installation->keepWaiting(); }
} // namespace wek::platform

#endif

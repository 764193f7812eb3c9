#pragma once

#include <juce_core/juce_core.h>

#if JUCE_LINUX || JUCE_BSD
/** Keeps the errors of the framework's X display connection away from the process's X error
    handler, which inside a host is the host's and may end the process on any error. The framework
    installs no handler of its own inside a plug-in; its requests and ours may name windows that
    another client (the host) destroys or unmaps at any moment. See X11ErrorFilter.cpp for how.
    [message thread] */
namespace wek::platform::x11
{
/** Installs the filter unless it is the process's handler now (a handler installed after it, which
    passes nothing on to it, is kept as the one errors are passed on to); every call is matched by
    releaseErrorFilter. */
void holdErrorFilter();

/** Ends a hold. With the last hold gone the filter stays until the framework's connection has
    been answered for every request sent so far (the windows of the last editor are destroyed after
    it), then gives the process its previous handler back if nothing installed another meanwhile. */
void releaseErrorFilter();

/** Catches every error of the requests made on the framework's connection while it exists, which
    then never reach the host's handler, and tells whether one failed. Holds the filter and the
    framework's display lock meanwhile. Without a framework connection it does nothing. */
class ScopedErrorTrap
{
public:
    /** How the trap ends: waiting for the answers to its requests, or not, when each of them is a
        round trip whose error has arrived by the time it returned. */
    enum class End
    {
        waitForAnswers,
        roundTripsOnly
    };

    explicit ScopedErrorTrap (End end = End::waitForAnswers);
    ~ScopedErrorTrap();

    /** Whether a request so far failed (waits for the server's answers). */
    bool hasFailed();

    ScopedErrorTrap (const ScopedErrorTrap&) = delete;
    ScopedErrorTrap& operator= (const ScopedErrorTrap&) = delete;

private:
    void* lockedDisplay = nullptr; ///< the framework's connection, locked while the trap exists
    End end;
    bool outermost = false;
    int errorsBefore = 0;
};
} // namespace wek::platform::x11
#endif

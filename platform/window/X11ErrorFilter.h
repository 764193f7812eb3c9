#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

#if JUCE_LINUX || JUCE_BSD
/** Keeps the errors of the framework's X display connection on that connection: an error about a
    window that went away, or one answering a request made inside a ScopedErrorTrap, never reaches
    the process's X error handler, which inside a host is the host's and may end the process on any
    error. Nothing here is ever the process's handler: the filter sits in the error vector of the
    framework's own connection, which no other code of the process reads. The framework installs no
    handler of its own inside a plug-in; its requests and ours may name windows that another client
    (the host) destroys or unmaps at any moment. See X11ErrorFilter.cpp for how.
    [message thread, unless a member says otherwise] */
namespace wek::platform::x11
{
/** Puts the filter on the framework's connection (creating the framework's window system if
    needed); every call is matched by releaseErrorFilter. */
void holdErrorFilter();

/** Ends a hold. With the last hold gone the filter stays until the framework's connection has
    been answered for every request sent so far (the windows of the last editor are destroyed after
    it), then leaves the connection. */
void releaseErrorFilter();

/** Whether the filter is on the framework's connection now (it leaves a little after the last
    hold is released). */
bool isErrorFilterInstalled();

/** [any thread] Keeps the module in memory until the process ends once the framework's window
    system has opened its connection in it: from then on a handler of the module (the framework's,
    left behind by a race with a host thread that swapped handlers meanwhile) may be the process's,
    and is called after the host closed the module. Holding the filter does the same. The X
    libraries the framework loaded stay loaded with it (a last release then does not close them,
    nor a first creation load them again). */
void keepModuleOnceWindowSystemExists() noexcept;

/** [any thread] How many errors with this code (0..255) the filter kept from the process's handler
    so far in this module: errors about windows that went away and errors of trapped requests. */
std::uint64_t errorsKept (int errorCode) noexcept;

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

/** errorsKept, exported from the plug-in's module for a measuring host that loads it (it finds the
    symbol by name); the plug-in itself never calls it. [any thread] */
extern "C" __attribute__ ((visibility ("default"))) std::uint64_t wek_x11_errors_kept (int errorCode);

/** For a measuring host only (the plug-in never calls it): makes a handler of the module's the
    process's X error handler, as the framework's set-and-set-back leaves its own when a host thread
    swapped handlers in between, and how many errors it took so far. */
extern "C" __attribute__ ((visibility ("default"))) void wek_x11_install_module_error_handler();
extern "C" __attribute__ ((visibility ("default"))) int wek_x11_module_error_handler_calls();
#endif

/*
 * Switches the calling thread to SCHED_OTHER at priority zero, but only when it runs under another
 * policy. A thread already time-sharing, or whose policy cannot be read, is left as it is.
 */
#include "platform/host/ThreadPriority.h"

#include <juce_core/juce_core.h>

#if ! JUCE_WINDOWS
 #include <pthread.h>
 #include <sched.h>

namespace wek::platform
{
void useWorkerPriorityOnThisThread() noexcept
{
    int policy = SCHED_OTHER;
    sched_param current {};
    if (::pthread_getschedparam (::pthread_self(), &policy, &current) != 0 || policy == SCHED_OTHER)
        return;

    const sched_param normal {};
    ::pthread_setschedparam (::pthread_self(), SCHED_OTHER, &normal);
}
} // namespace wek::platform
#endif

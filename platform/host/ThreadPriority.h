#pragma once

namespace wek::platform
{
/** [the thread concerned] Gives the calling thread the scheduling of a background worker whose
    results the user waits for, as the framework gives its threads of high priority: above normal
    on Windows; on other systems the normal time-sharing policy, whatever the thread that started
    it used (a thread inherits its creator's policy: a host's realtime or idle thread would pass
    its own on). Does nothing where the system refuses. */
void useWorkerPriorityOnThisThread() noexcept;
} // namespace wek::platform

#include "platform/host/ThreadPriority.h"

#include <windows.h>

namespace wek::platform
{
void useWorkerPriorityOnThisThread() noexcept
{
    // The framework's high priority on Windows.
    ::SetThreadPriority (::GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
}
} // namespace wek::platform

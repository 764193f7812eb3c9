/*
 * Classifies the foreground window by comparing its owning process ID with this process's; no
 * window, or a process ID of zero, counts as none.
 */
#include "platform/window/ForegroundWindow.h"

#include <windows.h>

namespace wek::platform
{
ForegroundWindow::Owner ForegroundWindow::queryPlatform() noexcept
{
    const auto window = GetForegroundWindow();
    if (window == nullptr)
        return Owner::none;

    DWORD processId = 0;
    GetWindowThreadProcessId (window, &processId);
    if (processId == 0)
        return Owner::none;
    return processId == GetCurrentProcessId() ? Owner::thisProcess : Owner::anotherProcess;
}
} // namespace wek::platform

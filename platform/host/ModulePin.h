#pragma once

namespace wek::platform
{
/** [any thread] Keeps the module that holds this code loaded until the process ends, whatever the
    host unloads: for work that may still run in the module's code after everything that started it
    has gone (a system call that cannot be cancelled). Code in the program itself is never
    unloaded and counts as pinned. True when the module is pinned. */
bool pinModuleInProcess() noexcept;
} // namespace wek::platform

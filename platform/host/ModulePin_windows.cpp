#include "platform/host/ModulePin.h"

#include <windows.h>

namespace wek::platform
{
bool pinModuleInProcess() noexcept
{
    // The module containing this function, pinned: FreeLibrary no longer unloads it.
    HMODULE module = nullptr;
    return GetModuleHandleExW (GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                               reinterpret_cast<LPCWSTR> (&pinModuleInProcess), &module)
        != 0;
}
} // namespace wek::platform

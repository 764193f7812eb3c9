/*
 * Pins the shared object that holds this code by reopening it with RTLD_NODELETE. The object is
 * found through dladdr on this function's own address, and code linked into the executable counts
 * as pinned. A successful pin is remembered, so later calls return at once.
 */
#include "platform/host/ModulePin.h"

#include <juce_core/juce_core.h>

#if ! JUCE_WINDOWS
 #include <dlfcn.h>
 #include <limits.h>
 #include <stdlib.h>

 #include <atomic>
 #include <cstring>
 #include <memory>

namespace wek::platform
{
namespace
{
// Compares canonical paths, so a relative or symlinked module name still matches /proc/self/exe;
// false when either path cannot be resolved.
bool isTheProgramItself (const char* path) noexcept
{
    std::unique_ptr<char, decltype (&::free)> module (::realpath (path, nullptr), &::free);
    std::unique_ptr<char, decltype (&::free)> program (::realpath ("/proc/self/exe", nullptr), &::free);
    return module != nullptr && program != nullptr && std::strcmp (module.get(), program.get()) == 0;
}
} // namespace

bool pinModuleInProcess() noexcept
{
    static std::atomic<bool> pinned { false };
    if (pinned.load())
        return true;

    Dl_info info {};
    if (::dladdr (reinterpret_cast<void*> (&pinModuleInProcess), &info) == 0 || info.dli_fname == nullptr)
        return false;

    // RTLD_NOLOAD finds the module already loaded; RTLD_NODELETE keeps it mapped through every
    // later dlclose. The handle is never closed.
    if (::dlopen (info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) == nullptr && ! isTheProgramItself (info.dli_fname))
        return false;

    pinned = true;
    return true;
}
} // namespace wek::platform
#endif

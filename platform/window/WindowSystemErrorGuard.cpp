/*
 * Ties each guard's lifetime to one hold on the X11 error filter on Linux and BSD; elsewhere it
 * does nothing.
 */
#include "platform/window/WindowSystemErrorGuard.h"

#include "platform/window/X11ErrorFilter.h"

namespace wek::platform
{
#if JUCE_LINUX || JUCE_BSD
// Each hold is paired with the destructor's release, and the filter leaves the connection only
// some time after the last release.
WindowSystemErrorGuard::WindowSystemErrorGuard() { x11::holdErrorFilter(); }
WindowSystemErrorGuard::~WindowSystemErrorGuard() { x11::releaseErrorFilter(); }
#else
WindowSystemErrorGuard::WindowSystemErrorGuard() = default;
WindowSystemErrorGuard::~WindowSystemErrorGuard() = default;
#endif
} // namespace wek::platform

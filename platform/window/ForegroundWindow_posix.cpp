#include "platform/window/ForegroundWindow.h"

#include <juce_core/juce_core.h>

#if ! JUCE_WINDOWS
namespace wek::platform
{
// X11 and Wayland give a plug-in no portable way to learn which process owns the active
// window, so the host always counts as being in front.
ForegroundWindow::Owner ForegroundWindow::queryPlatform() noexcept { return Owner::none; }
} // namespace wek::platform
#endif

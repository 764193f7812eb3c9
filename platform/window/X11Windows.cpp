// The framework's X11 declarations (its display connection and its dynamically loaded Xlib) are
// only visible with this switch, which must come before the first framework header.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "platform/window/X11Windows.h"

#if JUCE_LINUX || JUCE_BSD
namespace wek::platform::x11
{
namespace
{
::Display* display()
{
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    return system != nullptr ? system->getDisplay() : nullptr;
}
} // namespace

bool isViewable (WindowId window)
{
    auto* d = display();
    if (d == nullptr || window == 0)
        return false;
    XWindowAttributes attributes {};
    juce::XWindowSystemUtilities::ScopedXLock lock;
    return juce::X11Symbols::getInstance()->xGetWindowAttributes (d, (::Window) window, &attributes) != 0
           && attributes.map_state == IsViewable;
}

} // namespace wek::platform::x11
#endif

// The framework's display connection is visible only with this switch, set before its headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "HostErrorSupport.h"

namespace wek::host
{
void* hostFrameworkDisplay()
{
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    return system != nullptr ? system->getDisplay() : nullptr;
}

bool destroyHostWindow (juce::Component& holder)
{
    auto* peer = holder.getPeer();
    if (peer == nullptr)
        return false;
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;
    XDestroyWindow (display, (::Window) (juce::pointer_sized_uint) peer->getNativeHandle());
    XSync (display, False);
    XCloseDisplay (display);
    return true;
}
} // namespace wek::host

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
} // namespace wek::host

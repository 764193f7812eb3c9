// The framework's display connection is visible only with this switch, set before its headers
// (it defines Xlib's names, which the other test sources use for the framework's classes).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "FrameworkConnection.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace wek::test
{
void syncFrameworkConnection()
{
    if (auto* system = juce::XWindowSystem::getInstanceWithoutCreating())
        if (auto* display = system->getDisplay())
            juce::X11Symbols::getInstance()->xSync (display, False);
}

void* frameworkDisplay()
{
    auto* system = juce::XWindowSystem::getInstance();
    return system != nullptr ? system->getDisplay() : nullptr;
}
} // namespace wek::test

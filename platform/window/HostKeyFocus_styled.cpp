#include "platform/window/HostKeyFocus.h"

#if ! (JUCE_LINUX || JUCE_BSD)
namespace wek::platform
{
// Windows and macOS: the window's style routes the keys; it needs a new native window to take effect.
struct HostKeyFocus::Tracker
{
};

HostKeyFocus::HostKeyFocus (juce::Component&) {}
HostKeyFocus::~HostKeyFocus() = default;

bool HostKeyFocus::switchesByNewWindow() noexcept { return true; }
bool HostKeyFocus::takesFocusItself() noexcept { return true; }

void HostKeyFocus::update() {}
void HostKeyFocus::aboutToShow() {}
} // namespace wek::platform
#endif

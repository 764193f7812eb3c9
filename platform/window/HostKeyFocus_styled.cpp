#include "platform/window/HostKeyFocus.h"

#if ! (JUCE_LINUX || JUCE_BSD)
namespace wek::platform
{
// Windows and macOS: the window's style routes the settings window's keys; it needs a new native
// window to take effect. The editor's window may keep the focus after a click: the framework posts
// the keys it does not use to the parent window, the host's.
struct HostKeyFocus::Tracker
{
};

HostKeyFocus::HostKeyFocus (juce::Component&, Placement) {}
HostKeyFocus::~HostKeyFocus() = default;

bool HostKeyFocus::switchesByNewWindow() noexcept { return true; }
bool HostKeyFocus::takesFocusItself() noexcept { return true; }

void HostKeyFocus::giveKeysTo (juce::Component& field) { field.grabKeyboardFocus(); }
void HostKeyFocus::update() {}
void HostKeyFocus::focusArrived() {}
void HostKeyFocus::aboutToShow() {}
int HostKeyFocus::pointerWatchCount() noexcept { return 0; }
} // namespace wek::platform
#endif

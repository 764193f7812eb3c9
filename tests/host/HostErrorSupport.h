#pragma once

// What the hosted error tests read and do beside the framework: which display connection is the
// host's own framework's, and a host destroying its window around the plug-in's view.

#include <juce_gui_basics/juce_gui_basics.h>

namespace wek::host
{
/** The host's framework's own X display connection (an opaque Display*), or null. */
void* hostFrameworkDisplay();

/** Destroys the host's window in the server, as a host that tears down its window before it has
    the plug-in's view removed; the plug-in's windows inside go with it. Sent on a connection of its
    own and waited for. False without a display or a window. */
bool destroyHostWindow (juce::Component& holder);
} // namespace wek::host

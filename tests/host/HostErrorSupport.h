#pragma once

// What the hosted error tests read beside the framework: which display connection is the host's
// own framework's.

#include <juce_gui_basics/juce_gui_basics.h>

namespace wek::host
{
/** The host's framework's own X display connection (an opaque Display*), or null. */
void* hostFrameworkDisplay();
} // namespace wek::host

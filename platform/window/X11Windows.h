#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX || JUCE_BSD
/** X11 facts about the plug-in's own windows that the framework does not give: a window is an X
    window id as the framework's peers give it (ComponentPeer::getNativeHandle). Every call goes
    through the framework's own display connection and answers false when there is none.
    [message thread] */
namespace wek::platform::x11
{
using WindowId = juce::pointer_sized_uint;

/** Whether a window is viewable: it and every ancestor mapped. A host that hides its plug-in
    window unmaps that window or one of its ancestors; the framework is not told. */
bool isViewable (WindowId);
} // namespace wek::platform::x11
#endif

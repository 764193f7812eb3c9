#pragma once

// What a measuring host reads and does through the X server and the loaded module, beside the
// framework: the host's own window mapped or unmapped as a host's close button does it, or
// destroyed under the plug-in's view, and the editor's counts that the bundle exports.

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

namespace wek::host
{
/** Maps or unmaps the host's window in the server, as a host's own close button hides it; the
    framework's component stays visible and the plug-in's editor is told nothing. Sent on a
    connection of its own and waited for: the framework's connection would send it only with its
    next flush. False without a display or a window. */
bool setHostWindowMapped (juce::Component& holder, bool mapped);

/** Destroys the host's window in the server, as a host that tears down its window before it has
    the plug-in's view removed; the plug-in's windows inside go with it. Sent on a connection of its
    own and waited for. False without a display or a window. */
bool destroyHostWindow (juce::Component& holder);

/** Clicks the left button at a point of the host's window (in the holder's coordinates), through
    XTest on a connection of its own, as a user would: the pointer moves there, the loop runs
    300 ms, then the button goes down and up. False without a display or the extension. */
bool clickAt (juce::Component& holder, juce::Point<int> local);

using FrameCount = std::uint64_t (*)();
using RunningTimers = int (*)();

/** A function the bundle exports, found in the module the host loaded; null when the module is
    not loaded or does not export it. */
void* findBundleFunction (const juce::String& bundle, const char* name);

/** The bundle's exported painted-frame count, found in the module the host loaded (this build's
    bundle unless another is named); null when the module is not loaded or does not export it. */
FrameCount findFrameCount (const juce::String& bundle = WEK_BUNDLE_PATH);

/** The bundle's exported count of the editors' recurring timers that are running (the views'
    polls and the like, which rest while the host hides the editor's window), found like
    findFrameCount; null when the module is not loaded or does not export it. */
RunningTimers findRunningTimers (const juce::String& bundle = WEK_BUNDLE_PATH);

/** The bundle's exported counts of the frames editors painted after they had seen their window
    hidden, and of the runs of their windows' frame timers; found like findFrameCount. */
FrameCount findFramesPaintedHidden (const juce::String& bundle = WEK_BUNDLE_PATH);
FrameCount findFrameTimerRuns (const juce::String& bundle = WEK_BUNDLE_PATH);

/** The bundle's exported count of every framework timer running in its module; found like
    findFrameCount. */
RunningTimers findFrameworkRunningTimers (const juce::String& bundle = WEK_BUNDLE_PATH);

/** The bundle's exported answers whether its framework polls the pointer's position for desktop
    mouse listeners (1) or not (0), and how many windows its module has on the desktop (each keeps
    a frame timer of the framework running); found like findFrameCount. */
RunningTimers findDesktopMousePollRuns (const juce::String& bundle = WEK_BUNDLE_PATH);
RunningTimers findWindowsOnDesktop (const juce::String& bundle = WEK_BUNDLE_PATH);
} // namespace wek::host

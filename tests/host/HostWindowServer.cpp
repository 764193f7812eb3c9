// The framework's display connection is visible only with this switch, set before its headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "HostRig.h"
#include "HostWindowServer.h"

#include <dlfcn.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace wek::host
{
namespace
{
/** Sends requests about the host's window on a connection of its own and waits for them. */
template <typename Requests>
bool sendAboutHostWindow (juce::Component& holder, Requests requests)
{
    // A holder that is not on the desktop has no peer, so nothing is sent and the call reports
    // false.
    auto* peer = holder.getPeer();
    if (peer == nullptr)
        return false;
    // A null name means the server in the DISPLAY environment variable; without a reachable server
    // the call reports false.
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;
    // The peer's native handle is the X window id, cast through a pointer-sized integer.
    requests (display, (Window) (juce::pointer_sized_uint) peer->getNativeHandle());
    // XSync returns only once the server has handled every request, so the change is in effect
    // before the connection closes and the function returns.
    XSync (display, False);
    XCloseDisplay (display);
    return true;
}
} // namespace

bool setHostWindowMapped (juce::Component& holder, bool mapped)
{
    return sendAboutHostWindow (holder, [mapped] (Display* display, Window window) {
        if (mapped)
            XMapWindow (display, window);
        else
            XUnmapWindow (display, window);
    });
}

bool destroyHostWindow (juce::Component& holder)
{
    return sendAboutHostWindow (holder, [] (Display* display, Window window) { XDestroyWindow (display, window); });
}

bool clickAt (juce::Component& holder, juce::Point<int> local)
{
    // Pointer input is synthesised through the XTest extension on a separate connection; without
    // the extension nothing is sent and the call reports false.
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;
    int event = 0, error = 0, major = 0, minor = 0;
    const bool available = XTestQueryExtension (display, &event, &error, &major, &minor);
    if (available)
    {
        // XTest takes root-window coordinates, so the point is converted from the holder's local
        // space.
        const auto screen = holder.localPointToGlobal (local);
        XTestFakeMotionEvent (display, -1, screen.x, screen.y, CurrentTime);
        XSync (display, False);
        // The loop runs for 300 ms between the move and the press, so the host handles the
        // pointer's arrival first.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
        XTestFakeButtonEvent (display, 1, True, CurrentTime);
        // The release is delayed 100 ms after the press.
        XTestFakeButtonEvent (display, 1, False, 100);
        XSync (display, False);
    }
    XCloseDisplay (display);
    return available;
}

void dropEmbeddedConfigureReports (juce::Component& holder)
{
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* peer = holder.getPeer();
    // With no X system, no display or no peer there is no queue to clean.
    if (system == nullptr || system->getDisplay() == nullptr || peer == nullptr)
        return;
    auto* display = system->getDisplay();
    // The lock guards the framework's shared display connection while its queue is read and
    // edited.
    juce::XWindowSystemUtilities::ScopedXLock lock;
    XSync (display, False);

    // Depth-first walk from the host window: every descendant goes into inside, but the host
    // window itself never does.
    std::vector<Window> inside, pending { (Window) peer->getNativeHandle() };
    while (! pending.empty())
    {
        const auto parent = pending.back();
        pending.pop_back();
        Window root = 0, parentOfParent = 0, *children = nullptr;
        unsigned int count = 0;
        // A zero result means the query failed, for example because the window is already gone, so
        // its subtree is skipped.
        if (XQueryTree (display, parent, &root, &parentOfParent, &children, &count) == 0)
            continue;
        inside.insert (inside.end(), children, children + count);
        pending.insert (pending.end(), children, children + count);
        if (children != nullptr)
            XFree (children);
    }
    // Each check removes one matching report without blocking, so the loop empties a window's
    // queue before moving on.
    XEvent report;
    for (auto window : inside)
        while (XCheckTypedWindowEvent (display, window, ConfigureNotify, &report))
        {
        }
}

void* findBundleFunction (const juce::String& bundle, const char* name)
{
    const auto module = juce::File (bundle).getChildFile ("Contents/x86_64-linux/WEK.so");
    // RTLD_NOLOAD returns a handle only for a module the host has already loaded, so a lookup
    // never loads a second copy.
    auto* handle = dlopen (module.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        return nullptr;
    auto* symbol = dlsym (handle, name);
    dlclose (handle); // the host still holds the module
    return symbol;
}

FrameCount findFrameCount (const juce::String& bundle)
{
    // Null when the bundle is not loaded or does not export the symbol; callers must check before
    // calling.
    return reinterpret_cast<FrameCount> (findBundleFunction (bundle, "wek_editor_painted_frames"));
}

RunningTimers findRunningTimers (const juce::String& bundle)
{
    return reinterpret_cast<RunningTimers> (findBundleFunction (bundle, "wek_editor_running_timers"));
}

FrameCount findFramesPaintedHidden (const juce::String& bundle)
{
    return reinterpret_cast<FrameCount> (findBundleFunction (bundle, "wek_editor_frames_painted_hidden"));
}

FrameCount findFrameTimerRuns (const juce::String& bundle)
{
    return reinterpret_cast<FrameCount> (findBundleFunction (bundle, "wek_editor_frame_timer_runs"));
}

RunningTimers findFrameworkRunningTimers (const juce::String& bundle)
{
    return reinterpret_cast<RunningTimers> (findBundleFunction (bundle, "wek_framework_running_timers"));
}

RunningTimers findDesktopMousePollRuns (const juce::String& bundle)
{
    return reinterpret_cast<RunningTimers> (findBundleFunction (bundle, "wek_desktop_mouse_poll_runs"));
}

RunningTimers findWindowsOnDesktop (const juce::String& bundle)
{
    return reinterpret_cast<RunningTimers> (findBundleFunction (bundle, "wek_windows_on_desktop"));
}
} // namespace wek::host

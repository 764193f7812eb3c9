// The framework's X11 declarations (its display connection and its dynamically loaded Xlib) are
// only visible with this switch, which must come before the first framework header.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "platform/window/X11ErrorFilter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX || JUCE_BSD
#include <atomic>
#include <dlfcn.h>

/*  Why a process-wide filter, and how it stays safe.

    Xlib has one error handler for the whole process, and inside a host it is the host's (a GTK 2
    host's ends the process on any error). The framework's connection makes requests that may name
    windows another client destroys at any moment: the host's windows, a focus window it remembers
    between two requests, the parents it walks up to (the framework's focus checks query the tree
    from the focus window while it dispatches focus events, outside any code of ours), and our own
    windows, which the server destroys with the host's window they are embedded in. Errors arrive
    asynchronously, during whichever later call reads the connection, so trapping each call of ours
    is not enough. While the plug-in has windows, the filter below is the process's handler:

    - An error on the framework's connection is kept when it is about a window that went away or is
      not viewable (BadWindow, BadDrawable, BadMatch, GLX's drawable and window errors from the
      framework's OpenGL context on an embedded window, and BadGC and BadPixmap for what was made
      for such a window), or when it answers a request made inside a ScopedErrorTrap (by serial
      number). Any other error there is a fault of ours and is passed on.
    - Every error on another connection (the host's own) goes to the previous handler unchanged.
    - Xlib calls the handler on whichever thread reads the error: the framework's message thread,
      the framework's OpenGL thread, or any of the host's threads. It reads only atomics and calls
      the previous handler; a handler installed after ours that hands errors back to ours cannot
      make it loop.
    - Holds are counted on the message thread (editors and the plug-in's own top-level windows of
      every instance in this module share one filter). The last release does not uninstall at once:
      the framework destroys the last editor's native window after the editor, and the answers to
      those requests come later still. The uninstall is posted, syncs the framework's connection
      first (every late error then arrives while the filter is in place), and gives the previous
      handler back only if the filter is still the process's handler: a handler the host installed
      after ours stays. At the framework's shutdown (before it closes its connection) and at the
      module's unloading the same happens if the posted uninstall never ran.
*/

namespace wek::platform::x11
{
namespace
{
std::atomic<::Display*> filteredDisplay { nullptr };
std::atomic<XErrorHandler> previousHandler { nullptr };
/** The serial number of the first request of the outermost open trap; 0 when no trap is open. */
std::atomic<unsigned long> trapFirstSerial { 0 };
std::atomic<int> trappedErrors { 0 };
/** The GLX extension's first error code on the framework's connection, or -1. */
std::atomic<int> glxFirstError { -1 };

// [message thread]
int holds = 0;
bool installed = false;
unsigned int releaseGeneration = 0;
XErrorHandler (*setHandler) (XErrorHandler) = nullptr;

bool isAboutAWindowThatWent (int code)
{
    // A GC or pixmap made for a window that was already gone was never created: freeing it fails.
    if (code == BadWindow || code == BadDrawable || code == BadMatch || code == BadGC || code == BadPixmap)
        return true;
    const auto glx = glxFirstError.load (std::memory_order_relaxed);
    // GLXBadDrawable, GLXBadCurrentWindow, GLXBadCurrentDrawable, GLXBadWindow
    return glx > 0 && (code == glx + 2 || code == glx + 5 || code == glx + 11 || code == glx + 12);
}

int filter (::Display* display, XErrorEvent* event)
{
    thread_local bool passingOn = false;
    if (passingOn)
        return 0;
    if (display != nullptr && display == filteredDisplay.load (std::memory_order_acquire) && event != nullptr)
    {
        const auto first = trapFirstSerial.load (std::memory_order_acquire);
        // Serial numbers only grow on one connection (64 bits do not wrap).
        if (first != 0 && event->serial >= first)
        {
            trappedErrors.fetch_add (1, std::memory_order_relaxed);
            return 0;
        }
        if (isAboutAWindowThatWent (event->error_code))
            return 0;
    }
    const auto previous = previousHandler.load (std::memory_order_acquire);
    if (previous == nullptr)
        return 0;
    passingOn = true;
    const auto result = previous (display, event);
    passingOn = false;
    return result;
}

::Display* frameworkDisplay()
{
    // Creating the window system is what putting a window on the desktop does anyway.
    auto* system = juce::XWindowSystem::getInstance();
    return system != nullptr ? system->getDisplay() : nullptr;
}

void uninstall();

/** Runs the uninstall before the framework closes its connection: created after the framework's
    window system, it is deleted before it at the framework's shutdown. */
struct ShutdownHook final : juce::DeletedAtShutdown
{
    ~ShutdownHook() override
    {
        instance = nullptr;
        if (installed)
            uninstall();
    }
    static inline ShutdownHook* instance = nullptr;
};

void install()
{
    auto* display = frameworkDisplay();
    if (display == nullptr)
        return;
    auto* x = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock lock;
    int opcode = 0, event = 0, error = 0;
    glxFirstError = x->xQueryExtension (display, "GLX", &opcode, &event, &error) ? error : -1;
    filteredDisplay = display;
    setHandler = x->xSetErrorHandler;
    const auto previous = x->xSetErrorHandler (&filter);
    // A handler that kept ours (installed after it and still handing errors back) is not previous.
    if (previous != &filter)
        previousHandler = previous;
    installed = true;
    if (ShutdownHook::instance == nullptr)
        ShutdownHook::instance = new ShutdownHook();
}

void uninstall()
{
    auto* x = juce::X11Symbols::getInstance();
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
        if (auto* display = filteredDisplay.load(); display != nullptr && system != nullptr && system->getDisplay() == display)
            x->xSync (display, False);
    }
    // Setting a handler is the only way to read the current one.
    const auto current = setHandler (previousHandler.load());
    if (current != &filter)
        setHandler (current);
    // Called still (by a handler that kept ours), the filter passes everything on.
    filteredDisplay = nullptr;
    installed = false;
}

/** The module is unloaded (or the process exits) with the filter installed: the framework has
    closed its connection (it synced it, with the filter in place), and its Xlib symbols may be
    gone, so Xlib is reached directly if it is still loaded. */
struct UnloadHook
{
    ~UnloadHook()
    {
        if (! installed)
            return;
        installed = false;
        filteredDisplay = nullptr;
        if (auto* library = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD))
        {
            if (auto* set = reinterpret_cast<XErrorHandler (*) (XErrorHandler)> (dlsym (library, "XSetErrorHandler")))
                if (const auto current = set (previousHandler.load()); current != &filter)
                    set (current);
            dlclose (library);
        }
    }
} unloadHook;

bool isCurrentHandler()
{
    // Setting a handler is the only way to read the current one.
    const auto current = setHandler (&filter);
    setHandler (current);
    return current == &filter;
}

void hold (bool checkStillCurrent)
{
    ++holds;
    if (! installed || (checkStillCurrent && ! isCurrentHandler()))
        install();
}
} // namespace

void holdErrorFilter() { hold (true); }

void releaseErrorFilter()
{
    jassert (holds > 0);
    if (--holds > 0 || ! installed)
        return;
    const auto generation = ++releaseGeneration;
    const auto posted = juce::MessageManager::callAsync ([generation] {
        if (holds == 0 && installed && releaseGeneration == generation)
            uninstall();
    });
    if (! posted)
        uninstall();
}

ScopedErrorTrap::ScopedErrorTrap (End e) : end (e)
{
    hold (false);
    auto* display = filteredDisplay.load();
    if (display == nullptr)
        return;
    lockedDisplay = display;
    juce::X11Symbols::getInstance()->xLockDisplay (display);
    errorsBefore = trappedErrors.load();
    if (trapFirstSerial.load() == 0)
    {
        outermost = true;
        trapFirstSerial = NextRequest (display);
    }
}

ScopedErrorTrap::~ScopedErrorTrap()
{
    if (auto* display = static_cast<::Display*> (lockedDisplay))
    {
        auto* x = juce::X11Symbols::getInstance();
        if (end == End::waitForAnswers)
            x->xSync (display, False);
        if (outermost)
            trapFirstSerial = 0;
        x->xUnlockDisplay (display);
    }
    releaseErrorFilter();
}

bool ScopedErrorTrap::hasFailed()
{
    if (auto* display = static_cast<::Display*> (lockedDisplay))
        juce::X11Symbols::getInstance()->xSync (display, False);
    return trappedErrors.load() != errorsBefore;
}
} // namespace wek::platform::x11
#endif

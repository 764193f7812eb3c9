// The framework's X11 declarations (its display connection and its dynamically loaded Xlib) are
// only visible with this switch, which must come before the first framework header.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "platform/window/X11ErrorFilter.h"

#include "platform/host/ModulePin.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX || JUCE_BSD
#include <array>
#include <atomic>
#include <bitset>
#include <dlfcn.h>
#include <initializer_list>

/*  Where the filter sits, and why there.

    Xlib has one error handler for the whole process, and inside a host it is the host's (a GTK 2
    host's ends the process on any error). Setting it is the only way to read it, so code that
    installs a handler of its own races every other thread that swaps handlers, ends up as the
    "previous" handler of libraries installed after it (which call it after the module is
    unloaded), and re-installs itself over handlers that chain to it. The filter therefore never
    touches the process's handler. Xlib turns every error read from a connection into an event
    with that connection's own wire-to-error procedure for its code (XESetWireToError; Xlib's
    _XError calls it first, and drops the error when it returns False, before the process's handler
    is called). The framework's connection is the module's own: only the libraries the framework
    calls could put procedures of their own on it (none is known to), and the host never reads it.

    - The filter's procedure sits on the framework's connection for every error code (extension
      errors included) while the plug-in has windows, and keeps an error when it is about a window
      that went away or is not viewable (BadWindow, BadDrawable, BadMatch, GLX's drawable and window
      errors from the framework's OpenGL context on an embedded window, and BadGC and BadPixmap for
      what was made for such a window), or when it answers a request made inside a ScopedErrorTrap
      (by serial number). Anything else is handed to the procedure it replaced (Xlib's default,
      which goes on to the process's handler): a fault of ours still reaches the host.
    - The framework itself swaps the process's handler once per module, while it creates its window
      system (its check for shared-memory images traps a request with a set-and-set-back): that
      runs before any code here can reach the framework's table of Xlib functions.
    - Xlib calls the procedure with the connection locked, on whichever thread reads the error: the
      framework's message thread or its OpenGL thread. It reads only atomics and calls no Xlib.
    - Holds are counted on the message thread (editors and the plug-in's own top-level windows of
      every instance in this module share one filter). The last release does not leave at once:
      the framework destroys the last editor's native window after the editor, and the answers to
      those requests come later still. The leaving is posted; it syncs the connection first (every
      late error then arrives while the filter keeps it) and puts the replaced procedure back for
      each code where the filter's is still the connection's. Where another procedure was put on
      the connection after the filter's (it may call the filter's), the filter's stays in that
      chain passing everything on (the module is pinned, see below); a later hold does not put it
      there a second time. At the framework's shutdown (before it closes its connection) the same
      happens if the posted leaving never ran; at the module's unloading with the connection still
      open (the framework never shut down), it leaves without a sync.
    - The module stays in memory once the framework's window system has a connection in it
      (keepModuleOnceWindowSystemExists). The framework's set-and-set-back of the process's handler
      races any host thread that swaps handlers meanwhile, and may leave the framework's trap
      handler (code of this module) as the process's handler; a procedure of the filter may stay in
      another one's chain. Either is called after the host has closed the module, and must still
      be there.
*/

namespace wek::platform::x11
{
namespace
{
/** Xlib's wire-to-error procedure (the last argument is the error as read off the wire, never
    looked at here); False drops the error. */
using WireToError = Bool (*) (::Display*, XErrorEvent*, void*);

/** The Xlib functions the filter calls, from a reference of its own to Xlib: the framework's
    table of them goes with its window system, and the filter may still leave the connection at the
    module's unloading. */
struct Xlib
{
    /** Opens Xlib once; false when it or a function is missing. */
    bool ok()
    {
        if (! opened)
        {
            opened = true;
            library = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
            if (library != nullptr)
            {
                setWireToError = reinterpret_cast<decltype (setWireToError)> (dlsym (library, "XESetWireToError"));
                sync = reinterpret_cast<decltype (sync)> (dlsym (library, "XSync"));
                lock = reinterpret_cast<decltype (lock)> (dlsym (library, "XLockDisplay"));
                unlock = reinterpret_cast<decltype (unlock)> (dlsym (library, "XUnlockDisplay"));
                queryExtension = reinterpret_cast<decltype (queryExtension)> (dlsym (library, "XQueryExtension"));
            }
        }
        return setWireToError != nullptr && sync != nullptr && lock != nullptr && unlock != nullptr && queryExtension != nullptr;
    }
    ~Xlib()
    {
        if (library != nullptr)
            dlclose (library);
    }

    bool opened = false;
    void* library = nullptr;
    WireToError (*setWireToError) (::Display*, int, WireToError) = nullptr;
    int (*sync) (::Display*, Bool) = nullptr;
    void (*lock) (::Display*) = nullptr;
    void (*unlock) (::Display*) = nullptr;
    Bool (*queryExtension) (::Display*, const char*, int*, int*, int*) = nullptr;
};

constexpr int codes = 256; // error codes are one byte; 0 is not an error

// Read by the procedure on any thread.
std::atomic<::Display*> hookedDisplay { nullptr };
/** While false the procedure passes everything on (it stays in another procedure's chain). */
std::atomic<bool> armed { false };
std::array<std::atomic<WireToError>, codes> replaced {};
/** The serial number of the first request of the outermost open trap; 0 when no trap is open. */
std::atomic<unsigned long> trapFirstSerial { 0 };
std::atomic<int> trappedErrors { 0 };
/** The GLX extension's first error code on the framework's connection, or -1. */
std::atomic<int> glxFirstError { -1 };
std::array<std::atomic<std::uint64_t>, codes> kept {};

// [message thread]
int holds = 0;
bool installed = false;
unsigned int releaseGeneration = 0;
/** The codes where another procedure was put on hookedDisplay after the filter's. */
std::bitset<codes> chained;

/** Defined before unloadHook, so destroyed after it. */
Xlib xlibFunctions;
Xlib& xlib() { return xlibFunctions; }

bool isAboutAWindowThatWent (int code)
{
    // A GC or pixmap made for a window that was already gone was never created: freeing it fails.
    if (code == BadWindow || code == BadDrawable || code == BadMatch || code == BadGC || code == BadPixmap)
        return true;
    const auto glx = glxFirstError.load (std::memory_order_relaxed);
    // GLXBadDrawable, GLXBadCurrentWindow, GLXBadCurrentDrawable, GLXBadWindow
    return glx > 0 && (code == glx + 2 || code == glx + 5 || code == glx + 11 || code == glx + 12);
}

Bool keepOrPassOn (::Display* display, XErrorEvent* event, void* wire)
{
    const auto code = (int) event->error_code & (codes - 1);
    if (armed.load (std::memory_order_acquire) && display == hookedDisplay.load (std::memory_order_acquire))
    {
        const auto keep = [code] {
            kept[(size_t) code].fetch_add (1, std::memory_order_relaxed);
            return False;
        };
        const auto first = trapFirstSerial.load (std::memory_order_acquire);
        // Serial numbers only grow on one connection (64 bits do not wrap).
        if (first != 0 && event->serial >= first)
        {
            trappedErrors.fetch_add (1, std::memory_order_relaxed);
            return keep();
        }
        if (isAboutAWindowThatWent (code))
            return keep();
    }
    const auto previous = replaced[(size_t) code].load (std::memory_order_acquire);
    return previous != nullptr ? previous (display, event, wire) : True;
}

::Display* frameworkDisplay (bool create)
{
    auto* system = create ? juce::XWindowSystem::getInstance() : juce::XWindowSystem::getInstanceWithoutCreating();
    return system != nullptr ? system->getDisplay() : nullptr;
}

/** Takes the filter off a connection still open: syncs first when told (the answers to the
    requests sent so far arrive while it keeps them), then puts the replaced procedure back for
    every code where the filter's is still the connection's. */
void leave (::Display* display, bool syncFirst)
{
    auto& x = xlib();
    x.lock (display);
    if (syncFirst)
        x.sync (display, False);
    armed = false;
    bool pin = false;
    for (int code = 1; code < codes; ++code)
    {
        if (chained[(size_t) code])
            continue;
        const auto current = x.setWireToError (display, code, replaced[(size_t) code].load());
        if (current != &keepOrPassOn)
        {
            // Another procedure came after the filter's: it stays, and the filter's in its chain.
            x.setWireToError (display, code, current);
            chained.set ((size_t) code);
            pin = true;
        }
    }
    x.unlock (display);
    if (pin)
        wek::platform::pinModuleInProcess(); // a procedure put on the connection after the filter's may call it
}

void uninstall()
{
    installed = false;
    auto* display = hookedDisplay.load();
    // The framework may have closed the connection the filter was on: nothing is left to undo.
    if (display != nullptr && display == frameworkDisplay (false))
        leave (display, true);
    if (chained.none())
        hookedDisplay = nullptr;
}

/** Runs the leaving before the framework closes its connection: created after the framework's
    window system, it is deleted before it at the framework's shutdown. */
struct ShutdownHook final : juce::DeletedAtShutdown
{
    ~ShutdownHook() override
    {
        instance = nullptr;
        if (installed)
            uninstall();
        // The connection closes next; nothing of the filter's stays on it.
        hookedDisplay = nullptr;
        chained.reset();
    }
    static inline ShutdownHook* instance = nullptr;
};

void install()
{
    auto* display = frameworkDisplay (true);
    auto& x = xlib();
    if (display == nullptr || ! x.ok())
        return;
    wek::platform::pinModuleInProcess(); // the framework's window system exists now
    if (display != hookedDisplay.load())
        chained.reset();
    x.lock (display);
    int opcode = 0, event = 0, error = 0;
    glxFirstError = x.queryExtension (display, "GLX", &opcode, &event, &error) ? error : -1;
    hookedDisplay = display;
    for (int code = 1; code < codes; ++code)
    {
        // Where the filter's procedure is in another one's chain already, it stays there only.
        if (chained[(size_t) code])
            continue;
        const auto previous = x.setWireToError (display, code, &keepOrPassOn);
        if (previous != &keepOrPassOn)
            replaced[(size_t) code] = previous;
    }
    armed = true;
    x.unlock (display);
    installed = true;
    if (ShutdownHook::instance == nullptr)
        ShutdownHook::instance = new ShutdownHook();
}

/** The module is unloaded (or the process exits) with the filter on a connection that was never
    closed: the framework never shut down. The filter leaves it (without a sync: the server may be
    gone) through its own reference to Xlib, which the framework may have closed. */
struct UnloadHook
{
    ~UnloadHook()
    {
        if (! installed)
            return;
        installed = false;
        if (auto* display = hookedDisplay.load(); display != nullptr && xlib().ok())
            leave (display, false);
        hookedDisplay = nullptr;
    }
} unloadHook;

void hold()
{
    ++holds;
    if (! installed)
        install();
}
} // namespace

void holdErrorFilter() { hold(); }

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

bool isErrorFilterInstalled() { return installed; }

void keepModuleOnceWindowSystemExists() noexcept
{
    if (frameworkDisplay (false) == nullptr || ! wek::platform::pinModuleInProcess())
        return;

    // The framework loads these libraries with its window system and closes them when the last
    // instance shuts it down; closing and loading them again costs the host's message thread
    // milliseconds at each last release and first creation. The module stays anyway: a reference of
    // its own keeps the libraries the framework loaded (RTLD_NOLOAD loads nothing new) until the
    // process ends.
    static std::atomic<bool> librariesKept { false };
    if (librariesKept.exchange (true))
        return;
    for (const auto* library : { "libX11.so.6", "libXext.so.6", "libXcursor.so.1", "libXinerama.so.1", "libXrender.so.1", "libXrandr.so.2" })
        ::dlopen (library, RTLD_NOW | RTLD_NOLOAD);
}

std::uint64_t errorsKept (int errorCode) noexcept
{
    return errorCode >= 0 && errorCode < codes ? kept[(size_t) errorCode].load (std::memory_order_relaxed) : 0;
}

ScopedErrorTrap::ScopedErrorTrap (End e) : end (e)
{
    hold();
    auto* display = installed ? hookedDisplay.load() : nullptr;
    if (display == nullptr)
        return;
    lockedDisplay = display;
    xlib().lock (display);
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
        auto& x = xlib();
        if (end == End::waitForAnswers)
            x.sync (display, False);
        if (outermost)
            trapFirstSerial = 0;
        x.unlock (display);
    }
    releaseErrorFilter();
}

bool ScopedErrorTrap::hasFailed()
{
    if (auto* display = static_cast<::Display*> (lockedDisplay))
        xlib().sync (display, False);
    return trappedErrors.load() != errorsBefore;
}
} // namespace wek::platform::x11

std::uint64_t wek_x11_errors_kept (int errorCode) { return wek::platform::x11::errorsKept (errorCode); }

namespace
{
std::atomic<int> moduleHandlerErrors { 0 };

/** Does what the framework's trap handler does: notes the error and keeps it. */
int moduleErrorHandler (::Display*, XErrorEvent*)
{
    moduleHandlerErrors.fetch_add (1, std::memory_order_relaxed);
    return 0;
}
} // namespace

void wek_x11_install_module_error_handler()
{
    // The framework loads Xlib at run time: so does this (the reference is never dropped).
    if (auto* library = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL))
        if (auto set = reinterpret_cast<XErrorHandler (*) (XErrorHandler)> (dlsym (library, "XSetErrorHandler")))
            set (&moduleErrorHandler);
}
int wek_x11_module_error_handler_calls() { return moduleHandlerErrors.load (std::memory_order_relaxed); }
#endif

// Xvfb runs no window manager, so the window-manager atoms that JUCE 7.0.5 only looks up (never
// creates) do not exist there, and it then reads and sets window properties with atom 0, which X
// rejects fatally. Interning them before any window is made gives them the values a desktop's
// window manager would have created. The connection stays open for the whole run: Xvfb resets
// (and forgets its atoms) when its last client leaves.
#include <X11/Xlib.h>

#include <cstdlib>

namespace
{
struct WindowManagerAtoms
{
    WindowManagerAtoms()
    {
        if (std::getenv ("DISPLAY") == nullptr)
            return;
        auto* display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return;
        const char* names[] = {
            "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_PING",
            "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE",
            "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_FULLSCREEN", "_NET_WM_STATE_SKIP_TASKBAR",
            "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_FULLSCREEN", "_NET_WM_ACTION_MINIMIZE",
            "_NET_WM_ACTION_CLOSE", "_NET_FRAME_EXTENTS", "_NET_WORKAREA", "_MOTIF_WM_HINTS", "_WIN_HINTS",
            "KWM_WIN_DECORATION", "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE",
        };
        for (const auto* name : names)
            XInternAtom (display, name, False);
        XSync (display, False);
        connection = display;
    }
    ~WindowManagerAtoms()
    {
        if (connection != nullptr)
            XCloseDisplay (connection);
    }
    Display* connection = nullptr;
};

const WindowManagerAtoms windowManagerAtoms;
} // namespace

/*
 * Opens its own X connection when DISPLAY is set and interns a fixed list of window-manager atom
 * names on it. The object holding that connection is a function-local static, so the connection
 * and the atoms last until the program exits.
 */
#include "support/XvfbAtoms.h"

#include <X11/Xlib.h>

#include <cstdlib>

namespace wek::test
{
namespace
{
class WindowManagerAtoms
{
public:
    WindowManagerAtoms()
    {
        // Without DISPLAY no connection is tried, so connection stays null and the destructor
        // closes nothing.
        if (std::getenv ("DISPLAY") == nullptr)
            return;
        connection = XOpenDisplay (nullptr);
        if (connection == nullptr)
            return;
        const char* names[] = {
            "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_PING",
            "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE",
            "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_FULLSCREEN", "_NET_WM_STATE_SKIP_TASKBAR",
            "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_FULLSCREEN", "_NET_WM_ACTION_MINIMIZE",
            "_NET_WM_ACTION_CLOSE", "_NET_FRAME_EXTENTS", "_NET_WORKAREA", "_MOTIF_WM_HINTS", "_WIN_HINTS",
            "KWM_WIN_DECORATION", "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE",
        };
        // Passing False for only_if_exists makes the server create each missing atom; the returned
        // atom values are not kept.
        for (const auto* name : names)
            XInternAtom (connection, name, False);
        // XSync waits until the server has handled every intern request before the constructor
        // returns.
        XSync (connection, False);
    }

    ~WindowManagerAtoms()
    {
        if (connection != nullptr)
            XCloseDisplay (connection);
    }

    WindowManagerAtoms (const WindowManagerAtoms&) = delete;
    WindowManagerAtoms& operator= (const WindowManagerAtoms&) = delete;

private:
    Display* connection = nullptr;
};
} // namespace

void internWindowManagerAtoms()
{
    // Built once on the first call; later calls do nothing.
    static const WindowManagerAtoms atoms;
}
} // namespace wek::test

#pragma once

namespace wek::platform
{
/** While one exists, a request the framework sends to the window system for the plug-in that
    fails because a window went away (the host destroyed or hid its window, and ours inside it) does
    not reach the host's error handler, which may end the host; the host's own errors still do.
    Every window of the plug-in (the editor, its own top-level windows) holds one for its lifetime.
    X11: puts a filter on the framework's own display connection (see x11::holdErrorFilter), never
    on the process's error handler; elsewhere such failures are return values and this does
    nothing. [message thread] */
class WindowSystemErrorGuard
{
public:
    WindowSystemErrorGuard();
    ~WindowSystemErrorGuard();

    WindowSystemErrorGuard (const WindowSystemErrorGuard&) = delete;
    WindowSystemErrorGuard& operator= (const WindowSystemErrorGuard&) = delete;
};
} // namespace wek::platform

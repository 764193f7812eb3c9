#pragma once

#include <X11/Xlib.h>

#include <atomic>
#include <thread>

namespace wek::test
{
/** The host's short-lived pop-up windows (menus are override-redirect windows a window manager
    leaves alone), each taking the keyboard focus and destroyed at once, over and over on a
    connection and a thread of the host's own while it exists: the framework's focus checks, which
    ask for the focus window and then walk up from it, meet focus windows that are gone. */
class HostPopups
{
public:
    HostPopups() : display (XOpenDisplay (nullptr))
    {
        if (display != nullptr)
            worker = std::thread ([this] { run(); });
    }
    ~HostPopups()
    {
        running = false;
        if (worker.joinable())
            worker.join();
        if (display != nullptr)
            XCloseDisplay (display);
    }
    /** How many came and went so far. */
    int popups() const { return count.load(); }

private:
    void run()
    {
        XSetWindowAttributes attributes {};
        attributes.override_redirect = True;
        while (running)
        {
            const auto popup = XCreateWindow (display, DefaultRootWindow (display), 1100, 700, 64, 64, 0, CopyFromParent, InputOutput,
                                              CopyFromParent, CWOverrideRedirect, &attributes);
            XMapWindow (display, popup);
            XSetInputFocus (display, popup, RevertToPointerRoot, CurrentTime);
            XSync (display, False);
            XDestroyWindow (display, popup);
            XSync (display, False);
            ++count;
        }
    }
    Display* display;
    std::atomic<bool> running { true };
    std::atomic<int> count { 0 };
    std::thread worker;
};
} // namespace wek::test

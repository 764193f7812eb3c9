#pragma once

#include <X11/Xlib.h>

#include <atomic>
#include <thread>

namespace wek::test
{
/** The host's short-lived focus windows inside one of its windows (a toolkit keeps such small
    input windows in its top-level windows to hold the keyboard focus), each taking the focus and
    destroyed at once, a given number one after another on a connection and a thread of the host's
    own: the framework's focus checks, which ask for the focus window and then walk up from it, meet
    focus windows that are gone. The focus goes back to the host's window each time, so a window
    manager sees it stay with its client. The number is fixed beforehand: the framework handles the
    focus events these cause while it reads its connection, and would not come back to a loop that
    waits for it to say stop. */
class HostFocusWindows
{
public:
    HostFocusWindows (Window parent, int number) : display (XOpenDisplay (nullptr)), parent (parent), number (number)
    {
        if (display != nullptr)
            worker = std::thread ([this] { run(); });
    }
    ~HostFocusWindows()
    {
        running = false;
        if (worker.joinable())
            worker.join();
        if (display != nullptr)
            XCloseDisplay (display);
    }
    /** Whether all of them came and went. */
    bool done() const { return count.load() >= number; }

private:
    void run()
    {
        while (running && count.load() < number)
        {
            const auto focusWindow = XCreateSimpleWindow (display, parent, 0, 0, 1, 1, 0, 0, 0);
            XMapWindow (display, focusWindow);
            XSetInputFocus (display, focusWindow, RevertToParent, CurrentTime);
            XSync (display, False);
            XDestroyWindow (display, focusWindow);
            XSync (display, False);
            ++count;
        }
    }
    Display* display;
    Window parent;
    int number;
    std::atomic<bool> running { true };
    std::atomic<int> count { 0 };
    std::thread worker;
};
} // namespace wek::test

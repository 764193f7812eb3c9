// The framework's X11 declarations (its display connection and its dynamically loaded Xlib) are
// only visible with this switch, which must come before the first framework header.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "platform/window/X11Windows.h"

#if JUCE_LINUX || JUCE_BSD
namespace wek::platform::x11
{
namespace
{
::Display* display()
{
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    return system != nullptr ? system->getDisplay() : nullptr;
}

/** Catches the errors of the requests made while it exists (a window of another client may be
    destroyed at any moment), instead of the process's handler, which may end the host. The
    requests are flushed and answered before the previous handler comes back. Holds the
    framework's display lock meanwhile. */
class ScopedErrorTrap
{
public:
    explicit ScopedErrorTrap (::Display* d) : display (d)
    {
        failed = false;
        previous = juce::X11Symbols::getInstance()->xSetErrorHandler (&record);
    }
    ~ScopedErrorTrap()
    {
        juce::X11Symbols::getInstance()->xSync (display, False);
        juce::X11Symbols::getInstance()->xSetErrorHandler (previous);
    }
    /** Whether a request so far failed (waits for the server's answers). */
    bool hasFailed()
    {
        juce::X11Symbols::getInstance()->xSync (display, False);
        return failed;
    }

private:
    static int record (::Display*, XErrorEvent*)
    {
        failed = true;
        return 0;
    }
    static inline bool failed = false;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    ::Display* display;
    XErrorHandler previous = nullptr;
};
} // namespace

bool isViewable (WindowId window)
{
    auto* d = display();
    if (d == nullptr || window == 0)
        return false;
    XWindowAttributes attributes {};
    juce::XWindowSystemUtilities::ScopedXLock lock;
    return juce::X11Symbols::getInstance()->xGetWindowAttributes (d, (::Window) window, &attributes) != 0
           && attributes.map_state == IsViewable;
}

std::optional<KeyFocus> getInputFocus()
{
    auto* d = display();
    if (d == nullptr)
        return std::nullopt;
    ::Window focus = None;
    int revert = 0;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    juce::X11Symbols::getInstance()->xGetInputFocus (d, &focus, &revert);
    if (focus == None)
        return KeyFocus { KeyFocus::Kind::none, 0 };
    if (focus == PointerRoot)
        return KeyFocus { KeyFocus::Kind::pointerRoot, 0 };
    return KeyFocus { KeyFocus::Kind::window, (WindowId) focus };
}

bool isWithin (WindowId window, WindowId top)
{
    auto* d = display();
    if (d == nullptr || window == 0 || top == 0)
        return false;
    ScopedErrorTrap trap (d);
    auto* x = juce::X11Symbols::getInstance();
    for (auto w = (::Window) window;;)
    {
        if (w == (::Window) top)
            return true;
        ::Window root = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned int count = 0;
        const auto ok = x->xQueryTree (d, w, &root, &parent, &children, &count) != 0;
        if (children != nullptr)
            x->xFree (children);
        if (! ok || parent == 0 || parent == root)
            return false;
        w = parent;
    }
}

bool setInputFocus (const KeyFocus& focus)
{
    auto* d = display();
    if (d == nullptr)
        return false;
    ScopedErrorTrap trap (d);
    auto* x = juce::X11Symbols::getInstance();
    switch (focus.kind)
    {
        case KeyFocus::Kind::none:
            x->xSetInputFocus (d, None, RevertToNone, CurrentTime);
            break;
        case KeyFocus::Kind::pointerRoot:
            x->xSetInputFocus (d, PointerRoot, RevertToPointerRoot, CurrentTime);
            break;
        case KeyFocus::Kind::window:
        {
            // Only a viewable window may take the focus; it may also go away before the request.
            XWindowAttributes attributes {};
            if (x->xGetWindowAttributes (d, (::Window) focus.window, &attributes) == 0 || trap.hasFailed()
                || attributes.map_state != IsViewable)
                return false;
            x->xSetInputFocus (d, (::Window) focus.window, RevertToParent, CurrentTime);
            break;
        }
    }
    return ! trap.hasFailed();
}
} // namespace wek::platform::x11
#endif

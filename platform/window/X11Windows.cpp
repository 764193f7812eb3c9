// The framework's X11 declarations (its display connection and its dynamically loaded Xlib) are
// only visible with this switch, which must come before the first framework header.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "platform/window/X11Windows.h"

#include "platform/window/X11ErrorFilter.h"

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

/** After a request answered on the framework's connection: the events that came in before the
    answer now sit in Xlib's queue, and the framework reads its connection only when data arrives
    on it, so they would wait for the next event the server sends (a window manager's word that it
    moved a window, with nothing after it, would wait for good). The window is sent an event the
    framework ignores, whose arrival makes it read everything queued. */
void wakeForQueuedEvents (::Display* d, WindowId window)
{
    auto* x = juce::X11Symbols::getInstance();
    if (x->xEventsQueued (d, QueuedAlready) <= 0)
        return;
    XEvent wake {};
    wake.xclient.type = ClientMessage;
    wake.xclient.display = d;
    wake.xclient.window = (::Window) window;
    wake.xclient.message_type = x->xInternAtom (d, "WEK_READ_QUEUED_EVENTS", False);
    wake.xclient.format = 32;
    x->xSendEvent (d, (::Window) window, False, NoEventMask, &wake);
    x->xFlush (d);
}
} // namespace

bool isViewable (WindowId window)
{
    auto* d = display();
    if (d == nullptr || window == 0)
        return false;
    XWindowAttributes attributes {};
    bool viewable = false;
    {
        // The window is ours, but the server destroys it with the host's window it is embedded in.
        ScopedErrorTrap trap (ScopedErrorTrap::End::roundTripsOnly);
        viewable = juce::X11Symbols::getInstance()->xGetWindowAttributes (d, (::Window) window, &attributes) != 0
                   && attributes.map_state == IsViewable;
    }
    if (viewable)
        wakeForQueuedEvents (d, window);
    return viewable;
}

std::optional<juce::Point<int>> rootPosition (WindowId window)
{
    auto* d = display();
    if (d == nullptr || window == 0)
        return std::nullopt;
    auto* x = juce::X11Symbols::getInstance();
    ::Window child = 0;
    int rootX = 0, rootY = 0;
    bool read = false;
    {
        ScopedErrorTrap trap (ScopedErrorTrap::End::roundTripsOnly);
        read = x->xTranslateCoordinates (d, (::Window) window, x->xRootWindow (d, x->xDefaultScreen (d)), 0, 0, &rootX, &rootY, &child) != 0;
    }
    if (! read)
        return std::nullopt;
    wakeForQueuedEvents (d, window);
    return juce::Point<int> { rootX, rootY };
}

std::optional<juce::ModifierKeys> heldModifiers (WindowId window)
{
    auto* d = display();
    if (d == nullptr || window == 0)
        return std::nullopt;
    auto* x = juce::X11Symbols::getInstance();
    ::Window root = 0, child = 0;
    int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
    unsigned int mask = 0;
    bool read = false;
    {
        ScopedErrorTrap trap (ScopedErrorTrap::End::roundTripsOnly);
        read = x->xQueryPointer (d, (::Window) window, &root, &child, &rootX, &rootY, &windowX, &windowY, &mask) != 0;
    }
    if (! read)
        return std::nullopt;
    wakeForQueuedEvents (d, window);
    int flags = 0;
    const std::pair<unsigned int, int> held[] = {
        { ShiftMask, juce::ModifierKeys::shiftModifier },         { ControlMask, juce::ModifierKeys::ctrlModifier },
        { Mod1Mask, juce::ModifierKeys::altModifier },            { Button1Mask, juce::ModifierKeys::leftButtonModifier },
        { Button2Mask, juce::ModifierKeys::middleButtonModifier }, { Button3Mask, juce::ModifierKeys::rightButtonModifier },
    };
    for (const auto& [bit, modifier] : held)
        if ((mask & bit) != 0)
            flags |= modifier;
    return juce::ModifierKeys (flags);
}

void takeSentImages (WindowId window)
{
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* d = display();
    if (system == nullptr || d == nullptr || window == 0 || system->getNumPaintsPendingForWindow ((::Window) window) <= 0)
        return;
    {
        // The server answers the sync after it has sent the completion events of every image
        // before it; the framework takes them off the queue below, before its own dispatch would.
        juce::XWindowSystemUtilities::ScopedXLock lock;
        juce::X11Symbols::getInstance()->xSync (d, False);
    }
    system->processPendingPaintsForWindow ((::Window) window);
}

void takeExposures (WindowId window, const std::function<void (juce::Rectangle<int>)>& exposed)
{
    auto* d = display();
    if (d == nullptr || window == 0)
        return;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    auto* x = juce::X11Symbols::getInstance();
    x->xSync (d, False);
    XEvent event {};
    while (x->xCheckTypedWindowEvent (d, (::Window) window, Expose, &event))
        exposed ({ event.xexpose.x, event.xexpose.y, event.xexpose.width, event.xexpose.height });
}

int sentImagesOutstanding (WindowId window)
{
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    return system != nullptr && window != 0 ? system->getNumPaintsPendingForWindow ((::Window) window) : 0;
}

std::optional<KeyFocus> getInputFocus()
{
    auto* d = display();
    if (d == nullptr)
        return std::nullopt;
    ::Window focus = None;
    int revert = 0;
    ScopedErrorTrap trap (ScopedErrorTrap::End::roundTripsOnly);
    juce::X11Symbols::getInstance()->xGetInputFocus (d, &focus, &revert);
    if (focus == None)
        return KeyFocus { KeyFocus::Kind::none, 0 };
    if (focus == PointerRoot)
        return KeyFocus { KeyFocus::Kind::pointerRoot, 0 };
    return KeyFocus { KeyFocus::Kind::window, (WindowId) focus };
}

namespace
{
/** The window a property of a window names, or 0. */
::Window windowProperty (::Display* d, ::Window window, Atom property)
{
    auto* x = juce::X11Symbols::getInstance();
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    ::Window named = 0;
    if (x->xGetWindowProperty (d, window, property, 0, 1, False, XA_WINDOW, &type, &format, &count, &remaining, &data) == Success
        && data != nullptr && type == XA_WINDOW && format == 32 && count == 1)
        named = *reinterpret_cast<::Window*> (data);
    if (data != nullptr)
        x->xFree (data);
    return named;
}
} // namespace

bool isBetweenClients (const KeyFocus& focus)
{
    if (focus.kind == KeyFocus::Kind::none)
        return true;
    auto* d = display();
    if (d == nullptr)
        return false;
    ScopedErrorTrap trap (ScopedErrorTrap::End::roundTripsOnly);
    auto* x = juce::X11Symbols::getInstance();
    const auto check = x->xInternAtom (d, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None)
        return false;
    // A running window manager's check window names itself; the root's property may outlive one
    // that quit.
    const auto checkWindow = windowProperty (d, x->xDefaultRootWindow (d), check);
    if (checkWindow == 0 || windowProperty (d, checkWindow, check) != checkWindow || trap.hasFailed())
        return false;
    return focus.kind == KeyFocus::Kind::pointerRoot || focus.window == (WindowId) checkWindow;
}

bool isWithin (WindowId window, WindowId top)
{
    auto* d = display();
    if (d == nullptr || window == 0 || top == 0)
        return false;
    ScopedErrorTrap trap (ScopedErrorTrap::End::roundTripsOnly);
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
    ScopedErrorTrap trap;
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

bool selectKeyEvents (WindowId window, bool select)
{
    auto* d = display();
    if (d == nullptr || window == 0)
        return false;
    // Waits for the answers: a key typed after this returned is routed by the new selection.
    ScopedErrorTrap trap;
    auto* x = juce::X11Symbols::getInstance();
    XWindowAttributes attributes {};
    if (x->xGetWindowAttributes (d, (::Window) window, &attributes) == 0 || trap.hasFailed())
        return false;
    constexpr long keyEvents = KeyPressMask | KeyReleaseMask;
    const auto mask = select ? (attributes.your_event_mask | keyEvents) : (attributes.your_event_mask & ~keyEvents);
    if (mask != attributes.your_event_mask)
        x->xSelectInput (d, (::Window) window, mask);
    return ! trap.hasFailed();
}
} // namespace wek::platform::x11
#endif

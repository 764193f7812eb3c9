#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace wek::platform
{
/** Where the keys go while the user works in one of the plug-in's windows that leave key presses
    to the host (the editor inside the host's window, the settings window): to the host, except
    while a text field of the plug-in (or another component that holds the keys, see `holdsKeys`)
    has the focus.

    Windows: the window's style does it for the settings window (a window that ignores key presses
    is never activated); the framework reads the style only when it creates the native window, so
    the window re-creates its native window when the routing changes. The editor's window takes
    the focus on a click, and the framework posts every key it does not use to the parent window,
    the host's. This class does nothing there.

    X11: a native window re-created while the user types loses the keyboard focus to nobody, and
    the style only answers a window manager's focus offer, while the framework takes the server's
    focus on every click in the window anyway (the editor's as well as a top-level's), and a window
    manager may focus a window when it maps or raises it; nothing passes a key on from a window of
    ours to the host. So the native window stays, and this class moves the server's focus itself:
    it remembers the window that had the focus before the pointer came into the window or before
    the window was shown (unless that was another window of the plug-in, or a host's top-level
    window that a window manager focused around the window inside it where the host keeps its
    keys), and gives the focus back to it once no button is held and no text field has the focus:
    after a release, after a text field closed (Return, Escape), when the window is destroyed
    holding the focus. A type-in held open in a window that has the focus keeps the keys even when
    the framework focused another component there meanwhile. A top-level window of the plug-in
    then takes no keyboard focus itself (see `takesFocusItself`).
    The server also delivers a key to the window under the pointer whenever that lies inside the
    focus window (a host focusing its own top-level window, the editor's window inside it): the
    editor's window therefore takes key events only while a text field of it has the focus, and
    every other key typed over it goes on up to the host's window. The pointer is watched through
    the desktop (whose watch polls the pointer's position) only while it may be over the window
    and the window is viewable.
    [message thread] */
class HostKeyFocus
{
public:
    /** What kind of window the keys are routed for. */
    enum class Placement
    {
        /** A window inside a host's window (the editor): keys typed over it go on to the host's
            window unless a text field of it has the focus. */
        insideHostWindow,
        /** A top-level window of the plug-in (the settings window): no host window lies above
            it, so its own key events stay as the framework selects them. */
        topLevel
    };

    HostKeyFocus (juce::Component& window, Placement);
    ~HostKeyFocus();

    /** Whether the routing takes effect only through a new native window with the new style. */
    static bool switchesByNewWindow() noexcept;

    /** Whether the window itself, rather than only its text editors, may hold the keyboard focus
        (where it may not, a click or a focus offer to the window leaves the focus where it is). */
    static bool takesFocusItself() noexcept;

    /** Checks again where the keys should go, after the keyboard focus changed inside the window. */
    void update();

    /** The window system's keyboard focus came to the window (or a click did) and nothing in it
        is to take it (the framework asked the window for a component to focus, and none was
        named): the keys go back to where they came from once the event has been handled. A
        window manager may focus a window it maps long after it was shown, when it is busy. */
    void focusArrived();

    /** Call just before the window is shown or brought to the front. A window manager may give
        the window the keyboard focus for that, at once or a moment later (on X11 the framework's
        raise is an activation request); the keys go back to where they are now, as after a click. */
    void aboutToShow();

    /** Gives a text field that has just opened in one of the plug-in's windows (a type-in) the
        keyboard focus. On X11 focusing it also gives its window the server's keyboard focus when
        another window has it (a type-in opened with no click in its window, while the host's
        window kept the focus): the framework's peer asks for that focus whenever a component of
        its window takes the focus while the window lacks it. Where the focus was is noted first,
        so the keys go back there once the field closes, as after a click. */
    static void giveKeysTo (juce::Component& field);

    /** Marks a component other than a text field that keeps its window's keys while it has the
        keyboard focus, as a text field does (a list pop-up that Escape closes). */
    static void holdKeysWhileFocused (juce::Component& component) { component.getProperties().set (holdsKeysProperty(), true); }

    /** Whether a component keeps its window's keys while it has the keyboard focus: a text field,
        or a component marked with holdKeysWhileFocused. */
    static bool holdsKeys (const juce::Component* component)
    {
        return component != nullptr
               && (dynamic_cast<const juce::TextEditor*> (component) != nullptr
                   || static_cast<bool> (component->getProperties()[holdsKeysProperty()]));
    }

    /** How many windows watch the pointer through the desktop now (the desktop polls the
        pointer's position while any listener watches it there): for tests. */
    static int pointerWatchCount() noexcept;

    HostKeyFocus (const HostKeyFocus&) = delete;
    HostKeyFocus& operator= (const HostKeyFocus&) = delete;

private:
    static const juce::Identifier& holdsKeysProperty()
    {
        static const juce::Identifier name { "holdsHostKeys" };
        return name;
    }

    struct Tracker;
    std::unique_ptr<Tracker> tracker;
};
} // namespace wek::platform

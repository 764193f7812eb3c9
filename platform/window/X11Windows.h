#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

#if JUCE_LINUX || JUCE_BSD
/** X11 facts about the plug-in's own windows that the framework does not give: a window is an X
    window id as the framework's peers give it (ComponentPeer::getNativeHandle). Every call goes
    through the framework's own display connection and answers false when there is none; its
    requests fail quietly (x11::ScopedErrorTrap) when a window went away meanwhile.
    [message thread] */
namespace wek::platform::x11
{
using WindowId = juce::pointer_sized_uint;

/** Whether a window is viewable: it and every ancestor mapped. A host that hides its plug-in
    window unmaps that window or one of its ancestors; the framework is not told. */
bool isViewable (WindowId);

/** The modifier keys and mouse buttons the server has held now, read with the pointer over a
    window; nothing when it cannot be read. The framework's own realtime query writes the buttons
    it reads into the record its mouse events are measured against, and has its next pointer event
    read them again: a press a window manager still holds back (its click-to-focus grab) would
    reach the window twice, once made up from that record and once when it is passed on. This
    query leaves that record alone. One round trip. */
std::optional<juce::ModifierKeys> heldModifiers (WindowId);

/** Where the server has a window: its top-left corner on the root window, in the server's pixels;
    nothing when it cannot be read. */
std::optional<juce::Point<int>> rootPosition (WindowId);

/** Waits until the server has taken every image the framework sent the window through shared
    memory, and tells the framework so (it draws nothing more in the window until then). One round
    trip, and only while an image is outstanding. */
void takeSentImages (WindowId);

/** Takes the exposures of the window the server has sent so far off the framework's queue and
    hands each exposed area (in the window's pixels) over, so that they can be repainted now rather
    than when the framework's loop gets to them. One round trip. */
void takeExposures (WindowId, const std::function<void (juce::Rectangle<int>)>& exposed);

/** How many images sent the window through shared memory the framework still counts as not taken
    by the server. */
int sentImagesOutstanding (WindowId);

/** Who has the server's keyboard focus: a window, or one of the server's two special answers
    (keys go to the window under the pointer, or nowhere). */
struct KeyFocus
{
    enum class Kind
    {
        none,         ///< no window: keys are dropped
        pointerRoot,  ///< keys go to the window under the pointer
        window        ///< keys go to this window (or the window under the pointer inside it)
    };
    Kind kind = Kind::none;
    WindowId window = 0;

    bool operator== (const KeyFocus& other) const noexcept { return kind == other.kind && window == other.window; }
};

/** The server's keyboard focus now; nothing without a display connection. */
std::optional<KeyFocus> getInputFocus();

/** Whether a focus is one the server or a window manager leaves between two clients' windows,
    rather than one a client chose: on no window; on a running window manager's check window (the
    window the root window's _NET_SUPPORTING_WM_CHECK names, where openbox parks the focus while it
    focuses no client); or, while a window manager runs, on the window under the pointer (where the
    server puts the focus when a window that a window manager focused goes away). Two round trips
    at most. */
bool isBetweenClients (const KeyFocus&);

/** Whether a window is the given top window or lies inside it. */
bool isWithin (WindowId window, WindowId top);

/** Gives the server's keyboard focus back to where it was. A window must still exist and be
    viewable; a window that went away meanwhile is not an error here. False when nothing was set. */
bool setInputFocus (const KeyFocus&);

/** Makes a window of the plug-in take key events (key presses and releases) or leave them. The
    server delivers a key to the window under the pointer when that lies inside the focus window,
    and a window that takes no key events lets the key go on up to the first ancestor that does
    (inside a host, the host's window). The framework makes its windows take key events; every
    other event it asked for stays. False when the window went away or there is no connection. */
bool selectKeyEvents (WindowId, bool select);
} // namespace wek::platform::x11
#endif

#pragma once

#include "platform/window/NativeWindowSystem.h"

#include <vector>

namespace wek::window_geometry
{
/** The rectangle being snapped, in logical pixels. */
struct SnapBounds
{
    int x = 0, y = 0, width = 0, height = 0;
};

/** Something a window snaps to. A limit target is a display's work area, met only from inside;
    any other target is another window, met from either side. */
struct SnapTarget
{
    int x = 0, y = 0, width = 0, height = 0;
    bool limit = false;
};

/** The magnetic reach of snapping, in logical pixels. */
inline constexpr int snapDistance = 8;

/** [message thread] The rectangle of the component's top-level window; without one, the screen
    bounds of the component's topmost parent. */
juce::Rectangle<int> getBounds (juce::Component&);

/** [message thread] Moves the top-left corner of the component's top-level window (nothing without one). */
void setPosition (juce::Component&, juce::Point<int> topLeft);

/** [message thread] Display work areas (limits, in display order), then every other visible window
    front to back, skipping the component's own window and empty rectangles. */
std::vector<SnapTarget> getSnapTargets (juce::Component&);

/** The snapped top-left of a rectangle: each axis independently moves to the closest target edge
    strictly within distance + 1; ties go to the earlier target and the earlier candidate. */
juce::Point<int> snapPosition (SnapBounds, const std::vector<SnapTarget>&, int distance = snapDistance);

/** [message thread] Whether the plug-in may move, resize and pin the top-level window holding the
    component: always for a component that is not a plug-in editor; for an editor only when its
    window exists, is not maximised and the editor fills at least 65 % of its client area both ways. */
bool canResizeNativeWindow (juce::Component&);

/** Keeps the editor's host window on top while requested. Several pins (one per editor) may hold
    the same window; it leaves the topmost state only when the last lets go, and only when a pin
    put it there. [message thread] */
class MainWindowPin
{
public:
    MainWindowPin() = default;
    ~MainWindowPin() { reset(); }
    MainWindowPin (const MainWindowPin&) = delete;
    MainWindowPin& operator= (const MainWindowPin&) = delete;

    /** Pins or releases the editor's window; re-asserts topmost on every call (run it every tick). */
    void update (juce::Component& editor, bool pinRequested);
    /** Lets go of the pinned window. */
    void reset();

    WindowHandle getPinnedWindow() const noexcept { return pinned; }

private:
    WindowHandle pinned = nullptr;
};

/** [message thread] Hides the system cursor for a window drag (true) or gives it back (false). */
void setWindowDragActive (juce::Component&, bool active);

/** [message thread] Shows no cursor again while a drag runs over other components. */
void hideWindowDragCursor();

/** [message thread] How many hide calls the current window drag holds (0 when none). */
int getDragCursorHideCalls() noexcept;

/** The mouse position of an event in logical screen pixels (undoes a global desktop scale). */
juce::Point<int> logicalScreenPosition (juce::Point<float> screenPosition);

/** The user area of the display whose whole area overlaps a rectangle most (the last on ties), or
    the rectangle itself when there is no display. */
juce::Rectangle<int> workAreaFor (juce::Rectangle<int>);

/** Where a window stored at bounds may open: moved (and shrunk when it is larger) into the user
    area of the display whose whole area it overlaps most (the first on ties); fallback when it
    overlaps no display. Keeps a borderless window from opening off-screen after the displays
    changed. */
juce::Rectangle<int> placeOnDisplays (juce::Rectangle<int> bounds, const std::vector<DisplayArea>& displays,
                                      juce::Rectangle<int> fallback);
} // namespace wek::window_geometry

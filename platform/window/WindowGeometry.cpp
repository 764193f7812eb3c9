/*
 * Reads, moves, snaps and pins top-level windows through the installed NativeWindowSystem, and
 * hides the cursor while a window is dragged. getBounds and setPosition act on the component's
 * top-level native window, and getSnapTargets gathers the display work areas and other visible
 * windows that snapPosition aligns to. MainWindowPin keeps the editor's host window always on top;
 * a count for each window is shared across all pins, so the last pin to let go clears topmost, and
 * only if a pin set it. Drag hiding counts its own showCursor calls, so ending the drag undoes
 * exactly those.
 */
#include "platform/window/WindowGeometry.h"

#include <cmath>
#include <cstdlib>

namespace wek::window_geometry
{
namespace
{
// One entry per pinned window: how many pins hold it, and whether a pin turned topmost on. A
// window that was already topmost is left that way.
struct PinState
{
    int count = 0;
    bool madeTopmost = false;
};

// Shared by every editor of the process; all of them run on the one message thread.
std::map<WindowHandle, PinState> pinnedWindows;
// Number of showCursor(false) calls the current drag made; it is non-zero only while a drag hides
// the cursor.
int dragCursorHideCalls = 0;

// Guards the hide loop against a window system whose counter never goes negative.
constexpr int maximumHideCalls = 64;

// Keeps the offset with the smallest magnitude on one axis. best starts at distance + 1, so only
// offsets within distance win, and on a tie the first one offered stays.
struct AxisSnap
{
    int best = 0;
    int offset = 0;
    void offer (int candidate)
    {
        if (std::abs (candidate) < best)
        {
            best = std::abs (candidate);
            offset = candidate;
        }
    }
};
} // namespace

// With no native window, or one whose rectangle cannot be read, the component's top-level screen
// bounds are used.
juce::Rectangle<int> getBounds (juce::Component& c)
{
    auto& system = nativeWindowSystem();
    if (auto handle = system.getTopLevelWindow (c))
        if (auto rect = system.getWindowRect (handle))
            return *rect;
    return c.getTopLevelComponent()->getScreenBounds();
}

// Does nothing when there is no top-level window, as for the editor on Linux.
void setPosition (juce::Component& c, juce::Point<int> topLeft)
{
    auto& system = nativeWindowSystem();
    if (auto handle = system.getTopLevelWindow (c))
        system.setWindowPosition (handle, topLeft);
}

std::vector<SnapTarget> getSnapTargets (juce::Component& c)
{
    auto& system = nativeWindowSystem();
    std::vector<SnapTarget> targets;
    // Display work areas are limits; the component's own window is left out so it never snaps to
    // itself.
    for (auto& d : system.getDisplays())
        targets.push_back ({ d.userArea.getX(), d.userArea.getY(), d.userArea.getWidth(), d.userArea.getHeight(), true });

    const auto own = system.getTopLevelWindow (c);
    for (auto& w : system.getVisibleWindowsFrontToBack())
        if (w.handle != own && w.bounds.getWidth() > 0 && w.bounds.getHeight() > 0)
            targets.push_back ({ w.bounds.getX(), w.bounds.getY(), w.bounds.getWidth(), w.bounds.getHeight(), false });
    return targets;
}

juce::Point<int> snapPosition (SnapBounds b, const std::vector<SnapTarget>& targets, int distance)
{
    // With distance 10, a window at x 305 and width 100 next to a window spanning 0 to 300 gets
    // offers -305, -105, -405 and -5. The best is -5, so x becomes 300 and the left edge meets the
    // other window's right edge.
    AxisSnap horizontal { distance + 1 }, vertical { distance + 1 };
    // Edges on one axis; the other axis must overlap or come within reach.
    const auto offerAxis = [distance] (AxisSnap& snap, int pos, int size, int crossPos, int crossSize,
                                       int start, int end, int crossStart, int crossEnd, bool limit) {
        // Skips a target whose span on the other axis is more than distance away from the window's
        // span.
        if (crossPos > crossEnd + distance || crossPos + crossSize < crossStart - distance)
            return;
        snap.offer (start - pos);
        snap.offer (end - (pos + size));
        // Limits only line up matching edges, which keeps the window inside; other windows also
        // let edges meet from outside.
        if (! limit)
        {
            snap.offer (start - (pos + size));
            snap.offer (end - pos);
        }
    };
    for (auto& t : targets)
    {
        offerAxis (horizontal, b.x, b.width, b.y, b.height, t.x, t.x + t.width, t.y, t.y + t.height, t.limit);
        offerAxis (vertical, b.y, b.height, b.x, b.width, t.y, t.y + t.height, t.x, t.x + t.width, t.limit);
    }
    // An axis with nothing in reach keeps offset 0.
    return { b.x + horizontal.offset, b.y + vertical.offset };
}

bool canResizeNativeWindow (juce::Component& c)
{
    // Only an editor is checked; any other component may always resize.
    if (dynamic_cast<juce::AudioProcessorEditor*> (&c) == nullptr)
        return true;

    auto& system = nativeWindowSystem();
    const auto handle = system.getTopLevelWindow (c);
    if (handle == nullptr || system.isMaximised (handle))
        return false;
    const auto client = system.getClientRect (handle);
    if (! client)
        return false;

    const auto editor = c.getScreenBounds();
    // The editor must cover at least 65% of the client area on each axis. With a client width of
    // 1000, 650 > 640, so an editor 640 wide is refused.
    return ! (client->getWidth() * 0.65 > editor.getWidth() || client->getHeight() * 0.65 > editor.getHeight());
}

void MainWindowPin::update (juce::Component& editor, bool pinRequested)
{
    auto& system = nativeWindowSystem();
    WindowHandle wanted = nullptr;
    // Without a request, a showing editor or a resizable host window, wanted stays null and any
    // pin held is dropped.
    if (pinRequested && system.isShowing (editor) && canResizeNativeWindow (editor))
        wanted = system.getTopLevelWindow (editor);

    if (wanted != pinned)
    {
        // The old window is released before the new one is counted, so the shared counts stay
        // balanced.
        reset();
        if (wanted == nullptr)
            return;
        ++pinnedWindows[wanted].count;
        pinned = wanted;
    }

    // Retried on every update while the window is not topmost. madeTopmost is set only when this
    // call succeeded.
    if (pinned != nullptr && ! system.isTopmost (pinned) && system.setTopmost (pinned, true))
        pinnedWindows[pinned].madeTopmost = true;
}

void MainWindowPin::reset()
{
    // Clearing pinned first makes a second reset do nothing.
    const auto window = std::exchange (pinned, nullptr);
    auto it = pinnedWindows.find (window);
    if (window == nullptr || it == pinnedWindows.end())
        return;
    // Other pins still hold this window.
    if (--it->second.count > 0)
        return;

    const bool madeTopmost = it->second.madeTopmost;
    pinnedWindows.erase (it);
    auto& system = nativeWindowSystem();
    // Topmost is cleared only when a pin set it and the window still exists.
    if (madeTopmost && system.isWindow (window))
        system.setTopmost (window, false);
}

void setWindowDragActive (juce::Component&, bool active)
{
    auto& system = nativeWindowSystem();
    auto mouse = juce::Desktop::getInstance().getMainMouseSource();
    if (active)
    {
        // Runs once per drag: it hides until the counter goes negative, because the cursor shows
        // at 0 or above, and it stops after maximumHideCalls.
        if (dragCursorHideCalls == 0)
        {
            while (dragCursorHideCalls < maximumHideCalls)
            {
                ++dragCursorHideCalls;
                if (system.showCursor (false) < 0)
                    break;
            }
        }
        mouse.showMouseCursor (juce::MouseCursor::NoCursor);
        mouse.forceMouseCursorUpdate();
        return;
    }

    // Undoes exactly the counted hides and leaves the count at 0.
    for (; dragCursorHideCalls > 0; --dragCursorHideCalls)
        system.showCursor (true);
    mouse.revealCursor();
    mouse.forceMouseCursorUpdate();
}

void hideWindowDragCursor()
{
    juce::Desktop::getInstance().getMainMouseSource().showMouseCursor (juce::MouseCursor::NoCursor);
}

int getDragCursorHideCalls() noexcept { return dragCursorHideCalls; }

juce::Point<int> logicalScreenPosition (juce::Point<float> screenPosition)
{
    const auto scale = juce::Desktop::getInstance().getGlobalScaleFactor();
    // A global scale of 2 turns (300,100) into (150,50).
    if (scale != 1.0f)
        screenPosition /= scale;
    return screenPosition.roundToInt();
}

juce::Rectangle<int> workAreaFor (juce::Rectangle<int> bounds)
{
    juce::Rectangle<int> best = bounds;
    int bestOverlap = -1;
    for (auto& d : nativeWindowSystem().getDisplays())
    {
        const auto overlap = d.totalArea.getIntersection (bounds);
        const int area = overlap.getWidth() * overlap.getHeight();
        // Because of >=, a later display wins a tie. Starting at -1 means even a display with no
        // overlap is chosen, so with no overlap at all the last display's work area is returned,
        // and with no displays the bounds themselves are.
        if (area >= bestOverlap)
        {
            bestOverlap = area;
            best = d.userArea;
        }
    }
    return best;
}

juce::Rectangle<int> placeOnDisplays (juce::Rectangle<int> bounds, const std::vector<DisplayArea>& displays,
                                      juce::Rectangle<int> fallback)
{
    // Unlike workAreaFor, this needs a positive overlap and keeps the first display on a tie. The
    // 64-bit area keeps large products from overflowing.
    const DisplayArea* best = nullptr;
    std::int64_t bestOverlap = 0;
    for (const auto& d : displays)
    {
        const auto overlap = d.totalArea.getIntersection (bounds);
        const auto area = (std::int64_t) overlap.getWidth() * overlap.getHeight();
        if (area > bestOverlap)
        {
            bestOverlap = area;
            best = &d;
        }
    }
    if (best == nullptr)
        return fallback;
    // The bounds are moved inside the work area, and shrunk on any axis where they are larger.
    return bounds.constrainedWithin (best->userArea);
}
} // namespace wek::window_geometry

/*
 * Picks the window system the geometry layer talks to and provides an in-memory desktop for tests.
 * nativeWindowSystem returns the one a ScopedWindowSystem installed, else the platform's own.
 * Scopes nest because each saves the pointer it replaced and restores it when destroyed, so they
 * must end in reverse order. FakeDesktop keeps its windows in a front-to-back list with counted
 * handles, maps components to windows, and counts cursor and topmost calls so a test can check
 * them.
 */
#include "platform/window/NativeWindowSystem.h"

#include <algorithm>

namespace wek::window_geometry
{
NativeWindowSystem& platformWindowSystem(); // one file per platform

namespace
{
// Null means no override is installed; only ScopedWindowSystem changes it.
NativeWindowSystem* installed = nullptr;
}

NativeWindowSystem& nativeWindowSystem() { return installed != nullptr ? *installed : platformWindowSystem(); }

ScopedWindowSystem::ScopedWindowSystem (NativeWindowSystem& system) noexcept : previous (installed) { installed = &system; }
ScopedWindowSystem::~ScopedWindowSystem() { installed = previous; }

std::vector<DisplayArea> frameworkDisplays()
{
    std::vector<DisplayArea> result;
    for (auto& d : juce::Desktop::getInstance().getDisplays().displays)
        result.push_back ({ d.totalArea, d.userArea });
    return result;
}

WindowHandle FakeDesktop::addWindow (const Window& w)
{
    // Each handle is the counter cast to a pointer, starting at 1, so no handle is null and a
    // destroyed handle is not handed out again.
    auto* handle = reinterpret_cast<WindowHandle> (nextId++);
    // Appending puts the new window at the back, because the list runs front to back.
    windows.emplace_back (handle, w);
    return handle;
}

void FakeDesktop::destroyWindow (WindowHandle handle)
{
    windows.erase (std::remove_if (windows.begin(), windows.end(), [&] (auto& e) { return e.first == handle; }),
                   windows.end());
}

void FakeDesktop::attach (juce::Component& c, WindowHandle handle) { attached[&c] = handle; }

FakeDesktop::Window& FakeDesktop::window (WindowHandle handle)
{
    for (auto& e : windows)
        if (e.first == handle)
            return e.second;
    // Callers check isWindow first, so an unknown handle only throws when a test asks for it
    // directly.
    throw std::out_of_range ("no such fake window");
}

WindowHandle FakeDesktop::getTopLevelWindow (juce::Component& c)
{
    // The nearest attached ancestor decides; if its window was destroyed the answer is null, and
    // the walk does not go on to further parents.
    for (auto* p = &c; p != nullptr; p = p->getParentComponent())
        if (auto it = attached.find (p); it != attached.end())
            return isWindow (it->second) ? it->second : nullptr;
    return nullptr;
}

bool FakeDesktop::isShowing (juce::Component& c)
{
    // Any hidden component on the way up hides it; after that, its window must be visible and not
    // minimised.
    for (auto* p = &c; p != nullptr; p = p->getParentComponent())
        if (! p->isVisible())
            return false;
    const auto h = getTopLevelWindow (c);
    return h != nullptr && window (h).visible && ! window (h).minimised;
}

std::optional<juce::Rectangle<int>> FakeDesktop::getWindowRect (WindowHandle h)
{
    if (! isWindow (h) || window (h).rectUnreadable)
        return std::nullopt;
    return window (h).bounds;
}

std::optional<juce::Rectangle<int>> FakeDesktop::getClientRect (WindowHandle h)
{
    if (! isWindow (h) || window (h).rectUnreadable)
        return std::nullopt;
    // Bounds (0,0,200,100) with a 20-pixel top frame and no other frame give a client area of
    // (0,20,200,80).
    return window (h).frame.subtractedFrom (window (h).bounds);
}

bool FakeDesktop::isMaximised (WindowHandle h) { return isWindow (h) && window (h).maximised; }

bool FakeDesktop::isWindow (WindowHandle h)
{
    return h != nullptr && std::any_of (windows.begin(), windows.end(), [&] (auto& e) { return e.first == h; });
}

std::vector<VisibleWindow> FakeDesktop::getVisibleWindowsFrontToBack()
{
    std::vector<VisibleWindow> result;
    for (auto& [handle, w] : windows)
        if (w.visible && ! w.minimised && ! w.rectUnreadable)
            result.push_back ({ handle, w.bounds });
    return result;
}

void FakeDesktop::setWindowPosition (WindowHandle h, juce::Point<int> topLeft)
{
    if (isWindow (h))
        window (h).bounds.setPosition (topLeft);
}

bool FakeDesktop::isTopmost (WindowHandle h) { return isWindow (h) && window (h).topmost; }

bool FakeDesktop::setTopmost (WindowHandle h, bool topmost)
{
    // Refused calls are counted too.
    ++setTopmostCalls;
    if (! isWindow (h) || window (h).refuseTopmost)
        return false;
    window (h).topmost = topmost;
    return true;
}

int FakeDesktop::showCursor (bool show)
{
    ++showCursorCalls;
    // The counter starts at 0: one hide gives -1, which hides the cursor, and one show brings it
    // back to 0.
    cursorCounter += show ? 1 : -1;
    return cursorCounter;
}
} // namespace wek::window_geometry

#include "platform/window/NativeWindowSystem.h"

#if JUCE_WINDOWS
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace wek::window_geometry
{
namespace
{
BOOL CALLBACK collectVisibleWindow (HWND hwnd, LPARAM param);

HWND toHwnd (WindowHandle h) { return static_cast<HWND> (h); }

juce::Rectangle<int> physicalToLogical (const RECT& r)
{
    const juce::Rectangle<int> physical { (int) r.left, (int) r.top, (int) (r.right - r.left), (int) (r.bottom - r.top) };
    return juce::Desktop::getInstance().getDisplays().physicalToLogical (physical);
}

/** Win32: the host's windows are real windows of this process, so the host window that embeds
    the editor can be read, moved and pinned. Rectangles are converted by the display they overlap most. */
class Win32WindowSystem final : public NativeWindowSystem
{
public:
    WindowHandle getTopLevelWindow (juce::Component& c) override
    {
        for (auto* p = &c; p != nullptr; p = p->getParentComponent())
        {
            if (! p->isOnDesktop())
                continue;
            auto* peer = p->getPeer();
            auto hwnd = peer != nullptr ? static_cast<HWND> (peer->getNativeHandle()) : nullptr;
            return hwnd != nullptr ? static_cast<WindowHandle> (GetAncestor (hwnd, GA_ROOT)) : nullptr;
        }
        return nullptr;
    }

    bool isShowing (juce::Component& c) override { return c.isShowing(); }

    std::optional<juce::Rectangle<int>> getWindowRect (WindowHandle h) override
    {
        RECT r {};
        if (h == nullptr || ! GetWindowRect (toHwnd (h), &r))
            return std::nullopt;
        return physicalToLogical (r);
    }

    std::optional<juce::Rectangle<int>> getClientRect (WindowHandle h) override
    {
        RECT r {};
        if (h == nullptr || ! GetClientRect (toHwnd (h), &r))
            return std::nullopt;
        // Only the size matters; convert it at the scale of the display the window is on.
        RECT w {};
        if (GetWindowRect (toHwnd (h), &w))
            OffsetRect (&r, w.left, w.top);
        return physicalToLogical (r);
    }

    bool isMaximised (WindowHandle h) override { return h != nullptr && IsZoomed (toHwnd (h)) != FALSE; }
    bool isWindow (WindowHandle h) override { return h != nullptr && IsWindow (toHwnd (h)) != FALSE; }

    std::vector<VisibleWindow> getVisibleWindowsFrontToBack() override
    {
        std::vector<VisibleWindow> result;
        EnumWindows (collectVisibleWindow, reinterpret_cast<LPARAM> (&result));
        return result;
    }

    void setWindowPosition (WindowHandle h, juce::Point<int> topLeft) override
    {
        if (h == nullptr)
            return;
        const auto p = juce::Desktop::getInstance().getDisplays().logicalToPhysical (topLeft);
        SetWindowPos (toHwnd (h), nullptr, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    bool isTopmost (WindowHandle h) override
    {
        return h != nullptr && (GetWindowLongPtrW (toHwnd (h), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    }

    bool setTopmost (WindowHandle h, bool topmost) override
    {
        return h != nullptr
            && SetWindowPos (toHwnd (h), topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                             SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE) != FALSE;
    }

    int showCursor (bool show) override { return ShowCursor (show ? TRUE : FALSE); }

    std::vector<DisplayArea> getDisplays() override { return frameworkDisplays(); }
};

// Every visible, not minimised window with a readable, non-empty rectangle; never stops early.
BOOL CALLBACK collectVisibleWindow (HWND hwnd, LPARAM param)
{
    auto& list = *reinterpret_cast<std::vector<VisibleWindow>*> (param);
    RECT r {};
    if (IsWindowVisible (hwnd) && ! IsIconic (hwnd) && GetWindowRect (hwnd, &r) && r.left < r.right && r.top < r.bottom)
        list.push_back ({ static_cast<WindowHandle> (hwnd), physicalToLogical (r) });
    return TRUE;
}
} // namespace

bool isWindowViewable (juce::ComponentPeer& peer)
{
    // A child window counts as visible only while every window around it is visible too.
    auto hwnd = static_cast<HWND> (peer.getNativeHandle());
    return hwnd != nullptr && IsWindowVisible (hwnd) != FALSE;
}

juce::ModifierKeys heldModifierKeys()
{
    int flags = 0;
    const std::pair<int, int> held[] = {
        { VK_SHIFT, juce::ModifierKeys::shiftModifier },          { VK_CONTROL, juce::ModifierKeys::ctrlModifier },
        { VK_MENU, juce::ModifierKeys::altModifier },             { VK_LBUTTON, juce::ModifierKeys::leftButtonModifier },
        { VK_MBUTTON, juce::ModifierKeys::middleButtonModifier }, { VK_RBUTTON, juce::ModifierKeys::rightButtonModifier },
    };
    for (const auto& [key, modifier] : held)
        if ((GetAsyncKeyState (key) & 0x8000) != 0)
            flags |= modifier;
    return juce::ModifierKeys (flags);
}

// The framework asks the system for a window's place whenever it moves: it is never behind.
bool isWindowWhereFrameworkHasIt (juce::ComponentPeer&) { return true; }

void drawPendingRepaintsNow (juce::ComponentPeer& peer) { peer.performAnyPendingRepaintsNow(); }

NativeWindowSystem& platformWindowSystem()
{
    static Win32WindowSystem system;
    return system;
}
} // namespace wek::window_geometry
#endif

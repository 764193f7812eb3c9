#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <optional>
#include <vector>

namespace wek::window_geometry
{
/** An opaque top-level window of the window system (an HWND on Windows, a desktop component of
    this plug-in on Linux, an id on the fake desktop). Null means no window. */
using WindowHandle = void*;

/** A display: its whole area and its user (work) area, in logical pixels. */
struct DisplayArea
{
    juce::Rectangle<int> totalArea;
    juce::Rectangle<int> userArea;
};

/** A visible, not minimised top-level window and its rectangle in logical pixels. */
struct VisibleWindow
{
    WindowHandle handle = nullptr;
    juce::Rectangle<int> bounds;
};

/** The native window system as the geometry layer sees it. Every rectangle and point is in
    logical pixels; a side converts from its own pixels. All decisions live above this interface.
    [message thread] */
class NativeWindowSystem
{
public:
    virtual ~NativeWindowSystem() = default;

    /** The top-level window holding a component, or null. */
    virtual WindowHandle getTopLevelWindow (juce::Component&) = 0;
    /** Whether the component is visible on screen (it and its parents visible, its window not minimised). */
    virtual bool isShowing (juce::Component&) = 0;
    /** The outer rectangle of a window, or nothing when it cannot be read. */
    virtual std::optional<juce::Rectangle<int>> getWindowRect (WindowHandle) = 0;
    /** The client area of a window (size is what matters), or nothing when it cannot be read. */
    virtual std::optional<juce::Rectangle<int>> getClientRect (WindowHandle) = 0;
    virtual bool isMaximised (WindowHandle) = 0;
    /** Whether the handle still names an existing window. */
    virtual bool isWindow (WindowHandle) = 0;
    /** Visible, not minimised windows whose rectangle could be read, front to back. */
    virtual std::vector<VisibleWindow> getVisibleWindowsFrontToBack() = 0;
    /** Moves a window's top-left corner without resizing, activating or restacking it. */
    virtual void setWindowPosition (WindowHandle, juce::Point<int> topLeft) = 0;
    virtual bool isTopmost (WindowHandle) = 0;
    /** Sets or clears the always-on-top state; false when the system refused. */
    virtual bool setTopmost (WindowHandle, bool topmost) = 0;
    /** Raises (show) or lowers (hide) the cursor display counter; returns the new counter. The
        cursor is visible while the counter is at least 0. */
    virtual int showCursor (bool show) = 0;
    /** The displays in the system's order. */
    virtual std::vector<DisplayArea> getDisplays() = 0;
};

/** Whether the window system has a framework window on screen: the window and every window
    around it shown. A host that hides its plug-in window hides (unmaps) that window or one around
    it, and the framework is not told. On X11 one request to the server. */
bool isWindowViewable (juce::ComponentPeer&);

/** Whether the window system has a framework top-level window where the framework has it. A
    window manager that moves the frame it put a window in tells the window with an event the
    framework reads later: until then the framework has the window where it was before (the
    frame's first place, for a window just shown). On X11 one request to the server. */
bool isWindowWhereFrameworkHasIt (juce::ComponentPeer&);

/** The modifier keys and mouse buttons the system has held right now, for a poll between events
    (not as the last mouse event saw them). It leaves alone the framework's record of the held
    buttons, which its mouse events are measured against: the framework's own realtime query
    rewrites it, and on X11 a press that a window manager still holds back would then reach a
    component twice. On X11 one request to the server. */
juce::ModifierKeys heldModifierKeys();

/** Draws at once what the framework still has to draw in a window. On X11 the framework sends a
    window its images through shared memory and draws nothing more there until the server has said
    it took the last one, so a repaint asked for meanwhile is drawn only on a later frame: this
    first takes the window's exposures the server has sent (the framework's loop would draw them
    whenever it reads them) and waits for the server to take what was sent, then draws. */
void drawPendingRepaintsNow (juce::ComponentPeer&);

/** The framework's displays (logical pixels), for the platform sides. */
std::vector<DisplayArea> frameworkDisplays();

/** The window system in use: the platform's side, or the one a ScopedWindowSystem installed. */
NativeWindowSystem& nativeWindowSystem();

/** Replaces the window system for its lifetime (tests); nests and restores. */
class ScopedWindowSystem
{
public:
    explicit ScopedWindowSystem (NativeWindowSystem&) noexcept;
    ~ScopedWindowSystem();
    ScopedWindowSystem (const ScopedWindowSystem&) = delete;
    ScopedWindowSystem& operator= (const ScopedWindowSystem&) = delete;

private:
    NativeWindowSystem* previous;
};

/** An in-memory desktop: windows front to back, displays and a cursor counter, all as data. */
class FakeDesktop final : public NativeWindowSystem
{
public:
    struct Window
    {
        juce::Rectangle<int> bounds;
        juce::BorderSize<int> frame; ///< decoration around the client area
        bool maximised = false;
        bool visible = true;
        bool minimised = false;
        bool topmost = false;
        bool refuseTopmost = false; ///< setTopmost fails
        bool rectUnreadable = false; ///< window and client rectangles cannot be read
    };

    /** Adds a window behind all existing ones. */
    WindowHandle addWindow (const Window&);
    void destroyWindow (WindowHandle);
    /** Makes a window the top-level window of a component and its children. */
    void attach (juce::Component&, WindowHandle);
    Window& window (WindowHandle);

    std::vector<DisplayArea> displays;
    int cursorCounter = 0;
    int showCursorCalls = 0;
    int setTopmostCalls = 0;

    WindowHandle getTopLevelWindow (juce::Component&) override;
    bool isShowing (juce::Component&) override;
    std::optional<juce::Rectangle<int>> getWindowRect (WindowHandle) override;
    std::optional<juce::Rectangle<int>> getClientRect (WindowHandle) override;
    bool isMaximised (WindowHandle) override;
    bool isWindow (WindowHandle) override;
    std::vector<VisibleWindow> getVisibleWindowsFrontToBack() override;
    void setWindowPosition (WindowHandle, juce::Point<int>) override;
    bool isTopmost (WindowHandle) override;
    bool setTopmost (WindowHandle, bool) override;
    int showCursor (bool show) override;
    std::vector<DisplayArea> getDisplays() override { return displays; }

private:
    std::vector<std::pair<WindowHandle, Window>> windows; // front to back
    std::map<juce::Component*, WindowHandle> attached;
    std::uintptr_t nextId = 1;
};
} // namespace wek::window_geometry

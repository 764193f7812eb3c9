#pragma once

#include "ui/PausedWhileHidden.h"
#include "editor/HostShortcutDocumentWindow.h"
#include "platform/window/NativeWindowSystem.h"
#include "settings/DockScreenset.h"
#include "settings/SettingsWindowContent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace wek::settings
{
class SettingsPanel;
}
namespace wek::spec
{
class SnapshotsWindowContent;
}

/** The separate top-level window of the settings: the settings panel above the dock of pinned
    tiles (expanded mode, width by column count, height resizable at the top and bottom edges) or
    the dock alone (dock-only mode, fixed size). Placed beside the editor on its first showing, or
    where it was; its mode, visibility and geometry live in the plug-in state. Closing only hides it.
    [message thread] */
class SettingsWindow : public wek::HostShortcutDocumentWindow,
                       public wek::settings::DockScreensetWindow,
                       private juce::Timer
{
public:
    /** Tile pitch of the panel and the dock, in px. */
    static constexpr int pitch = 88;
    /** Default and smallest full height of the expanded window, in px. */
    static constexpr int expandedHeight = 272;
    /** Usable height when no display is known, and the largest used, in px. */
    static constexpr int maxUsableHeight = 1200;
    /** Gap between the editor and the window placed beside it, in px. */
    static constexpr int besideGap = 8;

    SettingsWindow (wek::settings::SettingsPanel& panel, wek::spec::SnapshotsWindowContent& snapshots,
                    std::function<void()> onClose);
    ~SettingsWindow() override;

    /** A resize edge along the top or bottom of the window; stores the new height on release. */
    class HeightEdge : public juce::ResizableEdgeComponent
    {
    public:
        HeightEdge (SettingsWindow& owner, Edge edge);
        ~HeightEdge() override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override {}

    private:
        SettingsWindow& owner;
        int startHeight = 0;
    };

    // Driven by the editor ---------------------------------------------------------
    /** Shows the window; its first showing places it (stored position, else beside the editor).
        From then on the window follows the editor: hidden and off the desktop while the editor is
        not on screen (a host that hides its plug-in window), back when it is, until hideWindow. */
    void showFor (juce::Component& editor);
    /** Closes the pop-ups, shows the window and brings it to the front asynchronously. */
    void refreshFor (juce::Component& editor);
    /** Closes value editors, pop-ups and the open page, then hides the window (it stays on the desktop). */
    void hideWindow();
    /** The editor's window is hidden by its host: a shown window hides with it, and the window
        leaves the desktop whether shown or not (a window on the desktop keeps a frame timer of the
        framework running). It comes back on the desktop, as it was, when it is next shown. */
    void restWithEditor (juce::Component& editor);
    /** Leaves dock-only mode before a page is shown. */
    void expandForPage();

    SettingsWindowContent& getContent() noexcept { return content; }
    HeightEdge& getTopEdge() noexcept { return topEdge; }
    HeightEdge& getBottomEdge() noexcept { return bottomEdge; }
    bool isPositionInitialised() const noexcept { return positionInitialised; }
    /** Whether the window is hidden only because its editor is off screen. */
    bool isHiddenWithEditor() const noexcept { return hiddenWithEditor; }
    /** How often the window looks whether its editor is on screen, in ms. */
    static constexpr int editorWatchIntervalMs = 50;

    // Driven by the dock screenset, and by the editor --------------------------------
    bool isWindowVisible() const override { return isOnDesktop() && isVisible(); }
    void* getTopLevelNativeHandle() const override { return getWindowHandle(); }
    juce::Rectangle<int> getWindowBounds() const override { return getBounds(); }
    void setWindowBounds (juce::Rectangle<int> bounds) override { setBounds (bounds); }
    /** Re-reads the mode from the state and adapts the window to it. */
    void applyDockMode() override;
    void setPositionInitialised() override { positionInitialised = true; }
    bool isDockOnly() const override;
    /** Stores "wek.settings.expanded.height" when it differs. */
    void rememberExpandedHeight (int height) override;
    /** Sets the fixed size and the size limits of the current mode. */
    void fitToContent() override;
    void showWithoutFocus() override;
    /** Stores the window's x and y under the keys of the current mode, each only when it differs. */
    void rememberDockGeometry() override;
    /** Lays the content out and refreshes the cursor now and again 120 ms later (newest request wins). */
    void scheduleDockMouseRegionSync() override;
    void syncDockMouseRegions();
    /** How many mouse-region syncs have run (each request runs at most twice). */
    int getMouseRegionSyncCount() const noexcept { return mouseRegionSyncs; }

    // Geometry rules -----------------------------------------------------------------
    /** The display whose whole area overlaps a rectangle most; on equal overlap the later one, so
        the last when nothing overlaps; null without displays. */
    static const wek::window_geometry::DisplayArea* displayFor (juce::Rectangle<int> bounds,
                                                                 const std::vector<wek::window_geometry::DisplayArea>& displays);
    /** The first placement beside an editor's screen rectangle: 8 px to its right, top edges level,
        shrunk and moved into the user area of the display holding most of the editor. */
    static juce::Rectangle<int> besideEditor (juce::Rectangle<int> editor, juce::Point<int> windowSize,
                                              const std::vector<wek::window_geometry::DisplayArea>& displays);
    /** A stored rectangle as it may open: clamped into the work area of the display it overlaps
        most, or beside the editor when it overlaps none. */
    static juce::Rectangle<int> storedPlacement (juce::Rectangle<int> stored, juce::Rectangle<int> beside,
                                                 const std::vector<wek::window_geometry::DisplayArea>& displays);

    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;
    void moved() override;
    void closeButtonPressed() override;

private:
    void timerCallback() override;
    void storePositionIfPlaced();
    /** Hides or shows the window as its editor left or came back on screen. */
    void followEditor();
    /** Hides the window for an editor off screen, writing nothing to the state, and takes it off
        the desktop. */
    void hideWithEditor();
    /** Puts the window on the desktop when it is not and there is a display. */
    void joinDesktop();
    /** The window system shows the window, where the framework has it (or there is no window). */
    bool isWhereItIsShown();
    /** Draws a new window's first image before the window is shown (see showWithoutFocus). */
    void drawFirstImageBeforeShowing();
    void leaveDesktop();
    /** A mouse button is held on one of the height edges. */
    bool isEdgeDragged() const;
    /** A window drag or a height-edge drag is running. */
    bool isBeingDragged();
    void placeFirstTime (juce::Component& editor);
    juce::ValueTree state() const;
    int storedInt (const char* key, int absent) const;
    bool writeInt (const char* key, int value, int absent);

    wek::settings::SettingsPanel& panel;
    SettingsWindowContent content;
    juce::ComponentBoundsConstrainer constrainer;
    HeightEdge topEdge, bottomEdge;
    std::function<void()> onClose;
    bool positionInitialised = false;
    std::int32_t mouseRegionSyncSerial = 0;
    int mouseRegionSyncs = 0;
    /** A position change during a drag, stored when the drag ends. */
    bool positionStorePending = false;
    /** The window on the desktop has not drawn its first image yet. */
    bool firstImagePending = true;
    /** The editor a first placement waits for until the host has put it on screen. */
    juce::Component::SafePointer<juce::Component> pendingEditor;
    /** The editor the window was last shown for, until it is hidden by hideWindow. */
    juce::Component::SafePointer<juce::Component> shownForEditor;
    bool hiddenWithEditor = false;
    /** Its watch rests while the host hides the editor's window. */
    wek::ui::PausedWhileHidden pausedWhileHidden { *this, *this };
};

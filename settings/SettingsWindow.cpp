#include "settings/SettingsWindow.h"

#include "processor/PluginProcessor.h"
#include "settings/SettingsPanel.h"
#include "ui/Palette.h"
#include "ui/UiEnvironment.h"
#include "views/SnapshotsWindowContent.h"
#include "views/SnapshotRow.h"
#include "views/SpecView.h"

#include <cmath>

namespace
{
namespace wg = wek::window_geometry;

constexpr int absentPosition = -999999;
constexpr int mouseRegionResyncMs = 120;

int dockSlotCount (PluginProcessor& processor)
{
    auto* parameter = processor.parameters.getParameter ("unit/main/dock-count");
    if (parameter == nullptr)
        return 6;
    const auto value = parameter->convertFrom0to1 (parameter->getValue());
    return std::isfinite (value) ? juce::jlimit (1, 16, juce::roundToInt (value)) : 6;
}
} // namespace

//==============================================================================
SettingsWindow::HeightEdge::HeightEdge (SettingsWindow& window, Edge edge)
    : juce::ResizableEdgeComponent (&window, &window.constrainer, edge), owner (window)
{
}

SettingsWindow::HeightEdge::~HeightEdge() = default;

void SettingsWindow::HeightEdge::mouseDown (const juce::MouseEvent& event)
{
    startHeight = owner.getHeight();
    juce::ResizableEdgeComponent::mouseDown (event);
}

void SettingsWindow::HeightEdge::mouseUp (const juce::MouseEvent& event)
{
    juce::ResizableEdgeComponent::mouseUp (event);
    if (owner.getHeight() != startHeight && ! owner.isDockOnly())
        owner.rememberExpandedHeight (owner.getHeight());
}

//==============================================================================
SettingsWindow::SettingsWindow (wek::settings::SettingsPanel& panelToShow, wek::spec::SnapshotsWindowContent& snapshots,
                                std::function<void()> onCloseAction)
    : wek::HostShortcutDocumentWindow ({}, wek::ui::square::panelBackground),
      panel (panelToShow),
      content (snapshots.specView.getProcessor(), panelToShow, snapshots),
      topEdge (*this, juce::ResizableEdgeComponent::topEdge),
      bottomEdge (*this, juce::ResizableEdgeComponent::bottomEdge),
      onClose (std::move (onCloseAction))
{
    setTitleBarButtonsRequired (0, false);
    getBackgroundDrag().getDragHandle().setSnapping (false);

    topEdge.setAlwaysOnTop (true);
    bottomEdge.setAlwaysOnTop (true);

    setUsingNativeTitleBar (false);
    setTitleBarHeight (0);
    setDropShadowEnabled (false);
    setResizable (false, false);

    setConstrainer (&constrainer);
    juce::Component::addChildComponent (topEdge);
    juce::Component::addChildComponent (bottomEdge);

    content.getProperties().set (wek::AuxiliaryBackgroundDrag::topGapOnlyProperty, true);
    const auto columns = juce::jlimit (2, 12, storedInt ("wek.settings.columns", 6));
    content.setSize (columns * pitch + 8, expandedHeight);
    setContentNonOwned (&content, false);

    getBackgroundDrag().watch (&content);

    content.requestFit = [this] { fitToContent(); };
    content.expandForPage = [this] { expandForPage(); };
    panel.onTextEditorFocus = [this] (bool)
    {
        // The report may come before the editor really has (or after it lost) the focus: read the
        // focus now and once more after the focus change has settled.
        syncKeyPressStyleWithFocus();
        juce::Component::SafePointer<SettingsWindow> self (this);
        juce::MessageManager::callAsync ([self] {
            if (self != nullptr)
                self->syncKeyPressStyleWithFocus();
        });
    };
    content.dock.onModeChanged = [this] { applyDockMode(); };
    panel.onShowSlots = [this] { content.showSlotsPopup(); };
    panel.onShowSnapshots = [this, &snapshots]
    {
        juce::Component::SafePointer<wek::spec::SnapshotsWindowContent> safe (&snapshots);
        content.showSnapshotsPopup (snapshots, [safe]
        {
            if (safe == nullptr)
                return;
            safe->cancelSnapshotDrag();
            safe->row.gainTile.hideEditor (true);
            for (auto& tile : safe->nameTiles)
                if (tile != nullptr)
                    tile->nameLabel.hideEditor (true);
        });
    };
    panel.extraSearchResults = [this] (std::vector<wek::ui::SettingsSearch::Result>& results) { content.appendPageResults (results); };
    panel.onSearchResult = [this] (wek::ui::SettingsSearch::Result result) { content.navigateTo (result); };

    applyDockMode();
    if (panel.isAlwaysOnTopRequested() != isAlwaysOnTop())
        setAlwaysOnTop (panel.isAlwaysOnTopRequested());
    joinDesktop();
}

SettingsWindow::~SettingsWindow()
{
    stopTimer();
    getBackgroundDrag().watch (nullptr);
    panel.onTextEditorFocus = nullptr;
    panel.onShowSlots = nullptr;
    panel.onShowSnapshots = nullptr;
    panel.extraSearchResults = nullptr;
    panel.onSearchResult = nullptr;
    clearContentComponent();
    setConstrainer (nullptr);
}

//==============================================================================
juce::ValueTree SettingsWindow::state() const { return content.getProcessor().parameters.state; }

int SettingsWindow::storedInt (const char* key, int absent) const
{
    const auto value = state().getProperty (key);
    if (value.isVoid())
        return absent;
    const auto number = (double) value;
    return std::isfinite (number) ? (int) juce::jlimit (-1.0e9, 1.0e9, number) : absent;
}

bool SettingsWindow::writeInt (const char* key, int value, int absent)
{
    if (storedInt (key, absent) == value)
        return false;
    auto tree = state();
    tree.setProperty (key, value, nullptr);
    return true;
}

bool SettingsWindow::isDockOnly() const { return content.dock.dockOnly(); }

//==============================================================================
const wg::DisplayArea* SettingsWindow::displayFor (juce::Rectangle<int> bounds, const std::vector<wg::DisplayArea>& displays)
{
    const wg::DisplayArea* best = nullptr;
    std::int64_t bestOverlap = -1;
    for (const auto& display : displays)
    {
        const auto overlap = display.totalArea.getIntersection (bounds);
        const auto area = (std::int64_t) overlap.getWidth() * overlap.getHeight();
        if (area >= bestOverlap)
        {
            bestOverlap = area;
            best = &display;
        }
    }
    return best;
}

juce::Rectangle<int> SettingsWindow::besideEditor (juce::Rectangle<int> editor, juce::Point<int> size,
                                                   const std::vector<wg::DisplayArea>& displays)
{
    const juce::Rectangle<int> wanted (editor.getRight() + besideGap, editor.getY(), size.x, size.y);
    const auto* display = displayFor (editor, displays);
    if (display == nullptr)
        return wanted;
    const auto area = display->userArea;
    const auto w = juce::jmin (size.x, area.getWidth()), h = juce::jmin (size.y, area.getHeight());
    const auto x = juce::jlimit (area.getX(), area.getX() + juce::jmax (area.getWidth() - w, 0), wanted.getX());
    const auto y = juce::jlimit (area.getY(), area.getY() + juce::jmax (area.getHeight() - h, 0), wanted.getY());
    return { x, y, w, h };
}

juce::Rectangle<int> SettingsWindow::storedPlacement (juce::Rectangle<int> stored, juce::Rectangle<int> beside,
                                                      const std::vector<wg::DisplayArea>& displays)
{
    if (displays.empty())
        return stored;
    return wg::placeOnDisplays (stored, displays, beside);
}

//==============================================================================
void SettingsWindow::applyDockMode()
{
    content.dismissParameterEditors();
    content.closePopups();
    const bool dockOnly = isDockOnly();
    getBackgroundDrag().getDragHandle().setSnapping (dockOnly);
    if (dockOnly)
        content.closeShownPage();
    fitToContent();
    content.resized();
}

void SettingsWindow::fitToContent()
{
    const bool dockOnly = isDockOnly();
    topEdge.setVisible (! dockOnly);
    bottomEdge.setVisible (! dockOnly);

    if (dockOnly)
    {
        const auto length = dockSlotCount (content.getProcessor()) * pitch;
        const bool vertical = content.dock.vertical();
        const auto w = vertical ? 96 : length + 96;
        const auto h = vertical ? length + 104 : 104;
        constrainer.setSizeLimits (w, h, w, h);
        if (getWidth() != w || getHeight() != h)
            setSize (w, h);
        return;
    }

    // A running edge drag owns the height.
    if (isEdgeDragged())
        return;

    const auto displays = wg::nativeWindowSystem().getDisplays();
    const auto* display = displayFor (getScreenBounds(), displays);
    const auto usable = display != nullptr ? juce::jlimit (1, maxUsableHeight, display->userArea.getHeight()) : maxUsableHeight;
    const auto minH = juce::jmin (usable, expandedHeight);
    const auto width = juce::jlimit (2, 12, storedInt ("wek.settings.columns", 6)) * pitch + 8;
    const auto height = juce::jlimit (minH, usable, storedInt ("wek.settings.expanded.height", minH));
    constrainer.setSizeLimits (width, minH, width, usable);
    if (getWidth() != width || getHeight() != height)
        setSize (width, height);
}

void SettingsWindow::expandForPage()
{
    if (! isDockOnly())
        return;
    auto tree = state();
    tree.setProperty ("wek.dock.only", false, nullptr);
    applyDockMode();
}

//==============================================================================
void SettingsWindow::placeFirstTime (juce::Component& editor)
{
    const auto displays = wg::nativeWindowSystem().getDisplays();
    const bool dockOnly = isDockOnly();
    const auto x = storedInt (dockOnly ? "wek.settings.dock.x" : "wek.settings.expanded.x", absentPosition);
    const auto y = storedInt (dockOnly ? "wek.settings.dock.y" : "wek.settings.expanded.y", absentPosition);
    const bool stored = state().hasProperty (dockOnly ? "wek.settings.dock.x" : "wek.settings.expanded.x")
                        && state().hasProperty (dockOnly ? "wek.settings.dock.y" : "wek.settings.expanded.y");

    // A stored position that still lies on a display is used, pulled into that display's work area.
    if (stored)
    {
        const juce::Rectangle<int> where (x, y, getWidth(), getHeight());
        const auto placed = storedPlacement (where, {}, displays);
        if (! placed.isEmpty())
        {
            positionInitialised = true;
            setBounds (placed);
            return;
        }
    }

    if (placedOnce)
    {
        positionInitialised = true;
        return;
    }

    // Until the host has put the editor on screen its rectangle says nothing about where it will be.
    if (! displays.empty() && ! editor.isShowing())
    {
        pendingEditor = &editor;
        startTimer (editorWatchIntervalMs);
        return;
    }

    positionInitialised = true;
    placedOnce = true;
    setBounds (besideEditor (editor.getScreenBounds(), { getWidth(), getHeight() }, displays));
}

void SettingsWindow::showFor (juce::Component& editor)
{
    shownForEditor = &editor;
    if (! positionInitialised)
    {
        placeFirstTime (editor);
        if (! positionInitialised)
            return; // shown once the editor is on screen
    }
    pendingEditor = nullptr;
    if (! wg::nativeWindowSystem().isShowing (editor))
    {
        hideWithEditor();
        return;
    }
    hiddenWithEditor = false;
    startTimer (editorWatchIntervalMs);
    showWithoutFocus();
    storePositionIfPlaced();
    scheduleDockMouseRegionSync();
}

bool SettingsWindow::isEdgeDragged() const
{
    for (auto& source : juce::Desktop::getInstance().getMouseSources())
        if (source.isDragging())
            if (auto* under = source.getComponentUnderMouse(); under == &topEdge || under == &bottomEdge)
                return true;
    return false;
}

bool SettingsWindow::isBeingDragged()
{
    return getBackgroundDrag().getDragHandle().isDragActive() || isEdgeDragged();
}

void SettingsWindow::timerCallback()
{
    if (pendingEditor != nullptr && pendingEditor->isShowing())
        showFor (*pendingEditor);
    if (positionStorePending && ! isBeingDragged())
    {
        positionStorePending = false;
        storePositionIfPlaced();
    }
    followEditor();
    if (pendingEditor == nullptr && ! positionStorePending && shownForEditor == nullptr)
        stopTimer();
}

void SettingsWindow::followEditor()
{
    if (shownForEditor == nullptr || pendingEditor != nullptr)
        return;
    const bool editorShown = wg::nativeWindowSystem().isShowing (*shownForEditor);
    if (! editorShown && isVisible())
        hideWithEditor();
    else if (editorShown && hiddenWithEditor)
        showFor (*shownForEditor);
}

void SettingsWindow::hideWithEditor()
{
    // Nothing is stored: the window comes back as it was once the editor is on screen again. Value
    // editors and pop-ups close, so that nothing modal stays behind in a hidden window.
    hiddenWithEditor = true;
    content.dismissParameterEditors();
    content.closePopups();
    setVisible (false);
    leaveDesktop();
    startTimer (editorWatchIntervalMs);
}

void SettingsWindow::restWithEditor (juce::Component& editor)
{
    if (isVisible())
    {
        // Shown again by the window's watch once the editor is.
        shownForEditor = &editor;
        hideWithEditor();
    }
    else
    {
        leaveDesktop();
    }
}

void SettingsWindow::joinDesktop()
{
    // Without any display (a headless run) there is no desktop to join.
    if (! isOnDesktop() && juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
    {
        addToDesktop();
        firstImagePending = true;
    }
}

void SettingsWindow::drawFirstImageBeforeShowing()
{
    // The framework, drawing a new window's first image, sends the window its component's bounds
    // once more. A window manager that has taken the window into a frame of its own but not yet
    // placed that frame reports the frame's first place meanwhile (the screen's corner), which
    // the component takes; sent back with the first image, that place is where the window stays.
    // Drawn while the window is not shown yet, the first image sends the bounds it was made with.
    auto* peer = getPeer();
    if (! firstImagePending || peer == nullptr || isVisible())
        return;
    firstImagePending = false;
    peer->repaint (getLocalBounds());
    peer->performAnyPendingRepaintsNow();
}

void SettingsWindow::leaveDesktop()
{
    // The framework runs a frame timer for each window it has on the desktop, shown or not, at the
    // display's rate. The components keep their state (bounds, scroll positions, typed text) and
    // the window is made anew where it was when it shows again.
    if (isOnDesktop())
        removeFromDesktop();
}

void SettingsWindow::refreshFor (juce::Component& editor)
{
    content.closePopups();
    showFor (editor);
    juce::Component::SafePointer<SettingsWindow> self (this);
    juce::MessageManager::callAsync ([self] {
        if (self != nullptr && self->isVisible())
            self->toFrontLeavingKeysToHost();
    });
}

void SettingsWindow::hideWindow()
{
    pendingEditor = nullptr;
    shownForEditor = nullptr;
    hiddenWithEditor = false;
    content.dismissParameterEditors();
    content.closePopups();
    content.closeShownPage();
    setVisible (false);
}

void SettingsWindow::showWithoutFocus()
{
    joinDesktop();
    drawFirstImageBeforeShowing();
    showLeavingKeysToHost();
}

void SettingsWindow::closeButtonPressed()
{
    if (onClose)
        onClose();
    else
        hideWindow();
}

//==============================================================================
void SettingsWindow::rememberExpandedHeight (int height) { writeInt ("wek.settings.expanded.height", height, 0); }

void SettingsWindow::rememberDockGeometry()
{
    const bool dockOnly = isDockOnly();
    writeInt (dockOnly ? "wek.settings.dock.x" : "wek.settings.expanded.x", getX(), absentPosition);
    writeInt (dockOnly ? "wek.settings.dock.y" : "wek.settings.expanded.y", getY(), absentPosition);
}

void SettingsWindow::storePositionIfPlaced()
{
    if (! positionInitialised || ! isVisible() || getWidth() <= 0 || getHeight() <= 0)
        return;
    // Every write reaches the host as a change of the plug-in's state: a drag is stored once, at its
    // end, and a place the window only passes through is not stored (isWhereItIsShown).
    if (isBeingDragged() || ! isWhereItIsShown())
    {
        positionStorePending = true;
        if (! isTimerRunning())
            startTimer (50);
        return;
    }
    rememberDockGeometry();
}

bool SettingsWindow::isWhereItIsShown()
{
    // A window manager takes a window it is asked to show into a frame of its own before it places
    // that frame and shows both: the position the framework reads meanwhile is the frame's first
    // one (the screen's corner on some). Once the frame is placed, the framework learns the new
    // position from an event it may not have read yet.
    auto* peer = getPeer();
    return peer == nullptr || (wek::ui::uiEnvironment().isWindowViewable (*this) && wg::isWindowWhereFrameworkHasIt (*peer));
}

void SettingsWindow::resized()
{
    wek::HostShortcutDocumentWindow::resized();
    const auto top = juce::jmin (getHeight(), 2);
    topEdge.setBounds (0, 0, getWidth(), top);
    const auto bottom = juce::jmin (getHeight() - top, 4);
    bottomEdge.setBounds (0, getHeight() - bottom, getWidth(), bottom);
    storePositionIfPlaced();
}

void SettingsWindow::moved()
{
    wek::HostShortcutDocumentWindow::moved();
    storePositionIfPlaced();
}

//==============================================================================
void SettingsWindow::scheduleDockMouseRegionSync()
{
    const auto serial = ++mouseRegionSyncSerial;
    juce::Component::SafePointer<SettingsWindow> self (this);
    auto deliver = [self, serial]
    {
        if (self != nullptr && self->mouseRegionSyncSerial == serial)
            self->syncDockMouseRegions();
    };
    juce::MessageManager::callAsync (deliver);
    juce::Timer::callAfterDelay (mouseRegionResyncMs, deliver);
}

void SettingsWindow::syncDockMouseRegions()
{
    if (! isVisible())
        return;
    auto* peer = getPeer();
    bool onDesktop = false;
    for (int i = 0; peer != nullptr && i < juce::ComponentPeer::getNumPeers(); ++i)
        onDesktop = onDesktop || juce::ComponentPeer::getPeer (i) == peer;
    if (! onDesktop)
        return;
    ++mouseRegionSyncs;
    content.resized();
    content.dock.resized();
    content.dock.repaint();
    if (wek::ui::hiddenValueDrags <= 0)
        juce::Desktop::getInstance().getMainMouseSource().forceMouseCursorUpdate();
}

//==============================================================================
bool SettingsWindow::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() != juce::KeyPress::returnKey || key.getModifiers().isShiftDown() || key.getModifiers().isCtrlDown()
        || key.getModifiers().isAltDown())
        return false;
    if (juce::Component::getCurrentlyModalComponent() != nullptr)
        return false;
    if (dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()) != nullptr)
        return false;
    auto& search = panel.searchBox;
    if (! search.isShowing())
        return false;
    juce::TextEditor* field = nullptr;
    for (auto* child : search.getChildren())
        if (child->getName() == "settings-search-input")
            field = dynamic_cast<juce::TextEditor*> (child);
    if (field == nullptr || field->hasKeyboardFocus (false))
        return false;
    search.beginEdit();
    field->grabKeyboardFocus();
    field->selectAll();
    return true;
}

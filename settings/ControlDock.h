#pragma once

#include "ui/PausedWhileHidden.h"
#include "processor/PluginProcessor.h"
#include "settings/SettingsPanel.h"
#include "ui/ControlButton.h"
#include "ui/NumericValueBox.h"
#include "ui/ParameterControl.h"
#include "ui/SquareHover.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace wek::settings
{
/** A small square toggle of the dock and the settings pages: toggles on every click, never takes
    the keyboard focus, white when on, light when off, panel grey while hovered. Message thread only. */
class WekDockToggle : public juce::Button
{
public:
    explicit WekDockToggle (const juce::String& componentName);

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    wek::ui::square::Hover hover { *this, false };

    JUCE_DECLARE_NON_COPYABLE (WekDockToggle)
};

/** The strip of pinned controls at the bottom of the settings window, and the whole window when it
    is collapsed to the dock. Every pinned control of the settings panel is shown as a clone that
    edits the same parameter, slider or button and follows its source's state. Beside the clones:
    DOCK SCROLL, VERTICAL SCROLL (scrolls the panel), a clip light and the toggles S (sort),
    C (collapse), V (vertical) and INVERT SHOW. Its state lives in the processor's state tree.
    A 30 Hz timer keeps it in step with the panel. Message thread only. */
class ControlDock : public juce::Component, private juce::Timer, private juce::ComponentListener
{
public:
    class Overlay;

    /** The content of the strip and parent of the clones; draws the empty slot frames. */
    class DockSlots : public juce::Component
    {
    public:
        int filled = 0;
        int shown = 0;
        bool verticalLayout = false;
        void paint (juce::Graphics&) override;
    };

    /** The panel's code-scrolled viewport (no scroll bars, no wheel, no keyboard focus, reports
        every change of its visible area) that never scrolls by dragging either. */
    class DockViewport : public SettingsPanel::CodeScrolledViewport
    {
    public:
        DockViewport();
    };

    /** Lit for 50 ms after each processed block that clipped. */
    class ClipIndicator : public juce::Component
    {
    public:
        ClipIndicator();
        bool lit = false;
        void paint (juce::Graphics&) override;
    };

    /** One pinned control and its clone. */
    struct Item
    {
        juce::String key;
        juce::Component::SafePointer<juce::Component> source;
        std::unique_ptr<juce::Component> clone;
        /** The source's address, to recognise it while it is being deleted. */
        juce::Component* sourceAddress = nullptr;
    };

    /** [message thread] Builds the dock over the processor's state and the panel's controls; the
        panel must outlive the dock or be deleted first (the dock lets go of clones whose source
        goes). Starts the 30 Hz timer and refreshes once. */
    ControlDock (PluginProcessor& processor, SettingsPanel& panel);
    ~ControlDock() override;

    /** The dock mode, orientation or dock-only slot count changed. */
    std::function<void()> onModeChanged;
    /** INVERT SHOW was pushed to the panel; the argument is its state. */
    std::function<void (bool)> onInvertShowChanged;

    /** [message thread] "wek.dock.only". */
    bool dockOnly() const;
    /** [message thread] "wek.dock.vertical" in dock-only mode; false in the expanded window. */
    bool vertical() const;
    /** [message thread] Slot count of dock-only mode: "unit/main/dock-count" rounded, 1..16; 6
        without that parameter. */
    int dockOnlySlotCount() const;

    /** [message thread] Reconciles the pinned set and the stored order, rebuilds the clones when
        the order changed and mirrors the sources' state into them. */
    void refresh();
    /** [message thread] Removes the pin with this key and its entries in the stored order. */
    void unpin (const juce::String& key);
    void resized() override;
    /** [message thread] Puts DOCK SCROLL in step with the strip's viewport. */
    void syncScroll();
    /** [message thread] Puts VERTICAL SCROLL in step with the panel's viewport. */
    void syncSettingsScroll();
    /** [message thread] Pushes "wek.settings.invertShow" to INVERT SHOW, the dock and the panel. */
    void syncInvertShow();
    /** [message thread] Turns a value box over a 0..1 slider into a scroll tile ("00".."99"). */
    void configureScrollTile (juce::Slider& slider, wek::ui::NumericValueBox& box, const juce::String& caption);

    /** [message thread] Sorting: the pin key of the tile under a point in the overlay's
        coordinates, empty when there is none. */
    juce::String keyAt (juce::Point<float> point) const;
    /** [message thread] Sorting: phase 0 picks the tile under the press up, phase 1 moves it. */
    void drag (const juce::MouseEvent& event, int phase);
    /** [message thread] Ends a running sort and stores the order. */
    void finishSort();

    void paint (juce::Graphics&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    const std::vector<Item>& getItems() const noexcept { return items; }
    int getDragIndex() const noexcept { return dragIndex; }

private:
    PluginProcessor& processor;
    SettingsPanel& panel;
    /** Null once the panel is gone: the dock then only waits for its own end. */
    juce::Component::SafePointer<SettingsPanel> livePanel;

public:
    DockSlots slots;
    DockViewport viewport;
    juce::Slider dockScrollSlider, settingsScrollSlider;
    wek::ui::NumericValueBox dockScrollBox { dockScrollSlider };
    wek::ui::NumericValueBox settingsScrollBox { settingsScrollSlider };
    ClipIndicator clipIndicator;
    WekDockToggle sortToggle { "dock-sort" };
    WekDockToggle collapseToggle { "dock-collapse" };
    WekDockToggle verticalToggle { "dock-vertical" };
    WekDockToggle invertShowToggle { "vertical-scroll-invert-show" };

private:
    std::vector<Item> items;
    juce::String cachedOrder;
    int dragIndex = -1;
    int slotCount = -1;
    std::unique_ptr<Overlay> overlay;
    std::int32_t lastClipCount = 0;
    std::uint32_t lastClipChangeMs = 0;
    bool clipChangeSeen = false;

public:
    Overlay& getOverlay() noexcept { return *overlay; }

private:
    void timerCallback() override;
    void componentBeingDeleted (juce::Component&) override;

    juce::ValueTree& state() const;
    /** The panel's controls that may be pinned, in candidate order. */
    juce::Array<juce::Component*> candidates() const;
    std::unique_ptr<juce::Component> makeClone (juce::Component& source, const juce::String& key);
    void clearItems();
    void mirror (Item& item);
    void setStripPosition (int position);
    int stripPosition() const;
    int stripViewLength() const;
    int stripContentLength() const;
    /** Lays the clones out at their slots. */
    void placeClones();
    void markTiles();
    void setSortMode (bool on);
    void writeOrder (const juce::String& order);
    static void setBoxInteraction (wek::ui::NumericValueBox& box, bool enabled);

    /** Rests while the host hides the editor's window. */
    wek::ui::PausedWhileHidden pausedWhileHidden { *this, *this };

    JUCE_DECLARE_NON_COPYABLE (ControlDock)
};

} // namespace wek::settings

using wek::settings::ControlDock;

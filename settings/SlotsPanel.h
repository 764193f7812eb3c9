#pragma once

#include "ui/PausedWhileHidden.h"
#include "processor/HostSlots.h"
#include "ui/SquareHover.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace wek::settings
{
/** The 64 host-automation slots on the slots page: one row per slot with its number and two-letter
    tag and the name of the parameter assigned to it. Dragging an assigned row onto another row
    exchanges the two assignments; Escape, Return or a press on the panel between rows cancels a
    drag. Ctrl-click copies the slot's OSC address to the clipboard (the name block flashes white
    for 120 ms); Ctrl+Shift-click clears the slot. Rows are named "host-slot-N" and carry the
    "searchTitle" "SLOT NN XY" for the settings search. Message thread only. */
class SlotsPanel : public juce::Component, private juce::Timer
{
public:
    /** One slot: the slot tile (x 0..79) and the name block (x from 88); the 8 px between them
        belong to the panel. */
    class Row : public juce::Component
    {
    public:
        Row (SlotsPanel& panel, int slot);
        ~Row() override;

        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        bool hitTest (int x, int y) override;
        juce::MouseCursor getMouseCursor() override;
        void paint (juce::Graphics&) override;

        /** Whether the copied flash still shows at this time (ms, high-resolution clock). */
        bool isFlashing (double nowMs) const noexcept { return nowMs < copiedUntilMs; }

    private:
        friend class SlotsPanel;
        bool hasTarget() const;

        SlotsPanel& panel;
        const int slot;
        double copiedUntilMs = 0.0;
        bool pressed = false;
        bool dragging = false;
        bool marqueePending = false;
        int pressArea = -1;
        wek::ui::square::Hover hover { *this, false };

        JUCE_DECLARE_NON_COPYABLE (Row)
    };

    static constexpr int numRows = HostSlots::numSlots;
    static constexpr int rowPitch = 88;
    static constexpr int rowHeight = 80;
    static constexpr int tileWidth = 80;
    static constexpr int panelHeight = numRows * rowPitch - 8;

    /** [message thread] Builds the 64 rows and starts the 15 Hz refresh; the height is 5624 px, the
        width follows the page. */
    explicit SlotsPanel (HostSlots& hostSlots);
    ~SlotsPanel() override;

    /** [message thread] Ends a running drag without a swap (also what the slots page does when it
        hides). */
    void cancelDrag();

    /** [message thread] Row i (0..63). */
    Row& getRow (int index) { return *rows[(size_t) index]; }
    /** The slot being dragged, -1 when no drag runs. */
    int getDragSource() const noexcept { return dragSource; }
    /** The slot under the dragged mouse, -1 when none. */
    int getDropTarget() const noexcept { return dropTarget; }

    /** The "searchTitle" of slot i: "SLOT " + two-digit number + " " + the slot's letters. */
    static juce::String searchTitle (int index);
    /** The caption of slot i's tile: "%02d-" + the slot's letters. */
    static juce::String caption (int index);

    void mouseDown (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

private:
    void timerCallback() override;
    /** The row under a point in panel coordinates, -1 in the gaps, outside or beyond slot 64. */
    static int rowAt (juce::Point<int> position, int panelWidth) noexcept;
    /** Whether a point in panel coordinates lies inside the panel and the visible part of the
        enclosing viewport. */
    bool isVisiblePoint (juce::Point<int> position) const;

    HostSlots* hostSlots;
    int dragSource = -1;
    int dropTarget = -1;
    std::array<std::unique_ptr<Row>, numRows> rows;
    std::array<juce::String, numRows> shownTargets;
    std::array<juce::String, numRows> shownNames;

    /** Rests while the host hides the editor's window. */
    wek::ui::PausedWhileHidden pausedWhileHidden { *this, *this };

    JUCE_DECLARE_NON_COPYABLE (SlotsPanel)
};
} // namespace wek::settings

using wek::settings::SlotsPanel;

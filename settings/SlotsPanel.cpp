/*
 * Implements the slots page's rows and the panel that holds them: each Row paints one slot's tile
 * and name block from HostSlots and turns presses into a drag, a Ctrl-click copy or a
 * Ctrl+Shift-click clear. The panel owns the shared drag state (dragSource, dropTarget); rows
 * write it while dragging and read it while painting, so the source and target rows stay
 * highlighted. A timer polls HostSlots and repaints only rows whose target or name changed or
 * whose copied flash ran out. A drag starts only past a small movement threshold, and its swap
 * happens on release, only over a visible row other than the source.
 */
#include "settings/SlotsPanel.h"

#include "ui/Font.h"
#include "ui/Marquee.h"
#include "ui/Palette.h"
#include "ui/SquareDrawing.h"
#include "ui/Text.h"
#include "ui/UiEnvironment.h"

namespace wek::settings
{
namespace
{
    // Integer division gives 66 ms, about 15 refreshes a second.
    constexpr int refreshIntervalMs = 1000 / 15;
    constexpr double copiedFlashMs = 120.0;
    constexpr int dragThresholdPx = 4;
    constexpr int dragRepeatMs = 30;
    constexpr int autoScrollBorderPx = 16;
    constexpr int autoScrollStepPx = 8;
    constexpr int nameBlockX = 88;

    // An interval of 0 stops the repeated drag events that keep auto-scroll running while the
    // pointer rests.
    void stopDragAutoRepeat()
    {
        juce::Desktop::getInstance().beginDragAutoRepeat (0);
    }
} // namespace

//==============================================================================
SlotsPanel::Row::Row (SlotsPanel& owner, int slotIndex) : panel (owner), slot (slotIndex)
{
    // Slots are numbered from 1 in the name, so slot 0 becomes "host-slot-1".
    setName ("host-slot-" + juce::String (slot + 1));
    getProperties().set ("searchTitle", searchTitle (slot));
    hover.active = true;
}

SlotsPanel::Row::~Row() = default;

bool SlotsPanel::Row::hasTarget() const
{
    return panel.hostSlots->targetId (slot).isNotEmpty();
}

void SlotsPanel::Row::mouseDown (const juce::MouseEvent& e)
{
    // A press on an empty slot is ignored unless a drag is already running.
    if (! hasTarget() && panel.dragSource < 0)
        return;
    pressed = e.mods.isLeftButtonDown() || e.mods.isCtrlDown();
    dragging = false;
    // 0 marks the tile and 1 the name block; hitTest keeps the gap between them from reaching
    // here.
    pressArea = e.x >= tileWidth ? 1 : 0;
    repaint();
    // Focus goes to the panel so that Escape or Return reach its keyPressed and can cancel the
    // drag.
    panel.grabKeyboardFocus();
}

void SlotsPanel::Row::mouseDrag (const juce::MouseEvent& e)
{
    // Ctrl presses never drag; the distance is rounded, so 3.6 px already counts as 4 and starts a
    // drag.
    if (! pressed || e.mods.isCtrlDown() || juce::roundToInt (e.getDistanceFromDragStart()) < dragThresholdPx
        || ! hasTarget())
        return;

    if (! dragging)
    {
        dragging = true;
        panel.dragSource = slot;
        // Repeats every 30 ms keep mouseDrag firing while the pointer is still, so the viewport
        // goes on scrolling near its edge.
        juce::Desktop::getInstance().beginDragAutoRepeat (dragRepeatMs);
    }

    const auto screen = e.getScreenPosition();
    if (auto* viewport = panel.findParentComponentOfClass<juce::Viewport>())
    {
        const auto inViewport = viewport->getLocalPoint (nullptr, screen);
        // Scrolls 8 px per call while the pointer is within 16 px of a viewport edge.
        viewport->autoScroll (inViewport.x, inViewport.y, autoScrollBorderPx, autoScrollStepPx);
        if (! viewport->getLocalBounds().contains (inViewport))
        {
            // Outside the visible area no row is offered as a drop target.
            panel.dropTarget = -1;
            panel.repaint();
            return;
        }
    }

    // Gaps between rows give -1, so nothing is highlighted there.
    panel.dropTarget = rowAt (panel.getLocalPoint (nullptr, screen), panel.getWidth());
    panel.repaint();
}

void SlotsPanel::Row::mouseUp (const juce::MouseEvent& e)
{
    if (! pressed)
        return;
    pressed = false;
    pressArea = -1;
    repaint();

    if (dragging)
    {
        dragging = false;
        stopDragAutoRepeat();
        const auto position = panel.getLocalPoint (nullptr, e.getScreenPosition());
        const auto from = panel.dragSource;
        const auto to = rowAt (position, panel.getWidth());
        // Example: a release at panel y 100 gives 100 % 88 = 12 < 80, row 1; releasing back on the
        // source row swaps nothing.
        if (panel.isVisiblePoint (position) && juce::isPositiveAndBelow (from, numRows) && to >= 0 && to != from)
            panel.hostSlots->swap (from, to);
        panel.dragSource = panel.dropTarget = -1;
    }
    else if (getLocalBounds().contains (e.getPosition()) && ! e.mouseWasDraggedSinceMouseDown() && e.mods.isCtrlDown())
    {
        const auto shift = e.mods.isShiftDown(), alt = e.mods.isAltDown();
        // Ctrl+Shift clears the slot and Ctrl alone copies it; any combination with Alt does
        // nothing.
        if (shift && ! alt)
        {
            panel.hostSlots->clear (slot);
        }
        else if (! shift && ! alt)
        {
            const auto target = panel.hostSlots->targetId (slot);
            if (target.isNotEmpty())
            {
                wek::ui::uiEnvironment().copyTextToClipboard ("/wek/" + target);
                // The timer clears this deadline after 120 ms and repaints the row to end the
                // flash.
                copiedUntilMs = wek::ui::uiEnvironment().nowMs() + copiedFlashMs;
            }
        }
    }
    panel.repaint();
}

bool SlotsPanel::Row::hitTest (int x, int y)
{
    // The 8 px gap at x 80..87 falls through to the panel, whose mouseDown cancels a drag.
    return juce::isPositiveAndBelow (x, getWidth()) && juce::isPositiveAndBelow (y, getHeight())
           && (x < tileWidth || x >= nameBlockX);
}

juce::MouseCursor SlotsPanel::Row::getMouseCursor()
{
    if (panel.dragSource >= 0)
        return juce::MouseCursor::DraggingHandCursor;
    return panel.getMouseCursor();
}

void SlotsPanel::Row::paint (juce::Graphics& g)
{
    using namespace wek::ui;
    const auto w = getWidth(), h = getHeight();
    // During a drag, empty rows paint as active too, since they are valid drop targets.
    const auto active = hasTarget() || panel.dragSource >= 0;
    const auto highlighted = slot == panel.dragSource || slot == panel.dropTarget;
    const auto flash = active && isFlashing (uiEnvironment().nowMs());
    const juce::Rectangle<int> tileArea { 0, 0, tileWidth, h };
    const juce::Rectangle<int> nameArea { nameBlockX, 0, juce::jmax (0, w - nameBlockX), h };

    for (const auto& block : { tileArea, nameArea })
    {
        g.setColour (dark);
        g.fillRect (block);
        g.setColour (light);
        g.drawRect (block, 1);
    }

    // Empty slots outside a drag keep the disabled colours.
    auto tileFill = square::disabled, base = square::disabled;
    auto tileLit = false, nameHovered = false, pressedName = false;
    if (active)
    {
        const auto pressedTile = pressed && ! dragging && pressArea == 0;
        pressedName = pressed && ! dragging && pressArea == 1;
        base = light;
        // Source and target rows stay lit regardless of hover.
        if (highlighted)
        {
            tileFill = square::panelBackground;
            tileLit = true;
        }
        else
        {
            hover.area = getLocalBounds();
            hover.update();
            const auto hovering = hover.hovered && ! isCurrentlyBlockedByAnotherModalComponent();
            const auto at = hover.lastLocalPosition.roundToInt();
            tileLit = hovering && tileArea.contains (at);
            nameHovered = hovering && nameArea.contains (at);
            tileFill = tileLit ? square::panelBackground : base;
        }
        // A pressed tile turns white and overrides the hover lighting.
        if (pressedTile)
        {
            tileFill = white;
            tileLit = false;
        }
    }
    else if (highlighted)
    {
        tileFill = square::panelBackground;
        tileLit = true;
    }

    const juce::Rectangle<int> tileInner { 4, 4, 72, juce::jmax (0, h - 8) };
    g.setColour (tileFill);
    g.fillRect (tileInner);
    g.setColour (tileLit ? white : background);
    // A true result requests a follow-up repaint so the caption keeps moving.
    if (square::drawCaption (g, caption (slot), tileInner, -1.0))
        scheduleMarqueeRepaint (*this, marqueePending);

    const auto nameLit = highlighted || nameHovered;
    auto nameFill = nameLit ? square::panelBackground : base;
    if (flash || pressedName)
        nameFill = white;
    g.setColour (nameFill);
    // The fill starts at x 92 and ends 4 px before the right edge: at width 200 it spans 92..196;
    // it collapses to 0 when the block is under 9 px wide.
    g.fillRect (juce::Rectangle<int> (92, 4, w - nameBlockX >= 9 ? w - 96 : 0, juce::jmax (0, h - 8)));

    const auto textColour = nameLit ? ((flash || pressedName) ? background : white) : background;
    const auto font = makeFont();
    g.setColour (textColour);
    g.setFont (font);
    // The text sits 8 px inside the fill: at width 200 it spans 100..188; it is hidden when the
    // name block is under 25 px wide.
    const juce::Rectangle<int> textArea { 100, 4, w - nameBlockX < 25 ? 0 : juce::jmax (0, w - 112), juce::jmax (0, h - 8) };
    if (drawLoopingText (g, uppercaseText (panel.hostSlots->displayName (slot)), textArea, font,
                         juce::Justification::centredLeft, -1.0, false))
        scheduleMarqueeRepaint (*this, marqueePending);
}

//==============================================================================
SlotsPanel::SlotsPanel (HostSlots& slots) : hostSlots (&slots)
{
    setWantsKeyboardFocus (true);
    for (int i = 0; i < numRows; ++i)
    {
        rows[(size_t) i] = std::make_unique<Row> (*this, i);
        addAndMakeVisible (*rows[(size_t) i]);
    }
    // The width is kept; the height is 64 × 88 − 8, since the last row has no gap below it.
    setSize (getWidth(), panelHeight);
    wek::ui::uiEnvironment().startTimer (*this, refreshIntervalMs);
}

SlotsPanel::~SlotsPanel()
{
    // The timer and drag repeat stop before the rows go away, so no callback reaches a
    // half-destroyed panel.
    wek::ui::uiEnvironment().stopTimer (*this);
    if (dragSource >= 0)
        stopDragAutoRepeat();
    // Rows are destroyed in reverse order of creation.
    for (auto i = rows.rbegin(); i != rows.rend(); ++i)
        i->reset();
}

juce::String SlotsPanel::searchTitle (int index)
{
    // Index 4 gives "SLOT 05 " followed by the slot's letters.
    return "SLOT " + juce::String (index + 1).paddedLeft ('0', 2) + " " + HostSlots::letter (index);
}

juce::String SlotsPanel::caption (int index)
{
    // Index 4 gives "05-" followed by the slot's letters.
    return juce::String::formatted ("%02d-", index + 1) + HostSlots::letter (index);
}

void SlotsPanel::cancelDrag()
{
    stopDragAutoRepeat();
    dragSource = dropTarget = -1;
    for (auto& row : rows)
    {
        // The press ends with the drag: a later movement of the still-held button must not start
        // a new drag whose release would swap the slots after all.
        row->pressed = row->dragging = false;
        row->pressArea = -1;
        row->repaint();
    }
    repaint();
}

void SlotsPanel::mouseDown (const juce::MouseEvent&)
{
    cancelDrag();
}

bool SlotsPanel::keyPressed (const juce::KeyPress& key)
{
    // Keys are left to others when no drag runs; only Escape and Return are consumed.
    if (dragSource < 0)
        return false;
    if (key.getKeyCode() != juce::KeyPress::escapeKey && key.getKeyCode() != juce::KeyPress::returnKey)
        return false;
    cancelDrag();
    return true;
}

void SlotsPanel::resized()
{
    for (int i = 0; i < numRows; ++i)
        rows[(size_t) i]->setBounds (0, i * rowPitch, getWidth(), rowHeight);
}

void SlotsPanel::timerCallback()
{
    auto& environment = wek::ui::uiEnvironment();
    // While hidden the cached values stay stale, so changes show on the first tick after the panel
    // becomes visible.
    if (! environment.isShowing (*this))
        return;
    const auto now = environment.nowMs();
    for (int i = 0; i < numRows; ++i)
    {
        auto& row = *rows[(size_t) i];
        const auto target = hostSlots->targetId (i);
        const auto name = hostSlots->displayName (i);
        // Comparing with the cached values avoids repainting all 64 rows on every tick.
        if (target != shownTargets[(size_t) i] || name != shownNames[(size_t) i])
        {
            shownTargets[(size_t) i] = target;
            shownNames[(size_t) i] = name;
            row.repaint();
        }
        // A positive deadline marks a pending flash.
        if (row.copiedUntilMs > 0.0 && now >= row.copiedUntilMs)
        {
            row.copiedUntilMs = 0.0;
            row.repaint();
        }
    }
}

int SlotsPanel::rowAt (juce::Point<int> p, int panelWidth) noexcept
{
    // Example: y 170 gives 170 % 88 = 82 ≥ 80, a gap, so -1.
    if (p.x < 0 || p.x >= panelWidth || p.y < 0 || p.y >= panelHeight || p.y % rowPitch >= rowHeight)
        return -1;
    const auto row = p.y / rowPitch;
    return row < numRows ? row : -1;
}

bool SlotsPanel::isVisiblePoint (juce::Point<int> position) const
{
    if (! getLocalBounds().contains (position))
        return false;
    if (auto* viewport = findParentComponentOfClass<juce::Viewport>())
        return viewport->getLocalBounds().contains (viewport->getLocalPoint (this, position));
    return true;
}
} // namespace wek::settings

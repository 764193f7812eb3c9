/*
 * Tests the slots panel on a real processor: its 64 rows laid out every 88 px, their names and
 * search titles, drag-and-drop that exchanges slot assignments, the ways a drag is cancelled,
 * Ctrl-click copying a slot's OSC address with a brief highlight, and Ctrl+Shift-click clearing a
 * slot. SlotsRig places the panel in a 600 × 1000 viewport inside a simulated window. Pointer
 * events and time both run through the simulated environment, so each test moves the clock forward
 * by hand.
 */
#include "settings/SlotsPanel.h"

#include "processor/PluginProcessor.h"
#include "settings/SettingsSearch.h"
#include "ui/GestureTestSupport.h"
#include "ui/Palette.h"

#include <gtest/gtest.h>

namespace
{
using wek::test::Mods;

/** A slots panel on a real processor inside a viewport 1000 px high (rows 0..10 visible). */
struct SlotsRig
{
    // false leaves the panel owned by the rig rather than the viewport. The panel keeps its own
    // height and takes the 600 px width.
    SlotsRig()
    {
        viewport.setViewedComponent (&panel, false);
        window.add (viewport, { 0, 0, 600, 1000 });
        panel.setSize (600, panel.getHeight());
    }

    HostSlots& slots() { return *processor.hostSlots; }
    SlotsPanel::Row& row (int i) { return panel.getRow (i); }
    /** A point of row `to` (x in the name block) in the coordinates of row `from`. */
    static juce::Point<float> onRow (int from, int to, float y = 40.0f) { return { 200.0f, (float) ((to - from) * 88) + y }; }

    // The press is always at (200, 40) in row from, and to is given in that same row's
    // coordinates. For example, onRow(2, 9) is (200, 7 × 88 + 40 = 656).
    void drag (int from, juce::Point<float> to, int mods = Mods::leftButtonModifier)
    {
        wek::test::Pointer pointer (environment, row (from));
        pointer.press ({ 200.0f, 40.0f }, mods);
        pointer.dragTo (to);
        pointer.release (to);
    }

    /** The colour in the middle of a row's name block. */
    juce::uint32 nameColour (int i)
    {
        const auto image = row (i).createComponentSnapshot (row (i).getLocalBounds(), true, 1.0f);
        // The sample at (96, 8) lies past x = 88, inside the name block. Callers compare it with
        // palette colours masked to 24-bit RGB.
        return wek::test::rgbAt (image, 96, 8);
    }

    // Members are built in order: the window needs environment, and the panel needs
    // processor.hostSlots. In reverse order the panel is destroyed before the processor that owns
    // its slots.
    wek::ui::SimulatedUiEnvironment environment;
    wek::test::SimulatedWindow window { environment, { 0, 0, 600, 1000 } };
    PluginProcessor processor;
    juce::Viewport viewport;
    SlotsPanel panel { *processor.hostSlots };
};

TEST (SlotsPanel, RowsAreNamedTitledAndPlacedOnTheTilePitch)
{
    SlotsRig rig;
    // 64 rows on an 88 px pitch, each 80 px tall, give a height of 63 × 88 + 80 = 5624.
    EXPECT_EQ (rig.panel.getHeight(), 5624);
    // Row indices are zero-based, while names, titles and captions count from one.
    EXPECT_EQ (rig.row (6).getName(), "host-slot-7");
    EXPECT_EQ (rig.row (6).getProperties()["searchTitle"].toString(), "SLOT 07 AG");
    EXPECT_EQ (rig.row (63).getProperties()["searchTitle"].toString(), "SLOT 64 CL");
    EXPECT_EQ (SlotsPanel::caption (0), "01-AA");
    EXPECT_EQ (SlotsPanel::caption (63), "64-CL");
    EXPECT_EQ (rig.row (6).getBounds(), juce::Rectangle<int> (0, 6 * 88, 600, 80));
    EXPECT_EQ (rig.row (63).getBottom(), 5624);

    // The 8 px between tile and name block belong to the panel.
    EXPECT_TRUE (rig.row (0).hitTest (79, 10));
    // Pixels 80 to 87 are the gap between tile and name block. The row rejects them there, so
    // presses in that gap reach the panel itself.
    EXPECT_FALSE (rig.row (0).hitTest (80, 10));
    EXPECT_FALSE (rig.row (0).hitTest (87, 10));
    EXPECT_TRUE (rig.row (0).hitTest (88, 10));

    // The search lists every row under its title, on the slots page.
    std::vector<wek::ui::SettingsSearch::Result> results;
    wek::ui::SettingsSearch::appendControls (results, rig.panel, "SLOTS", wek::ui::SettingsSearch::Page::slots);
    // Every row is listed, 64 in all, and results[i] refers to row i.
    ASSERT_EQ (results.size(), 64u);
    EXPECT_EQ (results[6].displayText, "SLOTS / SLOT 07 AG");
    EXPECT_EQ (results[6].component.get(), &rig.row (6));
    EXPECT_EQ (results[6].page, wek::ui::SettingsSearch::Page::slots);
}

struct DragCase
{
    const char* what;
    int from;
    // Because to is relative to row from, the row under it depends on where row from sits.
    juce::Point<float> to;   // in the coordinates of row `from`
    bool swaps;
};

TEST (SlotsPanel, DropsExchangeAssignmentsOnlyOnAnotherVisibleRow)
{
    const std::vector<DragCase> cases {
        { "onto an unassigned row", 2, SlotsRig::onRow (2, 9), true },
        { "onto an assigned row", 2, SlotsRig::onRow (2, 4), true },
        { "onto the gap below a row", 2, SlotsRig::onRow (2, 4, 84.0f), false },
        { "onto itself", 2, SlotsRig::onRow (2, 2, 60.0f), false },
        { "onto a row below the visible area", 2, SlotsRig::onRow (2, 12), false },
        { "outside the panel", 2, { 700.0f, 300.0f }, false },
    };
    for (const auto& c : cases)
    {
        SlotsRig rig;
        rig.slots().assign (2, "scop/time");
        rig.slots().assign (4, "scop/opacity");
        // This turns the row-2-relative y into a panel row, assuming from is 2 in every case. For
        // example, (656 + 176) / 88 = 9.45 gives row 9.
        const auto to = (int) std::floor ((c.to.y + 2 * 88.0f) / 88.0f);
        const auto before = rig.slots().targetId (to);

        rig.drag (c.from, c.to);
        EXPECT_EQ (rig.panel.getDragSource(), -1) << c.what;
        EXPECT_EQ (rig.panel.getDropTarget(), -1) << c.what;
        if (c.swaps)
        {
            EXPECT_EQ (rig.slots().targetId (to), "scop/time") << c.what;
            // After a swap the source row takes the target's earlier id, which is empty for
            // unassigned row 9.
            EXPECT_EQ (rig.slots().targetId (2), before) << c.what;
        }
        else
        {
            EXPECT_EQ (rig.slots().targetId (2), "scop/time") << c.what;
            EXPECT_EQ (rig.slots().targetId (4), "scop/opacity") << c.what;
        }
    }
}

TEST (SlotsPanel, DragFollowsTheMouseAndOnlyStartsFromAnAssignedRowBeyondFourPixels)
{
    SlotsRig rig;
    rig.slots().assign (2, "scop/time");
    wek::test::Pointer pointer (rig.environment, rig.row (2));

    pointer.press ({ 200.0f, 40.0f });
    // A 3 px move does not start a drag, but the 4 px move below does. The drop target starts on
    // the source row itself.
    pointer.dragTo ({ 203.0f, 40.0f });
    EXPECT_EQ (rig.panel.getDragSource(), -1);
    pointer.dragTo ({ 200.0f, 44.0f });
    EXPECT_EQ (rig.panel.getDragSource(), 2);
    EXPECT_EQ (rig.panel.getDropTarget(), 2);
    pointer.dragTo (SlotsRig::onRow (2, 5));
    EXPECT_EQ (rig.panel.getDropTarget(), 5);
    // While dragging, a row other than the source or target also shows the dragging-hand cursor.
    EXPECT_EQ (rig.row (7).getMouseCursor(), juce::MouseCursor (juce::MouseCursor::DraggingHandCursor));
    pointer.dragTo (SlotsRig::onRow (2, 5, 82.0f));
    // Pointing into row 5's bottom gap clears the drop target.
    EXPECT_EQ (rig.panel.getDropTarget(), -1);
    // Near the viewport's bottom edge the drag scrolls it (by at most 8 px a step).
    pointer.dragTo ({ 200.0f, 995.0f - 2 * 88.0f });
    EXPECT_GT (rig.viewport.getViewPositionY(), 0);
    EXPECT_LE (rig.viewport.getViewPositionY(), 8);
    // Releasing over the gap drops nothing, and the scroll is reset so the following presses hit
    // the rows at their unscrolled places.
    pointer.release (SlotsRig::onRow (2, 5, 82.0f));
    EXPECT_EQ (rig.panel.getDragSource(), -1);
    rig.viewport.setViewPosition (0, 0);

    // With Ctrl held no drag starts however far the mouse moves.
    pointer.press ({ 200.0f, 40.0f }, Mods::leftButtonModifier | Mods::ctrlModifier);
    pointer.dragTo (SlotsRig::onRow (2, 6));
    EXPECT_EQ (rig.panel.getDragSource(), -1);
    pointer.release (SlotsRig::onRow (2, 6));

    // An unassigned row ignores presses; a right press without Ctrl neither drags nor clicks.
    wek::test::Pointer empty (rig.environment, rig.row (3));
    empty.press ({ 200.0f, 40.0f });
    empty.dragTo (SlotsRig::onRow (3, 6));
    EXPECT_EQ (rig.panel.getDragSource(), -1);
    empty.release (SlotsRig::onRow (3, 6));
    // A right press on an assigned row starts no drag, and with no Ctrl held it changes no
    // assignment.
    pointer.press ({ 200.0f, 40.0f }, Mods::rightButtonModifier);
    pointer.dragTo (SlotsRig::onRow (2, 6));
    EXPECT_EQ (rig.panel.getDragSource(), -1);
    pointer.release (SlotsRig::onRow (2, 6));
    EXPECT_EQ (rig.slots().targetId (2), "scop/time");
    EXPECT_EQ (rig.slots().targetId (6), "");
}

TEST (SlotsPanel, EscapeReturnAndAPanelPressCancelADrag)
{
    for (const auto cancel : { 0, 1, 2 })
    {
        SlotsRig rig;
        rig.slots().assign (2, "scop/time");
        // With no drag under way, Escape is not consumed, so other key handlers still get it.
        EXPECT_FALSE (rig.panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));   // no drag: left to others

        wek::test::Pointer pointer (rig.environment, rig.row (2));
        pointer.press ({ 200.0f, 40.0f });
        pointer.dragTo (SlotsRig::onRow (2, 6));
        ASSERT_EQ (rig.panel.getDragSource(), 2);
        EXPECT_FALSE (rig.panel.keyPressed (juce::KeyPress ('a')));
        // Case 2 presses at x = 84, in the row gap that belongs to the panel, so the panel itself
        // gets the press.
        if (cancel == 0)
            EXPECT_TRUE (rig.panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
        else if (cancel == 1)
            EXPECT_TRUE (rig.panel.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
        else
            rig.panel.mouseDown (wek::test::mouseEventAt (rig.panel, { 84.0f, 200.0f }, Mods::leftButtonModifier));
        EXPECT_EQ (rig.panel.getDragSource(), -1) << cancel;
        EXPECT_EQ (rig.panel.getDropTarget(), -1) << cancel;

        // The button is still held: moving on (one pixel, then to another row) starts no new drag.
        pointer.dragTo (SlotsRig::onRow (2, 6, 41.0f));
        pointer.dragTo (SlotsRig::onRow (2, 7));
        EXPECT_EQ (rig.panel.getDragSource(), -1) << cancel;
        EXPECT_EQ (rig.panel.getDropTarget(), -1) << cancel;
        pointer.release (SlotsRig::onRow (2, 7));
        EXPECT_EQ (rig.slots().targetId (7), "") << cancel;
        EXPECT_EQ (rig.slots().targetId (2), "scop/time") << cancel;
        EXPECT_EQ (rig.slots().targetId (6), "") << cancel;
    }
}

TEST (SlotsPanel, CtrlClickCopiesTheOscAddressAndFlashesTheName)
{
    SlotsRig rig;
    rig.slots().assign (0, "spec/freq/slope");
    const auto rest = rig.nameColour (0);
    // At rest the name block shows the palette's light colour.
    EXPECT_EQ (rest, wek::ui::light.getARGB() & 0xffffffu);

    wek::test::Pointer (rig.environment, rig.row (0)).click ({ 200.0f, 40.0f }, Mods::leftButtonModifier);
    EXPECT_EQ (rig.environment.clipboardText(), "");   // a plain click does nothing

    wek::test::Pointer (rig.environment, rig.row (0)).click ({ 200.0f, 40.0f }, Mods::leftButtonModifier | Mods::ctrlModifier);
    // The copied text is /wek/ followed by the slot's target id.
    EXPECT_EQ (rig.environment.clipboardText(), "/wek/spec/freq/slope");
    EXPECT_EQ (rig.nameColour (0), wek::ui::white.getARGB() & 0xffffffu);
    // At 110 ms the highlight is still showing; the next 70 ms takes it to 180 ms.
    rig.environment.advance (110.0);
    EXPECT_EQ (rig.nameColour (0), wek::ui::white.getARGB() & 0xffffffu);
    rig.environment.advance (70.0);   // past 120 ms and one 15 Hz tick
    EXPECT_FALSE (rig.row (0).isFlashing (rig.environment.nowMs()));
    EXPECT_EQ (rig.nameColour (0), rest);

    // Nothing to copy from an unassigned slot; Ctrl+Alt copies nothing either.
    wek::test::Pointer (rig.environment, rig.row (1)).click ({ 200.0f, 40.0f }, Mods::leftButtonModifier | Mods::ctrlModifier);
    wek::test::Pointer (rig.environment, rig.row (0))
        .click ({ 20.0f, 40.0f }, Mods::leftButtonModifier | Mods::ctrlModifier | Mods::altModifier);
    // The clipboard still holds the earlier copy, so neither click wrote to it.
    EXPECT_EQ (rig.environment.clipboardText(), "/wek/spec/freq/slope");
    EXPECT_FALSE (rig.row (1).isFlashing (rig.environment.nowMs()));
    EXPECT_FALSE (rig.row (0).isFlashing (rig.environment.nowMs()));
}

TEST (SlotsPanel, CtrlShiftClickClearsTheSlotButNotWithAlt)
{
    SlotsRig rig;
    rig.slots().assign (5, "scop/time");
    const auto click = [&] (int mods) { wek::test::Pointer (rig.environment, rig.row (5)).click ({ 20.0f, 40.0f }, mods); };

    // Alt blocks the clear even with Ctrl+Shift held, and Shift alone does nothing.
    click (Mods::leftButtonModifier | Mods::ctrlModifier | Mods::shiftModifier | Mods::altModifier);
    EXPECT_EQ (rig.slots().targetId (5), "scop/time");
    click (Mods::leftButtonModifier | Mods::shiftModifier);
    EXPECT_EQ (rig.slots().targetId (5), "scop/time");
    click (Mods::leftButtonModifier | Mods::ctrlModifier | Mods::shiftModifier);
    EXPECT_EQ (rig.slots().targetId (5), "");
    // Clearing a slot leaves the clipboard empty, so it copies nothing.
    EXPECT_EQ (rig.environment.clipboardText(), "");
}
} // namespace

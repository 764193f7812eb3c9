// Tiles deleted by their owners from inside their own callbacks: a value listener of a commit,
// drag or wheel step, and the dock-marking toggle. Run under AddressSanitizer by the CI's
// sanitizer check (suites ending in Lifetime): a read of the deleted tile fails there.
#include "EditorTestSupport.h"
#include "ui/ControlButton.h"

namespace
{
using namespace wek::test;

/** A value box over the rig's "gain" parameter (-60..12 dB) that the owner may delete. */
struct ValueBoxLifetime : BoxLifetimeFixture
{
    void makePlain()
    {
        // Assigning a fresh box destroys any box an earlier case left behind before the new one is
        // added to the window.
        box = std::make_unique<wek::ui::NumericValueBox> (slider);
        screen.add (*box, { 20, 40, 60, 24 });
    }
    void makeTile()
    {
        box = std::make_unique<wek::ui::NumericValueBox> (slider);
        // The square style with a caption gives the 80 x 80 tile form that the drag and marking
        // tests press on; the plain form stays 60 x 24.
        box->setSquareStyle ([] { return juce::String ("GAIN"); });
        screen.add (*box, { 120, 20, 80, 80 });
    }
    /** The owner deletes the box whenever the value changes. */
    void deleteOnValueChange()
    {
        // The listener runs inside whichever call writes the value, so the box is destroyed while
        // its own code is still on the stack.
        slider.onValueChange = [this] { box.reset(); };
    }
};

TEST_F (ValueBoxLifetime, CommitThatDeletesTheBoxFromAValueListener)
{
    struct Case
    {
        const char* name;
        std::function<void (ValueBoxLifetime&, wek::ui::ValueEditor&)> close;
    };
    const Case cases[] = {
        { "Return", [] (ValueBoxLifetime&, wek::ui::ValueEditor& e) { pressKey (e, juce::KeyPress::returnKey); } },
        { "press on the window's background while modal",
          [] (ValueBoxLifetime& f, wek::ui::ValueEditor& e) {
              // The pointer is moved to (300, 200) first, outside the box at (20, 40, 60, 24), so
              // the modal input attempt finds it on the window's background.
              f.environment.moveMouse (f.screen.window.localPointToGlobal (juce::Point<float> (300, 200)));
              e.inputAttemptWhenModal();
          } },
        { "press on the background seen by the desktop listener",
          [] (ValueBoxLifetime& f, wek::ui::ValueEditor& e) {
              f.environment.moveMouse (f.screen.window.localPointToGlobal (juce::Point<float> (300, 200)));
              e.externalListener.mouseDown (mouseEventAt (f.screen.window, { 300, 200 }, Mods (Mods::leftButtonModifier)));
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The previous case's deleting listener is cleared so that setting the value back to 0
        // deletes nothing, and the counts are then reset so each case counts only its own gesture.
        slider.onValueChange = nullptr;
        slider.setValue (0.0, juce::sendNotificationSync);
        rig.resetCounts();
        makePlain();
        box->showEditor();
        auto* editor = box->getValueEditor();
        ASSERT_NE (editor, nullptr);
        editor->insertTextAtCaret ("-7");
        // Installed only after typing, so the box is deleted only when the closing action writes
        // the value.
        deleteOnValueChange();
        c.close (*this, *editor);
        // Even though the box died during the commit, the typed value was written and the gesture
        // was both begun and ended once.
        EXPECT_EQ (box, nullptr);
        EXPECT_DOUBLE_EQ (slider.getValue(), -7.0);
        EXPECT_EQ (rig.gestureBegins, 1);
        EXPECT_EQ (rig.gestureEnds, 1);
    }
}

TEST_F (ValueBoxLifetime, EditorClosingCallbackThatDeletesTheBox)
{
    makePlain();
    // The box is deleted only on the hide notification, so the deletion happens inside the
    // editor's own closing path.
    box->onEditorVisibilityChanged = [this] (bool shown) {
        if (! shown)
            box.reset();
    };
    box->showEditor();
    ASSERT_NE (box->getValueEditor(), nullptr);
    box->getValueEditor()->insertTextAtCaret ("3");
    pressKey (*box->getValueEditor(), juce::KeyPress::returnKey);
    EXPECT_EQ (box, nullptr);
    EXPECT_DOUBLE_EQ (slider.getValue(), 3.0);
}

TEST_F (ValueBoxLifetime, DragWriteThatDeletesTheTileEndsTheGestureAndShowsTheCursor)
{
    makeTile();
    deleteOnValueChange();
    Pointer pointer (environment, *box);
    pointer.press ({ 40, 40 });
    // The second step moves the value, so the deletion asserted next comes from that write and not
    // from the press or the axis lock.
    pointer.dragTo ({ 40, 30 });   // locks the axis, moves nothing yet
    ASSERT_NE (box, nullptr);
    pointer.dragTo ({ 40, 20 });
    EXPECT_EQ (box, nullptr);
    // A single begin and a single end show that the gesture is closed even though the tile is
    // already gone.
    EXPECT_EQ (rig.gestureBegins, 1);
    EXPECT_EQ (rig.gestureEnds, 1);
}

TEST_F (ValueBoxLifetime, CtrlWheelStepThatDeletesThePlainBox)
{
    makePlain();
    deleteOnValueChange();
    // The wheel step with Ctrl held on the plain box writes the value, and that write fires the
    // deleting listener.
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 0.25f;
    box->mouseWheelMove (mouseEventAt (*box, { 30, 12 }, Mods (Mods::ctrlModifier)), wheel);
    EXPECT_EQ (box, nullptr);
    EXPECT_EQ (rig.gestureBegins, 1);
    EXPECT_EQ (rig.gestureEnds, 1);
}

TEST_F (ValueBoxLifetime, MarkingToggleThatDeletesTheTile)
{
    struct Case
    {
        const char* name;
        std::function<void (ValueBoxLifetime&)> press;
    };
    const Case cases[] = {
        { "right press on the tile", [] (ValueBoxLifetime& f) { Pointer (f.environment, *f.box).click ({ 40, 40 }, Mods::rightButtonModifier); } },
        { "right press on its slot strip",
          [] (ValueBoxLifetime& f) { Pointer (f.environment, f.box->slotIndicator).click ({ 5, 5 }, Mods::rightButtonModifier); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        makeTile();
        int toggles = 0;
        // The counter is captured by reference because it outlives the box, so it can show that
        // the toggle fired exactly once although the callback deletes its own owner.
        box->onToggleMark = [this, &toggles] {
            ++toggles;
            box.reset();
        };
        c.press (*this);
        EXPECT_EQ (toggles, 1);
        EXPECT_EQ (box, nullptr);
    }
}

struct ControlButtonMarkingLifetime : ::testing::Test
{
    wek::ui::SimulatedUiEnvironment environment;
    SimulatedWindow screen { environment };
    // This default button is replaced at the start of each case; a case that deletes it leaves the
    // pointer null until the next case refills it.
    std::unique_ptr<ControlButton> button = std::make_unique<ControlButton> ("ABOUT");
};

TEST_F (ControlButtonMarkingLifetime, ToggleThatDeletesTheButton)
{
    struct Case
    {
        const char* name;
        bool onStrip;
    };
    for (const auto& c : { Case { "right press on the tile", false }, Case { "right press on its slot strip", true } })
    {
        SCOPED_TRACE (c.name);
        button = std::make_unique<ControlButton> ("ABOUT");
        button->setSquareStyle (true);
        screen.add (*button, { 10, 10, 80, 80 });
        int toggles = 0;
        button->onToggleMark = [this, &toggles] {
            ++toggles;
            button.reset();
        };
        // The cast gives both branches of the conditional the same type, juce::Component&; the
        // click is at (5, 5) in the target's own coordinates.
        auto& target = c.onStrip ? static_cast<juce::Component&> (button->getSlotIndicator()) : *button;
        Pointer (environment, target).click ({ 5, 5 }, Mods::rightButtonModifier);
        EXPECT_EQ (toggles, 1);
        EXPECT_EQ (button, nullptr);
    }
}
} // namespace

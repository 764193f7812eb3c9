// Teardown in the middle of the type-in editor's gestures and callbacks: run under AddressSanitizer
// by the CI's sanitizer check (suites ending in Lifetime).
#include "EditorTestSupport.h"

namespace
{
using namespace wek::test;

struct ValueEditorLifetime : BoxLifetimeFixture
{
    // Turns the fixture's box into a tile and opens its editor. The reference it returns dangles
    // once the box is reset, so callers must not touch the editor after that.
    wek::ui::ValueEditor& openTile()
    {
        box->setSquareStyle ([] { return juce::String ("GAIN"); });
        screen.add (*box, { 20, 20, 80, 80 });
        box->showEditor();
        return *box->getValueEditor();
    }
};

TEST_F (ValueEditorLifetime, BoxDestroyedMidThumbDragClosesTheGestureAndShowsTheCursor)
{
    // At the minimum the thumb sits at the start of the rail, so the press at (8, 8) lands on it.
    slider.setValue (-60.0, juce::sendNotificationSync);   // the thumb at the rail's start
    rig.resetCounts();
    auto& editor = openTile();
    Pointer pointer (environment, editor);
    pointer.press ({ 8, 8 });
    // The first 3 px horizontal step locks the axis, and the second step moves the value.
    pointer.dragTo ({ 11, 8 });
    pointer.dragTo ({ 40, 8 });
    // Both counters are checked before teardown, so the end counted afterwards can only come from
    // destroying the box.
    ASSERT_EQ (rig.gestureBegins, 1);
    ASSERT_EQ (wek::ui::hiddenValueDrags, 1);
    box.reset();
    EXPECT_EQ (rig.gestureEnds, 1);
}

TEST_F (ValueEditorLifetime, ResetThatDestroysTheBoxEndsTheReleaseQuietly)
{
    box->onReset = [this] { box.reset(); };
    auto& editor = openTile();
    Pointer pointer (environment, editor);
    const auto centre = editor.textArea().getCentre().toFloat();
    pointer.press (centre);
    // A 500 ms hold arms the reset. The release then calls onReset, which destroys the box and its
    // editor while the editor is still handling that release.
    environment.advance (500);
    ASSERT_TRUE (editor.holdTimer.armed);
    pointer.release (centre);
    EXPECT_EQ (box, nullptr);
}

TEST_F (ValueEditorLifetime, CommitFromTheDesktopListenerDeletesTheEditorSafely)
{
    screen.add (*box, { 20, 40, 60, 24 });
    box->showEditor();
    auto* editor = box->getValueEditor();
    ASSERT_NE (editor, nullptr);
    editor->insertTextAtCaret ("-7");
    environment.moveMouse ({ 300, 200 });
    editor->externalListener.mouseDown (mouseEventAt (screen.window, { 300, 200 }, Mods (Mods::leftButtonModifier)));
    // Only the editor is gone; the box stays, and the commit counts as one begun gesture.
    EXPECT_EQ (box->getEditor(), nullptr);
    EXPECT_EQ (rig.gestureBegins, 1);
}

TEST_F (ValueEditorLifetime, EditorDestroyedWithItsCopyPastePopupOpen)
{
    auto& editor = openTile();
    editor.mouseDown (mouseEventAt (editor, { 40, 40 }, Mods (Mods::rightButtonModifier)));
    // The SafePointer goes null when the popup is deleted, so the test can watch it go without
    // reading freed memory.
    juce::Component::SafePointer<juce::Component> popup (editor.getCopyPastePopup());
    ASSERT_NE (popup.getComponent(), nullptr);
    // The press at (390, 290) dismisses the popup, and its result is posted for later delivery.
    popup->mouseDown (mouseEventAt (*popup, { 390, 290 }, Mods (Mods::leftButtonModifier)));   // dismiss, posted
    box->hideEditor (true);
    EXPECT_EQ (popup.getComponent(), nullptr);
    // Advancing and delivering the messages lets the posted result run after the editor has been
    // destroyed.
    environment.advance (200);
    deliverMessages();   // the posted result finds the editor gone
}
} // namespace

#include "DisplayTestSupport.h"

#include "ui/ChoicePopup.h"
#include "ui/CopyPasteTextEditor.h"
#include "ui/EllipsisLabel.h"
#include "ui/ExplicitCommitTextEditor.h"
#include "ui/NumericValueBox.h"
#include "ui/Palette.h"
#include "ui/ValueEditor.h"

namespace
{
using wek::test::DesktopWindow;
using wek::test::pump;
using wek::test::pumpUntil;
using wek::ui::CopyPasteTextEditor;

juce::MouseEvent rightPressOn (juce::Component& component, juce::Point<float> local)
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), local,
                             juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier), juce::MouseInputSource::defaultPressure,
                             0.0f, 0.0f, 0.0f, 0.0f, &component, &component, juce::Time::getCurrentTime(), local,
                             juce::Time::getCurrentTime(), 1, false);
}

/** Right-presses the editor and clicks a row of its COPY/PASTE pop-up; waits until the pop-up is
    gone and its choice has run. */
void chooseFromPopup (CopyPasteTextEditor& editor, int row, const std::function<void()>& whileOpen = {})
{
    editor.mouseDown (rightPressOn (editor, { 10.0f, 10.0f }));
    auto* popup = dynamic_cast<ChoicePopup*> (editor.getCopyPastePopup());
    ASSERT_NE (popup, nullptr);
    ASSERT_TRUE (popup->getRows()[(size_t) row]->isEnabled());
    if (whileOpen)
        whileOpen();
    popup->getRows()[(size_t) row]->triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return editor.getCopyPastePopup() == nullptr; }));
    pump();
}

/** Two fields, one above the other, in a real window. */
struct TwoFields : ::testing::Test
{
    void SetUp() override
    {
        WEK_REQUIRE_DISPLAY();
        desktop = std::make_unique<DesktopWindow>();
        desktop->window.addAndMakeVisible (source);
        desktop->window.addAndMakeVisible (target);
        source.setBounds (20, 20, 200, 24);
        target.setBounds (20, 60, 200, 24);
    }
    void TearDown() override { desktop.reset(); }

    CopyPasteTextEditor source, target;
    std::unique_ptr<DesktopWindow> desktop;
};

using TextEditorClipboard = TwoFields;
using TextEditorFocusLook = TwoFields;

TEST_F (TextEditorClipboard, CopyAndPasteThroughThePopupUseTheSystemClipboard)
{
    auto& desktop = *this->desktop;
    source.setText ("hello world");
    ASSERT_TRUE (desktop.focus (source));

    // COPY copies the selection of the right press, even when the selection changed meanwhile.
    juce::SystemClipboard::copyTextToClipboard ("before");
    source.setHighlightedRegion ({ 0, 5 });
    chooseFromPopup (source, 0, [&] { source.setHighlightedRegion ({ 6, 11 }); });
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), "HELLO");
    EXPECT_EQ (source.getHighlightedRegion(), juce::Range<int> (0, 5));
    EXPECT_TRUE (pumpUntil ([&] { return source.hasKeyboardFocus (false); }));

    // PASTE inserts at the caret through the input filter: in capitals.
    juce::SystemClipboard::copyTextToClipboard ("paste me");
    target.setText ("ab");
    target.setCaretPosition (2);
    ASSERT_TRUE (desktop.focus (target));
    chooseFromPopup (target, 1);
    EXPECT_EQ (target.getText(), "ABPASTE ME");

    // Nothing is copied from an empty selection or a password field.
    juce::SystemClipboard::copyTextToClipboard ("kept");
    target.setHighlightedRegion ({ 2, 2 });
    target.performPopupMenuAction (CopyPasteTextEditor::copyItemId);
    target.setPasswordCharacter ('*');
    target.setHighlightedRegion ({ 0, 4 });
    target.performPopupMenuAction (CopyPasteTextEditor::copyItemId);
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), "kept");
    target.performPopupMenuAction (12345);   // an unknown item does nothing
    EXPECT_EQ (target.getText(), "ABPASTE ME");
}

TEST_F (TextEditorFocusLook, FocusedFrameTurnsWhiteAndTheBandFullyOpaque)
{
    auto& desktop = *this->desktop;
    auto& editor = source;
    auto& other = target;
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::black);
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::red);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::blue);
    editor.applyFontToAllText (juce::Font (16.0f), true);
    editor.setText ("mmmmmm");

    auto render = [&] {
        juce::Image image (juce::Image::ARGB, 200, 24, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        editor.paintEntireComponent (g, true);
        return image;
    };
    ASSERT_TRUE (desktop.focus (other));
    editor.setHighlightedRegion ({ 1, 4 });
    const auto line = editor.getTextBounds ({ 1, 4 }).getBounds();
    const auto unfocused = render();
    EXPECT_EQ (unfocused.getPixelAt (0, 12), juce::Colours::red);

    ASSERT_TRUE (desktop.focus (editor));
    editor.setHighlightedRegion ({ 1, 4 });
    const auto focused = render();
    EXPECT_EQ (focused.getPixelAt (0, 12).getARGB() & 0xffffffu, 0xffffffu);   // white over the focused colour
    int fullBand = 0, halfBand = 0;
    for (int x = line.getX(); x < line.getRight(); ++x)
    {
        const auto f = focused.getPixelAt (x, line.getY() + 8).getRed();
        const auto u = unfocused.getPixelAt (x, line.getY() + 8).getRed();
        fullBand += std::abs (f - 0xbb) <= 2 ? 1 : 0;
        halfBand += std::abs (u - 0x5e) <= 2 ? 1 : 0;
    }
    EXPECT_GT (fullBand, 0);
    EXPECT_GT (halfBand, 0);
}

/** A window with a plain value box, an ordinary field, the settings search field, an editable
    label and a button. */
struct FocusRig
{
    FocusRig()
    {
        slider.setRange (0.0, 10.0);
        slider.setValue (5.0);
        search.setComponentID ("settings-search-input");
        label.setText ("name", juce::dontSendNotification);
        label.setEditable (true);
        for (auto* c : std::initializer_list<juce::Component*> { &box, &field, &search, &label, &button })
            desktop.window.addAndMakeVisible (c);
        box.setBounds (20, 140, 80, 24);
        field.setBounds (20, 20, 200, 24);
        search.setBounds (20, 60, 200, 24);
        label.setBounds (20, 100, 200, 24);
        button.setBounds (250, 140, 80, 24);
    }
    ~FocusRig() { box.hideEditor (true); }

    DesktopWindow desktop;
    juce::Slider slider;
    wek::ui::NumericValueBox box { slider };
    CopyPasteTextEditor field, search;
    wek::ui::EllipsisLabel label;
    juce::TextButton button { "BUTTON" };
};

TEST (ValueEditorFocus, AnotherFieldOfTheWindowKeepsTheFocusButTheSearchFieldDoesNot)
{
    WEK_REQUIRE_DISPLAY();
    FocusRig rig;

    // An ordinary field being edited keeps the focus: the box opens nothing.
    ASSERT_TRUE (rig.desktop.focus (rig.field));
    rig.box.showEditor();
    EXPECT_EQ (rig.box.getEditor(), nullptr);
    EXPECT_TRUE (rig.field.hasKeyboardFocus (false));

    // So does a label being edited.
    rig.label.showEditor();
    ASSERT_NE (rig.label.getCurrentTextEditor(), nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return rig.label.getCurrentTextEditor()->hasKeyboardFocus (false); }));
    rig.box.showEditor();
    EXPECT_EQ (rig.box.getEditor(), nullptr);
    EXPECT_TRUE (rig.label.getCurrentTextEditor()->hasKeyboardFocus (false));
    rig.label.hideEditor (true);
    pump();

    // The settings search field does not block the type-in, which takes the focus.
    ASSERT_TRUE (rig.desktop.focus (rig.search));
    rig.box.showEditor();
    auto* editor = rig.box.getValueEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_TRUE (pumpUntil ([&] { return editor->hasKeyboardFocus (false); }));
    EXPECT_TRUE (editor->isCurrentlyModal());

    // A press on another control while it is open ends it.
    rig.desktop.moveMouseTo ({ 260, 150 });
    editor->inputAttemptWhenModal();
    EXPECT_EQ (rig.box.getEditor(), nullptr);
}

// A click blocked by an inline field or a label being edited ends the edit (the click then goes on
// to the control it landed on): none of them stays open and modal, whatever took the focus meanwhile.
TEST (ModalFieldFocus, BlockedClicksEndTheFieldOrLabelBeingEdited)
{
    WEK_REQUIRE_DISPLAY();
    FocusRig rig;
    wek::ui::ExplicitCommitTextEditor inlineField;
    rig.desktop.window.addAndMakeVisible (inlineField);
    inlineField.setBounds (250, 20, 100, 24);
    int commits = 0;
    inlineField.onReturnKey = [&] { ++commits; };
    inlineField.onEscapeKey = [&] { inlineField.exitModalState (0); };
    inlineField.setText ("12");
    inlineField.enterModalState (true);
    ASSERT_TRUE (rig.desktop.focus (rig.field));
    rig.desktop.moveMouseTo ({ 260, 150 });
    inlineField.inputAttemptWhenModal();
    EXPECT_EQ (commits, 1);
    EXPECT_FALSE (inlineField.isCurrentlyModal (false));

    rig.label.showEditor();
    ASSERT_NE (rig.label.getCurrentTextEditor(), nullptr);
    rig.label.getCurrentTextEditor()->setText ("other", false);
    ASSERT_TRUE (rig.desktop.focus (rig.field));
    rig.label.inputAttemptWhenModal();
    EXPECT_EQ (rig.label.getCurrentTextEditor(), nullptr);
    EXPECT_FALSE (rig.label.isCurrentlyModal (false));
    EXPECT_EQ (rig.label.getText(), "other");
}
} // namespace

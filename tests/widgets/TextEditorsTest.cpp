#include "EditorTestSupport.h"

#include "ui/ChoicePopup.h"
#include "ui/CopyPasteTextEditor.h"
#include "ui/ExplicitCommitTextEditor.h"
#include "ui/Palette.h"

namespace
{
using namespace wek::test;
using wek::ui::CopyPasteTextEditor;
using wek::ui::ExplicitCommitTextEditor;

/** An editor of 40 x 20 at (80, 40) in a simulated 400 x 300 window. */
struct EditorInWindow : ::testing::Test
{
    wek::ui::SimulatedUiEnvironment environment;
    SimulatedWindow screen { environment };
    CopyPasteTextEditor editor;

    EditorInWindow() { screen.add (editor, { 80, 40, 40, 20 }); }

    ChoicePopup* popup() { return dynamic_cast<ChoicePopup*> (editor.getCopyPastePopup()); }
    void rightPress (juce::Point<float> local) { editor.mouseDown (mouseEventAt (editor, local, Mods (Mods::rightButtonModifier))); }
};

/** Whether two colours differ by at most 2 per channel (blending rounds either way). */
bool closeTo (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) <= 2 && std::abs (a.getGreen() - b.getGreen()) <= 2
           && std::abs (a.getBlue() - b.getBlue()) <= 2;
}

/** Renders a component alone into an image of its size over black. */
juce::Image render (juce::Component& component)
{
    auto image = filledImage (component.getWidth(), component.getHeight(), juce::Colours::black);
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    return image;
}

TEST (CopyPasteTextEditors, TypedPastedAndSetTextTurnsIntoCapitals)
{
    CopyPasteTextEditor plain;
    ExplicitCommitTextEditor explicitCommit;
    wek::ui::ValueEditor value;
    for (auto* editor : std::initializer_list<CopyPasteTextEditor*> { &plain, &explicitCommit, &value })
    {
        int changes = 0;
        editor->onTextChange = [&] { ++changes; };
        editor->insertTextAtCaret (juce::String::fromUTF8 ("abc ж"));
        EXPECT_EQ (editor->getText(), juce::String::fromUTF8 ("ABC Ж"));
        changes = 0;
        editor->setText ("mix", true);
        EXPECT_EQ (editor->getText(), "MIX");
        EXPECT_EQ (changes, 0);
        EXPECT_EQ (editor->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
        EXPECT_EQ (editor->getBorder(), juce::BorderSize<int> (1));
        EXPECT_EQ (editor->getLeftIndent(), 2);
        EXPECT_EQ (editor->findColour (juce::CaretComponent::caretColourId), wek::ui::white);
    }
}

TEST_F (EditorInWindow, CtrlWithTheLeftButtonLeavesCaretAndSelectionAlone)
{
    editor.setText ("HELLO");
    editor.setHighlightedRegion ({ 1, 3 });
    editor.mouseDown (mouseEventAt (editor, { 30, 10 }, Mods (Mods::leftButtonModifier | Mods::ctrlModifier)));
    EXPECT_EQ (editor.getHighlightedRegion(), juce::Range<int> (1, 3));
    EXPECT_EQ (popup(), nullptr);
    // Without Ctrl the library places the caret.
    editor.mouseDown (mouseEventAt (editor, { 1, 10 }, Mods (Mods::leftButtonModifier)));
    EXPECT_TRUE (editor.getHighlightedRegion().isEmpty());
}

TEST_F (EditorInWindow, RightPressOpensCopyPasteCentredOnThePress)
{
    editor.setText ("HELLO");
    rightPress ({ 20, 10 });   // (100, 50) in the window
    ASSERT_NE (popup(), nullptr);
    EXPECT_EQ (popup()->getName(), "text-edit-context-menu");
    EXPECT_EQ (popup()->getParentComponent(), &screen.window);
    EXPECT_EQ (popup()->getBounds(), screen.window.getLocalBounds());
    EXPECT_TRUE (popup()->isCurrentlyModal (false));
    // The anchor (52, 38, 96, 24), no current row: the panel starts on the anchor, two rows high.
    EXPECT_EQ (popup()->getPanelBounds(), juce::Rectangle<int> (52, 38, 96, 48));
    ASSERT_EQ (popup()->getRows().size(), 2u);
    EXPECT_EQ (popup()->getRows()[0]->getButtonText(), "COPY");
    EXPECT_EQ (popup()->getRows()[1]->getButtonText(), "PASTE");
    EXPECT_FALSE (popup()->getRows()[0]->isEnabled());   // nothing selected
    EXPECT_TRUE (popup()->getRows()[1]->isEnabled());

    // A second right press replaces the pop-up; with a selection COPY is enabled.
    editor.setHighlightedRegion ({ 0, 2 });
    auto* first = popup();
    juce::Component::SafePointer<juce::Component> firstAlive (first);
    rightPress ({ 20, 10 });
    EXPECT_EQ (firstAlive.getComponent(), nullptr);
    ASSERT_NE (popup(), nullptr);
    EXPECT_TRUE (popup()->getRows()[0]->isEnabled());

    // Read-only or disabled: no PASTE.
    editor.setReadOnly (true);
    rightPress ({ 20, 10 });
    EXPECT_FALSE (popup()->getRows()[1]->isEnabled());
    editor.setReadOnly (false);
    screen.window.setEnabled (false);
    rightPress ({ 20, 10 });
    EXPECT_FALSE (popup()->getRows()[1]->isEnabled());
    screen.window.setEnabled (true);

    // A press beside the panel dismisses; the result arrives later and deletes the pop-up.
    popup()->mouseDown (mouseEventAt (*popup(), { 300, 250 }, Mods (Mods::leftButtonModifier)));
    environment.advance (200);
    deliverMessages();
    EXPECT_EQ (popup(), nullptr);
    EXPECT_EQ (editor.getHighlightedRegion(), juce::Range<int> (0, 2));

    // An editor without a parent keeps the library's menu, built from the same two items.
    CopyPasteTextEditor alone;
    alone.setText ("AB");
    juce::PopupMenu menu;
    alone.addPopupMenuItems (menu, nullptr);
    juce::PopupMenu::MenuItemIterator items (menu);
    std::vector<std::pair<juce::String, bool>> seen;
    while (items.next())
        seen.emplace_back (items.getItem().text, items.getItem().isEnabled);
    EXPECT_EQ (seen, (std::vector<std::pair<juce::String, bool>> { { "COPY", false }, { "PASTE", true } }));
}

// Over a type-in held modal the pop-up behaves as a menu: it takes every key, Escape closes it and
// leaves the type-in modal with its selection, it takes no click outside its panel, and a press it
// blocks (beside the panel, or in another window) closes it at once and is then the type-in's to
// handle by its own rules (this field leaves on a press elsewhere).
TEST_F (EditorInWindow, CopyPasteOverAModalTypeInActsAsAMenu)
{
    ExplicitCommitTextEditor field;
    screen.add (field, { 200, 100, 80, 20 });
    field.setText ("HELLO");
    int left = 0;
    field.onEscapeKey = [&] {
        ++left;
        field.exitModalState (0);
    };
    const auto rightPressOnField = [&] {
        field.mouseDown (mouseEventAt (field, { 20, 10 }, Mods (Mods::rightButtonModifier)));
        return dynamic_cast<ChoicePopup*> (field.getCopyPastePopup());
    };
    field.enterModalState (false);
    field.setHighlightedRegion ({ 1, 3 });
    auto* popup = rightPressOnField();
    ASSERT_NE (popup, nullptr);
    EXPECT_TRUE (popup->isCurrentlyModal (true));
    environment.advance (100);

    const auto panel = popup->getPanelBounds();
    EXPECT_TRUE (popup->hitTest (panel.getCentreX(), panel.getCentreY()));
    EXPECT_FALSE (popup->hitTest (5, 5));
    EXPECT_TRUE (popup->keyPressed (juce::KeyPress ('a')));
    EXPECT_FALSE (popup->isClosing());
    EXPECT_TRUE (popup->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (popup->isClosing());
    EXPECT_FALSE (popup->isCurrentlyModal (false));
    EXPECT_TRUE (field.isCurrentlyModal (true));
    EXPECT_FALSE (popup->hitTest (panel.getCentreX(), panel.getCentreY())) << "a closing pop-up takes no clicks";
    environment.advance (200);
    deliverMessages();
    EXPECT_EQ (field.getCopyPastePopup(), nullptr);
    EXPECT_EQ (field.getHighlightedRegion(), juce::Range<int> (1, 3));
    EXPECT_EQ (left, 0);

    popup = rightPressOnField();
    ASSERT_NE (popup, nullptr);
    environment.advance (100);
    popup->inputAttemptWhenModal();
    EXPECT_TRUE (popup->isClosing());
    EXPECT_EQ (left, 1);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    environment.advance (200);
    deliverMessages();
    EXPECT_EQ (field.getCopyPastePopup(), nullptr);
}

TEST_F (EditorInWindow, DeletingTheEditorDeletesItsPopup)
{
    auto owned = std::make_unique<CopyPasteTextEditor>();
    screen.add (*owned, { 10, 10, 100, 20 });
    owned->mouseDown (mouseEventAt (*owned, { 5, 5 }, Mods (Mods::rightButtonModifier)));
    juce::Component::SafePointer<juce::Component> open (owned->getCopyPastePopup());
    ASSERT_NE (open.getComponent(), nullptr);
    owned.reset();
    EXPECT_EQ (open.getComponent(), nullptr);
    EXPECT_EQ (screen.window.getNumChildComponents(), 1);   // only the fixture's editor is left
}

TEST (CopyPasteTextEditors, SelectionBandLeavesThreePixelsAboveAndTwoBelowAt16Px)
{
    CopyPasteTextEditor editor;
    editor.setSize (120, 24);
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::black);
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor.applyFontToAllText (juce::Font (16.0f), true);
    editor.setText ("MMMMMM");
    editor.setHighlightedRegion ({ 1, 4 });
    const auto line = editor.getTextBounds ({ 1, 4 }).getBounds();
    ASSERT_EQ (line.getHeight(), 16);

    // Not focused: light at half its alpha (128) over black.
    const auto band = juce::Colours::black.overlaidWith (wek::ui::light.withAlpha ((juce::uint8) 128));
    auto bandPixels = [] (const juce::Image& image, int y, juce::Rectangle<int> columns, juce::Colour colour) {
        int count = 0;
        for (int x = columns.getX(); x < columns.getRight(); ++x)
            count += closeTo (image.getPixelAt (x, y), colour) ? 1 : 0;
        return count;
    };
    const auto image = render (editor);
    for (int y = line.getY(); y < line.getBottom(); ++y)
    {
        SCOPED_TRACE (y - line.getY());
        const auto inBand = y >= line.getY() + 3 && y < line.getY() + 3 + 11;
        if (inBand)
            EXPECT_GT (bandPixels (image, y, line, band), 0);
        else
            EXPECT_EQ (bandPixels (image, y, line, band), 0);
    }
    // Nothing of the band outside the selected characters.
    const juce::Rectangle<int> before (0, line.getY(), line.getX(), line.getHeight());
    EXPECT_EQ (bandPixels (image, line.getY() + 8, before, band), 0);

    // An owner who asks for the library highlight gets it instead of the band.
    editor.setColour (juce::TextEditor::highlightColourId, juce::Colours::red);
    const auto highlighted = render (editor);
    EXPECT_EQ (bandPixels (highlighted, line.getY() + 8, line, band), 0);
    const auto libraryHighlight = juce::Colours::black.overlaidWith (juce::Colours::red.withAlpha (0.5f));   // unfocused
    EXPECT_GT (bandPixels (highlighted, line.getY() + 8, line, libraryHighlight), 0);
}

TEST (CopyPasteTextEditors, OutlineIsAOnePixelFrameInTheOutlineColour)
{
    CopyPasteTextEditor editor;
    editor.setSize (60, 20);
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::black);
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::red);
    const auto image = render (editor);
    const auto red = juce::Colours::red;
    EXPECT_TRUE (closeTo (image.getPixelAt (0, 10), red));
    EXPECT_TRUE (closeTo (image.getPixelAt (59, 10), red));
    EXPECT_TRUE (closeTo (image.getPixelAt (30, 0), red));
    EXPECT_TRUE (closeTo (image.getPixelAt (30, 19), red));
    EXPECT_EQ (rgbAt (image, 1, 10), 0u);
    EXPECT_EQ (rgbAt (image, 30, 1), 0u);

    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    EXPECT_EQ (rgbAt (render (editor), 0, 10), 0u);
}

TEST (ExplicitCommitTextEditors, AClickOutsideCommitsNonBlankTextAndLeaves)
{
    struct Case
    {
        const char* text;
        bool overBackground;
        std::vector<juce::String> expected;
    };
    const Case cases[] = {
        { "12", true, { "return" } },               // the commit closes the field: no escape after it
        { "   ", true, { "escape" } },              // blank: no commit, but editing ends
        { "12", false, { "return" } },              // a click on another control ends it the same way
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.text) + (c.overBackground ? " background" : " button"));
        wek::ui::SimulatedUiEnvironment environment;
        SimulatedWindow screen { environment };
        juce::TextButton button ("BUTTON");
        screen.add (button, { 200, 200, 80, 24 });
        auto field = std::make_unique<ExplicitCommitTextEditor>();
        screen.add (*field, { 10, 10, 100, 24 });
        std::vector<juce::String> calls;
        field->onReturnKey = [&] {
            calls.push_back ("return");
            field->exitModalState (0);
        };
        field->onEscapeKey = [&] { calls.push_back ("escape"); };
        field->setText (c.text);
        field->enterModalState (false);
        environment.moveMouse (c.overBackground ? juce::Point<float> (300, 100) : juce::Point<float> (210, 210));
        field->inputAttemptWhenModal();
        EXPECT_EQ (calls, c.expected);
        field->exitModalState (0);
    }

    // The commit may delete the field: nothing is touched afterwards.
    wek::ui::SimulatedUiEnvironment environment;
    SimulatedWindow screen { environment };
    auto field = std::make_unique<ExplicitCommitTextEditor>();
    screen.add (*field, { 10, 10, 100, 24 });
    int escapes = 0;
    field->onReturnKey = [&] { field.reset(); };
    field->onEscapeKey = [&] { ++escapes; };
    field->setText ("5");
    field->enterModalState (false);
    environment.moveMouse ({ 300, 100 });
    field->inputAttemptWhenModal();
    EXPECT_EQ (field, nullptr);
    EXPECT_EQ (escapes, 0);
}
} // namespace

/*
 * Paints a label in capitals, with a hover blend, a marquee for text that does not fit and a 1 px
 * frame, and adapts the library label's editing. createEditorComponent builds a
 * CopyPasteTextEditor with the label's font and colours. editorShown restyles that editor as
 * transparent, places it over the painted text through alignEditorToPaintedText and gives it the
 * keys. editorAboutToBeHidden reports the end of the edit through the message queue. While an
 * editor is open, the look-and-feel paints the label and paintOverChildren adds a white frame.
 */
#include "ui/EllipsisLabel.h"

#include "platform/window/HostKeyFocus.h"
#include "ui/ControlAppearance.h"
#include "ui/CopyPasteTextEditor.h"
#include "ui/Marquee.h"
#include "ui/MouseHover.h"
#include "ui/Palette.h"
#include "ui/Text.h"

namespace wek::ui
{
EllipsisLabel::EllipsisLabel()
{
    setColour (juce::Label::backgroundColourId, dark);
}

EllipsisLabel::~EllipsisLabel() = default;

void EllipsisLabel::mouseEnter (const juce::MouseEvent&) { repaint(); }
void EllipsisLabel::mouseExit (const juce::MouseEvent&) { repaint(); }

void EllipsisLabel::paint (juce::Graphics& g)
{
    // While editing, the editor child shows the text, so only the look-and-feel's label drawing
    // runs here.
    if (getCurrentTextEditor() != nullptr)
    {
        getLookAndFeel().drawLabel (g, *this);
        return;
    }
    if (hideWhenEmpty && getText().isEmpty())
        return;

    const auto enabled = isEnabled();   // false when the label or a parent is disabled
    const auto hovered = enabled && (isEditableOnSingleClick() || isEditableOnDoubleClick())
                         && isMouseHovering (*this, getLocalBounds());
    const auto a = hoverAnimation.amount (hovered);

    g.fillAll (findColour (juce::Label::backgroundColourId));

    juce::Colour textColour;
    if (a > 0.0f)
    {
        // The hover amount is clamped to 1 before it blends both the fill and the text colour.
        const auto amount = std::min (a, 1.0f);
        g.setColour (juce::Colour (0xff444444).interpolatedWith (juce::Colour (0xffbbbbbb), amount));
        g.fillRect (getLocalBounds());
        textColour = enabled ? juce::Colour (0xffffffff).interpolatedWith (juce::Colour (0xff222222), amount) : light;
    }
    else
    {
        textColour = enabled ? findColour (juce::Label::textColourId) : light;
    }

    const auto border = getBorderSize();
    const juce::Rectangle<int> area (border.getLeft(), border.getTop() + textVerticalOffset,
                                     getWidth() - border.getLeft() - border.getRight(),
                                     getHeight() - border.getTop() - border.getBottom());
    const auto font = getFont();
    g.setColour (textColour);
    g.setFont (font);
    // A true result from drawLoopingText schedules another marquee repaint, guarded by
    // marqueeRepaintPending.
    if (drawLoopingText (g, uppercaseText (getText()), area, font, getJustificationType(), -1.0, false))
        scheduleMarqueeRepaint (*this, marqueeRepaintPending);

    g.setColour (enabled ? findColour (juce::Label::outlineColourId) : light);
    g.drawRect (getLocalBounds(), 1);
}

void EllipsisLabel::paintOverChildren (juce::Graphics& g)
{
    if (getCurrentTextEditor() == nullptr)
        return;
    ControlAppearance appearance;
    appearance.stateFrame = false;
    appearance.whiteFrame = true;
    juce::Path outline;
    outline.addRectangle (getLocalBounds().toFloat());
    appearance.paintFrame (g, outline);
}

void EllipsisLabel::resized()
{
    juce::Label::resized();   // the editor takes the label's local bounds
    alignEditorToPaintedText();
}

void EllipsisLabel::alignEditorToPaintedText()
{
    auto* editor = getCurrentTextEditor();
    if (editor == nullptr)
        return;

    // The editor first takes the label's full bounds, so getTextBounds measures the text at its
    // unshifted place.
    editor->setBounds (0, 0, getWidth(), getHeight());
    const auto n = editor->getTotalNumChars();
    // An empty text or empty text bounds leaves the editor at the label's bounds.
    if (n == 0)
        return;
    const auto b = editor->getTextBounds ({ 0, n }).getBounds();
    if (b.getWidth() <= 0 || b.getHeight() <= 0)
        return;
    const auto border = getBorderSize();
    // The shift moves the centre of the edited text onto the centre of the painted area. For
    // example, height 30, borders of 1 at top and bottom, offset 0 and text bounds at y 5 with
    // height 18 give 1 + 14 + 0 − 5 − 9 = 1.
    const auto y = border.getTop() + (getHeight() - border.getTop() - border.getBottom()) / 2 + textVerticalOffset
                   - b.getY() - b.getHeight() / 2;
    editor->setBounds (0, y, getWidth(), getHeight());
}

void EllipsisLabel::inputAttemptWhenModal()
{
    // The press goes on to what it landed on once the edit has ended.
    hideEditor (false);
}

juce::TextEditor* EllipsisLabel::createEditorComponent()
{
    // The library label takes ownership of the returned editor.
    auto* editor = new CopyPasteTextEditor();
    editor->setName (getName());
    const auto font = getLookAndFeel().getLabelFont (*this);
    editor->applyFontToAllText (font, true);
    copyAllExplicitColoursTo (*editor);

    // Each editing colour the label sets overrides the copied explicit colour on the editor's
    // matching ID.
    const std::pair<int, int> editingColours[] = {
        { juce::Label::textWhenEditingColourId, juce::TextEditor::textColourId },
        { juce::Label::backgroundWhenEditingColourId, juce::TextEditor::backgroundColourId },
        { juce::Label::outlineWhenEditingColourId, juce::TextEditor::focusedOutlineColourId },
    };
    for (const auto& [from, to] : editingColours)
        if (isColourSpecified (from))
            editor->setColour (to, findColour (from));
    return editor;
}

void EllipsisLabel::editorShown (juce::TextEditor* textEditor)
{
    juce::Label::editorShown (textEditor);   // the library's listeners and onEditorShow
    auto* editor = dynamic_cast<CopyPasteTextEditor*> (textEditor);
    if (editor == nullptr)
        return;

    // Replacing a text that was not yet in capitals would drop the library's select-all.
    const auto selection = editor->getHighlightedRegion();
    editor->setText (editor->getText(), false);
    // The old selection is clipped to the new text length, so it never reaches past the end.
    editor->setHighlightedRegion (selection.getIntersectionWith ({ 0, editor->getTotalNumChars() }));

    const auto border = getBorderSize();
    // The editor's right border is 2 px less than the label's, and a label border under 2 px
    // becomes a 2 px left indent instead. A right border of 5 gives border 3 and indent 0; a right
    // border of 1 gives border 0 and indent 2.
    const auto right = std::max (border.getRight(), 2) - 2;
    editor->setBorder ({ border.getTop(), border.getLeft(), border.getBottom(), right });
    editor->setIndents (border.getRight() < 2 ? 2 : 0, 0);
    editor->setJustification (getJustificationType());
    // These editor colours are made transparent, so the label's background and the frame from
    // paintOverChildren show instead.
    for (const auto id : { juce::TextEditor::backgroundColourId, juce::TextEditor::outlineColourId,
                           juce::TextEditor::focusedOutlineColourId, juce::TextEditor::shadowColourId })
        editor->setColour (id, juce::Colours::transparentBlack);

    if (onEditingChanged)
        onEditingChanged (true);
    alignEditorToPaintedText();
    // onEditingChanged may have closed or replaced the editor, so the keys go to it only while it
    // is still the label's editor.
    if (getCurrentTextEditor() == editor)
        platform::HostKeyFocus::giveKeysTo (*editor);
}

void EllipsisLabel::editorAboutToBeHidden (juce::TextEditor* textEditor)
{
    // The hover state is set to off at once, before the library hides the editor.
    hoverAnimation.snapTo (false);
    juce::Label::editorAboutToBeHidden (textEditor);   // the library's listeners and onEditorHide

    // The false report waits on the message queue. It is dropped if the label was deleted
    // meanwhile or a new editor has opened.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<EllipsisLabel> (this)] {
        auto* label = safe.getComponent();
        if (label != nullptr && label->getCurrentTextEditor() == nullptr && label->onEditingChanged)
            label->onEditingChanged (false);
    });
}

// These overrides do nothing, so typing and a lost focus never end the edit.
void EllipsisLabel::textEditorTextChanged (juce::TextEditor&) {}
void EllipsisLabel::textEditorFocusLost (juce::TextEditor&) {}
} // namespace wek::ui

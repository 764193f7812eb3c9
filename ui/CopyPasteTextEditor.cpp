/*
 * A text editor that upper-cases its text, draws its own frame and selection, and replaces the
 * library's right-click menu with a ChoicePopup. Its look-and-feel draws the outline through
 * ControlAppearance::paintFrame and gives the caret the editor's colour. paint draws the selection
 * itself, because the library's highlight colour is transparent. A right press opens the pop-up
 * over the top-level component. The pop-up's callbacks reach the editor through a SafePointer and
 * feed the chosen row into performPopupMenuAction, the same path the library menu's COPY and PASTE
 * items take.
 */
#include "ui/CopyPasteTextEditor.h"

#include "ui/ChoicePopup.h"
#include "ui/ControlAppearance.h"
#include "ui/Palette.h"
#include "ui/Text.h"
#include "ui/UppercaseEditorInputFilter.h"

namespace wek::ui
{
namespace
{
// When this component property is truthy, paint switches to the square value editor's selection
// style.
const juce::Identifier squareValueEditorProperty { "squareValueEditor" };

bool enabledChain (const juce::Component& component)
{
    return component.isEnabled();   // false as soon as the component or a parent is disabled
}
} // namespace

// ------------------------------------------------------------------------------------------------
// Look and feel

void CopyPasteTextEditor::EditorLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height,
                                                                     juce::TextEditor& editor)
{
    const auto focused = editor.hasKeyboardFocus (true);
    juce::Colour colour;
    auto whiteFrame = false;
    // The white frame appears only on a focused, editable, enabled editor whose focused outline
    // colour is not transparent. A transparent colour draws no state frame at all.
    if (focused && ! editor.isReadOnly() && enabledChain (editor))
    {
        colour = editor.findColour (juce::TextEditor::focusedOutlineColourId);
        whiteFrame = colour.getAlpha() > 0;
    }
    else
    {
        colour = editor.findColour (juce::TextEditor::outlineColourId);
    }

    ControlAppearance appearance;
    appearance.on = false;
    appearance.offFrame = colour;
    appearance.stateFrame = colour.getAlpha() > 0;
    appearance.whiteFrame = whiteFrame;
    juce::Path outline;
    outline.addRectangle (0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height));
    appearance.paintFrame (g, outline);
}

juce::CaretComponent* CopyPasteTextEditor::EditorLookAndFeel::createCaretComponent (juce::Component* keyFocusOwner)
{
    auto* caret = new juce::CaretComponent (keyFocusOwner);
    // Copies the focus owner's caret colour, which the constructor sets to white.
    if (keyFocusOwner != nullptr)
        caret->setColour (juce::CaretComponent::caretColourId, keyFocusOwner->findColour (juce::CaretComponent::caretColourId));
    return caret;
}

// ------------------------------------------------------------------------------------------------
// Editor

CopyPasteTextEditor::CopyPasteTextEditor()
{
    setPasswordCharacter (0);
    // The true argument gives ownership of the filter to the editor.
    setInputFilter (new UppercaseEditorInputFilter(), true);
    setLookAndFeel (&editorLookAndFeel);
    setMouseCursor (juce::MouseCursor::NormalCursor);
    setIndents (2, 0);
    setBorder ({ 1, 1, 1, 1 });
    setColour (juce::CaretComponent::caretColourId, wek::ui::white);
    // A transparent highlight keeps the library from filling the selection; paint draws its own
    // band instead.
    setColour (juce::TextEditor::highlightColourId, juce::Colour (0x00000000));
    setColour (juce::TextEditor::highlightedTextColourId, wek::ui::black);
}

CopyPasteTextEditor::~CopyPasteTextEditor()
{
    copyPastePopup.reset();
    // The look-and-feel is a member, so it is detached here before it is destroyed.
    setLookAndFeel (nullptr);
}

void CopyPasteTextEditor::setText (const juce::String& text, bool sendChangeMessage)
{
    juce::ignoreUnused (sendChangeMessage);
    // Text set from code is always upper-cased and never sends a change message.
    juce::TextEditor::setText (uppercaseText (text), false);
}

juce::MouseCursor CopyPasteTextEditor::getMouseCursor()
{
    // The normal arrow everywhere, never the text beam.
    return juce::MouseCursor::NormalCursor;
}

void CopyPasteTextEditor::addPopupMenuItems (juce::PopupMenu& menu, const juce::MouseEvent*)
{
    // COPY needs a selection; PASTE needs an editable, enabled editor.
    menu.addItem (copyItemId, "COPY", ! getHighlightedRegion().isEmpty());
    menu.addItem (pasteItemId, "PASTE", ! isReadOnly() && enabledChain (*this));
}

void CopyPasteTextEditor::performPopupMenuAction (int menuItemId)
{
    if (menuItemId == pasteItemId)
        pasteFromClipboard();
    else if (menuItemId == copyItemId)
        copyToClipboard();   // a new undo transaction; copies nothing for an empty selection or a password field
}

void CopyPasteTextEditor::paint (juce::Graphics& g)
{
    juce::TextEditor::paint (g);

    const auto selection = getHighlightedRegion();
    // In a square value editor the selection is filled in the background colour. The clip is the
    // bounds of the last viewport child, or the whole editor if there is none.
    if (static_cast<bool> (getProperties()[squareValueEditorProperty]))
    {
        if (selection.isEmpty())
            return;
        const juce::Graphics::ScopedSaveState saved (g);
        auto clip = getLocalBounds();
        for (auto* child : getChildren())
            if (dynamic_cast<juce::Viewport*> (child) != nullptr)
                clip = child->getBounds();
        g.reduceClipRegion (clip);
        g.setColour (background);
        for (const auto& r : getTextBounds (selection))
            g.fillRect (r);
        return;
    }

    // Draws only when the highlight colour is transparent, as the constructor sets it, and text is
    // selected.
    if (findColour (juce::TextEditor::highlightColourId).getAlpha() > 0 || selection.isEmpty())
        return;

    // Without focus the band uses half the light colour's alpha, so alpha 200 becomes 100.
    const auto factor = hasKeyboardFocus (true) ? 1.0f : 0.5f;
    const auto alpha = std::min (255, juce::roundToInt (static_cast<float> (light.getAlpha()) * factor));
    const juce::Graphics::ScopedSaveState saved (g);
    // Keeps the band inside the 1 px frame.
    g.reduceClipRegion (1, 1, std::max (getWidth() - 2, 0), std::max (getHeight() - 2, 0));
    g.setColour (light.withAlpha (static_cast<juce::uint8> (alpha)));
    for (const auto& r : getTextBounds (selection))
    {
        // The band leaves inset + 1 px free above and inset px below within the line.
        const auto inset = std::min (r.getHeight() / 2, 2);
        // A 16 px line gives inset 2 and a band from y + 3 that is 11 px high; a 3 px line gives
        // inset 1 and a band of height 0.
        g.fillRect (r.getX(), r.getY() + inset + 1, std::max (r.getWidth(), 0), std::max (r.getHeight() - 2 * inset - 1, 0));
    }
}

void CopyPasteTextEditor::mouseDown (const juce::MouseEvent& event)
{
    // A Ctrl press without the right button is swallowed before the library sees it.
    if (event.mods.isCtrlDown() && ! event.mods.isRightButtonDown())
        return;

    // A right press opens the ChoicePopup instead of the library menu, but only when pop-ups are
    // enabled and the editor has a parent; the library never sees that press.
    if (event.mods.isRightButtonDown() && isPopupMenuEnabled() && getParentComponent() != nullptr)
    {
        openCopyPastePopup (event);
        return;
    }

    juce::TextEditor::mouseDown (event);
}

void CopyPasteTextEditor::openCopyPastePopup (const juce::MouseEvent& event)
{
    auto* top = getTopLevelComponent();
    // Any pop-up already open is destroyed before a new one is built.
    copyPastePopup.reset();

    // onChoose restores this selection before acting, so COPY uses the text selected when the
    // pop-up opened.
    const auto saved = getHighlightedRegion();
    const auto width = std::max (getWidth(), 96);
    const auto p = top->getLocalPoint (event.eventComponent, event.position).toInt();
    // The anchor is at least 96 px wide and 24 px high, centred on the press. In an 80 px editor,
    // a press at (200, 100) gives a 96 px anchor at x 152, y 88.
    const juce::Rectangle<int> anchor (p.x - width / 2, p.y - 12, width, 24);
    // Row enablement matches addPopupMenuItems.
    const std::vector<bool> enabled { ! saved.isEmpty(), ! isReadOnly() && enabledChain (*this) };

    const juce::Component::SafePointer<CopyPasteTextEditor> safe (this);
    auto onChoose = [safe, saved] (int index) {
        if (auto* editor = safe.getComponent())
        {
            editor->setHighlightedRegion (saved);
            // Row 0 is COPY; any other row is PASTE.
            editor->performPopupMenuAction (index == 0 ? copyItemId : pasteItemId);
            if (editor->isShowing())
                editor->grabKeyboardFocus();
        }
    };
    auto onDismiss = [safe] {
        if (auto* editor = safe.getComponent())
        {
            // The owner deletes the pop-up here, as ChoicePopup requires. Focus then returns to
            // the editor if it is still showing.
            editor->copyPastePopup.reset();
            if (editor->isShowing())
                editor->grabKeyboardFocus();
        }
    };

    auto popup = std::make_unique<ChoicePopup> (anchor, juce::StringArray { "COPY", "PASTE" }, enabled, -1,
                                                std::move (onChoose), std::move (onDismiss));
    popup->setName ("text-edit-context-menu");
    popup->setVisible (true);
    // Spans the whole top-level component, so the overlay covers the window.
    top->addChildComponent (*popup);
    popup->setBounds (top->getLocalBounds());
    popup->toFront (false);
    copyPastePopup = std::move (popup);
    // Modal without taking keyboard focus; copyPastePopup keeps ownership.
    copyPastePopup->enterModalState (false);
}
} // namespace wek::ui

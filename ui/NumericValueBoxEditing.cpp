// The value box's type-in: opening the ValueEditor over the box, and committing or discarding what
// was typed when it closes.
#include "ui/NumericValueBox.h"

#include "platform/window/HostKeyFocus.h"
#include "ui/Font.h"
#include "ui/MouseHover.h"
#include "ui/Palette.h"
#include "ui/Text.h"
#include "ui/ValueEditor.h"

#include <cmath>

namespace wek::ui
{
namespace
{
/** The component ID of the settings search field, whose focus does not keep a box from typing in. */
const juce::String settingsSearchInputId { "settings-search-input" };
} // namespace

NumericValueBox::EditorFactory& NumericValueBox::editorFactory()
{
    static EditorFactory factory;
    return factory;
}

ValueEditor* NumericValueBox::getValueEditor() const
{
    return dynamic_cast<ValueEditor*> (editor.get());
}

void NumericValueBox::showEditor()
{
    if (! interactionEnabled || ! isEnabled() || editor != nullptr || stepCount > 0)
        return;

    // Another field of this window being edited keeps the focus, except the settings search field.
    auto* top = getTopLevelComponent();
    if (auto* focused = dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()))
    {
        if (isSelfOrAncestor (*top, focused) && focused->getComponentID() != settingsSearchInputId)
        {
            focused->grabKeyboardFocus();
            return;
        }
    }

    hoverAnimation.snapTo (false);

    std::unique_ptr<juce::Component> created;
    if (editorFactory())
        created = editorFactory() (*this);
    else
        created = std::make_unique<ValueEditor>();
    if (created == nullptr)
        return;
    editor = std::move (created);
    configureEditor (*editor);

    editor->setVisible (true);
    addChildComponent (*editor);
    resized();
    if (onEditorVisibilityChanged)
    {
        const SafePointer<NumericValueBox> self (this);
        onEditorVisibilityChanged (true);
        if (self == nullptr)
            return;
    }

    // The callback above may have closed the editor again.
    if (auto* textEditor = dynamic_cast<juce::TextEditor*> (editor.get()))
    {
        textEditor->enterModalState (false);
        platform::HostKeyFocus::giveKeysTo (*textEditor);
        textEditor->selectAll();
    }
    repaint();
}

void NumericValueBox::configureEditor (juce::Component& component)
{
    if (auto* valueEditor = dynamic_cast<ValueEditor*> (&component))
    {
        valueEditor->ownerBox = this;
        valueEditor->squareStyle = isSquare();
        if (isSquare())
            valueEditor->onReset = onReset;
        if (rangeVisible)
            valueEditor->setNumericControl (&slider, {});
        const juce::Component::SafePointer<NumericValueBox> safe (this);
        valueEditor->onDismiss = [safe] {
            if (auto* box = safe.getComponent())
                if (auto* e = box->getValueEditor())
                    box->hideEditor (e->getText().trim().isEmpty());
        };
    }

    auto* textEditor = dynamic_cast<juce::TextEditor*> (&component);
    if (textEditor == nullptr)
        return;

    if (isSquare())
    {
        textEditor->getProperties().set ("squareValueEditor", true);
        textEditor->setIndents (0, 0);
        textEditor->setReturnKeyStartsNewLine (false);
    }
    textEditor->setFont (makeFont());
    textEditor->applyFontToAllText (makeFont(), true);
    textEditor->setJustification (juce::Justification::centred);
    textEditor->setColour (juce::TextEditor::textColourId, isSquare() ? background : white);
    if (isSquare())
    {
        textEditor->setColour (juce::TextEditor::highlightedTextColourId, white);
        textEditor->setColour (juce::CaretComponent::caretColourId, background);
    }
    for (const auto id : { juce::TextEditor::backgroundColourId, juce::TextEditor::outlineColourId,
                           juce::TextEditor::focusedOutlineColourId })
        textEditor->setColour (id, juce::Colours::transparentBlack);
    textEditor->setText (uppercaseText (slider.getTextFromValue (slider.getValue())), false);

    const juce::Component::SafePointer<NumericValueBox> safe (this);
    textEditor->onReturnKey = [safe] {
        if (auto* box = safe.getComponent())
            box->hideEditor (false);
    };
    textEditor->onEscapeKey = [safe] {
        if (auto* box = safe.getComponent())
            box->hideEditor (true);
    };
}

void NumericValueBox::hideEditor (bool discard)
{
    closeEditor (discard);
}

bool NumericValueBox::closeEditor (bool discard)
{
    if (editor == nullptr)
        return true;
    const auto closing = std::move (editor);   // the box has no editor from here on
    auto* textEditor = dynamic_cast<juce::TextEditor*> (closing.get());
    const auto text = textEditor != nullptr ? textEditor->getText() : juce::String();

    closing->exitModalState (0);
    closing->setVisible (false);

    const auto hovered = interactionEnabled && isMouseHovering (*this, getLocalBounds());
    hoverAnimation.snapTo (hovered);

    // A value listener of the commit or the owner's callback may delete the box (the closing
    // editor is still owned here and goes with this frame).
    if (! discard && textEditor != nullptr && ! commitTypedText (text))
        return false;

    if (onEditorVisibilityChanged)
    {
        const SafePointer<NumericValueBox> self (this);
        onEditorVisibilityChanged (false);
        if (self == nullptr)
            return false;
    }
    sliderValueChanged (&slider);   // repaints as after a value change
    return true;
}

bool NumericValueBox::commitTypedText (const juce::String& text)
{
    if (text == slider.getTextFromValue (slider.getValue()))
        return true;

    // The slider's parser reads "NAN" and "INF" as numbers; a value that is not finite is never
    // written (clamping would let NaN through), so such a text changes nothing, like an unchanged one.
    const auto parsed = slider.getValueFromText (text);
    if (! std::isfinite (parsed))
        return true;

    return writeAsOneGesture ([this, parsed] {
        slider.setValue (juce::jlimit (slider.getMinimum(), slider.getMaximum(), parsed), juce::sendNotificationSync);
    });
}

bool NumericValueBox::writeAsOneGesture (const std::function<void()>& write)
{
    const SafePointer<NumericValueBox> self (this);
    writeGesture.emplace (slider);
    if (self != nullptr)
        write();
    if (self == nullptr)
        return false;
    writeGesture.reset();
    return self != nullptr;
}
} // namespace wek::ui

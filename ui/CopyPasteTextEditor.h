#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace wek::ui
{
/** The program's text field. Typed and pasted text turns into capitals, the outline is a flat 1 px
    frame, the selection is painted as a light band under the text (selected text turns black),
    the cursor stays the normal arrow, and a right press opens a COPY/PASTE ChoicePopup in the
    window instead of a system menu. Ctrl with the left button does nothing. Message thread only. */
class CopyPasteTextEditor : public juce::TextEditor
{
public:
    /** The pop-up's item IDs (the class's own numbers, not the library's command IDs). */
    static constexpr int copyItemId = 4100;
    static constexpr int pasteItemId = 4101;

    /** The library's version 4 look with a flat state frame and a caret in the owner's caret colour. */
    class EditorLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        /** [message thread] A 1 px frame inside the editor: the focused-outline colour (plus white)
            while focused, editable and enabled, else the outline colour. */
        void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
        /** [message thread] A caret coloured like the focus owner's caret colour. */
        juce::CaretComponent* createCaretComponent (juce::Component* keyFocusOwner) override;
    };

    CopyPasteTextEditor();
    ~CopyPasteTextEditor() override;

    /** [message thread] Sets the text in capitals, never with a change message (the flag is
        accepted for the library's signature). Hides the library's setText. */
    void setText (const juce::String& text, bool sendChangeMessage = false);

    /** [message thread] The open COPY/PASTE pop-up (a ChoicePopup), or null. */
    juce::Component* getCopyPastePopup() const noexcept { return copyPastePopup.get(); }

    void addPopupMenuItems (juce::PopupMenu&, const juce::MouseEvent*) override;
    /** [message thread] copyItemId copies the selection (none for an empty selection or a password
        field), pasteItemId pastes at the caret through the input filter; other IDs do nothing. */
    void performPopupMenuAction (int menuItemId) override;
    void paint (juce::Graphics&) override;
    /** [message thread] Derived editors call this for the presses they do not handle themselves. */
    void mouseDown (const juce::MouseEvent&) override;
    juce::MouseCursor getMouseCursor() override;

private:
    void openCopyPastePopup (const juce::MouseEvent&);

    EditorLookAndFeel editorLookAndFeel;
    std::unique_ptr<juce::Component> copyPastePopup;

    JUCE_DECLARE_NON_COPYABLE (CopyPasteTextEditor)
};
} // namespace wek::ui

#pragma once

#include "ui/HoverAnimation.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace wek::ui
{
/** The program's label: its text is painted in capitals and scrolls as a marquee when it does not
    fit; an editable label blends a hover highlight in and edits in a CopyPasteTextEditor placed
    exactly over the painted text, which takes the keys as it opens. Editing ends only through
    Return (commit), Escape (discard), a click anywhere else in the plug-in's windows (commit; the
    click then goes on to what it landed on) or the owner's hideEditor; losing the focus or typing
    while unfocused does not end it. Owners configure it through the library label's interface.
    Message thread only. */
class EllipsisLabel : public juce::Label
{
public:
    EllipsisLabel();
    ~EllipsisLabel() override;

    /** [message thread] With an open editor, moves it so that the middle of the edited text sits
        on the middle of the painted text area; otherwise does nothing. */
    void alignEditorToPaintedText();

    /** Called with true when the editor has been shown and, through the message queue, with false
        after it was hidden. */
    std::function<void (bool)> onEditingChanged;
    /** The 0..1 hover amount of an editable label. */
    HoverAnimation hoverAnimation { *this, true };
    /** The pending flag of the marquee's next frame. */
    bool marqueeRepaintPending = false;
    /** Added to the top of the painted text area and to the editor's alignment, in px. */
    int textVerticalOffset = 0;
    /** With an empty text the label paints nothing at all. */
    bool hideWhenEmpty = false;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    /** [message thread] A click blocked while editing commits the edit; the click then goes on. */
    void inputAttemptWhenModal() override;

protected:
    juce::TextEditor* createEditorComponent() override;
    void editorShown (juce::TextEditor*) override;
    void editorAboutToBeHidden (juce::TextEditor*) override;
    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;

    JUCE_DECLARE_NON_COPYABLE (EllipsisLabel)
};
} // namespace wek::ui

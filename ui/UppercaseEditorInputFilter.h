#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace wek::ui
{
/** Puts every text that enters a text editor (typed or pasted) into capitals. It limits no length
    and rejects no character. Message thread only. */
class UppercaseEditorInputFilter : public juce::TextEditor::InputFilter
{
public:
    ~UppercaseEditorInputFilter() override;

    /** [message thread] The new input in capitals (uppercaseText). */
    juce::String filterNewText (juce::TextEditor&, const juce::String& newInput) override;
};
} // namespace wek::ui

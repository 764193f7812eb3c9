/*
 * An input filter that returns each new piece of editor text upper-cased through uppercaseText.
 */
#include "ui/UppercaseEditorInputFilter.h"

#include "ui/Text.h"

namespace wek::ui
{
UppercaseEditorInputFilter::~UppercaseEditorInputFilter() = default;

juce::String UppercaseEditorInputFilter::filterNewText (juce::TextEditor&, const juce::String& newInput)
{
    return uppercaseText (newInput);
}
} // namespace wek::ui

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace wek::ui
{
/** Hover help of a window: the help text of the control under the mouse. This build tracks the
    text of the component under the mouse ("controlHelp" property, else its tooltip); the strip's
    drawing comes with the hover help itself. [message thread] */
class ControlHelp
{
public:
    /** Finds the help text for the control under the mouse inside owner; repaints on a change. */
    void update (juce::Component& owner, bool enabled);
    /** Draws the help strip over owner's children. */
    void paint (juce::Graphics& g, juce::Component& owner) const;

    const juce::String& getText() const noexcept { return text; }

private:
    juce::String text;
};
} // namespace wek::ui

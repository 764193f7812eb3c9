#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace wek
{
/** The editor's size limits (and, in square mode, its aspect ratio). Applying bounds changes only
    the size: the editor keeps its place inside the host window whatever the host or a resize
    handle proposes. [message thread] */
class EditorSizeConstrainer final : public juce::ComponentBoundsConstrainer
{
public:
    void applyBoundsToComponent (juce::Component&, juce::Rectangle<int> bounds) override;
};
} // namespace wek

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class ParameterControl;

/** The animation's settings content shown in the settings panel's ANIM row (reduced form: the
    owner-facing callbacks; its parameter tiles are its ParameterControl children). */
class AnimationSettingsPanel : public juce::Component
{
public:
    AnimationSettingsPanel() { setName ("unit.animation"); }

    /** A choice tile was tapped. */
    std::function<void (ParameterControl&)> onChoiceRequested;
    /** A tile's caption was held. */
    std::function<void (ParameterControl&)> onResetRequested;
    /** A tile's value editor opened (true) or closed (false). */
    std::function<void (bool)> onEditorShownChanged;

    void resized() override
    {
        int x = 0;
        for (auto* child : getChildren())
        {
            child->setBounds (child->isVisible() ? juce::Rectangle<int> (x, 0, 80, 80) : juce::Rectangle<int>());
            if (child->isVisible())
                x += 88;
        }
    }
};

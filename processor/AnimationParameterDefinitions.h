#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace wek
{
/** One setting of the editor's background animation, as the parameter table turns it into a
    parameter; the animation panel shows its label and choices. */
struct AnimationParameterDefinition
{
    juce::String id;
    juce::String label;
    double minimum = 0.0;
    double maximum = 1.0;
    double defaultValue = 0.0;
    double step = 0.0;
    juce::StringArray choices;
    bool toggle = false;
};

/** [any thread] The seven animation settings in parameter order; built once, never changed. */
const std::vector<AnimationParameterDefinition>& animationParameterDefinitions();
} // namespace wek

#pragma once

#include <juce_graphics/juce_graphics.h>

namespace wek::ui
{
/** The state fill and 1 px inner frame shared by buttons, parameter captions, value boxes and text
    editors. A plain record built on the stack by its users. */
struct ControlAppearance
{
    /** The toggle state to show. */
    bool on = false;
    /** Hover amount, used clamped to 0..1. */
    float hover = 0.0f;
    /** Draw the white inner frame. */
    bool whiteFrame = false;
    /** Fill even when off and not hovered. */
    bool alwaysFill = true;
    /** Draw the inner frame in the state colour. */
    bool stateFrame = true;
    juce::Colour offFill, onFill, offFrame, onFrame;

    /** The look of buttons and parameter captions: dark/white fills, light/dark frames. */
    static ControlAppearance forButton (bool on, float hover, bool stateFrame);

    /** [message thread] Fills the area by state and hover, then frames it. */
    void paint (juce::Graphics& g, juce::Rectangle<int> area) const;
    /** [message thread] Draws the inner frame of an outline (the stroke is clipped to the inside). */
    void paintFrame (juce::Graphics& g, const juce::Path& outline) const;
};
} // namespace wek::ui

/*
 * Builds and paints the fill-and-frame look shared by controls. forButton fills a record with the
 * button palette. paint fills the area by state and hover, then hands a rectangular outline to
 * paintFrame, which clips to that outline so its strokes show only on the inside.
 */
#include "ui/ControlAppearance.h"

#include "ui/Palette.h"

namespace wek::ui
{
ControlAppearance ControlAppearance::forButton (bool on, float hover, bool stateFrame)
{
    ControlAppearance appearance;
    appearance.on = on;
    appearance.hover = hover;
    appearance.whiteFrame = false;
    appearance.alwaysFill = true;
    appearance.stateFrame = stateFrame;
    appearance.offFill = dark;
    appearance.onFill = white;
    appearance.offFrame = light;
    appearance.onFrame = dark;
    return appearance;
}

void ControlAppearance::paint (juce::Graphics& g, juce::Rectangle<int> area) const
{
    // Only the colour blend uses the clamped amount; the fill test below reads the raw hover.
    const auto amount = juce::jlimit (0.0f, 1.0f, hover);
    if (alwaysFill || on || hover > 0.0f)
    {
        // A hovered box that is on darkens; one that is off lightens.
        g.setColour ((on ? onFill : offFill).interpolatedWith (on ? dark : light, amount));
        g.fillRect (area);
    }

    juce::Path outline;
    outline.addRectangle (area.toFloat());
    paintFrame (g, outline);
}

void ControlAppearance::paintFrame (juce::Graphics& g, const juce::Path& outline) const
{
    // Restores the clip after the frame, so later drawing is not confined to the outline.
    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (outline);

    // A 2 px stroke clipped to the outline leaves a 1 px frame on the inside.
    const juce::PathStrokeType stroke (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    if (stateFrame)
    {
        g.setColour (on ? onFrame : offFrame);
        g.strokePath (outline, stroke);
    }
    if (whiteFrame)
    {
        g.setColour (juce::Colours::white);
        g.strokePath (outline, stroke);
    }
}
} // namespace wek::ui

#pragma once

#include <juce_graphics/juce_graphics.h>

/** How a spectrogram view puts a plot-sized, opaque picture on the screen at the least cost: one
    untransformed copy where the display allows it, with the background filled only around it.
    Message thread only. */
namespace wek::spec::plot_fill
{
/** Whether the picture goes to the screen untransformed: it is exactly as large as the plot, the
    plot lies on whole pixels and the context maps one unit to one physical pixel. Then drawing the
    picture at the plot's top left writes each pixel of the plot once, with no blend. */
bool drawsUntransformed (const juce::Graphics&, const juce::Image& picture, juce::Rectangle<float> plot);

/** Fills the area around the plot with the colour when the picture covers the plot untransformed
    and returns true; otherwise fills nothing and returns false (the caller fills everything). */
bool fillAround (juce::Graphics&, const juce::Image& picture, juce::Rectangle<float> plot, juce::Colour background);
} // namespace wek::spec::plot_fill

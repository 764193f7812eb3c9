/*
 * Decides when a plot-sized spectrogram picture can be copied to the screen unscaled and, in that
 * case, fills only the background around the plot.
 */
#include "views/SpectrogramPlotFill.h"

namespace wek::spec::plot_fill
{
bool drawsUntransformed (const juce::Graphics& g, const juce::Image& picture, juce::Rectangle<float> plot)
{
    const auto area = plot.toNearestInt();
    // Comparing the rounded area back to the plot requires the plot to lie exactly on whole
    // pixels.
    return picture.isValid() && area.toFloat() == plot && picture.getBounds() == area.withZeroOrigin()
        && g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f;
}

bool fillAround (juce::Graphics& g, const juce::Image& picture, juce::Rectangle<float> plot, juce::Colour background)
{
    if (! drawsUntransformed (g, picture, plot))
        return false;
    const juce::Graphics::ScopedSaveState state (g);
    // Excluding the plot leaves the picture's pixels to be drawn once; the saved state restores
    // the clip afterwards.
    g.excludeClipRegion (plot.toNearestInt());
    g.fillAll (background);
    return true;
}
} // namespace wek::spec::plot_fill

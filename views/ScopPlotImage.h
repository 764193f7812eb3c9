#pragma once

#include "views/ScopEnvelopeRaster.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>

namespace wek::scop
{
/** What the scope's plot shows: up to six lanes, each with up to two envelopes (one over the lane,
    or a pair in its halves), drawn over a plain background. Positions in logical px. */
struct ScopPlotScene
{
    struct Lane
    {
        juce::Rectangle<float> bounds;
        std::array<display::EnvelopeColumns, 2> columns;
        std::array<display::EnvelopeWindow, 2> windows;
        std::size_t traces = 0;
    };

    std::array<Lane, 6> lanes;
    std::size_t laneCount = 0;
    /** The plot's size: it starts at the view's top left. */
    int width = 0, height = 0;
    bool filled = true;
    juce::Colour ink, background;
};

/** The scope plot as an opaque image at the display's physical resolution, kept by its view, so a
    paint only copies it. The lanes' envelopes are drawn into it when the columns change: filled
    ones column by column through ScopEnvelopeRaster, writing only the pixels that change; outlines
    by the context after clearing the rows of each lane that held a trace. A tick repaints only the
    row bands of each lane that held or now hold a trace.
    Message thread only. */
class ScopPlotImage
{
public:
    /** [message thread] The columns changed: the next paint draws the lanes again. */
    void markChanged() noexcept { ++version; }

    /** [message thread] What a change of the columns to `scene` needs repainted, in view pixels: the
        row bands of each lane that the image's trace held when last drawn or that the scene's trace
        now holds; the whole plot when the scene's layout (size, lanes, zooms, style, colours)
        differs from the last call's or the image was never drawn. */
    juce::RectangleList<int> changedArea (const ScopPlotScene& scene);

    /** [message thread] Brings the image up to date with the scene at the context's scale and
        draws it over the plot. */
    void paint (juce::Graphics& g, const ScopPlotScene& scene);

    /** [message thread] The rows (view pixels) of a lane that can hold ink of the scene: the lane's
        traces' highest top to lowest bottom, widened for anti-aliasing and the outline's width and
        cut to the lane; empty when the lane draws nothing. */
    static juce::Range<int> inkRows (const ScopPlotScene& scene, std::size_t lane);

    /** [message thread] How often the image was drawn again since it was made (for tests). */
    std::uint64_t getRenderCount() const noexcept { return renders; }

private:
    /** Everything but the columns that decides the picture. */
    struct Layout
    {
        int width = 0, height = 0;
        bool filled = true;
        juce::Colour ink, background;
        std::size_t laneCount = 0;
        std::array<juce::Rectangle<float>, 6> bounds;
        std::array<std::array<display::EnvelopeWindow, 2>, 6> windows;
        std::array<std::size_t, 6> traces {};

        bool operator== (const Layout& other) const noexcept;
    };
    static Layout layoutOf (const ScopPlotScene& scene);
    void render (const ScopPlotScene& scene, float scale);

    juce::Image image;
    float imageScale = 0.0f;
    Layout imageLayout, tickLayout;
    bool tickLayoutKnown = false;
    std::uint64_t version = 1, imageVersion = 0, renders = 0;
    /** Per lane, the rows (view pixels) that may hold ink in the image. */
    std::array<juce::Range<int>, 6> drawnRows;
    display::ScopEnvelopeRaster raster;
    /** What each lane's filled traces left in the image. */
    std::array<std::array<display::ScopEnvelopeRaster::ColumnMemory, 2>, 6> memories;
    std::vector<display::ColumnSpan> scratch;
};
} // namespace wek::scop

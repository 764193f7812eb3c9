#pragma once

#include "views/CurveRaster.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>
#include <vector>

namespace wek::corr::display
{
/** The correlation plot's curves over their background, kept in an image at the display's physical
    resolution. Each curve is a polyline whose x never goes back (a function of frequency), filled
    down to the plot's bottom edge when fills are on, then outlined 1 logical pixel wide. A column of
    the picture depends only on the parts of the curves inside it, so when a new frame moves the
    curves the picture draws again only the columns they moved in, and there only the rows between
    their old and new places; a change of anything else draws it whole. Message thread only. */
class CorrPlotPicture
{
public:
    /** One curve: points in logical coordinates of the plot, x never going back; the fill colour
        is blended over what lies beneath (opaque to write it). */
    struct Curve
    {
        std::vector<juce::Point<float>> points;
        juce::Colour stroke, fill;
    };

    /** What the picture shows: a plot of width x height logical pixels in the background colour
        and, in order, curveCount curves. */
    struct Scene
    {
        float width = 0.0f, height = 0.0f;
        juce::Colour background;
        bool filled = false;
        int curveCount = 0;
        std::array<Curve, 2> curves;

        /** Whether the two scenes are the same but for the heights (y) of their curves' points. */
        bool differsAtMostInHeights (const Scene& other) const noexcept;
    };

    /** [message thread] Brings the picture to a scene at a display scale (physical pixels per
        logical pixel), drawing again only what changed since the last update (see the class). */
    void update (const Scene& scene, float scale);

    /** [message thread] Draws the picture with its top left corner at the context's origin, on the
        physical pixel grid, in strips of stripWidth logical columns. */
    void draw (juce::Graphics& g, int stripWidth = 16) const;

    /** [message thread] Adds to areas (logical, in strips of stripWidth columns) rectangles outside
        of which the pictures of two scenes that differ at most in heights are the same at any
        scale. */
    static void addChangedAreas (const Scene& before, const Scene& after, juce::RectangleList<int>& areas,
                                 int stripWidth = 16);

    /** [message thread] The picture at the scale of the last update (invalid before the first). */
    const juce::Image& getImage() const noexcept { return image; }
    /** [message thread] The image pixels the last update drew. */
    std::int64_t getPixelsDrawnLastUpdate() const noexcept { return pixelsDrawn; }

private:
    juce::Image image;
    float imageScale = 0.0f;
    Scene shown;
    bool valid = false;
    std::int64_t pixelsDrawn = 0;

    spec::display::CurveRaster raster;
    spec::display::CurveShape runShape;
    /** Per image column, the rows to draw again (empty: the column stays). */
    std::vector<juce::Range<int>> redraw;
    std::vector<bool> changedScratch;
    /** The curves' points in image pixels. */
    std::array<std::vector<juce::Point<float>>, 2> placed;

    void markChangedColumns (const Scene& scene, float scale);
    void drawColumns (const Scene& scene, float scale);
    void fillColumn (juce::Image::BitmapData& pixels, int column, juce::Range<int> rows, const std::vector<juce::Point<float>>& points,
                     std::size_t& cursor, float floorY, juce::PixelARGB colour) const;
    void strokeRun (juce::Image::BitmapData& pixels, int left, int right, juce::Range<int> rows, const Curve& curve, float scale);
};
} // namespace wek::corr::display

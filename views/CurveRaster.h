#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <vector>

namespace wek::spec::display
{
/** The anti-aliased shape of one spectrum curve in logical coordinates. Both parts are functions of
    x (their points never go back in x), so they are drawn as one vertical span per pixel column. */
struct CurveShape
{
    /** The outline's points, run after run; each run is a polyline stroked 1 logical pixel wide with
        butt ends. */
    std::vector<juce::Point<float>> outline;
    /** One past the last point of each run in outline. */
    std::vector<std::size_t> runEnds;
    /** The top edge of the fill, first point to last; the fill is the region between it and
        fillFloor. Empty when there is no fill. */
    std::vector<juce::Point<float>> fillEdge;
    /** The bottom of the fill (logical y). */
    float fillFloor = 0.0f;

    bool isEmpty() const noexcept { return outline.empty() && fillEdge.empty(); }
};

/** Where a shape lands in an image: a logical point p goes to the physical pixel position
    p * scale - origin, and nothing is drawn outside clip (in image pixels). */
struct RasterPlacement
{
    float scale = 1.0f;
    juce::Point<float> origin;
    juce::Rectangle<int> clip;
};

/** [message thread] Draws a curve into an ARGB image's pixels: the fill in the fill colour, then the
    outline in the stroke colour on top, each pixel blended with its exact covered area (in 1/256
    steps, the levels JUCE's software renderer blends with), column by column. The fill's area is
    the polygon under its edge; the outline's is a band 1 logical pixel thick across its direction,
    cut off 1/2 pixel beyond each segment's ends in y, so a steep spike gets no whiskers. Pixels
    are blended as JUCE's solid fills blend them (premultiplied, juce::PixelARGB::blend). The
    scratch buffers are reused between calls. */
class CurveRaster
{
public:
    /** A band of columns of the last draw (image x left..right): the rows written there, and the
        first row of its solid part, from which down to the fill's floor every pixel of the band is
        fully covered by the fill. */
    struct Strip
    {
        int left = 0, right = 0;
        juce::Range<int> written;
        int solidFrom = 0;
    };

    /** [message thread] Draws the shape; a fully transparent colour skips its part. With a strip
        width above 0 the fill's solid parts, down to the last row wholly above the floor, are left
        out for the caller to fill (getStrips, getSolidEnd); with 0 everything is drawn and one
        strip spans the clip. */
    void draw (juce::Image::BitmapData& pixels, const RasterPlacement& placement, const CurveShape& shape,
               juce::Colour stroke, juce::Colour fill, int solidStripWidth = 0);

    /** [message thread] The strips of the last draw, left to right. */
    const std::vector<Strip>& getStrips() const noexcept { return strips; }
    /** [message thread] The end (exclusive) of the solid rows the last draw left out. */
    int getSolidEnd() const noexcept { return solidEnd; }

private:
    std::vector<float> cover, full;
    /** Per column of the clip: the first row of the fill's solid part (the floor's row when none). */
    std::vector<int> solidTops;
    std::vector<Strip> strips;
    int stripWidth = 0, stripOrigin = 0, solidEnd = 0;

    void drawFill (juce::Image::BitmapData& pixels, const RasterPlacement& placement, const CurveShape& shape,
                   juce::PixelARGB colour, juce::Rectangle<int> clip);
    void drawOutline (juce::Image::BitmapData& pixels, const RasterPlacement& placement, const CurveShape& shape,
                      juce::PixelARGB colour, juce::Rectangle<int> clip);
    void noteRows (int column, int top, int bottom) noexcept;
};
} // namespace wek::spec::display

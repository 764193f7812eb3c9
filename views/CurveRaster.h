#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <span>
#include <vector>

namespace wek::spec::display
{
/** The anti-aliased shape of one spectrum curve in logical coordinates. Both parts are functions of
    x (their points never go back in x). */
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

/** [message thread] Draws the outline of a curve into an ARGB image's pixels, column by column:
    the parts of a column whose slope is at most 1 as one vertical span from the centre line's
    highest to its lowest point there, widened so that it holds the ink of a band 1 logical pixel
    thick across the line (a level line covers its thickness exactly); steeper parts as the exact
    covered area of that band in each pixel, so a steep flank spreads over neighbouring columns as a
    general renderer spreads it. The band stops half a pixel beyond each segment's ends in y, so a
    spike gets no whiskers. Coverage becomes a level in 1/256 steps and pixels are blended as JUCE's
    solid fills blend them (premultiplied, juce::PixelARGB::blend). Scratch buffers are reused. */
class CurveRaster
{
public:
    /** A band of columns of the last draw (image x left..right) and the rows written there. */
    struct Strip
    {
        int left = 0, right = 0;
        juce::Range<int> written;
    };

    /** [message thread] Draws the outline in a colour (nothing when it is fully transparent). The
        written rows are noted per strip of stripWidth columns (0: one strip spans the clip). */
    void draw (juce::Image::BitmapData& pixels, const RasterPlacement& placement, const CurveShape& shape,
               juce::Colour stroke, int stripWidth = 0);

    /** One curve of drawAll: its outline (kept alive by the caller), placement and colour. */
    struct Curve
    {
        RasterPlacement placement;
        const CurveShape* shape = nullptr;
        juce::Colour stroke;
    };

    /** [message thread] Draws the curves in order with exactly the pixels that drawing them one by
        one gives, but a band of passWidth columns at a time through all of them, so that a band's
        pixels stay in the cache while every curve is drawn into them. The outlines' points must
        never go back in x. The written rows are noted per band of passWidth columns over the
        union of the curves' clips. */
    void drawAll (juce::Image::BitmapData& pixels, std::span<const Curve> curves, int passWidth = 32);

    /** [message thread] The strips of the last draw, left to right. */
    const std::vector<Strip>& getStrips() const noexcept { return strips; }

private:
    std::vector<float> cover;
    std::vector<Strip> strips;
    int stripWidth = 0, stripOrigin = 0;
    Strip* noted = nullptr;
    /** Per run of each curve of drawAll, the first segment not yet drawn to its end. */
    std::vector<std::size_t> resume;

    void prepare (juce::Rectangle<int> area, int stripWidthToUse);
    /** Draws the parts of an outline in the columns of clip; resumeAt holds, per run, the index of
        the end point of the first segment to look at, and is moved past the segments finished. */
    void drawOutline (juce::Image::BitmapData& pixels, const RasterPlacement& placement, const CurveShape& shape,
                      juce::PixelARGB colour, juce::Rectangle<int> clip, std::size_t* resumeAt);
    void noteRows (int column, int top, int bottom) noexcept;
};
} // namespace wek::spec::display

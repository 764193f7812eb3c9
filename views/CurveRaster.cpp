#include "views/CurveRaster.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace wek::spec::display
{
namespace
{
/** The integral of clamp (q, 0, height) from 0 to q, without branches (they would be mispredicted
    row after row). */
inline float clampedIntegral (float q, float height) noexcept
{
    const auto inside = std::min (std::max (q, 0.0f), height);
    return 0.5f * inside * inside + height * std::max (q - height, 0.0f);
}

/** Blends a colour over a pixel with the level JUCE's renderer gives a covered area: 1/256 steps,
    255 and above drawn in full. */
inline void blendCovered (juce::PixelARGB& pixel, juce::PixelARGB colour, float coverage) noexcept
{
    const auto level = (int) (coverage * 256.0f + 0.5f);
    if (level >= 255)
        pixel.blend (colour);
    else if (level > 0)
        pixel.blend (colour, (juce::uint32) level);
}

/** One part of a segment inside one pixel column: x0..x1 with the centre line at y0..y1, of a
    segment whose ends lie at rows low..high and whose slope is dy/dx (all physical). */
struct Piece
{
    int column;
    double x0, x1, y0, y1, low, high, slope;
};

/** Calls use (piece) for every part of the polyline inside one pixel column of left..right, in
    the order of the columns. */
template <typename Use>
void forEachPiece (const juce::Point<float>* points, std::size_t count, const RasterPlacement& placement, int left,
                   int right, Use&& use)
{
    const auto place = [&placement] (juce::Point<float> p)
    {
        return std::pair { (double) p.x * placement.scale - placement.origin.x,
                           (double) p.y * placement.scale - placement.origin.y };
    };
    for (std::size_t i = 1; i < count; ++i)
    {
        const auto [ax, ay] = place (points[i - 1]);
        const auto [bx, by] = place (points[i]);
        if (! (bx > ax))
            continue;
        const auto slope = (by - ay) / (bx - ax);
        const auto end = std::min (bx, (double) right);
        for (auto x0 = std::max (ax, (double) left); x0 < end;)
        {
            const auto column = (int) std::floor (x0);
            const auto x1 = std::min ((double) column + 1.0, end);
            use (Piece { column, x0, x1, ay + slope * (x0 - ax), ay + slope * (x1 - ax), std::min (ay, by),
                         std::max (ay, by), slope });
            x0 = x1;
        }
    }
}

/** Adds a piece's covered area of each row in rows to cover (indexed from row `first`): the area
    between rows clamped to low..high of the band from the centre line - offset to the centre line -
    offset + height, times the piece's width. */
void addBand (std::vector<float>& cover, int first, juce::Range<int> rows, const Piece& piece, double offset,
              double height, double low, double high)
{
    // In single precision relative to the first row, where every value is small.
    const auto base = (double) rows.getStart();
    const auto width = (float) (piece.x1 - piece.x0);
    const auto y0 = (float) (piece.y0 - base - offset), y1 = (float) (piece.y1 - base - offset);
    const auto bandHeight = (float) std::min (height, 1.0e9);
    const auto lowest = (float) std::max (low - base, -1.0e9), highest = (float) std::min (high - base, 1.0e9);
    const auto rise = y0 - y1;
    const auto flat = std::abs (rise) < 1.0e-6f;
    // The mean over the piece of clamp (y - centre + offset, 0, height), the centre line running
    // linearly from y0 to y1: the difference of the integrals at the ends over their distance.
    const auto scaleBy = flat ? width : width / rise;
    const auto middle = 0.5f * (y0 + y1);
    const auto area = [&] (float y)
    {
        const auto clamped = std::clamp (y, lowest, highest);
        if (flat)
            return scaleBy * std::clamp (clamped - middle, 0.0f, bandHeight);
        return scaleBy * (clampedIntegral (clamped - y1, bandHeight) - clampedIntegral (clamped - y0, bandHeight));
    };
    auto previous = area (0.0f);
    auto* out = cover.data() + (rows.getStart() - first);
    const auto count = rows.getLength();
    for (auto i = 1; i <= count; ++i)
    {
        const auto next = area ((float) i);
        *out++ += next - previous;
        previous = next;
    }
}
} // namespace

void CurveRaster::noteRows (int column, int top, int bottom) noexcept
{
    if (top >= bottom)
        return;
    auto& strip = strips[stripWidth > 0 ? (std::size_t) ((column - stripOrigin) / stripWidth) : 0];
    strip.written = strip.written.isEmpty() ? juce::Range<int> (top, bottom) : strip.written.getUnionWith ({ top, bottom });
}

void CurveRaster::draw (juce::Image::BitmapData& pixels, const RasterPlacement& placement, const CurveShape& shape,
                        juce::Colour stroke, int stripWidthToUse)
{
    strips.clear();
    jassert (pixels.pixelFormat == juce::Image::ARGB);
    const auto clip = placement.clip.getIntersection ({ 0, 0, pixels.width, pixels.height });
    if (clip.isEmpty() || pixels.pixelFormat != juce::Image::ARGB)
        return;

    stripWidth = std::max (0, stripWidthToUse);
    stripOrigin = clip.getX();
    const auto span = stripWidth > 0 ? stripWidth : clip.getWidth();
    for (auto left = clip.getX(); left < clip.getRight(); left += span)
        strips.push_back ({ left, std::min (left + span, clip.getRight()), {} });

    if (cover.size() < (std::size_t) clip.getHeight() + 1)
        cover.assign ((std::size_t) clip.getHeight() + 1, 0.0f);
    if (shape.outline.size() > 1 && ! stroke.isTransparent())
        drawOutline (pixels, placement, shape, stroke.getPixelARGB(), clip);
}

void CurveRaster::drawOutline (juce::Image::BitmapData& pixels, const RasterPlacement& placement,
                               const CurveShape& shape, juce::PixelARGB colour, juce::Rectangle<int> clip)
{
    // A column's level parts (slope up to steepSlope) make one vertical span: the centre line's
    // highest to lowest point there, widened above and below so that the span holds as much ink as
    // the band 1 logical pixel thick across the line. Steep parts, whose ink a renderer spreads
    // over neighbouring rows and columns, get the exact covered area of that band in each pixel.
    constexpr float steepSlope = 1.0f;
    const auto thickness = placement.scale;
    const auto halfWidth = 0.5 * thickness;
    const auto first = clip.getY(), last = clip.getBottom();
    const auto left = (float) clip.getX(), right = (float) clip.getRight();
    auto column = std::numeric_limits<int>::min();
    float highest = 0.0f, lowest = 0.0f, ink = 0.0f, width = 0.0f;
    auto exactTop = last, exactEnd = first;

    const auto flush = [&]
    {
        if (column == std::numeric_limits<int>::min())
            return;
        auto spanTop = 0.0f, spanBottom = 0.0f;
        auto startRow = exactTop, endRow = exactEnd;
        if (width > 0.0f)
        {
            const auto grow = std::clamp (0.5f * (ink / width - (lowest - highest)), 0.0f, 0.5f * thickness);
            spanTop = highest - grow;
            spanBottom = lowest + grow;
            startRow = std::min (startRow, std::clamp ((int) std::floor (spanTop), first, last));
            endRow = std::max (endRow, std::clamp ((int) std::ceil (spanBottom), first, last));
        }
        auto* pixel = pixels.getPixelPointer (column, startRow);
        for (auto row = startRow; row < endRow; ++row, pixel += pixels.lineStride)
        {
            auto& exact = cover[(std::size_t) (row - first)];
            const auto spanned = std::max (0.0f, std::min (spanBottom, (float) row + 1.0f) - std::max (spanTop, (float) row));
            blendCovered (*reinterpret_cast<juce::PixelARGB*> (pixel), colour, exact + width * spanned);
            exact = 0.0f;
        }
        noteRows (column, startRow, endRow);
        ink = width = 0.0f;
        exactTop = last;
        exactEnd = first;
    };

    std::size_t begin = 0;
    for (const auto runEnd : shape.runEnds)
    {
        for (auto i = begin + 1; i < runEnd; ++i)
        {
            const auto a = shape.outline[i - 1] * placement.scale - placement.origin;
            const auto b = shape.outline[i] * placement.scale - placement.origin;
            if (! (b.x > a.x))
                continue;
            const auto slope = (b.y - a.y) / (b.x - a.x);
            const auto steep = std::abs (slope) > steepSlope;
            const auto inkPerWidth = thickness * std::sqrt (1.0f + slope * slope);
            const auto stopX = std::min (b.x, right);
            // Across the line the band is 1 logical pixel thick: down a column that is 1 / cos of
            // its angle. It ends half a pixel beyond the segment's ends in y.
            const auto half = 0.5 * inkPerWidth;
            const auto low = (double) std::min (a.y, b.y) - halfWidth, high = (double) std::max (a.y, b.y) + halfWidth;

            for (auto x0 = std::max (a.x, left); x0 < stopX;)
            {
                const auto pieceColumn = (int) std::floor (x0);
                const auto x1 = std::min ((float) pieceColumn + 1.0f, stopX);
                const auto y0 = a.y + slope * (x0 - a.x), y1 = a.y + slope * (x1 - a.x);
                if (pieceColumn != column)
                {
                    flush();
                    column = pieceColumn;
                }
                if (steep)
                {
                    const auto start = std::clamp ((int) std::floor (std::max (low, std::min (y0, y1) - half)), first, last);
                    const auto stop = std::clamp ((int) std::ceil (std::min (high, std::max (y0, y1) + half)), first, last);
                    if (start < stop)
                    {
                        addBand (cover, first, { start, stop }, { pieceColumn, x0, x1, y0, y1, low, high, slope }, half,
                                 2.0 * half, low, high);
                        exactTop = std::min (exactTop, start);
                        exactEnd = std::max (exactEnd, stop);
                    }
                }
                else
                {
                    highest = width > 0.0f ? std::min ({ highest, y0, y1 }) : std::min (y0, y1);
                    lowest = width > 0.0f ? std::max ({ lowest, y0, y1 }) : std::max (y0, y1);
                    ink += (x1 - x0) * inkPerWidth;
                    width += x1 - x0;
                }
                x0 = x1;
            }
        }
        // A run's end column is finished before the next run starts, which may share it.
        flush();
        column = std::numeric_limits<int>::min();
        begin = runEnd;
    }
}
} // namespace wek::spec::display

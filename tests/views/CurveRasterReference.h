#pragma once

#include "views/CurveRaster.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace wek::test
{
/** The outline of a curve drawn the plain way, as the raster defines it: each segment cut at the
    pixel column edges into pieces; a column's pieces with slope up to 1 make one span from their
    highest to their lowest point, widened so that it holds their band's ink; steeper pieces add the
    band's exact covered area row by row; then each pixel of the column is blended once. It keeps
    the raster's single-precision arithmetic step for step, so the raster, however it is arranged
    for speed, must give the same bytes. Returns the rows written in each strip of stripWidth
    columns (0: one strip over the clip). */
inline std::vector<juce::Range<int>> referenceCurveRaster (juce::Image::BitmapData& pixels,
                                                           const spec::display::RasterPlacement& placement,
                                                           const spec::display::CurveShape& shape, juce::Colour stroke,
                                                           int stripWidth = 0)
{
    const auto clip = placement.clip.getIntersection ({ 0, 0, pixels.width, pixels.height });
    if (clip.isEmpty())
        return {};
    const auto stripSpan = stripWidth > 0 ? stripWidth : clip.getWidth();
    std::vector<juce::Range<int>> written ((std::size_t) ((clip.getWidth() + stripSpan - 1) / stripSpan));
    if (shape.outline.size() < 2 || stroke.isTransparent())
        return written;

    const auto colour = stroke.getPixelARGB();
    const auto thickness = placement.scale;
    const auto first = clip.getY(), last = clip.getBottom();
    const auto left = (float) clip.getX(), right = (float) clip.getRight();

    // What one pixel column has gathered: the level pieces' extent, ink and width, and the steep
    // pieces' covered area per row.
    struct Column
    {
        int x = std::numeric_limits<int>::min();
        float highest = 0.0f, lowest = 0.0f, ink = 0.0f, width = 0.0f;
        std::vector<float> exact;
        int exactTop = 0, exactEnd = 0;
    } column;
    column.exact.assign ((std::size_t) clip.getHeight(), 0.0f);
    column.exactTop = last;
    column.exactEnd = first;

    const auto flush = [&]
    {
        if (column.x == std::numeric_limits<int>::min())
            return;
        auto spanTop = 0.0f, spanBottom = 0.0f;
        auto startRow = column.exactTop, endRow = column.exactEnd;
        if (column.width > 0.0f)
        {
            const auto grow = std::clamp (0.5f * (column.ink / column.width - (column.lowest - column.highest)), 0.0f,
                                          0.5f * thickness);
            spanTop = column.highest - grow;
            spanBottom = column.lowest + grow;
            startRow = std::min (startRow, std::clamp ((int) std::floor (spanTop), first, last));
            endRow = std::max (endRow, std::clamp ((int) std::ceil (spanBottom), first, last));
        }
        for (auto row = startRow; row < endRow; ++row)
        {
            const auto spanned = std::max (0.0f, std::min (spanBottom, (float) row + 1.0f) - std::max (spanTop, (float) row));
            const auto coverage = column.exact[(std::size_t) (row - first)] + column.width * spanned;
            const auto level = (int) (coverage * 256.0f + 0.5f);
            auto& pixel = *reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (column.x, row));
            if (level >= 255)
                pixel.blend (colour);
            else if (level > 0)
                pixel.blend (colour, (juce::uint32) level);
        }
        if (startRow < endRow)
        {
            auto& rows = written[(std::size_t) ((column.x - clip.getX()) / stripSpan)];
            rows = rows.isEmpty() ? juce::Range<int> (startRow, endRow) : rows.getUnionWith ({ startRow, endRow });
        }
        std::fill (column.exact.begin(), column.exact.end(), 0.0f);
        column.ink = column.width = 0.0f;
        column.exactTop = last;
        column.exactEnd = first;
    };

    // The exact area of the band between the lines centre - half and centre + half, clipped to
    // rows low..high, in each row of one steep piece: the difference of the integrals of
    // clamp (y - centre + half, 0, height) at the row's edges.
    const auto addBand = [&] (int start, int stop, float x0, float x1, float y0In, float y1In, double half, double low,
                              double high)
    {
        const auto base = (double) start;
        const auto width = (float) ((double) x1 - (double) x0);
        const auto y0 = (float) ((double) y0In - base - half), y1 = (float) ((double) y1In - base - half);
        const auto bandHeight = (float) std::min (2.0 * half, 1.0e9);
        const auto lowest = (float) std::max (low - base, -1.0e9), highest = (float) std::min (high - base, 1.0e9);
        const auto rise = y0 - y1;
        const auto flat = std::abs (rise) < 1.0e-6f;
        const auto scaleBy = flat ? width : width / rise;
        const auto middle = 0.5f * (y0 + y1);
        const auto integral = [bandHeight] (float q)
        {
            const auto inside = std::min (std::max (q, 0.0f), bandHeight);
            return 0.5f * inside * inside + bandHeight * std::max (q - bandHeight, 0.0f);
        };
        const auto area = [&] (float y)
        {
            const auto clamped = std::clamp (y, lowest, highest);
            if (flat)
                return scaleBy * std::clamp (clamped - middle, 0.0f, bandHeight);
            return scaleBy * (integral (clamped - y1) - integral (clamped - y0));
        };
        for (auto row = start; row < stop; ++row)
            column.exact[(std::size_t) (row - first)] += area ((float) (row - start + 1)) - area ((float) (row - start));
        column.exactTop = std::min (column.exactTop, start);
        column.exactEnd = std::max (column.exactEnd, stop);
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
            const auto inkPerWidth = thickness * std::sqrt (1.0f + slope * slope);
            const auto half = 0.5 * inkPerWidth;
            const auto low = (double) std::min (a.y, b.y) - 0.5 * thickness;
            const auto high = (double) std::max (a.y, b.y) + 0.5 * thickness;
            const auto stopX = std::min (b.x, right);
            for (auto x0 = std::max (a.x, left); x0 < stopX;)
            {
                const auto x = (int) std::floor (x0);
                const auto x1 = std::min ((float) x + 1.0f, stopX);
                const auto y0 = a.y + slope * (x0 - a.x), y1 = a.y + slope * (x1 - a.x);
                if (x != column.x)
                {
                    flush();
                    column.x = x;
                }
                if (std::abs (slope) > 1.0f)
                {
                    const auto start = std::clamp ((int) std::floor (std::max (low, std::min (y0, y1) - half)), first, last);
                    const auto stop = std::clamp ((int) std::ceil (std::min (high, std::max (y0, y1) + half)), first, last);
                    if (start < stop)
                        addBand (start, stop, x0, x1, y0, y1, half, low, high);
                }
                else
                {
                    column.highest = column.width > 0.0f ? std::min ({ column.highest, y0, y1 }) : std::min (y0, y1);
                    column.lowest = column.width > 0.0f ? std::max ({ column.lowest, y0, y1 }) : std::max (y0, y1);
                    column.ink += (x1 - x0) * inkPerWidth;
                    column.width += x1 - x0;
                }
                x0 = x1;
            }
        }
        flush();
        column.x = std::numeric_limits<int>::min();
        begin = runEnd;
    }
    return written;
}
} // namespace wek::test

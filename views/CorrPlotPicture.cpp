#include "views/CorrPlotPicture.h"

#include <algorithm>
#include <cmath>

namespace wek::corr::display
{
namespace
{
/** The integral of clamp (t, 0, 1) from 0 to q. */
inline double rampIntegral (double q) noexcept
{
    const auto inside = std::clamp (q, 0.0, 1.0);
    return 0.5 * inside * inside + std::max (q - 1.0, 0.0);
}

/** Blends a colour over a pixel at the level a renderer gives a covered area: 1/256 steps, 255
    and above drawn in full. */
inline void blendCovered (juce::PixelARGB& pixel, juce::PixelARGB colour, double coverage) noexcept
{
    const auto level = (int) (coverage * 256.0 + 0.5);
    if (level >= 255)
        pixel.blend (colour);
    else if (level > 0)
        pixel.blend (colour, (juce::uint32) level);
}

/** Calls use (before[i - 1], before[i], after[i - 1], after[i]) for each segment i of the scenes'
    curves whose height differs between them (the scenes differ at most in heights). */
template <typename Use>
void forEachMovedSegment (const CorrPlotPicture::Scene& before, const CorrPlotPicture::Scene& after, Use&& use)
{
    for (int k = 0; k < after.curveCount; ++k)
    {
        const auto& old = before.curves[(std::size_t) k].points;
        const auto& now = after.curves[(std::size_t) k].points;
        for (std::size_t i = 1; i < now.size(); ++i)
            if (old[i - 1].y != now[i - 1].y || old[i].y != now[i].y)
                use (old[i - 1], old[i], now[i - 1], now[i]);
    }
}

/** Calls use (x0, x1, y0, y1) for each part of the polyline (points in image pixels, x never going
    back) inside the column left..left + 1, the polyline running from (x0, y0) to (x1, y1) there.
    cursor is the first segment that can reach the column; columns are visited left to right. */
template <typename Use>
void forEachPiece (const std::vector<juce::Point<float>>& points, std::size_t& cursor, float left, Use&& use)
{
    const auto right = left + 1.0f;
    while (cursor + 1 < points.size() && points[cursor + 1].x <= left)
        ++cursor;
    for (auto i = cursor + 1; i < points.size() && points[i - 1].x < right; ++i)
    {
        const auto a = points[i - 1], b = points[i];
        if (! (b.x > a.x))
            continue;
        const auto x0 = std::max (a.x, left), x1 = std::min (b.x, right);
        if (! (x1 > x0))
            continue;
        const auto slope = (double) (b.y - a.y) / (double) (b.x - a.x);
        use ((double) x0, (double) x1, a.y + slope * (x0 - a.x), a.y + slope * (x1 - a.x));
    }
}
} // namespace

bool CorrPlotPicture::Scene::differsAtMostInHeights (const Scene& other) const noexcept
{
    if (width != other.width || height != other.height || background != other.background || filled != other.filled
        || curveCount != other.curveCount)
        return false;
    for (int k = 0; k < curveCount; ++k)
    {
        const auto& a = curves[(std::size_t) k];
        const auto& b = other.curves[(std::size_t) k];
        if (a.stroke != b.stroke || a.fill != b.fill || a.points.size() != b.points.size())
            return false;
        for (std::size_t i = 0; i < a.points.size(); ++i)
            if (a.points[i].x != b.points[i].x)
                return false;
    }
    return true;
}

void CorrPlotPicture::update (const Scene& scene, float scale)
{
    pixelsDrawn = 0;
    if (! (scene.width > 0.0f && scene.height > 0.0f && scale > 0.0f))
    {
        valid = false;
        return;
    }
    const auto width = std::max (1, (int) std::ceil (scene.width * scale));
    const auto height = std::max (1, (int) std::ceil (scene.height * scale));
    const auto sized = image.isValid() && image.getWidth() == width && image.getHeight() == height;
    if (! sized)
        image = juce::Image (juce::Image::ARGB, width, height, false, juce::SoftwareImageType());

    if (! sized || ! valid || scale != imageScale || ! shown.differsAtMostInHeights (scene))
        redraw.assign ((std::size_t) width, { 0, height });
    else
        markChangedColumns (scene, scale);

    drawColumns (scene, scale);
    shown = scene;
    imageScale = scale;
    valid = true;
}

void CorrPlotPicture::markChangedColumns (const Scene& scene, float scale)
{
    const auto width = image.getWidth(), height = image.getHeight();
    redraw.assign ((std::size_t) width, {});
    const auto columnsOf = [scale, width] (float a, float b)
    {
        // One column more on each side than the segment reaches: what a column shows depends only
        // on the curves inside it, the margin only guards against rounding.
        return juce::Range<int> (std::clamp ((int) std::floor (std::min (a, b) * scale) - 1, 0, width),
                                 std::clamp ((int) std::ceil (std::max (a, b) * scale) + 1, 0, width));
    };

    // Columns where a segment of some curve moved.
    std::vector<bool>& changed = changedScratch;
    changed.assign ((std::size_t) width, false);
    auto any = false;
    forEachMovedSegment (shown, scene, [&] (auto, auto, juce::Point<float> from, juce::Point<float> to)
    {
        const auto columns = columnsOf (from.x, to.x);
        for (auto c = columns.getStart(); c < columns.getEnd(); ++c)
            changed[(std::size_t) c] = true;
        any = true;
    });
    if (! any)
        return;

    // In such a column, the rows every curve reaches there, before and after: the fills change only
    // between the old and the new edge, and each outline is drawn again whole.
    const auto half = 0.5f * scale;
    for (int k = 0; k < scene.curveCount; ++k)
    {
        const auto& before = shown.curves[(std::size_t) k].points;
        const auto& after = scene.curves[(std::size_t) k].points;
        for (std::size_t i = 1; i < after.size(); ++i)
        {
            const auto columns = columnsOf (after[i - 1].x, after[i].x);
            const auto top = std::min ({ before[i - 1].y, before[i].y, after[i - 1].y, after[i].y });
            const auto bottom = std::max ({ before[i - 1].y, before[i].y, after[i - 1].y, after[i].y });
            const juce::Range<int> rows (std::clamp ((int) std::floor (top * scale - half) - 1, 0, height),
                                         std::clamp ((int) std::ceil (bottom * scale + half) + 1, 0, height));
            for (auto c = columns.getStart(); c < columns.getEnd(); ++c)
            {
                if (! changed[(std::size_t) c] || rows.isEmpty())
                    continue;
                auto& column = redraw[(std::size_t) c];
                column = column.isEmpty() ? rows : column.getUnionWith (rows);
            }
        }
    }
}

void CorrPlotPicture::drawColumns (const Scene& scene, float scale)
{
    const auto width = image.getWidth();
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
    const auto background = scene.background.getPixelARGB();
    for (int c = 0; c < width; ++c)
    {
        const auto rows = redraw[(std::size_t) c];
        auto* pixel = pixels.getPixelPointer (c, rows.getStart());
        for (auto r = rows.getStart(); r < rows.getEnd(); ++r, pixel += pixels.lineStride)
            *reinterpret_cast<juce::PixelARGB*> (pixel) = background;
        pixelsDrawn += rows.getLength();
    }
    if (pixelsDrawn == 0)
        return;

    const auto floorY = scene.height * scale;
    for (int k = 0; k < scene.curveCount; ++k)
    {
        const auto& curve = scene.curves[(std::size_t) k];
        if (curve.points.size() < 2)
            continue;
        auto& points = placed[(std::size_t) k];
        points.resize (curve.points.size());
        for (std::size_t i = 0; i < points.size(); ++i)
            points[i] = curve.points[i] * scale;

        if (scene.filled && ! curve.fill.isTransparent())
        {
            std::size_t cursor = 0;
            const auto fill = curve.fill.getPixelARGB();
            for (int c = 0; c < width; ++c)
                if (! redraw[(std::size_t) c].isEmpty())
                    fillColumn (pixels, c, redraw[(std::size_t) c], points, cursor, floorY, fill);
        }
        if (curve.stroke.isTransparent())
            continue;
        // The outline run by run of neighbouring columns drawn again; in each column it stays inside
        // the rows drawn again there, so no pixel gets it twice.
        for (int c = 0; c < width;)
        {
            if (redraw[(std::size_t) c].isEmpty())
            {
                ++c;
                continue;
            }
            auto rows = redraw[(std::size_t) c];
            auto end = c + 1;
            for (; end < width && ! redraw[(std::size_t) end].isEmpty(); ++end)
                rows = rows.getUnionWith (redraw[(std::size_t) end]);
            strokeRun (pixels, c, end, rows, curve, scale);
            c = end;
        }
    }
}

void CorrPlotPicture::fillColumn (juce::Image::BitmapData& pixels, int column, juce::Range<int> rows,
                                  const std::vector<juce::Point<float>>& points, std::size_t& cursor, float floorY,
                                  juce::PixelARGB colour) const
{
    // The fill is the area between the polyline and floorY; a pixel gets the share of it that it
    // covers: in each piece of the column, the integral over x of the clamped depth of the row's
    // bottom below the line.
    auto covered = 0.0, highest = 1.0e30, lowest = -1.0e30;
    forEachPiece (points, cursor, (float) column, [&] (double x0, double x1, double y0, double y1)
    {
        covered += x1 - x0;
        highest = std::min ({ highest, y0, y1 });
        lowest = std::max ({ lowest, y0, y1 });
    });
    if (covered <= 0.0)
        return;

    const auto edgeStart = std::clamp ((int) std::floor (highest), rows.getStart(), rows.getEnd());
    const auto edgeEnd = std::clamp ((int) std::ceil (lowest), edgeStart, rows.getEnd());
    auto* pixel = pixels.getPixelPointer (column, edgeStart);
    for (auto r = edgeStart; r < rows.getEnd(); ++r, pixel += pixels.lineStride)
    {
        auto coverage = covered;
        if (r < edgeEnd)
        {
            coverage = 0.0;
            auto pieceCursor = cursor;
            forEachPiece (points, pieceCursor, (float) column, [&] (double x0, double x1, double y0, double y1)
            {
                const auto bottom = (double) r + 1.0;
                if (std::abs (y1 - y0) < 1.0e-9)
                    coverage += (x1 - x0) * std::clamp (bottom - y0, 0.0, 1.0);
                else
                    coverage += (x1 - x0) / (y1 - y0) * (rampIntegral (bottom - y0) - rampIntegral (bottom - y1));
            });
        }
        coverage -= covered * std::clamp ((double) r + 1.0 - (double) floorY, 0.0, 1.0);
        blendCovered (*reinterpret_cast<juce::PixelARGB*> (pixel), colour, coverage);
    }
}

void CorrPlotPicture::strokeRun (juce::Image::BitmapData& pixels, int left, int right, juce::Range<int> rows,
                                 const Curve& curve, float scale)
{
    // Only the segments that reach the run's columns (and one more each side).
    const auto& points = curve.points;
    const auto byX = [] (const juce::Point<float>& p, float x) { return p.x < x; };
    const auto from = std::lower_bound (points.begin(), points.end(), (float) left / scale, byX);
    const auto to = std::lower_bound (from, points.end(), (float) right / scale, byX);
    const auto first = std::max<std::ptrdiff_t> (0, (from - points.begin()) - 2);
    const auto last = std::min<std::ptrdiff_t> ((std::ptrdiff_t) points.size(), (to - points.begin()) + 2);
    if (last - first < 2)
        return;
    runShape.outline.assign (points.begin() + first, points.begin() + last);
    runShape.runEnds.assign (1, runShape.outline.size());
    raster.draw (pixels, { scale, {}, { left, rows.getStart(), right - left, rows.getLength() } }, runShape, curve.stroke);
}

void CorrPlotPicture::draw (juce::Graphics& g, int stripWidth) const
{
    if (! valid)
        return;
    // Strip by strip, each trimmed to the bounds of the clip inside it: the renderer clips an image
    // to a clip of many rectangles by cutting every rectangle left out of the image's area away,
    // which for the whole picture under the scattered strips of a frame costs more than the copy.
    const auto width = (int) std::ceil (shown.width), height = (int) std::ceil (shown.height);
    stripWidth = std::max (1, stripWidth);
    for (int left = 0; left < width; left += stripWidth)
    {
        const juce::Graphics::ScopedSaveState saved (g);
        if (! g.reduceClipRegion (left, 0, std::min (stripWidth, width - left), height))
            continue;
        const auto area = g.getClipBounds();
        // The area in image pixels; at a fractional scale a pixel wider on each side, so that no
        // pixel of the clip is left out where its edges round the other way (the clip trims it).
        // At whole scales it is exact, and the image then covers the clip with nothing to cut away.
        const auto fractional = imageScale != std::floor (imageScale);
        const auto pixels = (area.toFloat() * imageScale).getSmallestIntegerContainer().expanded (fractional ? 1 : 0).getIntersection (image.getBounds());
        if (pixels.isEmpty())
            continue;
        g.setOpacity (1.0f);
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality); // a plain copy
        if (imageScale == 1.0f)
            g.drawImageAt (image.getClippedImage (pixels), pixels.getX(), pixels.getY());
        else
            g.drawImageTransformed (image.getClippedImage (pixels),
                                    juce::AffineTransform::translation ((float) pixels.getX(), (float) pixels.getY())
                                        .scaled (1.0f / imageScale));
    }
}

void CorrPlotPicture::addChangedAreas (const Scene& before, const Scene& after, juce::RectangleList<int>& areas, int stripWidth)
{
    jassert (before.differsAtMostInHeights (after));
    stripWidth = std::max (1, stripWidth);
    const juce::Rectangle<int> plot (0, 0, (int) std::ceil (after.width), (int) std::ceil (after.height));
    struct Strip
    {
        int left = 0, right = 0, top = 0, bottom = 0;
        bool used = false;
    };
    std::vector<Strip> strips ((std::size_t) (plot.getWidth() / stripWidth + 1));
    forEachMovedSegment (before, after, [&] (juce::Point<float> old0, juce::Point<float> old1, juce::Point<float> now0, juce::Point<float> now1)
    {
        // The segment's columns and, a pixel beyond its outline's half width, its rows before and after.
        const auto left = std::clamp ((int) std::floor (now0.x) - 1, 0, plot.getWidth());
        const auto right = std::clamp ((int) std::ceil (now1.x) + 1, 0, plot.getWidth());
        const auto top = std::clamp ((int) std::floor (std::min ({ old0.y, old1.y, now0.y, now1.y }) - 0.5f) - 1, 0, plot.getHeight());
        const auto bottom = std::clamp ((int) std::ceil (std::max ({ old0.y, old1.y, now0.y, now1.y }) + 0.5f) + 1, 0, plot.getHeight());
        if (left >= right || top >= bottom)
            return;
        for (auto s = left / stripWidth; s <= (right - 1) / stripWidth; ++s)
        {
            auto& strip = strips[(std::size_t) s];
            const auto l = std::max (left, s * stripWidth), r = std::min (right, (s + 1) * stripWidth);
            strip = strip.used ? Strip { std::min (strip.left, l), std::max (strip.right, r), std::min (strip.top, top),
                                         std::max (strip.bottom, bottom), true }
                               : Strip { l, r, top, bottom, true };
        }
    });
    // Neighbouring strips become one rectangle while that adds little area: fewer rectangles are
    // cheaper to clip to for everything painted in the region.
    const auto area = [] (juce::Rectangle<int> r) { return (std::int64_t) r.getWidth() * r.getHeight(); };
    juce::Rectangle<int> open;
    std::int64_t openArea = 0;
    for (const auto& strip : strips)
    {
        if (! strip.used)
            continue;
        const juce::Rectangle<int> next { strip.left, strip.top, strip.right - strip.left, strip.bottom - strip.top };
        const auto joined = open.getUnion (next);
        if (! open.isEmpty() && open.getRight() == next.getX() && 4 * area (joined) <= 5 * (openArea + area (next)))
        {
            open = joined;
            openArea += area (next);
            continue;
        }
        if (! open.isEmpty())
            areas.add (open);
        open = next;
        openArea = area (next);
    }
    if (! open.isEmpty())
        areas.add (open);
}
} // namespace wek::corr::display

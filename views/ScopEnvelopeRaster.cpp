#include "views/ScopEnvelopeRaster.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace wek::scop::display
{
namespace
{
/** floor and ceil of a value well inside the int range, without the library call the default
    instruction set needs for std::floor (several per column piece). */
inline int floorToInt (float v) noexcept
{
    const auto i = (int) v;
    return i - (v < (float) i ? 1 : 0);
}

inline int ceilToInt (float v) noexcept
{
    const auto i = (int) v;
    return i + (v > (float) i ? 1 : 0);
}

/** The integral of clamp (q, 0, 1) from 0 to q, without branches. */
inline float clampedIntegral (float q) noexcept
{
    const auto inside = std::min (std::max (q, 0.0f), 1.0f);
    return 0.5f * inside * inside + std::max (q - 1.0f, 0.0f);
}

/** A straight edge from e0 to e1 (image rows) across a width: areaAbove (row) is the area of the
    row row..row + 1 that lies above the edge, the integral of clamp (e - row, 0, 1) over the width. */
struct Edge
{
    float e0, e1, width, scale;
    bool level;

    Edge (float from, float to, float w) noexcept
        : e0 (from), e1 (to), width (w), scale (std::abs (to - from) < 1.0e-3f ? 0.0f : w / (to - from)),
          level (std::abs (to - from) < 1.0e-3f)
    {
    }

    float areaAbove (float row) const noexcept
    {
        if (level)
            return width * std::clamp (0.5f * (e0 + e1) - row, 0.0f, 1.0f);
        return scale * (clampedIntegral (e1 - row) - clampedIntegral (e0 - row));
    }

    /** Adds sign times areaAbove (row) to cover[row - base] for the rows from..to, which lie
        within firstRow()..endRow(). Rows strictly between the first and the last are crossed by
        the edge from top to bottom, so their area is linear in the row. */
    void accumulate (float* cover, int base, int from, int to, float sign) const noexcept
    {
        if (level || to - from <= 2)
        {
            for (auto row = from; row < to; ++row)
                cover[row - base] += sign * areaAbove ((float) row);
            return;
        }
        cover[from - base] += sign * areaAbove ((float) from);
        cover[to - 1 - base] += sign * areaAbove ((float) (to - 1));
        // Across the edge's rows: width / |e1 - e0| * (max (e0, e1) - row - 0.5).
        const auto slope = sign * std::abs (scale);
        const auto offset = slope * (std::max (e0, e1) - 0.5f);
        for (auto row = from + 1; row < to - 1; ++row)
            cover[row - base] += offset - slope * (float) row;
    }

    /** Rows clamped far outside any image first, so that they convert to int. */
    int firstRow() const noexcept { return floorToInt (std::clamp (std::min (e0, e1), -1.0e6f, 1.0e6f)); }
    int endRow() const noexcept { return ceilToInt (std::clamp (std::max (e0, e1), -1.0e6f, 1.0e6f)); }
};
} // namespace

void ScopEnvelopeRaster::fill (juce::Image::BitmapData& pixels, const EnvelopeColumns& columns, const EnvelopeWindow& window,
                               float scale, juce::Rectangle<int> clip, juce::Colour colour, juce::Colour under)
{
    memory = nullptr;
    fillRuns (pixels, columns, window, scale, clip, colour, under);
}

void ScopEnvelopeRaster::replace (juce::Image::BitmapData& pixels, ColumnMemory& columnMemory, const EnvelopeColumns& columns,
                                  const EnvelopeWindow& window, float scale, juce::Rectangle<int> clip, juce::Colour colour,
                                  juce::Colour under)
{
    jassert (colour.isOpaque());
    const auto width = (std::size_t) pixels.width;
    if (columnMemory.written.size() != width)
    {
        columnMemory.written.assign (width, {});
        columnMemory.solid.assign (width, {});
        columnMemory.touched.assign (width, 0);
    }
    memory = &columnMemory;
    fillRuns (pixels, columns, window, scale, clip, colour.withAlpha (1.0f), under);
    clip = clip.getIntersection ({ 0, 0, pixels.width, pixels.height });
    if (pixels.pixelFormat == juce::Image::RGB)
        clearUntouched<juce::PixelRGB> (pixels, clip);
    else
        clearUntouched<juce::PixelARGB> (pixels, clip);
    memory = nullptr;
}

template <typename Pixel>
void ScopEnvelopeRaster::clearUntouched (juce::Image::BitmapData& pixels, juce::Rectangle<int> clip)
{
    // Columns the trace no longer reaches: what it wrote there goes back to the background.
    for (auto x = 0; x < pixels.width; ++x)
    {
        auto& touched = memory->touched[(std::size_t) x];
        auto& written = memory->written[(std::size_t) x];
        if (! touched && ! written.isEmpty())
        {
            const auto rows = written.getIntersectionWith ({ clip.getY(), clip.getBottom() });
            auto* pixel = pixels.getPixelPointer (x, std::max (rows.getStart(), 0));
            for (auto row = rows.getStart(); row < rows.getEnd(); ++row, pixel += pixels.lineStride)
                reinterpret_cast<Pixel*> (pixel)->set (blended[0]);
            written = {};
            memory->solid[(std::size_t) x] = {};
        }
        touched = 0;
    }
}

void ScopEnvelopeRaster::fillRuns (juce::Image::BitmapData& pixels, const EnvelopeColumns& columns,
                                   const EnvelopeWindow& window, float scale, juce::Rectangle<int> clip, juce::Colour colour,
                                   juce::Colour under)
{
    clip = clip.getIntersection ({ 0, 0, pixels.width, pixels.height });
    if (clip.isEmpty() || colour.isTransparent() || ! (scale > 0.0f))
        return;
    if (cover.size() < (std::size_t) clip.getHeight() + 1)
    {
        cover.assign ((std::size_t) clip.getHeight() + 1, 0.0f);
        fullFrom.assign ((std::size_t) clip.getHeight() + 1, 0.0f);
    }
    const auto argb = colour.getPixelARGB();
    prepareBlends (argb, under);
    forEachEnvelopeRun (columns, window, spans,
                        [&] (const std::vector<ColumnSpan>& run)
                        {
                            placed.clear();
                            if (run.size() == 1)
                            {
                                // A lone column is a 1 px wide line through it.
                                const auto& c = run.front();
                                placed.push_back ({ (c.x - 0.5f) * scale, c.top * scale, c.bottom * scale });
                                placed.push_back ({ (c.x + 0.5f) * scale, c.top * scale, c.bottom * scale });
                            }
                            else
                            {
                                for (const auto& c : run)
                                    placed.push_back ({ c.x * scale, c.top * scale, c.bottom * scale });
                            }
                            if (pixels.pixelFormat == juce::Image::RGB)
                                fillRun<juce::PixelRGB> (pixels, placed, clip, argb);
                            else
                                fillRun<juce::PixelARGB> (pixels, placed, clip, argb);
                        });
}

void ScopEnvelopeRaster::prepareBlends (juce::PixelARGB colour, juce::Colour under)
{
    juce::PixelARGB base (under.getPixelARGB());
    for (std::size_t level = 0; level < blended.size(); ++level)
    {
        auto p = base;
        p.blend (colour, (juce::uint32) level);
        blended[level] = p;
    }
    blendedUnder = base.getNativeARGB();
}

template <typename Pixel>
void ScopEnvelopeRaster::fillRun (juce::Image::BitmapData& pixels, const std::vector<ColumnSpan>& run,
                                  juce::Rectangle<int> clip, juce::PixelARGB colour)
{
    const auto first = clip.getY(), last = clip.getBottom();
    const juce::Range<int> clipRows (first, last);
    const auto opaque = colour.getAlpha() == 255;
    auto column = INT_MIN;
    auto rowStart = last, rowEnd = first;

    // Rows of the current column that every piece covers in full, and the width of its pieces.
    auto solidStart = first, solidEnd = last;
    auto columnWidth = 0.0f;

    // Blends the gathered coverage over the pixels, or with a memory sets each pixel to the
    // colour blended over the background, whatever the pixel held.
    const auto writeRows = [&] (int from, int to, float& full, bool replacing)
    {
        auto* pixel = pixels.getPixelPointer (column, from);
        for (auto row = from; row < to; ++row, pixel += pixels.lineStride)
        {
            const auto i = (std::size_t) (row - first);
            full += fullFrom[i];
            const auto level = (int) ((cover[i] + full) * 256.0f);
            fullFrom[i] = 0.0f;
            cover[i] = 0.0f;
            auto& p = *reinterpret_cast<Pixel*> (pixel);
            if (level >= 255)
            {
                if (opaque)
                    p.set (colour);
                else
                    p.blend (colour);
            }
            else if (replacing)
            {
                p.set (blended[(std::size_t) std::max (level, 0)]);
            }
            else if (level > 0)
            {
                if (p.getNativeARGB() == blendedUnder)
                    p.set (blended[(std::size_t) level]);
                else
                    p.blend (colour, (juce::uint32) level);
            }
        }
    };
    const auto setRows = [&] (juce::Range<int> rows, juce::PixelARGB value)
    {
        auto* pixel = pixels.getPixelPointer (column, rows.getStart());
        for (auto row = rows.getStart(); row < rows.getEnd(); ++row, pixel += pixels.lineStride)
            reinterpret_cast<Pixel*> (pixel)->set (value);
    };

    // Writes the column gathered so far and leaves the scratch rows zeroed. The scratch rows
    // strictly inside the solid rows hold nothing, so those pixels are set without reading them.
    const auto flush = [&]
    {
        if (rowStart < rowEnd)
        {
            auto solidFrom = rowEnd, solidTo = rowEnd;
            if (opaque && columnWidth * 256.0f >= 255.0f && solidStart + 1 < solidEnd)
            {
                solidFrom = std::clamp (solidStart + 1, rowStart, rowEnd);
                solidTo = std::clamp (solidEnd, solidFrom, rowEnd);
            }
            const juce::Range<int> rows (rowStart, rowEnd), solid (solidFrom, solidTo);
            // With a memory, the first visit of a column in this fill replaces what the last fill
            // left there; a later one (two runs meeting in a column) blends over this fill's pixels.
            const auto replacing = memory != nullptr && ! memory->touched[(std::size_t) column];
            auto full = 0.0f;
            if (replacing)
            {
                const auto c = (std::size_t) column;
                const auto oldRows = memory->written[c].getIntersectionWith (clipRows);
                if (oldRows.getStart() < rows.getStart())
                    setRows ({ oldRows.getStart(), std::min (oldRows.getEnd(), rows.getStart()) }, blended[0]);
                if (oldRows.getEnd() > rows.getEnd())
                    setRows ({ std::max (oldRows.getStart(), rows.getEnd()), oldRows.getEnd() }, blended[0]);
                writeRows (rowStart, solidFrom, full, true);
                // Rows that stay fully covered keep their pixels.
                const auto kept = memory->solid[c].getIntersectionWith (solid);
                if (kept.isEmpty())
                {
                    setRows (solid, colour);
                }
                else
                {
                    setRows ({ solid.getStart(), kept.getStart() }, colour);
                    setRows ({ kept.getEnd(), solid.getEnd() }, colour);
                }
                writeRows (solidTo, rowEnd, full, true);
                memory->written[c] = rows;
                memory->solid[c] = solid;
                memory->touched[c] = 1;
            }
            else
            {
                writeRows (rowStart, solidFrom, full, false);
                setRows (solid, colour);
                writeRows (solidTo, rowEnd, full, false);
                if (memory != nullptr)
                {
                    auto& written = memory->written[(std::size_t) column];
                    written = written.isEmpty() ? rows : written.getUnionWith (rows);
                    // Blends over this fill's own pixels: no row is known to be solid any more.
                    memory->solid[(std::size_t) column] = {};
                }
            }
            fullFrom[(std::size_t) (rowEnd - first)] = 0.0f;
        }
        rowStart = last;
        rowEnd = first;
        solidStart = first;
        solidEnd = last;
        columnWidth = 0.0f;
    };

    const auto left = (float) clip.getX(), right = (float) clip.getRight();
    for (std::size_t k = 1; k < run.size(); ++k)
    {
        const auto a = run[k - 1], b = run[k];
        if (! (b.x > a.x) || ! std::isfinite (a.top + a.bottom + b.top + b.bottom))
            continue;
        const auto topSlope = (b.top - a.top) / (b.x - a.x), bottomSlope = (b.bottom - a.bottom) / (b.x - a.x);
        const auto stop = std::min (b.x, right);
        for (auto x0 = std::max (a.x, left); x0 < stop;)
        {
            const auto pieceColumn = floorToInt (x0);
            const auto x1 = std::min ((float) pieceColumn + 1.0f, stop);
            if (pieceColumn != column)
            {
                flush();
                column = pieceColumn;
            }
            const auto width = x1 - x0;
            const Edge top (a.top + topSlope * (x0 - a.x), a.top + topSlope * (x1 - a.x), width);
            const Edge bottom (a.bottom + bottomSlope * (x0 - a.x), a.bottom + bottomSlope * (x1 - a.x), width);
            const auto clampRow = [&] (int row) { return std::clamp (row, first, last); };
            const auto topFirst = clampRow (top.firstRow()), topEnd = clampRow (top.endRow());
            const auto bottomFirst = clampRow (bottom.firstRow()), bottomEnd = clampRow (bottom.endRow());

            // Covered area of a row: the part above the bottom edge less the part above the top
            // edge. Rows from the top edge's first to the bottom edge's first lie wholly above the
            // bottom edge: that width is noted once in fullFrom and summed down the column.
            fullFrom[(std::size_t) (topFirst - first)] += width;
            fullFrom[(std::size_t) (bottomFirst - first)] -= width;
            bottom.accumulate (cover.data(), first, bottomFirst, bottomEnd, 1.0f);
            top.accumulate (cover.data(), first, topFirst, topEnd, -1.0f);

            rowStart = std::min (rowStart, topFirst);
            rowEnd = std::max (rowEnd, bottomEnd);
            solidStart = std::max (solidStart, topEnd);
            solidEnd = std::min (solidEnd, bottomFirst);
            columnWidth += width;
            x0 = x1;
        }
    }
    flush();
}
} // namespace wek::scop::display

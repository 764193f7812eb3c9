#include "views/CurveRaster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 #define WEK_CURVE_RASTER_SSE2 1
#else
 #define WEK_CURVE_RASTER_SSE2 0
#endif

// The column step runs once per pixel column of every curve: called, it would spill and reload
// the whole state of the segment loop around it.
#if defined(__GNUC__)
 #define WEK_INLINE_STEP __attribute__ ((always_inline))
#else
 #define WEK_INLINE_STEP
#endif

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

/** The floor and the ceiling of a position as an int, by truncation. The ceiling is exact; the
    floor is exact from 0 up, and below 0 it is the clamp to rows or columns from 0 up that makes
    it 0 either way (std::floor is a software routine in baseline x86-64, called per piece). */
template <typename Real>
inline int floorToInt (Real v) noexcept
{
    return (int) v;
}

template <typename Real>
inline int ceilToInt (Real v) noexcept
{
    const auto truncated = (int) v;
    return truncated + ((Real) truncated < v ? 1 : 0);
}

/** Blends a colour over a pixel with the level JUCE's renderer gives a covered area: 1/256 steps,
    255 and above drawn in full, 0 and below not at all. The same bytes as juce::PixelARGB::blend
    with and without its extra alpha, without their branches (mispredicted pixel after pixel): a
    full blend is the extra-alpha blend scaled by 256, and one scaled by 0 leaves the pixel as it is. */
inline void blendCovered (juce::uint32& pixel, juce::uint32 colourEven, juce::uint32 colourOdd, float coverage) noexcept
{
    const auto level = (int) (coverage * 256.0f + 0.5f);
    const auto extra = (juce::uint32) (level >= 255 ? 256 : std::max (level, 0));
    const auto rb = ((extra * colourEven) >> 8) & 0x00ff00ffu;
    const auto ag = ((extra * colourOdd) >> 8) & 0x00ff00ffu;
    const auto alpha = 0x100u - (ag >> 16);
    const auto clamp = [] (juce::uint32 x) { return (x | (0x01000100u - ((x >> 8) & 0x00ff00ffu))) & 0x00ff00ffu; };
    const auto evenBytes = rb + (((pixel & 0x00ff00ffu) * alpha >> 8) & 0x00ff00ffu);
    const auto oddBytes = ag + ((((pixel >> 8) & 0x00ff00ffu) * alpha >> 8) & 0x00ff00ffu);
    pixel = clamp (evenBytes) | (clamp (oddBytes) << 8);
}

#if WEK_CURVE_RASTER_SSE2
/** blendCovered for four pixels of one column at once (pixel, pixel + stride, ...), with the
    coverage of each row that of the column's span (spanTop..spanBottom, times width) plus its exact
    part, which is cleared. Every step is blendCovered's in the same order and precision: the 8-bit
    products fit 16 bits, so 16-bit multiplies give JUCE's 32-bit ones. */
template <bool withExact>
inline void blendColumnQuad (juce::uint8* pixel, int stride, float* exact, int row, float spanTop, float spanBottom,
                             float width, __m128i colourEven, __m128i colourOdd) noexcept
{
    const auto rows = _mm_cvtepi32_ps (_mm_add_epi32 (_mm_set1_epi32 (row), _mm_set_epi32 (3, 2, 1, 0)));
    const auto one = _mm_set1_ps (1.0f);
    // std::min (a, b) is b < a ? b : a, std::max (a, b) is a < b ? b : a: _mm_min_ps (b, a) and
    // _mm_max_ps (b, a), also for NaN.
    const auto below = _mm_min_ps (_mm_add_ps (rows, one), _mm_set1_ps (spanBottom));
    const auto above = _mm_max_ps (rows, _mm_set1_ps (spanTop));
    const auto spanned = _mm_max_ps (_mm_sub_ps (below, above), _mm_setzero_ps());
    // Without exact parts in the column they are all 0, and adding 0 changes no level: they are
    // neither read nor cleared (a read of what the previous column has just cleared at another
    // offset waits for that store to finish).
    auto coverage = _mm_mul_ps (_mm_set1_ps (width), spanned);
    if constexpr (withExact)
    {
        coverage = _mm_add_ps (_mm_loadu_ps (exact), coverage);
        _mm_storeu_ps (exact, _mm_setzero_ps());
    }
    const auto level = _mm_cvttps_epi32 (_mm_add_ps (_mm_mul_ps (coverage, _mm_set1_ps (256.0f)), _mm_set1_ps (0.5f)));
    const auto full = _mm_cmpgt_epi32 (level, _mm_set1_epi32 (254));
    const auto positive = _mm_and_si128 (level, _mm_cmpgt_epi32 (level, _mm_setzero_si128()));
    auto extra = _mm_or_si128 (_mm_and_si128 (full, _mm_set1_epi32 (256)), _mm_andnot_si128 (full, positive));
    extra = _mm_or_si128 (extra, _mm_slli_epi32 (extra, 16)); // in both 16-bit halves

    const auto mask = _mm_set1_epi32 (0x00ff00ff);
    const auto rb = _mm_and_si128 (_mm_srli_epi32 (_mm_mullo_epi16 (extra, colourEven), 8), mask);
    const auto ag = _mm_and_si128 (_mm_srli_epi32 (_mm_mullo_epi16 (extra, colourOdd), 8), mask);
    auto alpha = _mm_sub_epi32 (_mm_set1_epi32 (0x100), _mm_srli_epi32 (ag, 16));
    alpha = _mm_or_si128 (alpha, _mm_slli_epi32 (alpha, 16));

    // Gathered and scattered through registers: one wide load of four narrow stores to memory
    // would wait for all of them.
    const auto load = [pixel, stride] (int i)
    {
        juce::uint32 value;
        std::memcpy (&value, pixel + i * stride, 4);
        return _mm_cvtsi32_si128 ((int) value);
    };
    const auto destination = _mm_unpacklo_epi64 (_mm_unpacklo_epi32 (load (0), load (1)),
                                                  _mm_unpacklo_epi32 (load (2), load (3)));
    const auto even = _mm_add_epi32 (rb, _mm_and_si128 (_mm_srli_epi32 (_mm_mullo_epi16 (_mm_and_si128 (destination, mask), alpha), 8), mask));
    const auto odd = _mm_add_epi32 (ag, _mm_and_si128 (_mm_srli_epi32 (_mm_mullo_epi16 (_mm_and_si128 (_mm_srli_epi32 (destination, 8), mask), alpha), 8), mask));
    const auto clamp = [mask] (__m128i x)
    {
        return _mm_and_si128 (_mm_or_si128 (x, _mm_sub_epi32 (_mm_set1_epi32 (0x01000100), _mm_and_si128 (_mm_srli_epi32 (x, 8), mask))), mask);
    };
    auto result = _mm_or_si128 (clamp (even), _mm_slli_epi32 (clamp (odd), 8));
    for (int i = 0; i < 4; ++i, result = _mm_srli_si128 (result, 4))
    {
        const auto value = (juce::uint32) _mm_cvtsi128_si32 (result);
        std::memcpy (pixel + i * stride, &value, 4);
    }
}
#endif

/** Adds a piece's covered area of each row in rows to cover (indexed from row `first`): the area
    between rows clamped to low..high of the band from the centre line - offset to the centre line -
    offset + height, times the piece's width x0..x1; the centre line runs from y0 to y1. */
void addBand (std::vector<float>& cover, int first, juce::Range<int> rows, double x0, double x1, double pieceY0,
              double pieceY1, double offset, double height, double low, double high)
{
    // In single precision relative to the first row, where every value is small.
    const auto base = (double) rows.getStart();
    const auto width = (float) (x1 - x0);
    const auto y0 = (float) (pieceY0 - base - offset), y1 = (float) (pieceY1 - base - offset);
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

inline void CurveRaster::noteRows (int column, int top, int bottom) noexcept
{
    if (top >= bottom)
        return;
    // Columns mostly come in order: the strip of the last one is tried first.
    if (column < noted->left || column >= noted->right)
        noted = &strips[stripWidth > 0 ? (std::size_t) ((column - stripOrigin) / stripWidth) : 0];
    noted->written = noted->written.isEmpty() ? juce::Range<int> (top, bottom) : noted->written.getUnionWith ({ top, bottom });
}

void CurveRaster::prepare (juce::Rectangle<int> area, int stripWidthToUse)
{
    stripWidth = std::max (0, stripWidthToUse);
    stripOrigin = area.getX();
    const auto span = stripWidth > 0 ? stripWidth : area.getWidth();
    for (auto left = area.getX(); left < area.getRight(); left += span)
        strips.push_back ({ left, std::min (left + span, area.getRight()), {} });
    noted = strips.data();
    if (cover.size() < (std::size_t) area.getHeight() + 1)
        cover.assign ((std::size_t) area.getHeight() + 1, 0.0f);
}

void CurveRaster::draw (juce::Image::BitmapData& pixels, const RasterPlacement& placement, const CurveShape& shape,
                        juce::Colour stroke, int stripWidthToUse)
{
    strips.clear();
    jassert (pixels.pixelFormat == juce::Image::ARGB);
    const auto clip = placement.clip.getIntersection ({ 0, 0, pixels.width, pixels.height });
    if (clip.isEmpty() || pixels.pixelFormat != juce::Image::ARGB)
        return;

    prepare (clip, stripWidthToUse);
    if (shape.outline.size() < 2 || stroke.isTransparent())
        return;
    resume.clear();
    for (std::size_t begin = 0; const auto runEnd : shape.runEnds)
    {
        resume.push_back (begin + 1);
        begin = runEnd;
    }
    drawOutline (pixels, placement, shape, stroke.getPixelARGB(), clip, resume.data());
}

void CurveRaster::drawAll (juce::Image::BitmapData& pixels, std::span<const Curve> curves, int passWidth)
{
    strips.clear();
    jassert (pixels.pixelFormat == juce::Image::ARGB);
    if (pixels.pixelFormat != juce::Image::ARGB)
        return;
    const juce::Rectangle<int> image { 0, 0, pixels.width, pixels.height };
    juce::Rectangle<int> area;
    resume.clear();
    for (const auto& curve : curves)
    {
        area = area.getUnion (curve.placement.clip.getIntersection (image));
        for (std::size_t begin = 0; const auto runEnd : curve.shape->runEnds)
        {
            resume.push_back (begin + 1);
            begin = runEnd;
        }
    }
    if (area.isEmpty())
        return;

    passWidth = std::max (1, passWidth);
    prepare (area, passWidth);
    for (auto left = area.getX(); left < area.getRight(); left += passWidth)
    {
        const juce::Rectangle<int> band { left, area.getY(), passWidth, area.getHeight() };
        auto* resumeAt = resume.data();
        for (const auto& curve : curves)
        {
            const auto clip = curve.placement.clip.getIntersection (image).getIntersection (band);
            if (! clip.isEmpty() && curve.shape->outline.size() > 1 && ! curve.stroke.isTransparent())
                drawOutline (pixels, curve.placement, *curve.shape, curve.stroke.getPixelARGB(), clip, resumeAt);
            resumeAt += curve.shape->runEnds.size();
        }
    }
}

void CurveRaster::drawOutline (juce::Image::BitmapData& pixels, const RasterPlacement& placement,
                               const CurveShape& shape, juce::PixelARGB colour, juce::Rectangle<int> clip,
                               std::size_t* resumeAt)
{
    // A column's level parts (slope up to steepSlope) make one vertical span: the centre line's
    // highest to lowest point there, widened above and below so that the span holds as much ink as
    // the band 1 logical pixel thick across the line. Steep parts, whose ink a renderer spreads
    // over neighbouring rows and columns, get the exact covered area of that band in each pixel.
    // Every row and column is at least 0 here, so floors and ceilings of positions clamped to the
    // clip are taken by truncation (a software floor per piece cost as much as the rest of it).
    constexpr float steepSlope = 1.0f;
    const auto thickness = placement.scale;
    const auto halfWidth = 0.5 * thickness;
    const auto first = clip.getY(), last = clip.getBottom();
    const auto left = (float) clip.getX(), right = (float) clip.getRight();
    const auto colourEven = colour.getNativeARGB() & 0x00ff00ffu, colourOdd = (colour.getNativeARGB() >> 8) & 0x00ff00ffu;
#if WEK_CURVE_RASTER_SSE2
    const auto colourEvenQuad = _mm_set1_epi32 ((int) colourEven), colourOddQuad = _mm_set1_epi32 ((int) colourOdd);
#endif
    auto column = std::numeric_limits<int>::min();
    float highest = 0.0f, lowest = 0.0f, ink = 0.0f, width = 0.0f;
    auto exactTop = last, exactEnd = first;

    const auto flush = [&]() WEK_INLINE_STEP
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
            startRow = std::min (startRow, std::clamp (floorToInt (spanTop), first, last));
            endRow = std::max (endRow, std::clamp (ceilToInt (spanBottom), first, last));
        }
        auto* pixel = pixels.getPixelPointer (column, startRow);
        auto* exact = cover.data() + (startRow - first);
        auto row = startRow;
#if WEK_CURVE_RASTER_SSE2
        // Four rows at a time while they lie in the clip; a row past the column's last is left as
        // it is (no coverage) and its exact part is already 0.
        if (exactTop < exactEnd)
            for (; row < endRow && row + 4 <= last; row += 4, pixel += 4 * pixels.lineStride, exact += 4)
                blendColumnQuad<true> (pixel, pixels.lineStride, exact, row, spanTop, spanBottom, width, colourEvenQuad,
                                       colourOddQuad);
        else
            for (; row < endRow && row + 4 <= last; row += 4, pixel += 4 * pixels.lineStride, exact += 4)
                blendColumnQuad<false> (pixel, pixels.lineStride, exact, row, spanTop, spanBottom, width, colourEvenQuad,
                                        colourOddQuad);
#endif
        for (; row < endRow; ++row, pixel += pixels.lineStride, ++exact)
        {
            const auto spanned = std::max (0.0f, std::min (spanBottom, (float) row + 1.0f) - std::max (spanTop, (float) row));
            blendCovered (*reinterpret_cast<juce::uint32*> (pixel), colourEven, colourOdd, *exact + width * spanned);
            *exact = 0.0f;
        }
        noteRows (column, startRow, endRow);
        ink = width = 0.0f;
        exactTop = last;
        exactEnd = first;
    };

    for (const auto runEnd : shape.runEnds)
    {
        auto i = *resumeAt;
        juce::Point<float> a;
        if (i < runEnd)
            a = shape.outline[i - 1] * placement.scale - placement.origin;
        for (; i < runEnd; ++i)
        {
            const auto b = shape.outline[i] * placement.scale - placement.origin;
            if (! (b.x > a.x))
            {
                a = b;
                continue;
            }
            // The outline never goes back in x: this segment and the rest lie right of the clip.
            if (a.x >= right)
                break;
            const auto slope = (b.y - a.y) / (b.x - a.x);
            const auto steep = std::abs (slope) > steepSlope;
            const auto inkPerWidth = thickness * std::sqrt (1.0f + slope * slope);
            const auto stopX = std::min (b.x, right);

            // The pieces of the segment in each pixel column: after the first, each starts on a
            // column edge, where the previous one ended.
            auto x0 = std::max (a.x, left);
            if (x0 < stopX)
            {
                auto pieceColumn = (int) x0;
                auto y0 = a.y + slope * (x0 - a.x);
                if (pieceColumn != column)
                {
                    flush();
                    column = pieceColumn;
                }
                for (;;)
                {
                    const auto edge = (float) pieceColumn + 1.0f;
                    const auto x1 = std::min (edge, stopX);
                    const auto y1 = a.y + slope * (x1 - a.x);
                    if (steep)
                    {
                        // Across the line the band is 1 logical pixel thick: down a column that is
                        // 1 / cos of its angle. It ends half a pixel beyond the segment's ends in y.
                        const auto half = 0.5 * inkPerWidth;
                        const auto low = (double) std::min (a.y, b.y) - halfWidth;
                        const auto high = (double) std::max (a.y, b.y) + halfWidth;
                        const auto start = std::clamp (floorToInt (std::max (low, std::min (y0, y1) - half)), first, last);
                        const auto stop = std::clamp (ceilToInt (std::min (high, std::max (y0, y1) + half)), first, last);
                        if (start < stop)
                        {
                            addBand (cover, first, { start, stop }, x0, x1, y0, y1, half, 2.0 * half, low, high);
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
                    if (! (edge < stopX))
                        break;
                    x0 = edge;
                    y0 = y1;
                    flush();
                    column = ++pieceColumn;
                }
            }
            // A segment that goes on right of the clip is taken up again by the next band.
            if (b.x > right)
                break;
            a = b;
        }
        *resumeAt++ = i;
        // A run's end column, or the clip's last, is finished before the next run starts, which
        // may share it.
        flush();
        column = std::numeric_limits<int>::min();
    }
}
} // namespace wek::spec::display

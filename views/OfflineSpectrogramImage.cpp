/*
 * Turns an offline spectrogram map into an opaque picture of the plot. isDrawableMap gates the map
 * first. renderOfflineSpectrogram then copies grid rows straight into pixels when takesDirectCopy
 * finds the map already shaped like the image and unzoomed. Otherwise it resamples: it builds one
 * SpectrogramTimeline, one TimeLookup per image column and one FrequencyLookup per image row, and
 * drawRow blends the map cells each pair of lookups names. mapRowPosition places a frequency on
 * the map's row axis, and Halves gives each half of a pair mode its own frequency axis and channel
 * view.
 */
#include "views/OfflineSpectrogramImage.h"

#include "engines/ApproximatelyEqual.h"
#include "ui/Palette.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace wek::offline
{
SpectrogramTimeline::SpectrogramTimeline (const SpectrogramMap& map) : spans (map.timeSpans)
{
    const auto n = map.columnFrameCounts.size();
    dataAtOrBefore.assign (n, -1);
    dataAtOrAfter.assign (n, -1);
    // Forward pass carries the last column with frames; the backward pass carries the next one.
    // Frame counts {0,3,0,0,2} give before {-1,1,1,1,4} and after {1,1,4,4,4}.
    std::int32_t seen = -1;
    for (std::size_t c = 0; c < n; ++c)
        dataAtOrBefore[c] = seen = map.columnFrameCounts[c] != 0 ? (std::int32_t) c : seen;
    seen = -1;
    for (auto c = n; c-- > 0;)
        dataAtOrAfter[c] = seen = map.columnFrameCounts[c] != 0 ? (std::int32_t) c : seen;
}

double mapRowPosition (double frequencyHz, std::uint64_t rows) noexcept
{
    // The map's axis: linear below 100 Hz (20 Hz at -0.8), octaves above, 20 kHz at 8.443856 - 0.8.
    const auto f = std::clamp (std::isfinite (frequencyHz) ? frequencyHz : 20.0, 20.0, 20000.0);
    // The two pieces meet at 100 Hz with h = 0, and 20 Hz gives -0.8. For 1000 Hz and 100 rows: h
    // = log2 10 = 3.32, a = 0.488, position = 0.512 * 100 - 0.5 = 50.7.
    const auto h = f < 100.0 ? f / 100.0 - 1.0 : std::log2 (f / 100.0);
    const auto a = (h + 0.8) / 8.443856;
    const auto n = (double) rows;
    // High frequencies get small positions: 20000 Hz gives a = 1 and -0.5, which is clamped to row
    // 0. 20 Hz gives a = 0 and rows - 0.5, which is clamped to the bottom row.
    const auto position = a < 0.0 ? n - 0.5 : (1.0 - std::min (a, 1.0)) * n - 0.5;
    return std::clamp (position, 0.0, std::max (n - 1.0, 0.0));
}

namespace
{
/** Whether a list holds exactly a x b entries (without forming the product, which may overflow). */
template <typename T>
bool holds (const std::vector<T>& list, std::uint64_t a, std::uint64_t b) noexcept
{
    // Size 12 with a = 3, b = 4 passes (12 % 4 == 0, 12 / 4 == 3). A zero b always fails, which
    // also keeps the division safe.
    return b != 0 && list.size() % b == 0 && list.size() / b == a;
}
} // namespace

bool isDrawableMap (const SpectrogramMap& map) noexcept
{
    const auto n = map.fftSize;
    // (n & (n - 1)) is zero only for powers of two. A 4096-point FFT must come with 2049 bins.
    if (map.columns == 0 || ! (map.sampleRate > 0.0) || map.rows < SpectrogramMap::minimumRows
        || map.rows > SpectrogramMap::maximumRows || n < 512 || n > 16384 || (n & (n - 1)) != 0 || map.bins != n / 2 + 1)
        return false;
    if (map.columnFrameCounts.size() != map.columns || ! holds (map.columnSpectra, map.bins, map.columns))
        return false;
    // Each channel grid is rows x columns, stored row after row, as gridOf's callers index it.
    for (const auto* grid : { &map.stView, &map.leftView, &map.rightView, &map.midView, &map.sideView })
        if (! holds (*grid, map.rows, map.columns))
            return false;
    return true;
}
} // namespace wek::offline

namespace wek::spec
{
namespace
{
using offline::SpectrogramMap;

/** Where one image row looks in the map: two rows and two bins to blend, and the rows and bins the
    whole pixel row covers. */
struct FrequencyLookup
{
    std::uint64_t rowLow = 0, rowHigh = 0;
    float rowFraction = 0.0f;
    std::uint64_t rowRangeStart = 0, rowRangeEnd = 0;
    bool rowRangeValid = false;
    std::uint64_t binLow = 0, binHigh = 0;
    float binFraction = 0.0f;
    std::uint64_t binRangeStart = 0, binRangeEnd = 0;
    bool binRangeValid = false;
    float frequency = 0.0f;
};

/** Where one image column looks in the map: two columns with data to blend, and the columns the
    whole pixel column covers, inside the time span it lies in. */
struct TimeLookup
{
    std::uint64_t previous = 0, next = 0;
    float fraction = 0.0f;
    std::uint64_t rangeStart = 0, rangeEnd = 0;
    std::uint64_t spanFirst = 0, spanLast = 0;
    bool rangeValid = false;
    bool valid = false;
};

/** Image rows of the two halves: in a pair mode the top half has floor (height / 2) rows (at least
    1) and shows the first channel view, the bottom half the rest (at least 1) and the second. */
struct Halves
{
    bool split = false;
    int top = 1, bottom = 1;

    // Height 101 in a pair mode gives top 50 and bottom 51. Height 1 gives top 1, and the bottom
    // half's minimum of 1 is never reached by any y.
    Halves (bool pair, int height) : split (pair)
    {
        top = pair ? std::max (1, height / 2) : height;
        bottom = std::max (1, height - top);
    }
    bool inBottom (int y) const noexcept { return split && y >= top; }
    /** The row's index inside its half, and the number of rows of that half. */
    std::pair<int, int> place (int y) const noexcept
    {
        const auto n = inBottom (y) ? bottom : top;
        // The clamp keeps the index inside the half even for a y past the image.
        return { std::clamp (inBottom (y) ? y - top : y, 0, n - 1), n };
    }
};

const std::vector<float>& gridOf (const SpectrogramMap& map, int view) noexcept
{
    switch (view)
    {
        case left: return map.leftView;
        case right: return map.rightView;
        case mid: return map.midView;
        case side: return map.sideView;
        // Any other value, including st, reads the st grid.
        default: return map.stView;
    }
}

/** The covered index range of two edge positions more than one index apart, within first..last. */
bool coveredRange (double a, double b, std::uint64_t first, std::uint64_t last, std::uint64_t& start, std::uint64_t& end)
{
    // Edges one index apart or closer cover no whole index, and the blend of the centre lookup
    // alone serves; start and end are then left untouched. For a = 3.2 and b = 5.7 the covered
    // range is 4..5.
    if (! (std::abs (a - b) > 1.0))
        return false;
    start = std::max (first, (std::uint64_t) std::ceil (std::min (a, b)));
    end = std::min (last, (std::uint64_t) std::floor (std::max (a, b)));
    return end >= start;
}

FrequencyLookup frequencyLookup (const SpectrogramMap& map, const OfflineMapSettings& s, int index, int count)
{
    FrequencyLookup r;
    const auto n = (float) count;
    const auto at = [&] (float position) { return frequency_scale::frequencyAt (s.scale, s.low, s.high, position); };
    // Positions run from 1 at the image's top edge to 0 at its bottom. fc is the row's centre, ft
    // its top edge and fb its bottom edge, each on the settings' axis.
    const auto fc = at (1.0f - ((float) index + 0.5f) / n), ft = at (1.0f - (float) index / n),
               fb = at (1.0f - ((float) index + 1.0f) / n);
    r.frequency = fc;

    const auto rows = map.rows;
    const auto centre = offline::mapRowPosition (fc, rows);
    r.rowLow = (std::uint64_t) std::floor (centre);
    // At the bottom row rowLow is already rows - 1, so both ends name the same row.
    r.rowHigh = std::min (r.rowLow + 1, rows - 1);
    r.rowFraction = (float) (centre - (double) r.rowLow);
    r.rowRangeValid = coveredRange (offline::mapRowPosition (ft, rows), offline::mapRowPosition (fb, rows), 0, rows - 1,
                                    r.rowRangeStart, r.rowRangeEnd);

    if (map.fftSize >= 1 && map.bins >= 2)
    {
        // Bin width in Hz. At 48 kHz with a 4096-point FFT it is 11.72 Hz, so 1000 Hz sits at bin
        // 85.33: binLow 85, binHigh 86, fraction 0.33.
        const auto width = map.sampleRate / (double) map.fftSize;
        const auto top = (double) (map.bins - 1);
        // Bin 0 is never read: the bin position is held between 1 and the last bin.
        const auto bin = [&] (double f) { return std::min (std::max (f / width, 1.0), top); };
        const auto position = bin (fc);
        r.binLow = (std::uint64_t) std::floor (position);
        r.binHigh = std::min (r.binLow + 1, map.bins - 1);
        r.binFraction = (float) (position - (double) r.binLow);
        // The bottom edge has the lower frequency, so fb gives the smaller bin.
        r.binRangeValid = coveredRange (bin (fb), bin (ft), 1, map.bins - 1, r.binRangeStart, r.binRangeEnd);
    }
    return r;
}

TimeLookup timeLookup (const SpectrogramMap& map, const offline::SpectrogramTimeline& timeline,
                       const OfflineMapSettings& s, int x, int width)
{
    TimeLookup c;
    const auto columns = map.columns;
    if (columns == 0)
        return c;
    const auto last = (double) (columns - 1);
    const auto range = (double) s.timeEnd - (double) s.timeStart;
    // Maps a pixel edge to a timeline fraction inside the zoomed range. With width 800 and range
    // 0.25..0.75, the centre of pixel 399 is 399.5 / 800 * 0.5 + 0.25 = 0.4997.
    const auto fractionAt = [&] (double edge) { return std::clamp (edge / (double) width * range + (double) s.timeStart, 0.0, 1.0); };
    const auto t = fractionAt ((double) x + 0.5);
    // A NaN range or start passes through the clamp as NaN and is caught here; the column stays
    // invalid.
    if (! std::isfinite (t))
        return c;

    // Spans are half-open, so a fraction on a boundary belongs to the later span. A pixel between
    // spans finds none and stays background.
    const auto span = std::find_if (timeline.spans.begin(), timeline.spans.end(),
                                    [t] (const auto& candidate) { return candidate.start <= t && t < candidate.end; });
    if (span == timeline.spans.end())
        return c;
    const auto columnOf = [last] (double v) { return (std::uint64_t) std::clamp (v, 0.0, last); };
    c.spanFirst = columnOf (std::floor (span->start * (double) columns));
    c.spanLast = columnOf (std::ceil (span->end * (double) columns) - 1.0);
    if (c.spanLast < c.spanFirst)
        return c;

    // Column centres sit at (c + 0.5) / columns, so p is the fractional column index; with 1000
    // columns, t = 0.4997 gives p = 499.2.
    const auto p = std::clamp (t * (double) columns - 0.5, 0.0, last);
    const auto j = std::clamp ((std::uint64_t) std::floor (p), c.spanFirst, c.spanLast);
    const auto j2 = std::min (j + 1, c.spanLast);
    auto previous = (std::int64_t) timeline.dataAtOrBefore[j];
    auto next = (std::int64_t) timeline.dataAtOrAfter[j2];
    // Data outside the pixel's own span is dropped, so gaps between spans are never bridged.
    if (previous < (std::int64_t) c.spanFirst)
        previous = -1;
    if (next > (std::int64_t) c.spanLast)
        next = -1;
    if (previous < 0 && next < 0)
        return c;
    // With data on one side only, both ends name the same column and the fraction below is 0.
    if (previous < 0)
        previous = next;
    if (next < 0)
        next = previous;
    c.previous = (std::uint64_t) previous;
    c.next = (std::uint64_t) next;
    c.fraction = previous == next ? 0.0f : (float) std::clamp ((p - (double) previous) / (double) (next - previous), 0.0, 1.0);

    const auto edge = [&] (double e) { return std::clamp (fractionAt (e) * (double) columns - 0.5, 0.0, last); };
    // The pixel's two edges give the columns it spans, used by high quality to take the loudest
    // one.
    c.rangeValid = coveredRange (edge ((double) x), edge ((double) x + 1.0), c.spanFirst, c.spanLast, c.rangeStart, c.rangeEnd);
    c.valid = true;
    return c;
}

inline float blend (float a, float b, float fraction) noexcept { return a + (b - a) * fraction; }

/** Reads one value of a row lookup in a column: rows of a grid, or bins of the column spectra. */
struct CellSource
{
    const float* data;
    std::uint64_t columnStride, cellStride;
    float at (std::uint64_t cell, std::uint64_t column) const noexcept { return data[column * columnStride + cell * cellStride]; }
};

/** Colours one image row: every valid column gets the blend of its lookups (with high quality at
    least the loudest covered cell), other columns stay background. */
void drawRow (const SpectrogramMap& map, const FrequencyLookup& r, bool useSpectra, const std::vector<float>& grid,
              const std::vector<TimeLookup>& columns, const OfflineMapSettings& s, std::vector<float>& levels,
              juce::uint8* line, int pixelStride)
{
    // Column spectra are stored column after column (column * bins + bin); grids row after row
    // (row * columns + column). The strides let one reader serve both.
    const auto source = useSpectra ? CellSource { map.columnSpectra.data(), map.bins, 1 }
                                   : CellSource { grid.data(), 1, map.columns };
    const auto low = useSpectra ? r.binLow : r.rowLow, high = useSpectra ? r.binHigh : r.rowHigh;
    const auto fraction = useSpectra ? r.binFraction : r.rowFraction;
    const auto cellsValid = useSpectra ? r.binRangeValid : r.rowRangeValid;
    // When the pixel row covers no whole cell, high quality scans just the two blended cells.
    const auto firstCell = cellsValid ? (useSpectra ? r.binRangeStart : r.rowRangeStart) : std::min (low, high);
    const auto lastCell = cellsValid ? (useSpectra ? r.binRangeEnd : r.rowRangeEnd) : std::max (low, high);

    for (std::size_t x = 0; x < columns.size(); ++x)
    {
        const auto& c = columns[x];
        if (! c.valid)
        {
            // NaN marks a column with no level for this row.
            levels[x] = std::numeric_limits<float>::quiet_NaN();
            continue;
        }
        const auto inColumn = [&] (std::uint64_t column) { return blend (source.at (low, column), source.at (high, column), fraction); };
        auto v = blend (inColumn (c.previous), inColumn (c.next), c.fraction);
        if (s.highQuality && (cellsValid || c.rangeValid))
        {
            // The starting floor is below any level the max below is meant to find, and cells with
            // greater values replace it.
            auto loudest = -300.0f;
            const auto firstColumn = c.rangeValid ? c.rangeStart : c.previous, lastColumn = c.rangeValid ? c.rangeEnd : c.next;
            // Columns without frames hold no data and are skipped, as the blend skips them.
            for (auto column = firstColumn; column <= lastColumn; ++column)
                if (map.columnFrameCounts[column] != 0)
                    for (auto cell = firstCell; cell <= lastCell; ++cell)
                        loudest = std::max (loudest, source.at (cell, column));
            v = std::max (v, loudest);
        }
        levels[x] = v;
    }
    // The tilt is taken at the row's centre frequency, so every pixel of the row gets the same
    // tilt.
    display::writeSpectrogramRow (levels.data(), (int) columns.size(), display::rowTilt (s.colours.slope, r.frequency),
                                  s.colours, line, pixelStride);
}
} // namespace

bool takesDirectCopy (const SpectrogramMap& map, const OfflineMapSettings& s, int width, int height) noexcept
{
    using dsp::approximatelyEqual;
    const Halves halves (s.channels.pair, height);
    // Any empty column would need the timeline's neighbour search, which the copy path does not
    // do.
    if (std::any_of (map.columnFrameCounts.begin(), map.columnFrameCounts.end(), [] (auto n) { return n == 0; }))
        return false;
    if (map.timeSpans.size() != 1 || map.timeSpans[0].start > 0.0 || map.timeSpans[0].end < 1.0)
        return false;
    // Each grid row becomes exactly one image row of its half, so the map must have the half's
    // rows and the image's width in columns. A pair mode needs an even height so both halves
    // match: 1200 x 600 takes a 1200-column, 300-row map. The st view never takes this path.
    return s.channels.first != st && map.columns == (std::uint64_t) width && map.rows == (std::uint64_t) halves.top
        && (! halves.split || height % 2 == 0) && approximatelyEqual (s.timeStart, 0.0f) && approximatelyEqual (s.timeEnd, 1.0f)
        && s.scale == frequency_scale::Scale::hybrid && approximatelyEqual (s.low, 20.0f)
        && approximatelyEqual (s.high, 20000.0f) && ! s.highQuality;
}

juce::Image renderOfflineSpectrogram (const SpectrogramMap& map, const OfflineMapSettings& s, int width, int height)
{
    // Zero or negative sizes become 1 so the image and the lookups below always have a pixel.
    width = std::max (width, 1);
    height = std::max (height, 1);
    // Opaque RGB: drawn untransformed onto the screen's ARGB image it is a plain copy of each
    // pixel, where an ARGB picture would be blended pixel by pixel.
    juce::Image image (juce::Image::RGB, width, height, false, juce::SoftwareImageType());
    image.clear (image.getBounds(), ui::background);
    // A map that fails the check leaves a plain background image.
    if (! offline::isDrawableMap (map))
        return image;

    const Halves halves (s.channels.pair, height);
    const auto nyquist = map.sampleRate / 2.0;
    juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::readWrite);
    const auto viewOf = [&] (int y) { return halves.inBottom (y) ? s.channels.second : s.channels.first; };

    if (takesDirectCopy (map, s, width, height))
    {
        for (int y = 0; y < height; ++y)
        {
            const auto r = (std::uint64_t) halves.place (y).first;
            // Only the frequency is computed here, for the Nyquist test and the row tilt; the grid
            // row is taken as it stands.
            const auto f = frequency_scale::frequencyAt (frequency_scale::Scale::hybrid, s.low, s.high,
                                                         1.0f - ((float) r + 0.5f) / (float) map.rows);
            // Rows above half the sample rate hold no analysed content and keep the background.
            if ((double) f > nyquist)
                continue;
            display::writeSpectrogramRow (gridOf (map, viewOf (y)).data() + r * map.columns, width,
                                          display::rowTilt (s.colours.slope, f), s.colours, bitmap.getLinePointer (y),
                                          bitmap.pixelStride);
        }
        return image;
    }

    const offline::SpectrogramTimeline timeline (map);
    // Column lookups depend only on x, so they are computed once and shared by every row.
    std::vector<TimeLookup> columns ((std::size_t) width);
    for (int x = 0; x < width; ++x)
        columns[(std::size_t) x] = timeLookup (map, timeline, s, x, width);

    std::vector<float> levels ((std::size_t) width);
    // The st view blends the column spectra's bins when they are present and sized bins x columns;
    // every other view, and st without spectra, uses its row grid.
    const auto spectraUsable = map.bins >= 2 && map.columnSpectra.size() == map.bins * map.columns;
    for (int y = 0; y < height; ++y)
    {
        const auto [index, count] = halves.place (y);
        const auto lookup = frequencyLookup (map, s, index, count);
        if ((double) lookup.frequency > nyquist)
            continue;
        const auto view = viewOf (y);
        drawRow (map, lookup, view == st && spectraUsable, gridOf (map, view), columns, s, levels,
                 bitmap.getLinePointer (y), bitmap.pixelStride);
    }
    return image;
}
} // namespace wek::spec

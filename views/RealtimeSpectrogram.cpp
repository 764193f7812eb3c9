// The spectrogram half of RealtimeSpecView: image and history upkeep, columns by wall-clock time,
// scrolling and wrapping placement, recolouring and the time readout.
#include "views/RealtimeSpecView.h"

#include "engines/ApproximatelyEqual.h"
#include "processor/PluginProcessor.h"
#include "ui/Palette.h"
#include "views/NoteLengths.h"
#include "views/SpectrogramPlotFill.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace wek::spec
{
namespace
{
// Level stored for cells that have no data, far below any dB range floor.
constexpr float emptyDb = -300.0f;
/** Step assumed for the first columns after a clear and after a stalled display, in ms. */
constexpr double defaultStepMs = 33.333333333333336;
/** Longest gap between two steps that still counts in full, in ms. */
constexpr double longestStepMs = 250.0;

/** The spectrogram settings of one step, with the values used for missing parameters. */
struct MapSettings
{
    float low, high, rangeLow, rangeTop, slope;
    frequency_scale::Scale scale;
    ColourMap palette;
    bool highQuality;
    MonitorChannels channels;

    display::SpectrogramColourSettings colours() const noexcept { return { rangeLow, rangeTop, slope, palette }; }
};

MapSettings readMapSettings (const PluginProcessor& processor)
{
    const auto read = [&] (const char* id, float fallback) { return display::readParameter (processor, id, fallback); };
    MapSettings s {};
    const auto axis = display::displayAxisRange (read ("spec/freq/low", 20.0f), read ("spec/freq/high", 20000.0f));
    s.low = axis.low;
    s.high = axis.high;
    s.rangeLow = read ("spec/freq/range-low", -96.0f);
    // rangeTop is kept at least 1 dB above rangeLow so the colour range never has zero or negative
    // width: a low of -96 with a high of -120 gives a top of -95.
    s.rangeTop = std::max (read ("spec/freq/range-high", 0.0f), s.rangeLow + 1.0f);
    s.slope = read ("spec/freq/slope", 4.5f);
    s.scale = frequency_scale::scaleFromParameter (processor.getRawParameterValue ("spec/freq/freq-scale"));
    s.palette = colourMapFromValue (read ("spec/map/palette", 0.0f));
    s.highQuality = read ("spec/map/hi-quality", 1.0f) >= 0.5f;
    s.channels = monitorChannels (read ("spec/freq/monitor-mode", 0.0f));
    return s;
}

/** Where an image row lies on the frequency axis: centre and edges in Hz, and whether it belongs to
    the lower half (the second channel view). */
struct RowPlace
{
    float centre, low, high;
    bool second;
};

// Row 0 is the top and maps to w = 1, and the last row maps to w = 0. In halves mode the upper
// half gets rows / 2 rows (at least 1) and the lower half the rest, and each half spans the full
// axis, so 7 rows split 3 and 4. g is half a row's step and sets the edges: with 5 rows, row 1 has
// w 0.75 and edges at 0.625 and 0.875. A single-row span places its row at w 0.
RowPlace rowPlace (int row, int rows, bool halves, const MapSettings& s) noexcept
{
    int span = rows, index = row;
    auto second = false;
    if (halves)
    {
        const auto upperRows = std::max (rows / 2, 1);
        second = row >= upperRows;
        span = second ? rows - upperRows : upperRows;
        index = second ? row - upperRows : row;
    }
    const auto w = span > 1 ? 1.0f - (float) index / (float) (span - 1) : 0.0f;
    const auto g = span > 1 ? 0.5f / (float) (span - 1) : 0.0f;
    return { frequency_scale::frequencyAt (s.scale, s.low, s.high, w),
             frequency_scale::frequencyAt (s.scale, s.low, s.high, std::clamp (w - g, 0.0f, 1.0f)),
             frequency_scale::frequencyAt (s.scale, s.low, s.high, std::clamp (w + g, 0.0f, 1.0f)), second };
}

/** The level of a row from an engine row of bins q Hz apart: interpolated at the centre, raised to
    the loudest bin inside the row's span with high quality; -300 dB above the highest bin. */
float rowLevel (const std::vector<float>& v, double q, const RowPlace& place, bool highQuality) noexcept
{
    const auto bins = (int) v.size();
    if (bins < 2 || q <= 0.0 || place.centre > q * (bins - 1))
        return emptyDb;
    const auto last = (double) (bins - 1);
    // k is the fractional bin index, clamped to at least 1 so bin 0 is never read. With q 10 Hz
    // and a centre of 1234 Hz, k is 123.4 and the level lies 40% of the way from bin 123 to bin
    // 124.
    const auto k = std::clamp (place.centre / q, 1.0, last);
    const auto k0 = (int) std::floor (k);
    auto level = v[(size_t) k0] + (v[(size_t) std::min (k0 + 1, bins - 1)] - v[(size_t) k0]) * (float) (k - k0);
    if (highQuality)
    {
        // High quality raises the level to the loudest whole bin between the row's edges. When
        // both edges fall between the same two bins, from exceeds to, the loop does not run, and
        // the interpolated level stands.
        const auto a = std::clamp (place.low / q, 1.0, last), b = std::clamp (place.high / q, 1.0, last);
        const auto from = std::max ((int) std::ceil (std::min (a, b)), 1);
        const auto to = std::min ((int) std::floor (std::max (a, b)), bins - 1);
        for (auto i = from; i <= to; ++i)
            level = std::max (level, v[(size_t) i]);
    }
    return level;
}

/** Copies a picture stored as a ring of columns, starting at column start, into target in shown
    order (target is made the picture's size and format if it is not). */
void copyInShownOrder (const juce::Image& ring, int start, juce::Image& target)
{
    const auto w = ring.getWidth(), h = ring.getHeight();
    if (! target.isValid() || target.getBounds() != ring.getBounds() || target.getFormat() != ring.getFormat())
        target = juce::Image (ring.getFormat(), w, h, false, juce::SoftwareImageType());
    const juce::Image::BitmapData from (ring, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData to (target, juce::Image::BitmapData::writeOnly);
    // Each line is two copies: stored columns start..w-1 go first, then 0..start-1 after them.
    // With w 8 and start 3, stored 3..7 become shown 0..4 and stored 0..2 become shown 5..7.
    const auto first = (size_t) (w - start) * (size_t) from.pixelStride, rest = (size_t) start * (size_t) from.pixelStride;
    for (int y = 0; y < h; ++y)
    {
        std::memcpy (to.getLinePointer (y), from.getPixelPointer (start, y), first);
        std::memcpy (to.getLinePointer (y) + first, from.getLinePointer (y), rest);
    }
}

/** Writes a run of pixels of one colour into a row of an RGB or ARGB bitmap. */
void fillPixels (juce::Image::BitmapData& bitmap, int x, int y, int count, juce::Colour colour) noexcept
{
    // RGB pixels are written straight through the line pointer, stepping by pixelStride. Any other
    // format goes through setPixelColour one pixel at a time.
    auto* line = bitmap.getPixelPointer (x, y);
    const juce::PixelARGB argb (colour.getPixelARGB());
    if (bitmap.pixelFormat == juce::Image::RGB)
    {
        juce::PixelRGB rgb;
        rgb.set (argb);
        for (int i = 0; i < count; ++i, line += bitmap.pixelStride)
            *reinterpret_cast<juce::PixelRGB*> (line) = rgb;
    }
    else
    {
        for (int i = 0; i < count; ++i)
            bitmap.setPixelColour (x + i, y, colour);
    }
}
} // namespace

double spectrogramTimeSpanMs (bool tempoBase, int noteLengthIndex, double tempoBpm, double spanMs) noexcept
{
    if (! tempoBase)
        return spanMs;
    // 240000 / tempo is the length of a whole note in ms (four beats). At 120 bpm that is 2000 ms,
    // and a divisor of 4 gives 500 ms. A non-finite tempo counts as 120 bpm and a tempo below 1
    // counts as 1.
    const auto tempo = std::isfinite (tempoBpm) ? std::max (tempoBpm, 1.0) : 120.0;
    return 240000.0 / (tempo * wek::scop::wholeNoteDivisors[(size_t) std::clamp (noteLengthIndex, 0, 8)]);
}

double RealtimeSpecView::timeSpanMs() const noexcept
{
    // The note length index defaults to 4 when missing or non-finite, and 3.6 rounds to 4. The
    // time base defaults to off, and the fixed span defaults to 10000 ms.
    const auto noteValue = read ("spec/map/note-length", 4.0f);
    const auto note = std::isfinite (noteValue) ? (int) std::lround (noteValue) : 4;
    return spectrogramTimeSpanMs (read ("spec/map/time-base", 0.0f) >= 0.5f, note, processor.tempo.load(),
                                  read ("spec/map/time", 10000.0f));
}

juce::Image RealtimeSpecView::getSpectrogramImage() const
{
    // With start 0 the ring is already in shown order, so the stored image is returned as it is (a
    // juce::Image copy shares its pixels). Otherwise a reordered copy is returned.
    if (spectrogramStart == 0 || ! spectrogramImage.isValid())
        return spectrogramImage;
    juce::Image shown;
    copyInShownOrder (spectrogramImage, spectrogramStart, shown);
    return shown;
}

std::vector<float> RealtimeSpecView::getSpectrogramHistory() const
{
    const auto w = spectrogramImage.isValid() ? (size_t) spectrogramImage.getWidth() : (size_t) 0;
    // The history is also returned as stored when its size is not a whole number of rows of the
    // image's width. Otherwise each row is turned like the picture's columns.
    if (spectrogramStart == 0 || w == 0 || spectrogramHistory.size() % w != 0)
        return spectrogramHistory;
    std::vector<float> shown (spectrogramHistory.size());
    const auto start = (size_t) spectrogramStart;
    for (size_t row = 0; row < shown.size(); row += w)
    {
        std::copy (spectrogramHistory.begin() + (std::ptrdiff_t) (row + start), spectrogramHistory.begin() + (std::ptrdiff_t) (row + w),
                   shown.begin() + (std::ptrdiff_t) row);
        std::copy (spectrogramHistory.begin() + (std::ptrdiff_t) row, spectrogramHistory.begin() + (std::ptrdiff_t) (row + start),
                   shown.begin() + (std::ptrdiff_t) (row + w - start));
    }
    return shown;
}

void RealtimeSpecView::clearSpectrogram()
{
    // A zero columnsWritten restarts the left-to-right sweep at column 0. A zero lastTickMs makes
    // the next step use defaultStepMs instead of the time since the last column.
    columnsWritten = 0;
    spectrogramStart = 0;
    columnRemainder = 0.0;
    lastTickMs = 0.0;
    std::fill (spectrogramHistory.begin(), spectrogramHistory.end(), emptyDb);
    if (spectrogramImage.isValid())
        spectrogramImage.clear (spectrogramImage.getBounds(), ui::background);
    repaint();
}

void RealtimeSpecView::resetSpectrogramImage()
{
    // Before any image exists, a 1×1 picture is made even for an empty plot.
    const auto plot = getPlotBounds();
    const auto roundedW = juce::roundToInt (plot.getWidth()), roundedH = juce::roundToInt (plot.getHeight());
    const auto w = std::max (roundedW, 1), h = std::max (roundedH, 1);
    const auto pixels = (size_t) w * (size_t) h;

    if (spectrogramImage.isValid())
    {
        if (spectrogramImage.getWidth() == w && spectrogramImage.getHeight() == h && spectrogramHistory.size() == pixels)
            return;
        // A collapsed plot keeps the old picture until it is usable again.
        if (roundedW <= 1 || roundedH <= 1)
            return;
    }

    // Old levels are resampled nearest-neighbour into the new size and read in shown order, so the
    // ring restarts at 0 afterwards; every pixel is then recoloured.
    std::vector<float> history (pixels, emptyDb);
    const auto d = spectrogramImage.isValid() ? spectrogramImage.getWidth() : 0;
    const auto c = spectrogramImage.isValid() ? spectrogramImage.getHeight() : 0;
    if (d > 0 && c > 0 && spectrogramHistory.size() == (size_t) c * (size_t) d)
    {
        for (int i = 0; i < h; ++i)
        {
            // Nearest old row: shrinking 101 rows to 51 maps new row i to old row round(i · 100 /
            // 50) = 2i.
            const auto oldRow = std::clamp ((int) std::lround ((double) i * (c - 1) / std::max (h - 1, 1)), 0, c - 1);
            for (int j = 0; j < w; ++j)
            {
                const auto oldColumn = std::clamp ((int) std::lround ((double) j * (d - 1) / std::max (w - 1, 1)), 0, d - 1);
                // Old shown column j is stored at (j + start) mod d.
                const auto stored = (oldColumn + spectrogramStart) % d;
                history[(size_t) i * (size_t) w + (size_t) j] = spectrogramHistory[(size_t) oldRow * (size_t) d + (size_t) stored];
            }
        }
    }
    spectrogramHistory = std::move (history);
    spectrogramStart = 0;
    spectrogramImage = juce::Image (juce::Image::RGB, w, h, true, juce::SoftwareImageType());
    rebuildRealtimeSpectrogramImage();
}

void RealtimeSpecView::rebuildRealtimeSpectrogramImage()
{
    if (! spectrogramImage.isValid())
        return;
    const auto w = spectrogramImage.getWidth(), h = spectrogramImage.getHeight();
    if (spectrogramHistory.size() != (size_t) w * (size_t) h)
        return;

    // Only colours are recomputed here, from the stored levels with the current range, slope and
    // palette, each row tilted by the slope at its centre frequency. The stored ring order is
    // kept, so spectrogramStart still applies.
    const auto s = readMapSettings (processor);
    const auto colours = s.colours();
    juce::Image::BitmapData bitmap (spectrogramImage, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < h; ++y)
    {
        const auto tilt = display::rowTilt (s.slope, rowPlace (y, h, s.channels.pair, s).centre);
        display::writeSpectrogramRow (spectrogramHistory.data() + (size_t) y * (size_t) w, w, tilt, colours,
                                      bitmap.getLinePointer (y), bitmap.pixelStride);
    }

    // Recording the settings lets checkSpectrogramSettings see these colours as the ones in use.
    rememberUsedSettings (s.rangeLow, s.rangeTop, s.slope, s.highQuality, (int) s.scale, (int) s.palette);
}

void RealtimeSpecView::rememberUsedSettings (float rangeLow, float rangeTop, float slope, bool highQuality, int scale,
                                             int palette) noexcept
{
    keptRangeLow = rangeLow;
    keptRangeTop = rangeTop;
    keptSlope = slope;
    keptHighQuality = highQuality ? 1 : 0;
    keptScale = scale;
    keptPalette = palette;
}

void RealtimeSpecView::checkSpectrogramSettings()
{
    const auto s = readMapSettings (processor);
    const auto span = timeSpanMs();
    const auto highQuality = s.highQuality ? 1 : 0;
    const auto leftToRight = read ("spec/map/left-to-right", 0.0f) >= 0.5f ? 1 : 0;
    const auto scale = (std::int32_t) s.scale, palette = (std::int32_t) s.palette;

    // A colour change (range, slope, palette) only recolours the stored levels. A layout change
    // (time span, quality, direction, frequency scale) makes the levels meaningless, so the
    // picture is emptied first. The kept integers start at -1, so the first call always counts as
    // a change.
    const auto coloursChanged = ! dsp::approximatelyEqual (s.rangeLow, keptRangeLow)
                             || ! dsp::approximatelyEqual (s.rangeTop, keptRangeTop)
                             || ! dsp::approximatelyEqual (s.slope, keptSlope) || palette != keptPalette;
    const auto layoutChanged = ! dsp::approximatelyEqual (span, keptTimeSpan) || highQuality != keptHighQuality
                            || leftToRight != keptLeftToRight || scale != keptScale;

    if (coloursChanged || layoutChanged)
    {
        if (layoutChanged)
            clearSpectrogram();
        // The kept range and slope are not set here; rebuildRealtimeSpectrogramImage records them
        // through rememberUsedSettings.
        keptHighQuality = highQuality;
        keptLeftToRight = leftToRight;
        keptScale = scale;
        keptPalette = palette;
        keptTimeSpan = span;
        rebuildPending = true;
    }

    if (rebuildPending)
    {
        rebuildPending = false;
        rebuildRealtimeSpectrogramImage();
        repaint();
    }
}

void RealtimeSpecView::addSpectrogramColumns()
{
    const auto now = clock();
    // Columns follow wall-clock time rather than engine rows. The first step, and any gap over
    // longestStepMs, counts as defaultStepMs, and a clock that runs backwards counts as 0.
    auto dt = lastTickMs <= 0.0 ? defaultStepMs : std::max (now - lastTickMs, 0.0);
    lastTickMs = now;
    if (dt > longestStepMs)
        dt = defaultStepMs;

    const auto plotWidth = std::max (1, juce::roundToInt (getPlotBounds().getWidth()));
    // Plot width × elapsed ms / span, plus the fraction carried over from earlier steps: 600 px
    // over a 10000 ms span with a 33.3 ms step gives 2.0 columns, and 16.7 ms steps give 1.0 each.
    const auto x = plotWidth * dt / std::max (timeSpanMs(), 1.0) + columnRemainder;
    columnRemainder = x;
    // With less than one whole column due, the fraction stays in columnRemainder and only overlay
    // changes are repainted. The test is negated so a NaN total also ends here.
    if (! (std::floor (x) >= 1.0))
    {
        repaintSpectrogramColumns (0, 0, false);
        return;
    }
    const auto due = std::floor (x);
    columnRemainder = x - due;
    const auto n = (int) std::min (due, (double) std::numeric_limits<int>::max());

    // The image is sized to the current plot first, so the column count used below matches what is
    // drawn.
    resetSpectrogramImage();
    if (! spectrogramImage.isValid())
    {
        repaint();
        return;
    }
    const auto g = spectrogramImage.getWidth(), c = spectrogramImage.getHeight();

    auto s = readMapSettings (processor);
    const auto halves = s.channels.pair;
    auto& engine = processor.specProcessor;
    const auto mapSize = engine.publishedMapFftSize.load();
    const auto copyRow = [&] (std::vector<float>& row, int view)
    {
        // mapSize / 2 + 1 bins are read with relaxed loads, capped at maxBins: mapSize 4096 gives
        // 2049 values, and a zero size gives an empty row.
        const auto count = mapSize >= 1 ? (size_t) std::min (mapSize / 2 + 1, SpecProcessor::maxBins) : (size_t) 0;
        const auto* source = engine.mapRows (view);
        row.resize (count);
        for (size_t k = 0; k < count; ++k)
            row[k] = source[k].load (std::memory_order_relaxed);
    };
    copyRow (firstRow, s.channels.first);
    if (halves)
        copyRow (secondRow, s.channels.second);
    const auto sampleRate = engine.liveStream.sampleRate;
    if (! (sampleRate > 0.0) || mapSize < 1 || firstRow.empty())
    {
        repaint();
        return;
    }
    // Bin spacing in Hz: 48000 / 4096 is about 11.72.
    const auto q = sampleRate / mapSize;

    // At most one picture width is written per step; when more columns are due, the picture is
    // simply refilled.
    auto m = std::min (g, n);
    int start = 0;
    const auto leftToRight = read ("spec/map/left-to-right", 0.0f) >= 0.5f;
    if (leftToRight)
    {
        // Entering left-to-right placement empties the picture. When the new columns would pass
        // the right edge, the picture is emptied and the sweep restarts at 0: width 600 with 598
        // columns written and 5 due gives start 0 and 5 columns.
        if (keptLeftToRight != 1)
        {
            clearSpectrogram();
            keptLeftToRight = 1;
        }
        if ((std::int64_t) columnsWritten + m > g)
            clearSpectrogram();
        start = std::clamp (columnsWritten, 0, g - 1);
        m = std::min (m, g - start);
    }
    else
    {
        // The m oldest columns become the m newest: the ring turns, no pixel or level moves.
        start = g - m;
        spectrogramStart = (spectrogramStart + m) % g;
    }

    // The shown columns start .. start + m - 1 are stored in at most two runs.
    const auto stored = (spectrogramStart + start) % g;
    // Width 600, a ring start of 590 and 20 new columns give a new start of 10. The new columns
    // are shown at 580..599 and stored at 590..599 and 0..9.
    const std::array<std::array<int, 2>, 2> runs { { { stored, std::min (m, g - stored) }, { 0, m - std::min (m, g - stored) } } };
    const auto colours = s.colours();
    {
        juce::Image::BitmapData bitmap (spectrogramImage, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < c; ++y)
        {
            const auto place = rowPlace (y, c, halves, s);
            const auto& values = place.second ? secondRow : firstRow;
            // Each row has one level, which fills every new column of the row in this step. A
            // lower-half row whose engine row differs in size from the first is written as empty.
            const auto level = place.second && secondRow.size() != firstRow.size()
                                   ? emptyDb
                                   : rowLevel (values, q, place, s.highQuality);
            const auto colour = display::spectrogramColour (level, display::rowTilt (s.slope, place.centre), colours);
            for (const auto& [x, count] : runs)
            {
                if (count <= 0)
                    continue;
                std::fill_n (spectrogramHistory.data() + (size_t) y * (size_t) g + (size_t) x, count, level);
                fillPixels (bitmap, x, y, count, colour);
            }
        }
    }

    // columnsWritten counts only in left-to-right placement, where it marks the next free column.
    if (leftToRight)
        columnsWritten += m;
    rememberUsedSettings (s.rangeLow, s.rangeTop, s.slope, s.highQuality, (int) s.scale, (int) s.palette);
    repaintSpectrogramColumns (start, m, ! leftToRight);
}

RealtimeSpecView::PlotOverlay RealtimeSpecView::plotOverlay() const
{
    // paintCursorLines draws a line when the cursor is in the plot and its readout is on.
    return { getPlotBounds().getSmallestIntegerContainer(), monitorChannels (read ("spec/freq/monitor-mode", 0.0f)).pair,
             mouseInPlot && flag ("spec/freq/cur-hzr"), mouseInPlot && flag ("spec/freq/cur-vert") };
}

// Three cases: an overlay change repaints the whole view; a scroll repaints the whole plot,
// because every shown column moved; otherwise only the strip of new columns is repainted.
void RealtimeSpecView::repaintSpectrogramColumns (int first, int count, bool scrolled)
{
    const auto overlay = plotOverlay();
    if (overlay != keptOverlay)
    {
        keptOverlay = overlay;
        repaint();
        return;
    }
    if (scrolled)
    {
        repaint (overlay.plot);
        return;
    }
    const auto plot = getPlotBounds();
    const auto columns = spectrogramImage.isValid() ? spectrogramImage.getWidth() : 0;
    if (count <= 0 || columns <= 0)
        return;
    // One column more on each side: a scaled picture blends each pixel with its neighbours.
    const auto step = plot.getWidth() / (float) columns;
    // With 600 columns on a 300 px plot and columns 10..14 new, step is 0.5 px and the strip runs
    // from 4.5 px to 8 px past the plot's left edge.
    const auto left = plot.getX() + step * (float) (first - 1), right = plot.getX() + step * (float) (first + count + 1);
    const auto strip = juce::Rectangle<float>::leftTopRightBottom (left, plot.getY(), right, plot.getBottom())
                           .getIntersection (plot)
                           .getSmallestIntegerContainer();
    // A control over the repainted area is repainted whole, and so is one over that control: its
    // text, drawn through a clip that cuts it, can come out a level different at the clip's edge.
    juce::RectangleList<int> area (strip);
    // The area grows to a fixed point: each pass adds visible children that overlap it without
    // lying inside it, until a pass adds none.
    for (auto grown = true; grown;)
    {
        grown = false;
        for (auto* child : getChildren())
            if (child->isVisible() && area.intersects (child->getBounds()) && ! area.containsRectangle (child->getBounds()))
                area.add (child->getBounds()), grown = true;
    }
    for (const auto& r : area)
        repaint (r);
}

bool RealtimeSpecView::fillAroundSpectrogram (juce::Graphics& g, juce::Rectangle<float> plot) const
{
    return viewMode == 1 && plot_fill::fillAround (g, spectrogramImage, plot, ui::windowBackground);
}

void RealtimeSpecView::paintSpectrogram (juce::Graphics& g, juce::Rectangle<float> plot)
{
    const auto split = monitorChannels (read ("spec/freq/monitor-mode", 0.0f)).pair;
    // When the picture maps 1:1 onto the screen, the two stored runs are drawn through clips with
    // no copy. Stored columns start..w-1 are shifted left by start, and columns 0..start-1 are
    // drawn after them.
    if (plot_fill::drawsUntransformed (g, spectrogramImage, plot))
    {
        // Untransformed, each of the ring's two runs is a plain copy to the screen.
        const auto area = plot.toNearestInt();
        const auto first = spectrogramImage.getWidth() - spectrogramStart;
        {
            const juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (area.withWidth (first));
            g.drawImageAt (spectrogramImage, area.getX() - spectrogramStart, area.getY());
        }
        if (spectrogramStart > 0)
        {
            const juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (area.withTrimmedLeft (first));
            g.drawImageAt (spectrogramImage, area.getX() + first, area.getY());
        }
        parts::paintSpectrogramImage (g, {}, plot, split); // no picture: only the split line
    }
    else if (spectrogramStart > 0 && spectrogramImage.isValid())
    {
        // A scaled draw needs the picture in shown order, so the ring is copied into
        // shownSpectrogram first unless start is 0.
        copyInShownOrder (spectrogramImage, spectrogramStart, shownSpectrogram);
        parts::paintSpectrogramImage (g, shownSpectrogram, plot, split);
    }
    else
        parts::paintSpectrogramImage (g, spectrogramImage, plot, split);
    paintCursorLines (g, plot, ui::white.withAlpha ((juce::uint8) 0xA6));
}

juce::String RealtimeSpecView::timeReadoutText() const
{
    const auto plot = getPlotBounds();
    const auto p = std::clamp ((double) (mousePosition.x - plot.getX()) / plot.getWidth(), 0.0, 1.0);
    // Measured from the right edge in both placement modes: an axis label, not the age of a column.
    const auto seconds = timeSpanMs() * (1.0 - p) * 0.001;
    if (! (seconds > 0.0005))
        return juce::String::formatted ("%02d:%06.3f", 0, 0.0);
    const auto minutes = (int) std::trunc (seconds / 60.0);
    return "-" + juce::String::formatted ("%02d:%06.3f", minutes, seconds - 60.0 * minutes);
}
} // namespace wek::spec

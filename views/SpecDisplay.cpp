/*
 * Turns a spectrum's per-bin decibel levels into curve geometry and paints it. curvePowers
 * converts bins to linear powers and hands them to FrequencySmoothing. curveColumnLevels turns
 * those powers into one dB level per pixel column. curveGeometryFromLevels maps each level between
 * rangeLow and the range top onto the area, and builds either an anti-aliased outline and fill or
 * per-column pixel spans, which paintCurveGeometry then draws. CurveCache keeps the inputs of its
 * last call and rebuilds only the stages whose inputs changed. The remaining functions read
 * parameters, keep the range sliders in step with the settings and derive the fill alpha.
 */
#include "views/SpecDisplay.h"

#include "engines/ApproximatelyEqual.h"
#include "processor/PluginProcessor.h"
#include "ui/RangeSlider.h"
#include "views/FrequencySmoothing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace wek::spec::display
{
// Returns the fallback when the processor has no parameter with this id.
float readParameter (const PluginProcessor& processor, const char* baseId, float fallback) noexcept
{
    const auto* value = processor.getRawParameterValue (baseId);
    return value != nullptr ? value->load (std::memory_order_relaxed) : fallback;
}

namespace
{
/** Levels at or below this are silence; powers of such bins stay 0. */
constexpr float silenceDb = -300.0f;
/** The frequency the tilt pivots about, in Hz. */
constexpr double tiltPivotHz = 632.0;
/** ln (10) / 10: exp (dB · this) is the power of a level in dB. */
constexpr double decibelsToLogPower = 0.23025850929940458;
/** A curve must rise this far above the bottom of the range to be drawn, in dB. */
constexpr float drawThresholdDb = 0.01f;

/** Round half up: the pixel-exact path places a coordinate exactly between two pixels on the lower
    (larger) one, the same way for every point. */
int roundHalfUp (float value) noexcept { return (int) std::floor (value + 0.5f); }

/** Adds a pixel to the per-column spans. Pixels arrive column by column (x never decreases) and
    the pixels a column receives from the lines meeting there form one contiguous run, so each
    column is one span and every pixel is drawn exactly once. */
void addPixel (std::vector<CurveGeometry::PixelSpan>& spans, int x, int y)
{
    if (! spans.empty() && spans.back().x == x)
    {
        spans.back().top = std::min (spans.back().top, y);
        spans.back().bottom = std::max (spans.back().bottom, y);
        return;
    }
    spans.push_back ({ x, y, y });
}

/** A Bresenham line of single pixels between two points, both ends included. */
void addPixelLine (std::vector<CurveGeometry::PixelSpan>& spans, juce::Point<int> from, juce::Point<int> to)
{
    const auto dx = std::abs (to.x - from.x), dy = -std::abs (to.y - from.y);
    const auto sx = from.x < to.x ? 1 : -1, sy = from.y < to.y ? 1 : -1;
    auto error = dx + dy;
    auto p = from;

    for (;;)
    {
        addPixel (spans, p.x, p.y);
        if (p == to)
            break;
        const auto e2 = 2 * error;
        if (e2 >= dy)
        {
            error += dy;
            p.x += sx;
        }
        if (e2 <= dx)
        {
            error += dx;
            p.y += sy;
        }
    }
}

struct CurvePoint
{
    float x, y, level;
    int column;
};
} // namespace

// Each member's default serves as the fallback, except anti-alias, which defaults on, and fill,
// which defaults off; both flags switch at 0.5.
CurveSettings CurveSettings::fromProcessor (const PluginProcessor& processor)
{
    CurveSettings s;
    s.low = readParameter (processor, "spec/freq/low", s.low);
    s.high = readParameter (processor, "spec/freq/high", s.high);
    s.rangeLow = readParameter (processor, "spec/freq/range-low", s.rangeLow);
    s.rangeHigh = readParameter (processor, "spec/freq/range-high", s.rangeHigh);
    s.slope = readParameter (processor, "spec/freq/slope", s.slope);
    s.scale = frequency_scale::scaleFromParameter (processor.getRawParameterValue ("spec/freq/freq-scale"));
    s.smoothing = readParameter (processor, "spec/freq/smoothing", s.smoothing);
    s.antiAlias = readParameter (processor, "spec/freq/anti-alias", 1.0f) >= 0.5f;
    s.filled = readParameter (processor, "spec/freq/filled", 0.0f) >= 0.5f;
    return s;
}

bool CurveSettings::approximatelyEquals (const CurveSettings& o) const noexcept
{
    using dsp::approximatelyEqual;
    // The float settings compare approximately, while the scale and the two flags must match
    // exactly.
    return approximatelyEqual (low, o.low) && approximatelyEqual (high, o.high)
        && approximatelyEqual (rangeLow, o.rangeLow) && approximatelyEqual (rangeHigh, o.rangeHigh)
        && approximatelyEqual (slope, o.slope) && approximatelyEqual (smoothing, o.smoothing) && scale == o.scale
        && antiAlias == o.antiAlias && filled == o.filled;
}

// Example: (30000, 10) gives 20 to 20000. Example: (5000, 4999.5) gives 4999.5 to 5000.5, because
// the range is kept at least 1 Hz wide. Low is clamped to 19999 at most, so high always has room
// below 20000.
AxisRange displayAxisRange (float end1, float end2) noexcept
{
    const auto low = std::clamp (std::min (end1, end2), 20.0f, 19999.0f);
    auto high = std::max (end1, end2);
    if (high < low + 1.0f)
        high = low + 1.0f;
    return { low, std::min (high, 20000.0f) };
}

CurveStages::Powers curvePowers (const CurveSettings& settings, const std::vector<float>& decibels, int fftSize,
                                 double sampleRate, float gainDb)
{
    const auto smoothing = spectrum_processing::FrequencySmoothing::isSmoothingPercent (settings.smoothing);
    const auto binHz = (float) (sampleRate / fftSize);

    // Per-bin powers; without smoothing the tilt and gain apply here, bin by bin.
    std::vector<double> power (decibels.size(), 0.0);
    // Bin 0 is skipped and keeps power 0, which also keeps log2 (0) out of the tilt. Non-finite
    // levels and levels at or below -300 dB stay at power 0.
    for (std::size_t k = 1; k < decibels.size(); ++k)
    {
        auto level = (double) decibels[k];
        if (! std::isfinite (level))
            continue;
        if (! smoothing)
            level += settings.slope * std::log2 ((double) ((float) k * binHz) / tiltPivotHz) + gainDb;
        if (level > silenceDb)
            power[k] = std::exp (level * decibelsToLogPower);
    }
    return { spectrum_processing::FrequencySmoothing (std::move (power), settings.smoothing), binHz };
}

std::vector<float> curveColumnLevels (const CurveSettings& settings, const CurveStages::Powers& powers, int columns,
                                      float gainDb)
{
    const auto smoothing = spectrum_processing::FrequencySmoothing::isSmoothingPercent (settings.smoothing);
    const auto axis = displayAxisRange (settings.low, settings.high);
    const auto values = powers.smoother.displayColumns (settings.scale, axis.low, axis.high, powers.binHz, columns);

    std::vector<float> levels ((std::size_t) columns, std::numeric_limits<float>::quiet_NaN());
    for (int j = 0; j < columns; ++j)
    {
        const auto value = values[(std::size_t) j];
        // NaN columns carry no value and stay NaN, so curveGeometryFromLevels skips them; zero or
        // non-finite powers become minus infinity and are drawn on the floor.
        if (std::isnan (value))
            continue;
        if (! (value > 0.0 && std::isfinite (value)))
        {
            levels[(std::size_t) j] = -std::numeric_limits<float>::infinity(); // on the floor, whatever it is
            continue;
        }
        auto db = 10.0 * std::log10 (value);
        if (smoothing)
        {
            // With smoothing, the tilt is taken at the frequency of the column's centre, (j + 0.5)
            // / columns along the axis.
            const auto fc = frequency_scale::frequencyAt (settings.scale, axis.low, axis.high, (float) ((j + 0.5) / columns));
            db += settings.slope * std::log2 ((double) fc / tiltPivotHz) + gainDb;
        }
        levels[(std::size_t) j] = (float) db;
    }
    return levels;
}

bool curveDrawable (int fftSize, double sampleRate, const std::vector<float>& decibels, juce::Rectangle<float> area) noexcept
{
    return fftSize >= 1 && sampleRate > 0.0 && ! decibels.empty() && area.getWidth() > 0.0f && area.getHeight() > 0.0f;
}

// One column per pixel, rounded up: a width of 100.4 gives 101.
int curveColumns (juce::Rectangle<float> area) noexcept { return std::max (1, (int) std::ceil (area.getWidth())); }

CurveGeometry buildCurveGeometry (const CurveSettings& settings, const std::vector<float>& decibels, int fftSize,
                                  double sampleRate, juce::Rectangle<float> area, bool fillAllowed, float gainDb)
{
    // An undrawable input still yields a geometry carrying the anti-alias flag, with drawable left
    // false.
    if (! curveDrawable (fftSize, sampleRate, decibels, area))
    {
        CurveGeometry geometry;
        geometry.antiAlias = settings.antiAlias;
        return geometry;
    }
    const auto powers = curvePowers (settings, decibels, fftSize, sampleRate, gainDb);
    return curveGeometryFromLevels (settings, curveColumnLevels (settings, powers, curveColumns (area), gainDb), area,
                                    fillAllowed);
}

CurveGeometry curveGeometryFromLevels (const CurveSettings& settings, const std::vector<float>& levels,
                                       juce::Rectangle<float> area, bool fillAllowed)
{
    CurveGeometry geometry;
    geometry.antiAlias = settings.antiAlias;

    const auto rangeLow = settings.rangeLow;
    // The range top sits at least 1 dB above its floor, which keeps the division below finite.
    const auto top = std::max (settings.rangeHigh, rangeLow + 1.0f);

    std::vector<CurvePoint> points;
    points.reserve (levels.size());
    auto anyAboveFloor = false;

    for (std::size_t j = 0; j < levels.size(); ++j)
    {
        if (std::isnan (levels[j]))
            continue;
        const auto level = std::isinf (levels[j]) ? rangeLow : levels[j];
        anyAboveFloor = anyAboveFloor || level > rangeLow + drawThresholdDb;

        // Example: rangeLow -100, top 0, level -25 gives proportion 0.75, so y lies at bottom -
        // 0.75 · height; levels outside the range are pinned to its edges.
        const auto proportion = std::clamp ((level - rangeLow) / (top - rangeLow), 0.0f, 1.0f);
        // The first point starts at the left edge of the area and later points sit at their column
        // centres, so the curve reaches the left border.
        const auto x = points.empty() ? area.getX() : area.getX() + (float) j + 0.5f;
        points.push_back ({ x, area.getBottom() - proportion * area.getHeight(), level, (int) j });
    }

    // A curve that never rises more than 0.01 dB above the floor draws nothing, not even the fill.
    if (! anyAboveFloor)
        return geometry;

    geometry.drawable = true;
    geometry.clip = { roundHalfUp (area.getX()), roundHalfUp (area.getY()), roundHalfUp (area.getWidth()),
                      roundHalfUp (area.getHeight()) };

    const auto bottom = area.getBottom();
    const auto fillApplies = fillAllowed && settings.filled;

    if (settings.antiAlias)
    {
        auto& shape = geometry.shape;
        if (fillApplies)
        {
            shape.fillEdge.reserve (points.size());
            for (const auto& p : points)
                shape.fillEdge.push_back ({ p.x, p.y });
            shape.fillFloor = bottom;
        }

        // The outline leaves out the runs along the floor, so a silent stretch draws no line there.
        shape.outline.reserve (points.size() + 16);
        // Closes the current run by recording the outline's size, once per size, so an empty run
        // is never recorded.
        const auto endRun = [&shape]
        {
            if (! shape.outline.empty() && (shape.runEnds.empty() || shape.runEnds.back() != shape.outline.size()))
                shape.runEnds.push_back (shape.outline.size());
        };
        if (points.front().level > rangeLow)
            shape.outline.push_back ({ points.front().x, points.front().y });
        for (std::size_t i = 1; i < points.size(); ++i)
        {
            const auto& earlier = points[i - 1];
            const auto& later = points[i];
            // Judged by y, so a level below rangeLow, clamped to the bottom, also counts as on the
            // floor.
            const auto earlierOnFloor = ! (earlier.y < bottom);
            if (! (later.level > rangeLow) && earlierOnFloor)
                continue;
            // A run leaving the floor starts from the earlier point at its column centre;
            // consecutive points on the floor add nothing.
            if (earlierOnFloor)
            {
                endRun();
                shape.outline.push_back ({ area.getX() + (float) earlier.column + 0.5f, earlier.y });
            }
            shape.outline.push_back ({ later.x, later.y });
        }
        endRun();
        return geometry;
    }

    std::vector<juce::Point<int>> pixelPoints;
    pixelPoints.reserve (points.size());
    for (const auto& p : points)
        pixelPoints.push_back ({ (int) std::floor (p.x), roundHalfUp (p.y) });

    const auto floorRow = roundHalfUp (bottom);

    if (fillApplies)
    {
        // The staircase under the points: every pixel column from the first point to the last
        // is filled from its step down to the floor row (exclusive), each step on the line between
        // the neighbouring points, rounded. Spans never overlap, so each pixel is filled once.
        const auto addStep = [&] (int x, int top) {
            if (top < floorRow)
                geometry.fillSpans.push_back ({ x, top, floorRow - 1 });
        };
        // Each step spans from its top down to the row above the floor row; a step at or below the
        // floor adds no span.
        addStep (pixelPoints.front().x, std::min (floorRow, pixelPoints.front().y));

        for (std::size_t i = 1; i < pixelPoints.size(); ++i)
        {
            const auto a = pixelPoints[i - 1], b = pixelPoints[i];
            // Points sharing a pixel column add no steps, so no column is filled twice.
            if (a.x >= b.x)
                continue;
            // Example: a = (10, 50) and b = (13, 20) give tops 40, 30 and 20 at columns 11, 12 and
            // 13.
            for (auto l = a.x + 1; l <= b.x; ++l)
                addStep (l, std::min (floorRow, roundHalfUp ((float) a.y + (float) (l - a.x) / (float) (b.x - a.x)
                                                                                * (float) (b.y - a.y))));
        }
    }

    // A single point is drawn as one pixel.
    if (pixelPoints.size() == 1)
    {
        addPixel (geometry.pixels, pixelPoints.front().x, pixelPoints.front().y);
        return geometry;
    }

    for (std::size_t i = 1; i < pixelPoints.size(); ++i)
    {
        const auto a = pixelPoints[i - 1], b = pixelPoints[i];
        // A segment lying wholly on or below the floor row draws no line.
        if (a.y < floorRow || b.y < floorRow)
            addPixelLine (geometry.pixels, a, b);
    }
    return geometry;
}

namespace
{
/** Draws an anti-aliased curve: the fill by the context (a translucent fill blends every pixel
    under the curve either way, and the context blends straight into its target), then the outline
    by CurveRaster, as the snapshot layer draws it, through an image at the context's physical
    scale. The image and the fill's path are kept between paints (message thread only) and the image
    is cleared again where it was drawn, so a paint allocates nothing once they are large enough.
    At a scale of 1 the image is drawn in strips of columns trimmed to the rows drawn there. */
void paintCurveShape (juce::Graphics& g, const CurveGeometry& geometry, juce::Colour stroke, juce::Colour fill)
{
    // Kept across calls: the canvas only ever grows, and each drawn strip is cleared again before
    // the next paint.
    static juce::Image canvas;
    static CurveRaster raster;
    static juce::Path fillPath;
    constexpr int stripWidth = 16;

    const auto& shape = geometry.shape;
    const auto clip = geometry.clip;
    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (clip);

    if (shape.fillEdge.size() > 1 && ! fill.isTransparent())
    {
        fillPath.clear();
        fillPath.preallocateSpace (3 * (int) shape.fillEdge.size() + 16);
        fillPath.startNewSubPath (shape.fillEdge.front());
        for (std::size_t i = 1; i < shape.fillEdge.size(); ++i)
            fillPath.lineTo (shape.fillEdge[i]);
        fillPath.lineTo (shape.fillEdge.back().x, shape.fillFloor);
        fillPath.lineTo (shape.fillEdge.front().x, shape.fillFloor);
        fillPath.closeSubPath();
        g.setColour (fill);
        g.fillPath (fillPath);
    }
    if (shape.outline.size() < 2 || stroke.isTransparent())
        return;

    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // Sized in physical pixels: at scale 2, a 300 × 100 clip needs a 600 × 200 canvas.
    const auto width = std::max (1, (int) std::ceil ((float) clip.getWidth() * scale));
    const auto height = std::max (1, (int) std::ceil ((float) clip.getHeight() * scale));
    if (! canvas.isValid() || canvas.getWidth() < width || canvas.getHeight() < height)
        canvas = juce::Image (juce::Image::ARGB, std::max (width, canvas.isValid() ? canvas.getWidth() : 0),
                              std::max (height, canvas.isValid() ? canvas.getHeight() : 0), true,
                              juce::SoftwareImageType());
    const auto unscaled = scale == 1.0f;
    {
        juce::Image::BitmapData pixels (canvas, juce::Image::BitmapData::readWrite);
        // Strips 16 columns wide are requested only at scale 1; other scales pass 0.
        raster.draw (pixels, { scale, { (float) clip.getX() * scale, (float) clip.getY() * scale }, { 0, 0, width, height } },
                     shape, stroke, unscaled ? stripWidth : 0);
    }

    g.setOpacity (1.0f);
    for (const auto& strip : raster.getStrips())
    {
        if (strip.written.isEmpty())
            continue;
        // Only the rows the raster wrote in each strip are copied to the context.
        const juce::Rectangle<int> drawn { strip.left, strip.written.getStart(), strip.right - strip.left,
                                           strip.written.getLength() };
        if (unscaled)
            g.drawImageAt (canvas.getClippedImage (drawn), clip.getX() + drawn.getX(), clip.getY() + drawn.getY());
        else
            g.drawImageTransformed (canvas.getClippedImage (drawn),
                                    juce::AffineTransform::translation ((float) drawn.getX(), (float) drawn.getY())
                                        .scaled (1.0f / scale)
                                        .translated ((float) clip.getX(), (float) clip.getY()));
        canvas.clear (drawn);
    }
}
} // namespace

void paintCurveGeometry (juce::Graphics& g, const CurveGeometry& geometry, juce::Colour stroke, juce::Colour fill)
{
    if (! geometry.drawable)
        return;

    if (geometry.antiAlias)
    {
        paintCurveShape (g, geometry, stroke, fill);
        return;
    }

    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (geometry.clip);

    g.setColour (fill);
    // Spans are inclusive at both ends, hence the height of bottom - top + 1.
    for (const auto& span : geometry.fillSpans)
        g.fillRect (span.x, span.top, 1, span.bottom - span.top + 1);

    g.setColour (stroke);

    for (const auto& span : geometry.pixels)
        g.fillRect (span.x, span.top, 1, span.bottom - span.top + 1);
}

const CurveGeometry& CurveCache::get (const CurveSettings& settings, const std::vector<float>& decibels, int fftSize,
                                      double sampleRate, juce::Rectangle<float> area, bool fillAllowed, float gainDb)
{
    using dsp::approximatelyEqual;
    // The decibel vectors are compared byte for byte, so any bit difference counts as new data.
    const auto sameData = keyDecibels.size() == decibels.size()
                       && (decibels.empty()
                           || std::memcmp (keyDecibels.data(), decibels.data(), decibels.size() * sizeof (float)) == 0);

    const auto same = valid && sameData && keySettings.approximatelyEquals (settings) && keyFftSize == fftSize
                   && approximatelyEqual (keySampleRate, sampleRate) && keyArea == area && keyFillAllowed == fillAllowed
                   && approximatelyEqual (keyGain, gainDb);
    if (same)
        return geometry;

    // New data, FFT size or sample rate invalidate both the powers and the column levels.
    if (! sameData || keyFftSize != fftSize || keySampleRate != sampleRate)
    {
        powers.reset();
        levelsValid = false;
    }
    keySettings = settings;
    if (! sameData)
        keyDecibels = decibels;
    keyFftSize = fftSize;
    keySampleRate = sampleRate;
    keyArea = area;
    keyFillAllowed = fillAllowed;
    keyGain = gainDb;
    valid = true;
    // Counts every rebuild, including those that produce an undrawable geometry.
    ++generation;

    if (! curveDrawable (fftSize, sampleRate, decibels, area))
    {
        geometry = buildCurveGeometry (settings, decibels, fftSize, sampleRate, area, fillAllowed, gainDb);
        return geometry;
    }

    // Without smoothing the tilt and gain are part of the bin powers; with it, of the column levels.
    const auto smoothing = spectrum_processing::FrequencySmoothing::isSmoothingPercent (settings.smoothing);
    // With smoothing on, the slope and gain keys of the powers are stored as 0. Example: changing
    // the slope from 3 to 6 then rebuilds only the levels, not the powers.
    const auto perBin = smoothing ? 0.0f : 1.0f;
    if (! powers.has_value() || powersSmoothing != settings.smoothing || powersSlope != perBin * settings.slope
        || powersGain != perBin * gainDb)
    {
        powers.emplace (curvePowers (settings, decibels, fftSize, sampleRate, gainDb));
        powersSmoothing = settings.smoothing;
        powersSlope = perBin * settings.slope;
        powersGain = perBin * gainDb;
        levelsValid = false;
    }

    const auto columns = curveColumns (area);
    // The levels depend on the axis, the tilt, the gain and the column count, and are rebuilt when
    // any of them changes or the powers were rebuilt.
    if (! levelsValid || levelsScale != settings.scale || levelsLow != settings.low || levelsHigh != settings.high
        || levelsSlope != settings.slope || levelsGain != gainDb || levelsColumns != columns)
    {
        levels = curveColumnLevels (settings, *powers, columns, gainDb);
        levelsValid = true;
        levelsScale = settings.scale;
        levelsLow = settings.low;
        levelsHigh = settings.high;
        levelsSlope = settings.slope;
        levelsGain = gainDb;
        levelsColumns = columns;
    }

    // The final geometry is rebuilt on every miss, because the range, fill and anti-alias settings
    // act only at this stage.
    geometry = curveGeometryFromLevels (settings, levels, area, fillAllowed);
    return geometry;
}

void CurveCache::clear()
{
    valid = false;
    ++generation;
    keyDecibels.clear();
    geometry = {};
    powers.reset();
    levelsValid = false;
}

void drawSpec (const CurveSettings& settings, juce::Graphics& g, const std::vector<float>& decibels, int fftSize,
               double sampleRate, juce::Rectangle<float> area, juce::Colour stroke, juce::Colour fill, bool fillAllowed,
               float gainDb, CurveCache* cache)
{
    // With a cache, a repeated call with the same inputs reuses the stored geometry; without one,
    // it is built again on every paint.
    if (cache != nullptr)
    {
        paintCurveGeometry (g,
                            cache->get (settings, decibels, fftSize, sampleRate, area, fillAllowed, gainDb),
                            stroke, fill);
        return;
    }
    paintCurveGeometry (g, buildCurveGeometry (settings, decibels, fftSize, sampleRate, area, fillAllowed, gainDb),
                        stroke, fill);
}

void drawSpec (const PluginProcessor& processor, juce::Graphics& g, const std::vector<float>& decibels, int fftSize,
               double sampleRate, juce::Rectangle<float> area, juce::Colour stroke, juce::Colour fill, bool fillAllowed,
               float gainDb)
{
    drawSpec (CurveSettings::fromProcessor (processor), g, decibels, fftSize, sampleRate, area, stroke, fill, fillAllowed,
              gainDb);
}

float fullAxisPosition (frequency_scale::Scale scale, float frequencyHz) noexcept
{
    const auto u0 = frequency_scale::axisCoordinate (scale, 20.0);
    const auto span = frequency_scale::axisCoordinate (scale, 20000.0) - u0;
    // A degenerate span returns position 0 instead of dividing by it.
    if (! (span > 1.0e-12))
        return 0.0f;
    return (float) std::clamp ((frequency_scale::axisCoordinate (scale, frequencyHz) - u0) / span, 0.0, 1.0);
}

// +24 dB maps to 0 and -200 dB to 1: -88 dB gives 112 / 224 = 0.5.
float levelSliderPosition (float levelDb) noexcept { return (24.0f - levelDb) / 224.0f; }

namespace
{
void moveSlider (ui::RangeSlider& slider, float a, float b)
{
    // Left untouched while the user drags it, so the settings never pull the slider away from the
    // pointer.
    if (slider.dragMode != 0)
        return;

    const auto start = std::clamp (std::min (a, b), 0.0f, 1.0f);
    const auto end = std::clamp (std::max (a, b), 0.0f, 1.0f);
    // Changes under 1e-6 neither repaint nor call onChange.
    if (std::abs (slider.start - start) <= 1.0e-6f && std::abs (slider.end - end) <= 1.0e-6f)
        return;

    slider.start = start;
    slider.end = end;
    slider.repaint();
    if (slider.onChange)
        slider.onChange();
}
} // namespace

void syncZoomRanges (const PluginProcessor& processor, bool map, ui::RangeSlider& frequencySlider,
                     ui::RangeSlider& secondSlider)
{
    const auto settings = CurveSettings::fromProcessor (processor);
    const auto axis = displayAxisRange (settings.low, settings.high);
    const auto a = fullAxisPosition (settings.scale, axis.low);
    const auto b = fullAxisPosition (settings.scale, axis.high);

    moveSlider (frequencySlider, a, b);

    if (map)
    {
        // With map set, the second slider mirrors the frequency positions: 1 - a and 1 - b.
        moveSlider (secondSlider, 1.0f - a, 1.0f - b);
        return;
    }

    const auto top = std::max (settings.rangeHigh, settings.rangeLow + 1.0f);
    // The level slider runs from the range top at the smaller position to rangeLow at the larger
    // one.
    moveSlider (secondSlider, levelSliderPosition (top), levelSliderPosition (settings.rangeLow));
}

void moveRangeSlider (ui::RangeSlider& slider, float a, float b) { moveSlider (slider, a, b); }

juce::uint8 graphFillAlpha (float opacityPercent) noexcept
{
    if (! std::isfinite (opacityPercent))
        return 255;
    // Clamped to between 1 % and 100 %: 50 gives lround (127.5) = 128, and 0 gives 3; non-finite
    // input gives full opacity.
    const auto opacity = std::clamp (0.01f * opacityPercent, 0.01f, 1.0f);
    return opacity >= 1.0f ? (juce::uint8) 255 : (juce::uint8) std::lround (255.0f * opacity);
}
} // namespace wek::spec::display

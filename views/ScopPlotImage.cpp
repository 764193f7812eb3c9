/*
 * Keeps the scope plot as an opaque RGB image at physical resolution and redraws it only when the
 * columns' version, the scale or the scene's layout changes. changedArea compares the scene's
 * layout with the one seen at the last tick and otherwise returns, per lane, the rows the image
 * held ink in together with the rows the scene now inks. render clears the background or the old
 * rows, records each lane's new ink rows in drawnRows, then draws filled traces through the raster
 * (replacing via per-trace memories when the ink is opaque) or outlines through a Graphics
 * context. paint renders, then copies the image scaled back to logical pixels.
 */
#include "views/ScopPlotImage.h"

#include "ui/Rounding.h"

#include <algorithm>
#include <cmath>

namespace wek::scop
{
namespace
{
using ui::roundHalfToEven;

/** The rows (view pixels) a trace is clipped to: its area rounded as the drawing rounds it. */
juce::Range<int> clipRows (juce::Rectangle<float> area)
{
    // Example: a y of 10.5 and a height of 20.5 round to 10 and 20, giving rows 10..30; a negative
    // rounded height yields an empty range at top.
    const auto top = roundHalfToEven (area.getY());
    return { top, top + std::max (0, roundHalfToEven (area.getHeight())) };
}

/** A trace's clip in image pixels: its area's edges at the scale, rounded, so the areas of
    neighbouring traces share an edge and never a row. */
juce::Rectangle<int> physicalClip (juce::Rectangle<float> area, float scale)
{
    // Each edge is rounded on its own, not the width, so two areas meeting at one logical edge get
    // the same integer edge. Example at scale 1.5: y 3 to 7 becomes 4.5→4 and 10.5→10.
    const auto edge = [scale] (float logical) { return roundHalfToEven (logical * scale); };
    return juce::Rectangle<int>::leftTopRightBottom (edge (area.getX()), edge (area.getY()), edge (area.getRight()),
                                                     edge (area.getBottom()));
}

/** Rows of view pixels as image rows at a scale, rounded outwards. */
juce::Range<int> physicalRows (juce::Range<int> rows, float scale)
{
    // Example at scale 1.5: rows 3..7 become floor (4.5) = 4 to ceil (10.5) = 11, covering every
    // image row the view rows touch.
    return { (int) std::floor ((float) rows.getStart() * scale), (int) std::ceil ((float) rows.getEnd() * scale) };
}
} // namespace

bool ScopPlotImage::Layout::operator== (const Layout& other) const noexcept
{
    // Lane data past laneCount and windows past each lane's trace count are never compared, so
    // stale entries there do not force a full redraw.
    if (width != other.width || height != other.height || filled != other.filled || ink != other.ink
        || background != other.background || laneCount != other.laneCount)
        return false;
    for (std::size_t i = 0; i < laneCount; ++i)
    {
        if (bounds[i] != other.bounds[i] || traces[i] != other.traces[i])
            return false;
        for (std::size_t t = 0; t < traces[i]; ++t)
        {
            const auto &a = windows[i][t], &b = other.windows[i][t];
            if (a.area != b.area || a.start != b.start || a.end != b.end || a.gainDb != b.gainDb)
                return false;
        }
    }
    return true;
}

ScopPlotImage::Layout ScopPlotImage::layoutOf (const ScopPlotScene& scene)
{
    Layout layout;
    layout.width = scene.width;
    layout.height = scene.height;
    layout.filled = scene.filled;
    layout.ink = scene.ink;
    layout.background = scene.background;
    // Both counts are capped so that indexing stays within the fixed arrays: at most six lanes
    // (the scene's array) and two traces per lane.
    layout.laneCount = std::min<std::size_t> (scene.laneCount, scene.lanes.size());
    for (std::size_t i = 0; i < layout.laneCount; ++i)
    {
        layout.bounds[i] = scene.lanes[i].bounds;
        layout.traces[i] = std::min<std::size_t> (scene.lanes[i].traces, 2);
        layout.windows[i] = scene.lanes[i].windows;
    }
    return layout;
}

juce::Range<int> ScopPlotImage::inkRows (const ScopPlotScene& scene, std::size_t lane)
{
    // A lane beyond the scene's lanes inks nothing.
    if (lane >= std::min<std::size_t> (scene.laneCount, scene.lanes.size()))
        return {};
    // Anti-aliasing reaches one pixel beyond a filled trace; an outline's mitred corners reach up
    // to three times its width beyond the points.
    const auto margin = scene.filled ? 1.0f : 5.0f;
    std::vector<display::ColumnSpan> spans;
    juce::Range<int> rows;
    const auto& l = scene.lanes[lane];
    for (std::size_t t = 0; t < std::min<std::size_t> (l.traces, 2); ++t)
    {
        const auto clip = clipRows (l.windows[t].area);
        auto top = INFINITY, bottom = -INFINITY;
        bool finite = true;
        display::forEachEnvelopeRun (l.columns[t], l.windows[t], spans,
                                     [&] (const std::vector<display::ColumnSpan>& run)
                                     {
                                         for (const auto& c : run)
                                         {
                                             finite = finite && std::isfinite (c.top) && std::isfinite (c.bottom);
                                             top = std::min (top, c.top);
                                             bottom = std::max (bottom, c.bottom);
                                         }
                                     });
        // Top and bottom keep their infinite start values when no run has a column, so the trace
        // is skipped; with any non-finite value seen, the trace instead claims its whole clip.
        if (! (top <= bottom) && finite)
            continue;
        auto traceRows = clip;
        if (finite)
        {
            // Example with margin 1 and a top of 12.3: floor (11.3) = 11, then clamped into the
            // clip rows.
            const auto low = std::clamp (std::floor (top - margin), (float) clip.getStart(), (float) clip.getEnd());
            const auto high = std::clamp (std::ceil (bottom + margin), (float) clip.getStart(), (float) clip.getEnd());
            traceRows = { (int) low, (int) high };
        }
        if (traceRows.isEmpty())
            continue;
        rows = rows.isEmpty() ? traceRows : rows.getUnionWith (traceRows);
    }
    return rows;
}

juce::RectangleList<int> ScopPlotImage::changedArea (const ScopPlotScene& scene)
{
    juce::RectangleList<int> area;
    const auto layout = layoutOf (scene);
    // The first tick, a layout change, or an image not yet painted repaints everything and
    // remembers this layout for later ticks.
    if (! tickLayoutKnown || ! (layout == tickLayout) || ! image.isValid())
    {
        tickLayout = layout;
        tickLayoutKnown = true;
        area.add ({ 0, 0, scene.width, scene.height });
        return area;
    }
    for (std::size_t lane = 0; lane < drawnRows.size(); ++lane)
    {
        // Both the rows the image held ink in and those the scene now inks must repaint, so that
        // old pixels are erased and new ones shown.
        auto rows = inkRows (scene, lane);
        if (! drawnRows[lane].isEmpty())
            rows = rows.isEmpty() ? drawnRows[lane] : rows.getUnionWith (drawnRows[lane]);
        if (! rows.isEmpty())
            area.add ({ 0, rows.getStart(), scene.width, rows.getLength() });
    }
    return area;
}

void ScopPlotImage::render (const ScopPlotScene& scene, float scale)
{
    const auto layout = layoutOf (scene);
    const auto width = std::max (1, (int) std::ceil ((float) scene.width * scale));
    const auto height = std::max (1, (int) std::ceil ((float) scene.height * scale));
    const auto resized = ! image.isValid() || image.getWidth() != width || image.getHeight() != height;
    // Otherwise only a markChanged since the last render forces drawing; an unchanged version
    // returns early.
    const auto full = resized || scale != imageScale || ! (layout == imageLayout);
    if (! full && version == imageVersion)
        return;
    if (resized)
        image = juce::Image (juce::Image::RGB, width, height, false, juce::SoftwareImageType());

    // Filled traces replace their own old pixels; for outlines the rows that held a trace are
    // cleared. A changed layout starts from an empty plot.
    const auto replacing = scene.filled && scene.ink.isOpaque();
    {
        juce::Graphics g (image);
        g.setColour (scene.background);
        // A full redraw starts from a blank plot, so the recorded rows and every raster memory are
        // reset; replace assumes the image holds only background plus what its memory records.
        if (full)
        {
            g.fillAll();
            drawnRows = {};
            for (auto& lane : memories)
                for (auto& memory : lane)
                    memory.clear();
        }
        // Outlines need their old rows cleared; replacing fills restore the background themselves
        // through their memories.
        for (auto& rows : drawnRows)
        {
            const auto clear = physicalRows (rows, scale);
            if (! replacing && ! clear.isEmpty())
                g.fillRect (0, clear.getStart(), width, clear.getLength());
            rows = {};
        }
    }

    const auto lanes = layout.laneCount;
    // Set before drawing so the next changedArea knows which rows this image holds ink in.
    for (std::size_t i = 0; i < lanes; ++i)
        drawnRows[i] = inkRows (scene, i);

    if (scene.filled)
    {
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
        for (std::size_t i = 0; i < lanes; ++i)
        {
            const auto& lane = scene.lanes[i];
            for (std::size_t t = 0; t < layout.traces[i]; ++t)
            {
                const auto clip = physicalClip (lane.windows[t].area, scale);
                // Only opaque ink uses replace; otherwise lanes with no ink rows are skipped.
                if (replacing)
                    raster.replace (pixels, memories[i][t], lane.columns[t], lane.windows[t], scale, clip, scene.ink,
                                    scene.background);
                else if (! drawnRows[i].isEmpty())
                    raster.fill (pixels, lane.columns[t], lane.windows[t], scale, clip, scene.ink, scene.background);
            }
        }
    }
    else
    {
        juce::Graphics g (image);
        // Outlines are drawn at logical positions, so the context scales them to image pixels.
        g.addTransform (juce::AffineTransform::scale (scale));
        g.setColour (scene.ink);
        for (std::size_t i = 0; i < lanes; ++i)
            for (std::size_t t = 0; t < layout.traces[i] && ! drawnRows[i].isEmpty(); ++t)
                display::drawEnvelopeColumns (g, scene.lanes[i].columns[t], scene.lanes[i].windows[t], false);
    }

    // Recorded so that a later render with the same version, scale and layout does nothing.
    imageLayout = layout;
    imageScale = scale;
    imageVersion = version;
    ++renders;
}

void ScopPlotImage::paint (juce::Graphics& g, const ScopPlotScene& scene)
{
    if (scene.width < 1 || scene.height < 1)
        return;
    // The image was built at this scale, so drawing it at 1 / scale maps it back onto the logical
    // plot; at scale 1 it is copied without a transform.
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    render (scene, scale);
    g.setOpacity (1.0f);
    if (scale == 1.0f)
        g.drawImageAt (image, 0, 0);
    else
        g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / scale));
}
} // namespace wek::scop

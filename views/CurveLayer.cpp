/*
 * Paints a set of curves through one cached image, with each curve keeping a geometry cache that
 * is found again by its data vector. The image is rendered again only when the count, order,
 * physical scale, a cache's generation, a colour or the curves' area changes. Antialiased curves
 * are rasterised straight into the image's pixels; the others go through a Graphics with a scaling
 * transform. At scale 1 only bands of 16 rows, trimmed to their drawn columns, are blitted; at
 * other scales the whole image is drawn scaled down.
 */
#include "views/CurveLayer.h"

#include <algorithm>
#include <cmath>

namespace wek::spec::display
{
void CurveLayer::paint (juce::Graphics& g, const CurveSettings& settings, juce::Rectangle<float> area,
                        std::span<const LayerCurve> curves)
{
    // Curves without data share this key; the match below still gives each its own entry, because
    // a taken entry's key is cleared.
    static const std::vector<float> none;
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    auto changed = curves.size() != entries.size() || scale != imageScale;

    // Each curve takes over the entry its data had last time (if any), in the new order.
    std::swap (entries, previous);
    entries.clear();
    for (std::size_t i = 0; i < curves.size(); ++i)
    {
        const auto* key = curves[i].decibels != nullptr ? curves[i].decibels : &none;
        auto found = std::find_if (previous.begin(), previous.end(), [key] (const Entry& e) { return e.key == key; });
        if (found == previous.end())
        {
            entries.emplace_back();
            entries.back().key = key;
            changed = true;
            continue;
        }
        // A curve that moved to another position changes what overlaps what, so it forces a
        // render.
        changed = changed || found - previous.begin() != (std::ptrdiff_t) i;
        entries.push_back (std::move (*found));
        // Marks the moved-from entry as taken, so a second curve with the same key does not match
        // it too.
        found->key = nullptr;
    }
    previous.clear();

    geometries.clear();
    juce::Rectangle<int> layerArea;

    for (std::size_t i = 0; i < curves.size(); ++i)
    {
        const auto& curve = curves[i];
        auto& entry = entries[i];
        const auto& geometry = entry.cache.get (settings, *entry.key, curve.fftSize, curve.sampleRate, area, false,
                                                curve.gainDb);
        geometries.push_back (&geometry);
        // The layer's area ends up as the clip of the last drawable curve.
        if (geometry.drawable)
            layerArea = geometry.clip;

        if (entry.seenGeneration != entry.cache.getGeneration() || entry.seenColour != curve.colour.getARGB())
        {
            entry.seenGeneration = entry.cache.getGeneration();
            entry.seenColour = curve.colour.getARGB();
            changed = true;
        }
    }

    // With nothing drawable, nothing is painted and the image is kept as it is.
    if (layerArea.isEmpty())
        return;

    if (changed || layerArea != imageArea || ! image.isValid())
    {
        // Physical pixels, at least 1: a 301 px wide area at scale 1.5 gives ceil (451.5) = 452.
        const auto width = std::max (1, (int) std::ceil ((float) layerArea.getWidth() * scale));
        const auto height = std::max (1, (int) std::ceil ((float) layerArea.getHeight() * scale));
        if (! image.isValid() || image.getWidth() != width || image.getHeight() != height)
        {
            image = juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
            // The new image starts clear, so the bands that described the old one are dropped.
            bands.clear();
        }
        else if (imageScale == 1.0f)
        {
            // At scale 1 the bands hold everything drawn last time; the rest is still clear.
            for (const auto& band : bands)
                image.clear (band.pixels.getBounds() + band.origin);
        }
        else
        {
            image.clear (image.getBounds());
        }

        juce::Range<int> drawnRows;
        if (settings.antiAlias)
        {
            // Straight into the image's pixels, the way drawSpec's curves are drawn.
            // All curves a band of columns at a time, so each band's pixels stay in the cache.
            juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
            const juce::Point<float> origin ((float) layerArea.getX() * scale, (float) layerArea.getY() * scale);
            rasterCurves.clear();
            for (std::size_t i = 0; i < curves.size(); ++i)
            {
                const auto& geometry = *geometries[i];
                if (geometry.drawable)
                    rasterCurves.push_back ({ { scale, origin, (geometry.clip.toFloat() * scale - origin).toNearestInt() },
                                              &geometry.shape, curves[i].colour });
            }
            raster.drawAll (pixels, rasterCurves);
            // The union of the rows the raster wrote tells findBands which rows to scan.
            for (const auto& strip : raster.getStrips())
                if (! strip.written.isEmpty())
                    drawnRows = drawnRows.isEmpty() ? strip.written : drawnRows.getUnionWith (strip.written);
        }
        else
        {
            juce::Graphics layer (image);
            layer.addTransform (juce::AffineTransform::translation ((float) -layerArea.getX(), (float) -layerArea.getY()).scaled (scale));
            for (std::size_t i = 0; i < curves.size(); ++i)
                paintCurveGeometry (layer, *geometries[i], curves[i].colour, {});
            // This path reports no written rows, so all rows are scanned.
            drawnRows = { 0, image.getHeight() };
        }

        imageArea = layerArea;
        imageScale = scale;
        ++renders;
        findBands (drawnRows);
    }

    if (scale != 1.0f)
    {
        // Scaled by 1 / scale so that each image pixel lands on one physical pixel at the area's
        // origin.
        g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / scale)
                                           .translated ((float) imageArea.getX(), (float) imageArea.getY()));
        return;
    }
    for (const auto& band : bands)
        g.drawImageAt (band.pixels, imageArea.getX() + band.origin.x, imageArea.getY() + band.origin.y);
}

void CurveLayer::findBands (juce::Range<int> drawnRows)
{
    bands.clear();
    // Bands are only used at scale 1, where paint blits them unscaled.
    if (imageScale != 1.0f)
        return;

    constexpr int bandRows = 16;
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    // Rows outside the drawn ones are still clear.
    drawnRows = drawnRows.getIntersectionWith ({ 0, image.getHeight() });
    // Bands align to multiples of 16: drawn rows starting at 37 give bands from 32, 48 and so on,
    // and the last band may be shorter.
    for (int top = drawnRows.getStart() / bandRows * bandRows; top < drawnRows.getEnd(); top += bandRows)
    {
        const auto rows = std::min (bandRows, image.getHeight() - top);
        auto left = image.getWidth(), right = 0;
        for (int y = top; y < top + rows; ++y)
        {
            const auto* line = reinterpret_cast<const juce::uint32*> (pixels.getLinePointer (y));
            // Cleared pixels are all zero; a drawn one has some alpha.
            auto x = 0;
            // Scanning stops at the band's current left and right, since a later row can only
            // widen them.
            while (x < left && line[x] == 0)
                ++x;
            left = std::min (left, x);
            auto end = image.getWidth();
            while (end > right && line[end - 1] == 0)
                --end;
            right = std::max (right, end);
        }
        if (left < right)
            bands.push_back ({ image.getClippedImage ({ left, top, right - left, rows }), { left, top } });
    }
}

void CurveLayer::clear()
{
    entries.clear();
    previous.clear();
    geometries.clear();
    bands.clear();
    image = {};
    imageArea = {};
    // Zero matches no real scale, so the next paint renders again.
    imageScale = 0.0f;
}
} // namespace wek::spec::display

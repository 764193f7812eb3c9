#include "views/CurveLayer.h"

#include <algorithm>
#include <cmath>

namespace wek::spec::display
{
void CurveLayer::paint (juce::Graphics& g, const CurveSettings& settings, juce::Rectangle<float> area,
                        std::span<const LayerCurve> curves)
{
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
        changed = changed || found - previous.begin() != (std::ptrdiff_t) i;
        entries.push_back (std::move (*found));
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
                                                curve.gainDb, scale);
        geometries.push_back (&geometry);
        if (geometry.drawable)
            layerArea = geometry.clip;

        if (entry.seenGeneration != entry.cache.getGeneration() || entry.seenColour != curve.colour.getARGB())
        {
            entry.seenGeneration = entry.cache.getGeneration();
            entry.seenColour = curve.colour.getARGB();
            changed = true;
        }
    }

    if (layerArea.isEmpty())
        return;

    if (changed || layerArea != imageArea || ! image.isValid())
    {
        const auto width = std::max (1, (int) std::ceil ((float) layerArea.getWidth() * scale));
        const auto height = std::max (1, (int) std::ceil ((float) layerArea.getHeight() * scale));
        if (! image.isValid() || image.getWidth() != width || image.getHeight() != height)
            image = juce::Image (juce::Image::ARGB, width, height, false, juce::SoftwareImageType());
        image.clear (image.getBounds());

        juce::Graphics layer (image);
        layer.addTransform (juce::AffineTransform::translation ((float) -layerArea.getX(), (float) -layerArea.getY()).scaled (scale));
        for (std::size_t i = 0; i < curves.size(); ++i)
            paintCurveGeometry (layer, *geometries[i], curves[i].colour, {});

        imageArea = layerArea;
        imageScale = scale;
        ++renders;
    }

    g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / scale)
                                       .translated ((float) imageArea.getX(), (float) imageArea.getY()));
}

void CurveLayer::clear()
{
    entries.clear();
    previous.clear();
    geometries.clear();
    image = {};
    imageArea = {};
    imageScale = 0.0f;
}
} // namespace wek::spec::display

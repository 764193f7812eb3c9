#include "views/CurveLayer.h"

#include <cmath>

namespace wek::spec::display
{
void CurveLayer::paint (juce::Graphics& g, const CurveSettings& settings, juce::Rectangle<float> area,
                        std::span<const LayerCurve> curves)
{
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    auto changed = curves.size() != caches.size() || scale != imageScale;
    if (curves.size() != caches.size())
    {
        caches.resize (curves.size());
        seenGenerations.assign (curves.size(), 0);
        seenColours.assign (curves.size(), 0);
    }

    std::vector<const CurveGeometry*> geometries;
    geometries.reserve (curves.size());
    juce::Rectangle<int> layerArea;

    for (std::size_t i = 0; i < curves.size(); ++i)
    {
        const auto& curve = curves[i];
        static const std::vector<float> none;
        const auto& geometry = caches[i].get (settings, curve.decibels != nullptr ? *curve.decibels : none, curve.fftSize,
                                              curve.sampleRate, area, false, curve.gainDb, scale);
        geometries.push_back (&geometry);
        if (geometry.drawable)
            layerArea = geometry.clip;

        if (seenGenerations[i] != caches[i].getGeneration() || seenColours[i] != curve.colour.getARGB())
        {
            seenGenerations[i] = caches[i].getGeneration();
            seenColours[i] = curve.colour.getARGB();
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
    caches.clear();
    seenGenerations.clear();
    seenColours.clear();
    image = {};
    imageArea = {};
    imageScale = 0.0f;
}
} // namespace wek::spec::display

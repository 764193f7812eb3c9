#pragma once

#include "views/SpecDisplay.h"

#include <span>

namespace wek::spec::display
{
/** One curve of a CurveLayer: its per-bin dB values (kept alive by the caller while it paints), its
    FFT size and sample rate, its stroke colour and its gain in dB. */
struct LayerCurve
{
    const std::vector<float>* decibels = nullptr;
    int fftSize = 0;
    double sampleRate = 0.0;
    juce::Colour colour;
    float gainDb = 0.0f;
};

/** Draws many rarely changing curves, such as the visible snapshot curves, exactly as drawSpec does
    with fill not allowed, but keeps their composite in an image between paints: a paint in which no
    curve, colour, setting, area or display scale changed only draws that image. The image has the
    resolution of the graphics context's physical pixels. One layer per view; message thread only. */
class CurveLayer
{
public:
    /** [message thread] Paints the curves in order into the area with the given settings. */
    void paint (juce::Graphics& g, const CurveSettings& settings, juce::Rectangle<float> area,
                std::span<const LayerCurve> curves);

    /** [message thread] Forgets the kept curves and image. */
    void clear();

    /** [message thread] How often the kept image was drawn anew. */
    int getRenderCount() const noexcept { return renders; }

private:
    /** The kept geometry of one curve, found again by the address of its data, so that hiding or
        adding a curve leaves the other curves' geometry alone. */
    struct Entry
    {
        const std::vector<float>* key = nullptr;
        CurveCache cache;
        std::uint64_t seenGeneration = 0;
        juce::uint32 seenColour = 0;
    };
    std::vector<Entry> entries, previous;
    std::vector<const CurveGeometry*> geometries;
    juce::Image image;
    CurveRaster raster;
    std::vector<CurveRaster::Curve> rasterCurves;
    /** At a display scale of 1, the parts of the image that hold anything: one per band of rows,
        trimmed to its drawn columns, so a paint blends no empty rows. */
    struct Band
    {
        juce::Image pixels;
        juce::Point<int> origin;
    };
    std::vector<Band> bands;
    /** Finds the bands among the rows drawn (the others are clear). */
    void findBands (juce::Range<int> drawnRows);
    juce::Rectangle<int> imageArea;
    float imageScale = 0.0f;
    int renders = 0;
};
} // namespace wek::spec::display

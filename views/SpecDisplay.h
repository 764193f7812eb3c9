#pragma once

#include "views/CurveRaster.h"
#include "views/FrequencyScale.h"
#include "views/FrequencySmoothing.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <optional>
#include <vector>

class PluginProcessor;

namespace wek::ui
{
class RangeSlider;
}

namespace wek::spec::display
{
/** [any thread] The current plain value of a parameter (a base ID is resolved as the processor
    resolves it), or fallback when there is no such parameter. */
float readParameter (const PluginProcessor& processor, const char* baseId, float fallback) noexcept;

/** The parameters that draw a spectrum curve, read through PluginProcessor::getRawParameterValue
    with base IDs (so a spectrogram view gets the "spec/map/" copies). The member initialisers are
    the values used for a missing parameter. */
struct CurveSettings
{
    /** "spec/freq/low" and "spec/freq/high": the axis ends in Hz, either order. */
    float low = 20.0f, high = 20000.0f;
    /** "spec/freq/range-low" and "spec/freq/range-high": the dB range shown. */
    float rangeLow = -96.0f, rangeHigh = 0.0f;
    /** "spec/freq/slope": tilt in dB per octave about 632 Hz. */
    float slope = 4.5f;
    /** "spec/freq/freq-scale", rounded and clamped. */
    frequency_scale::Scale scale = frequency_scale::Scale::hybrid;
    /** "spec/freq/smoothing" in percent. */
    float smoothing = 30.0f;
    /** "spec/freq/anti-alias" at 0.5 and above. */
    bool antiAlias = true;
    /** "spec/freq/filled" at 0.5 and above. */
    bool filled = false;

    /** [message thread] The current settings of a processor, defaults for missing parameters. */
    static CurveSettings fromProcessor (const PluginProcessor& processor);

    /** Equal when every number is approximately equal (views::approximatelyEqual) and the switches
        and the scale are equal. */
    bool approximatelyEquals (const CurveSettings& other) const noexcept;
};

/** The axis ends a curve is drawn over: the lower of the two ends clamped to 20..19999 Hz, the
    upper raised to at least 1 Hz above it and capped at 20000 Hz. */
struct AxisRange
{
    float low, high;
};
AxisRange displayAxisRange (float end1, float end2) noexcept;

/** What painting one curve needs, built from its data and the settings; independent of colours,
    so a view may keep it between paints of unchanged data (CurveCache). */
struct CurveGeometry
{
    /** False when the curve has nothing above the floor and draws nothing at all. */
    bool drawable = false;
    /** The drawing area with position and size rounded, the clip of every drawing. */
    juce::Rectangle<int> clip;
    /** Anti-aliased drawing: the outline's runs and the fill under the curve (no fill edge when no
        fill applies); the outline is drawn column by column by CurveRaster. */
    CurveShape shape;
    /** A run of outline pixels in one pixel column, rows top..bottom inclusive. */
    struct PixelSpan
    {
        int x, top, bottom;
    };
    /** Pixel-exact outline: its pixels as one span per column, so each pixel is drawn once. */
    std::vector<PixelSpan> pixels;
    /** Pixel-exact fill: a staircase of one span per column down to the floor (empty when no fill
        applies). */
    std::vector<PixelSpan> fillSpans;
    /** The settings chose anti-aliased drawing. */
    bool antiAlias = true;
};

/** [message thread] Builds the geometry of one curve of per-bin dB values (bin k at
    k · sampleRate / fftSize Hz) in an area. fillAllowed and the "filled" setting together decide
    whether a fill is built; gainDb is added to the curve (dB). */
CurveGeometry buildCurveGeometry (const CurveSettings& settings, const std::vector<float>& decibels, int fftSize,
                                  double sampleRate, juce::Rectangle<float> area, bool fillAllowed, float gainDb);

/** The stages a curve's geometry is built in, so that a kept curve redoes only the stages a
    change reaches: the bin powers and their smoothing (data, smoothing, and without smoothing tilt
    and gain), the level of every pixel column (axis, column count, tilt, gain), and last the
    points and paths (dB range, area, drawing mode). */
namespace CurveStages
{
struct Powers
{
    spectrum_processing::FrequencySmoothing smoother;
    float binHz;
};
} // namespace CurveStages

/** [message thread] The first stage: the curve's bin powers (tilt and gain applied per bin when
    smoothing is off) and their smoothing. The data must be drawable (curveDrawable). */
CurveStages::Powers curvePowers (const CurveSettings& settings, const std::vector<float>& decibels, int fftSize,
                                 double sampleRate, float gainDb);
/** [message thread] The second stage: the level (dB) of each of `columns` pixel columns over the
    axis; NaN for a column without a value, minus infinity for a silent one (drawn on the floor). */
std::vector<float> curveColumnLevels (const CurveSettings& settings, const CurveStages::Powers& powers, int columns,
                                      float gainDb);
/** [message thread] The last stage: the geometry of the column levels in an area. */
CurveGeometry curveGeometryFromLevels (const CurveSettings& settings, const std::vector<float>& levels,
                                       juce::Rectangle<float> area, bool fillAllowed);
/** Whether a curve has anything to draw from: FFT size and sample rate positive, data, an area. */
bool curveDrawable (int fftSize, double sampleRate, const std::vector<float>& decibels, juce::Rectangle<float> area) noexcept;
/** The number of pixel columns a curve has in an area: its width rounded up, at least 1. */
int curveColumns (juce::Rectangle<float> area) noexcept;

/** [message thread] Paints a built curve: the fill in the fill colour, then the outline in the
    stroke colour, clipped to the curve's area; the graphics state is restored afterwards. An
    anti-aliased curve's fill is filled by the context and its outline drawn by CurveRaster (as the
    snapshot layer draws it) into a kept image at the context's physical scale, which is then drawn
    over the context's pixels. */
void paintCurveGeometry (juce::Graphics& g, const CurveGeometry& geometry, juce::Colour stroke, juce::Colour fill);

/** Keeps the geometry of one curve between paints: reused while the data, the settings (compared
    with approximate equality), the area, the gain and the fill decision are the same. A change
    rebuilds only the stages it reaches (CurveStages): a new dB range keeps the
    column levels, a new axis keeps the smoothed powers. Meant for curves that rarely change, such
    as snapshots; one cache per curve, owned by the view. Message thread only. */
class CurveCache
{
public:
    /** [message thread] The geometry for these arguments, rebuilt only when one of them changed. */
    const CurveGeometry& get (const CurveSettings& settings, const std::vector<float>& decibels, int fftSize,
                              double sampleRate, juce::Rectangle<float> area, bool fillAllowed, float gainDb);
    /** [message thread] Forgets the kept geometry. */
    void clear();
    /** [message thread] Counts the rebuilds of the geometry, so an owner sees when it changed. */
    std::uint64_t getGeneration() const noexcept { return generation; }

private:
    bool valid = false;
    std::uint64_t generation = 0;
    CurveSettings keySettings;
    std::vector<float> keyDecibels;
    int keyFftSize = 0;
    double keySampleRate = 0.0;
    juce::Rectangle<float> keyArea;
    bool keyFillAllowed = false;
    float keyGain = 0.0f;
    CurveGeometry geometry;

    /** The first two stages and what they were built from (exact values). */
    std::optional<CurveStages::Powers> powers;
    float powersSmoothing = 0.0f, powersSlope = 0.0f, powersGain = 0.0f;
    std::vector<float> levels;
    bool levelsValid = false;
    frequency_scale::Scale levelsScale = frequency_scale::Scale::hybrid;
    float levelsLow = 0.0f, levelsHigh = 0.0f, levelsSlope = 0.0f, levelsGain = 0.0f;
    int levelsColumns = 0;
};

/** [message thread] Draws one spectrum curve of per-bin dB values (bin k at k · sampleRate / fftSize
    Hz, normally fftSize/2 + 1 values) into an area with the processor's current settings. The live
    curves pass fillAllowed and gain 0; snapshot curves pass fillAllowed false, their colour as stroke
    and their gain. Without smoothing the tilt and gain apply per bin, with smoothing per column.
    Draws nothing for an empty area or data, a non-positive FFT size or sample rate, or a curve
    that nowhere rises 0.01 dB above the bottom of the range. Non-finite values count as silence. */
void drawSpec (const PluginProcessor& processor, juce::Graphics& g, const std::vector<float>& decibels, int fftSize,
               double sampleRate, juce::Rectangle<float> area, juce::Colour stroke, juce::Colour fill, bool fillAllowed,
               float gainDb);

/** [message thread] drawSpec with settings already read (one read per paint serves every curve),
    optionally through a cache that keeps the curve's geometry between paints. */
void drawSpec (const CurveSettings& settings, juce::Graphics& g, const std::vector<float>& decibels, int fftSize,
               double sampleRate, juce::Rectangle<float> area, juce::Colour stroke, juce::Colour fill, bool fillAllowed,
               float gainDb, CurveCache* cache = nullptr);

/** [any thread] The alpha of a curve's fill for "spec/freq/graph-opacity" (percent): the opacity
    0.01 x value clamped to 0.01..1, so even 0 % leaves a trace (3 of 255); 1 gives 255, anything
    between 255 x opacity rounded to the nearest integer. A non-finite value gives 255. */
juce::uint8 graphFillAlpha (float opacityPercent) noexcept;

/** [message thread] The normalised position 0..1 of a frequency on the full 20..20000 Hz axis of a
    scale (0 when the axis has no extent). */
float fullAxisPosition (frequency_scale::Scale scale, float frequencyHz) noexcept;

/** [message thread] The position 0..1 of a level (dB) on a spectrum view's level slider, which runs
    from +24 dB at 0 down to -200 dB at 1. */
float levelSliderPosition (float levelDb) noexcept;

/** [message thread] Moves a spectrum view's range sliders to the current zoom parameters: the
    frequency slider to the axis ends on the full 20..20000 Hz axis; the second slider, with map
    set, to the spectrogram's upward frequency axis, else to the dB range on the level slider. A
    slider the user is dragging is left alone; a slider is written only when an end moves by more
    than 1e-6, and then repainted and its onChange run (callers guard against writing back). */
void syncZoomRanges (const PluginProcessor& processor, bool map, ui::RangeSlider& frequencySlider,
                     ui::RangeSlider& secondSlider);
/** [message thread] Moves a range slider to the span a..b (either order, clamped to 0..1) the way
    syncZoomRanges does: not while the user drags it, only when an end moves by more than 1e-6, and
    then repaints it and runs its onChange (callers guard against writing back). */
void moveRangeSlider (ui::RangeSlider& slider, float a, float b);
} // namespace wek::spec::display

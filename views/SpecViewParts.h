#pragma once

#include "ui/EllipsisLabel.h"
#include "ui/ParameterControl.h"
#include "ui/RangeSlider.h"
#include "views/CurveLayer.h"
#include "views/SpecDisplay.h"
#include "views/SpectrumSnapshot.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class PluginProcessor;

/** Pieces the realtime and the offline spectrum view share: their corner tiles and cursor
    readouts, the readout texts and the snapshot curves. Message thread only. */
namespace wek::spec::parts
{
/** Tick rate of both spectrum views, in Hz. */
inline constexpr int timerHz = 60;
/** Room a shown zoom slider takes from the plot, and the slider strip itself, in px. */
inline constexpr int zoomStrip = 22, sliderThickness = 14;
/** Height of a tile or readout row, in px. */
inline constexpr int rowHeight = 24;

/** "%08.2f" of a frequency (Hz), at least 0. */
juce::String frequencyText (double hz);
/** "%+07.2f" of a level (dB). */
juce::String levelText (double db);

/** The axis tiles and the three cursor readouts of a spectrum view. */
struct CornerControls
{
    ParameterControl &low, &high, &rangeLow, &rangeHigh;
    ui::EllipsisLabel &horizontal, &note, &vertical;
};

/** [message thread] Makes the four tiles compact without range markers and gives the readouts
    their look (the note readout narrower borders). */
void prepareCornerControls (CornerControls& controls);

/** [message thread] The integer "topLeftOverlayWidth" of the view or its nearest ancestor that has
    one (0 when none), capped at cap. */
int topLeftOverlayWidth (const juce::Component& view, int cap);

/** [message thread] Lays out the tiles and readouts over a plot at (0, 0): in the curve view
    RANGE-HIGH top right, LOW bottom left, HIGH and RANGE-LOW bottom right; in the map view HIGH top
    right and LOW bottom right, the range tiles hidden; the readouts centred in the row beside the
    top-left overlay and the top-right tile. Hidden parts get empty bounds. */
void layoutCornerControls (CornerControls& controls, bool map, int plotWidth, int plotHeight, int overlay, bool roVert,
                           bool hzr, bool note, bool vert);

/** [message thread] The frequency range slider moved: LOW and HIGH take the frequencies at its
    ends on the full 20..20000 Hz axis of the current scale (each tile written in one gesture). */
void writeAxisFromFrequencySlider (CornerControls& controls, const PluginProcessor& processor, const ui::RangeSlider& slider);
/** [message thread] The vertical range slider moved: in the map view HIGH and LOW take the
    frequencies at 1 - start and 1 - end (the axis runs upward); in the curve view RANGE-LOW and
    RANGE-HIGH take 24 - 224 x end and 24 - 224 x start dB (+24 dB at the top, -200 dB at the bottom). */
void writeFromVerticalSlider (CornerControls& controls, const PluginProcessor& processor, const ui::RangeSlider& slider,
                              bool map);

/** Whether a point lies in the plot: left and top edges inclusive, right and bottom exclusive. */
bool insidePlot (juce::Point<float> position, juce::Rectangle<float> plot) noexcept;

/** Follows the mouse for the cursor readouts: inside tells whether the cursor is in the plot and
    cursor where it is (kept while outside). False when neither changed, so nothing needs redoing. */
bool trackCursor (juce::Point<float> position, juce::Rectangle<float> plot, bool& inside, juce::Point<float>& cursor) noexcept;

/** The part of the plot's height a cursor reads against: the whole plot, or in halves (each
    max ((height - 1) / 2, 1) high) the one the cursor's y lies in. */
struct CursorSpan
{
    float top, height;
};
CursorSpan cursorSpan (juce::Rectangle<float> plot, bool halves, float y) noexcept;

/** [message thread] The curve view's readouts for a cursor: frequency and note at `across` (0..1) on
    the axis, level between the range's ends at y; returns the frequency in Hz. */
float writeCurveReadouts (CornerControls& controls, frequency_scale::Scale scale, display::AxisRange axis, float across,
                          CursorSpan span, float y, float rangeLow, float rangeHigh);
/** [message thread] The map view's frequency and note readouts for a cursor at y (the axis runs
    upward); returns the frequency in Hz. */
float writeMapReadouts (CornerControls& controls, frequency_scale::Scale scale, display::AxisRange axis, CursorSpan span,
                        float y);

/** The snapshot curves of a view, kept as images between paints: one layer over the whole plot, or
    in halves one per half. Message thread only. */
struct SnapshotLayers
{
    display::CurveLayer upper, lower;
    /** The curves of the last paint, kept so a paint allocates nothing once sized. */
    std::vector<display::LayerCurve> upperCurves, lowerCurves;
};

/** [message thread] Draws every visible snapshot with data, unfilled in its colour with its gain:
    the second curve (if any) in `lower`, then the first in `upper`, through the view's layers, so
    the curves are drawn anew only when a snapshot, the settings, the areas or the display scale
    changed. */
void paintSnapshotCurves (juce::Graphics& g, const display::CurveSettings& settings,
                          const std::vector<SpectrumSnapshot>& snapshots, SnapshotLayers& layers,
                          juce::Rectangle<float> upper, juce::Rectangle<float> lower);
/** [message thread] Whether the mouse is outside the screen bounds of the view's nearest
    juce::AudioProcessorEditor ancestor (the view's own without one). */
bool cursorOutsideEditor (const juce::Component& view);

/** [message thread] Draws a spectrogram image stretched over the plot and, when split, the 1 px
    white line at half the plot's height between the two channel views. */
void paintSpectrogramImage (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> plot, bool split);
} // namespace wek::spec::parts

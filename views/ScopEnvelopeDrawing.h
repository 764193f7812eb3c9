#pragma once

#include "engines/ScopEnvelope.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace wek::scop::display
{
/** One envelope column placed in a lane: at x the trace spans top..bottom (logical px, top <= bottom). */
struct ColumnSpan
{
    float x, top, bottom;
};

/** Where an envelope lands: `area` is the lane (logical px), `start` and `end` pick the window of
    columns as fractions of the length (0 first column, 1 last), `gainDb` scales the trace (-100 dB
    or below flattens it onto the centre line). */
struct EnvelopeWindow
{
    juce::Rectangle<float> area;
    float start = 0.0f, end = 1.0f, gainDb = 0.0f;
};

/** The columns of one envelope, or the combined extent of two (normally left and right): column i
    then spans the lower of the two minima to the higher of the two maxima. A minimum above the
    maximum is a column without data. Holds pointers into vectors that must outlive it. */
struct EnvelopeColumns
{
    const float* minima = nullptr;
    const float* maxima = nullptr;
    const float* otherMinima = nullptr;
    const float* otherMaxima = nullptr;
    /** 0 for vectors that are empty or of unequal lengths. */
    std::size_t count = 0;

    static EnvelopeColumns mono (const std::vector<float>& minima, const std::vector<float>& maxima) noexcept;
    static EnvelopeColumns mono (const Envelope& envelope) noexcept { return mono (envelope.minima, envelope.maxima); }
    static EnvelopeColumns stereo (const Envelope& first, const Envelope& second) noexcept;

    void read (std::size_t i, float& minimum, float& maximum) const noexcept
    {
        minimum = minima[i];
        maximum = maxima[i];
        if (otherMinima != nullptr)
        {
            minimum = std::min (minimum, otherMinima[i]);
            maximum = std::max (maximum, otherMaxima[i]);
        }
    }
};

/** [message thread] Places the columns inside the window and hands each run of columns with data
    to `run`, left to right; runs are split at empty columns. `scratch` holds the run between calls.
    Nothing happens for no columns or an empty area. */
void forEachEnvelopeRun (const EnvelopeColumns& columns, const EnvelopeWindow& window,
                         std::vector<ColumnSpan>& scratch, const std::function<void (const std::vector<ColumnSpan>&)>& run);

/** [message thread] Draws the envelope's runs with the context's current colour, filled or outlined
    1.25 px wide, clipped to the window's area (rounded to whole pixels); a run of one column is a
    1 px vertical line. Draws nothing for no columns or an empty area. */
void drawEnvelopeColumns (juce::Graphics& g, const EnvelopeColumns& columns, const EnvelopeWindow& window, bool filled);

/** [message thread] Draws one channel's per-column minimum/maximum envelope into `area` with the
    context's current colour. `start` and `end` pick the window of columns as fractions of the
    length (0 first column, 1 last); `gainDb` scales the trace (-100 dB or below flattens it onto
    the centre line); `filled` fills each run of columns, otherwise outlines it 1.25 px wide. Runs are
    split at empty columns (minimum above maximum); a run of one column is a 1 px vertical line.
    Draws nothing for empty or unequal vectors or an empty area; clips to the area. */
void drawWaveformEnvelope (juce::Graphics& g, const std::vector<float>& minima, const std::vector<float>& maxima,
                           juce::Rectangle<float> area, float start, float end, float gainDb, bool filled);

/** [message thread] As drawWaveformEnvelope for the combined extent of two channels (normally left
    and right): column i spans the lower of the two minima to the higher of the two maxima. Draws
    nothing unless all four vectors have the first envelope's non-zero length. */
void drawStereoWaveformEnvelope (juce::Graphics& g, const Envelope& first, const Envelope& second,
                                 juce::Rectangle<float> area, float start, float end, float gainDb, bool filled);

} // namespace wek::scop::display

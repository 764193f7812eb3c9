#pragma once

#include "engines/ScopEnvelope.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace wek::scop::display
{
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

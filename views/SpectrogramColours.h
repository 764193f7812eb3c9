#pragma once

#include "views/FrequencyScale.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>

namespace wek::spec
{
/** The spectrogram palettes, numbered as "spec/map/palette" numbers them. */
enum class ColourMap
{
    colourMap = 0,
    greyScale = 1
};

/** The shown names of the palettes in parameter order. */
inline constexpr std::array<const char*, 2> colourMapLabels { "MULTI COLOR 2", "GRAY SCALE" };

/** [any thread] The palette a "palette" parameter value selects: rounded value 1 is the grey scale,
    anything else (also non-finite values) the colour map. */
ColourMap colourMapFromValue (float value) noexcept;
} // namespace wek::spec

namespace wek::spec::display
{
/** The 200 colours of the colour map, black through blue, cyan, green, yellow, red and magenta to
    white, all opaque ARGB. */
extern const std::array<std::uint32_t, 200> spectrogramColours;

/** The colour settings of a spectrogram: the dB range, the tilt and the palette. */
struct SpectrogramColourSettings
{
    /** Bottom of the range in dB: this level and below show the background. */
    float rangeLow = -96.0f;
    /** Top of the range in dB (callers pass max (range-high, range-low + 1)): this level and above
        show white. */
    float rangeTop = 0.0f;
    /** Tilt in dB per octave about 632 Hz. */
    float slope = 4.5f;
    ColourMap palette = ColourMap::colourMap;
};

/** [any thread] The tilt of a row whose centre frequency is fc: slope · log2 (fc / 632) for fc > 0,
    else 0 (dB). */
float rowTilt (float slope, float centreHz) noexcept;

/** [any thread] The colour of a level (dB, before tilt) in a row with the given tilt (dB): the
    background at or below the bottom of the range, white at or above its top; in between the grey
    of the rounded 8-bit value, or the colour map's neighbouring entries blended channel by channel. */
juce::Colour spectrogramColour (float levelDb, float tiltDb, const SpectrogramColourSettings& settings) noexcept;

/** [message thread] Colours a row of levels (dB, before tilt) into RGB pixels pixelStride bytes
    apart, exactly as spectrogramColour would, at a fraction of its cost: the colour map's blends
    come from a table built on first use. */
void writeSpectrogramRow (const float* levels, int count, float tiltDb, const SpectrogramColourSettings& settings,
                          juce::uint8* firstPixel, int pixelStride) noexcept;
} // namespace wek::spec::display

#pragma once

#include "offline/SpectrogramMap.h"
#include "views/FrequencyScale.h"
#include "views/RealtimeSpecView.h"
#include "views/SpectrogramColours.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

namespace wek::offline
{
/** For every map column, the nearest columns at or before and at or after it that received a frame
    (-1 when there is none), beside the map's time spans. Built once per rendering. */
struct SpectrogramTimeline
{
    explicit SpectrogramTimeline (const SpectrogramMap& map);

    const std::vector<SpectrogramTimeSpan>& spans;
    std::vector<std::int32_t> dataAtOrBefore, dataAtOrAfter;
};

/** [any thread] The position of a frequency (Hz, clamped to 20..20000) among a map's rows: 0 is the
    centre of the top row, rows - 1 the centre of the bottom one; clamped to 0..rows - 1. */
double mapRowPosition (double frequencyHz, std::uint64_t rows) noexcept;

/** [any thread] Whether a map is complete enough to draw: columns, rate, rows 2..8193, a power-of-two
    FFT size 512..16384 with size / 2 + 1 bins, and every list of the size its shape asks for. */
bool isDrawableMap (const SpectrogramMap& map) noexcept;
} // namespace wek::offline

namespace wek::spec
{
/** What the offline spectrogram image is drawn with, read from the parameters by its view. */
struct OfflineMapSettings
{
    MonitorChannels channels;
    frequency_scale::Scale scale = frequency_scale::Scale::hybrid;
    /** Axis ends in Hz as display::displayAxisRange gives them. */
    float low = 20.0f, high = 20000.0f;
    display::SpectrogramColourSettings colours;
    bool highQuality = true;
    /** Shown part of the timeline, fractions 0..1, start <= end. */
    float timeStart = 0.0f, timeEnd = 1.0f;
};

/** [message thread] Draws a drawable map (offline::isDrawableMap) into a new ARGB image of
    width x height (each at least 1): rows follow the settings' frequency axis (the lower half shows
    the second channel view in a pair mode), columns the shown time range. Pixels outside every
    analysed span, in spans without data and above half the map's rate stay ui::background. When the
    map already has the image's shape and nothing is zoomed, grid rows are copied as they are;
    otherwise both axes are resampled, and with high quality on each pixel shows at least the
    loudest cell it covers. */
juce::Image renderOfflineSpectrogram (const offline::SpectrogramMap& map, const OfflineMapSettings& settings, int width,
                                      int height);

/** [any thread] Whether renderOfflineSpectrogram copies grid rows for these arguments. */
bool takesDirectCopy (const offline::SpectrogramMap& map, const OfflineMapSettings& settings, int width, int height) noexcept;
} // namespace wek::spec

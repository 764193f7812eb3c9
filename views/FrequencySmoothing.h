#pragma once

#include "views/FrequencyScale.h"

#include <vector>

namespace wek::spectrum_processing
{
/** Display smoothing of a spectrum and its reduction to one value per pixel column.

    It takes over per-bin values (bin k lies at k · binHz; typically powers, not dB) and, when
    smoothing is on, resamples them onto a grid of 384 points per octave of bin index, averaged
    with respect to log-frequency, then blurs the grid with a Gaussian whose full width at half
    maximum is percent/100 · 1/3 octave (four forward-backward one-pole passes). displayColumns then
    samples the grid (or, without smoothing, averages the raw bins) for each column of an axis.

    Lives for one drawing call; allocates only in its constructor and in displayColumns. Message
    thread (any thread that owns it). */
class FrequencySmoothing
{
public:
    /** Grid points per octave of bin index. */
    static constexpr int pointsPerOctave = 384;

    /** [owner thread] Takes over the per-bin values (non-finite values become 0) and builds the
        smoothed grid for a smoothing amount in percent (0..100, clamped). Smoothing is off (no
        grid) for a non-finite or non-positive percent and for fewer than two values. */
    FrequencySmoothing (std::vector<double> values, float percent);

    FrequencySmoothing (FrequencySmoothing&&) noexcept = default;
    FrequencySmoothing& operator= (FrequencySmoothing&&) noexcept = default;
    ~FrequencySmoothing() = default;

    /** [owner thread] One value per pixel column of an axis from low to high (Hz) for bins binHz
        apart: exactly `columns` values (none for columns below 1), NaN where a column has no value.
        All columns are NaN for fewer than two values, low >= high, non-finite bounds or a binHz that
        is not finite and positive. With smoothing a column takes the grid at its centre frequency
        (NaN above the highest bin); without, the mean of the bins whose frequency falls into it
        (NaN for a column no bin falls into). */
    std::vector<double> displayColumns (frequency_scale::Scale scale, float low, float high, float binHz,
                                        int columns) const;

    /** [owner thread] True when the constructor built a grid. */
    bool isSmoothing() const noexcept { return ! grid.empty(); }
    /** [owner thread] The smoothed grid (empty without smoothing). */
    const std::vector<double>& getGrid() const noexcept { return grid; }
    /** [owner thread] log2 of the fractional bin index of grid point 0. */
    double getGridOrigin() const noexcept { return gridOrigin; }
    /** [owner thread] The per-bin values as taken over (non-finite values replaced by 0). */
    const std::vector<double>& getValues() const noexcept { return values; }

    /** [any thread] Whether a percent turns smoothing on: finite and above 0. */
    static bool isSmoothingPercent (float percent) noexcept;

private:
    std::vector<double> values;
    std::vector<double> grid;
    double gridOrigin = 0.0;

    void buildGrid (float percent);
};
} // namespace wek::spectrum_processing

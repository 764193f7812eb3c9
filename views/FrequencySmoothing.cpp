#include "views/FrequencySmoothing.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace wek::spectrum_processing
{
namespace
{
/** Full width at half maximum of a Gaussian in units of its standard deviation. */
constexpr double fwhmPerSigma = 2.3548200450309493;
/** Forward-backward one-pole passes of the blur. */
constexpr int blurPasses = 4;

/** The mean, with respect to d ln x, of the piecewise linear value curve over the cell a..b of
    fractional bin index: the curve interpolates linearly between bins from bin 1 to the last bin,
    holds bin 1 below it (bin 0 is never used) and holds the last bin above it. */
class LogMeanIntegrator
{
public:
    explicit LogMeanIntegrator (const std::vector<double>& valuesToUse) : v (valuesToUse), last ((double) v.size() - 1.0) {}

    double integral (double a, double b) const noexcept
    {
        double sum = 0.0;
        auto t = a;

        if (t < 1.0)
        {
            const auto w = std::min (b, 1.0);
            sum += v[1] * std::log (w / t);
            t = w;
        }

        while (t < b && t < last)
        {
            const auto k = std::floor (t);
            const auto w = std::min (b, k + 1.0);
            const auto index = (std::size_t) k;
            const auto slope = v[index + 1] - v[index];
            const auto startValue = v[index] + (t - k) * slope;
            const auto logRatio = std::log (w / t);
            sum += startValue * logRatio + slope * (w - t - t * logRatio);
            t = w;
        }

        if (t < b)
            sum += v.back() * std::log (b / t);

        return sum;
    }

private:
    const std::vector<double>& v;
    double last;
};

void blur (std::vector<double>& grid, double sigma) noexcept
{
    const auto alpha = 2.0 / (1.0 + std::sqrt (1.0 + sigma * sigma / 2.0));
    const auto n = grid.size();

    for (int pass = 0; pass < blurPasses; ++pass)
    {
        auto y = grid.front();
        for (std::size_t i = 0; i < n; ++i)
            grid[i] = y += alpha * (grid[i] - y);

        y = grid.back();
        for (std::size_t i = n; i-- > 0;)
            grid[i] = y += alpha * (grid[i] - y);
    }
}
} // namespace

bool FrequencySmoothing::isSmoothingPercent (float percent) noexcept
{
    return std::isfinite (percent) && percent > 0.0f;
}

FrequencySmoothing::FrequencySmoothing (std::vector<double> valuesToTake, float percent)
    : values (std::move (valuesToTake))
{
    for (auto& value : values)
        if (! std::isfinite (value))
            value = 0.0;

    buildGrid (percent);
}

void FrequencySmoothing::buildGrid (float percent)
{
    if (! isSmoothingPercent (percent) || values.size() < 2)
        return;

    const auto widthOctaves = std::clamp ((double) percent, 0.0, 100.0) / 100.0 / 3.0;
    if (! (widthOctaves > 0.0))
        return;

    const auto sigma = widthOctaves * pointsPerOctave / fwhmPerSigma;
    const auto margin = (int) std::ceil (6.0 * sigma);
    gridOrigin = -1.0 - (double) margin / pointsPerOctave;

    const auto octaves = std::log2 ((double) values.size() - 1.0) + 1.0;
    const auto size = (std::size_t) std::ceil (octaves * pointsPerOctave) + 2 * (std::size_t) margin + 1;
    grid.resize (size);

    const LogMeanIntegrator integrator (values);
    const auto halfStep = 1.0 / (2.0 * pointsPerOctave);
    const auto cellLogWidth = std::log (2.0) / pointsPerOctave;

    // Neighbouring cells share their boundary, so each boundary is computed once.
    auto cellStart = std::exp2 (gridOrigin - halfStep);
    for (std::size_t i = 0; i < size; ++i)
    {
        const auto cellEnd = std::exp2 (gridOrigin + (double) i / pointsPerOctave + halfStep);
        grid[i] = integrator.integral (cellStart, cellEnd) / cellLogWidth;
        cellStart = cellEnd;
    }

    blur (grid, sigma);
}

std::vector<double> FrequencySmoothing::displayColumns (frequency_scale::Scale scale, float low, float high, float binHz,
                                                        int columns) const
{
    if (columns < 1)
        return {};

    std::vector<double> result ((std::size_t) columns, std::numeric_limits<double>::quiet_NaN());

    const auto n = values.size();
    if (n < 2 || ! std::isfinite (low) || ! std::isfinite (high) || ! (low < high) || ! std::isfinite (binHz)
        || ! (binHz > 0.0f))
        return result;

    const auto highestBin = (double) (n - 1);

    if (! grid.empty())
    {
        const auto topFrequency = (double) binHz * highestBin;
        const auto lastPoint = (double) (grid.size() - 1);

        for (int j = 0; j < columns; ++j)
        {
            const auto fc = frequency_scale::frequencyAt (scale, low, high, (float) ((j + 0.5) / columns));
            if ((double) fc > topFrequency)
                continue;

            const auto k = (double) (fc / binHz);
            if (! std::isfinite (k))
            {
                result[(std::size_t) j] = 0.0;
                continue;
            }

            const auto q = std::clamp ((std::log2 (std::clamp (k, 1.0, highestBin)) - gridOrigin) * pointsPerOctave, 0.0,
                                       lastPoint);
            const auto i0 = (std::size_t) q;
            const auto i1 = std::min (i0 + 1, grid.size() - 1);
            const auto fraction = q - (double) i0;
            result[(std::size_t) j] = grid[i0] + fraction * (grid[i1] - grid[i0]);
        }
        return result;
    }

    const auto bounds = frequency_scale::normaliseBounds (low, high);
    const auto u0 = frequency_scale::axisCoordinate (scale, bounds.low);
    const auto span = frequency_scale::axisCoordinate (scale, bounds.high) - u0;

    std::vector<double> sums ((std::size_t) columns, 0.0);
    std::vector<int> counts ((std::size_t) columns, 0);

    for (std::size_t k = 1; k < n; ++k)
    {
        const auto e = (float) k * binHz;
        if (e < low)
            continue;
        if (e > high)
            break;

        int column = 0;
        if (span > 1.0e-12)
        {
            const auto u = frequency_scale::axisCoordinate (scale, std::clamp (e, bounds.low, bounds.high));
            const auto position = std::clamp ((u - u0) / span, 0.0, 1.0);
            column = std::clamp ((int) std::floor (position * columns), 0, columns - 1);
        }
        sums[(std::size_t) column] += values[k];
        ++counts[(std::size_t) column];
    }

    for (std::size_t j = 0; j < (std::size_t) columns; ++j)
        if (counts[j] > 0)
            result[j] = sums[j] / counts[j];

    return result;
}
} // namespace wek::spectrum_processing

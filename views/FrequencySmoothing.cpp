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

/** The mean, with respect to d ln x, of the piecewise linear value curve over a cell a..b of
    fractional bin index: the curve interpolates linearly between bins from bin 1 to the last bin,
    holds bin 1 below it (bin 0 is never used) and holds the last bin above it. The pieces a cell
    splits into at the bins, with their logarithms, depend only on the number of values and the
    grid, not on the values: a plan keeps them, so a grid of new values of the same size costs no
    logarithm. */
class LogMeanPlan
{
public:
    /** One piece t..w of a cell: below bin 1 (index none), between bins index and index + 1, or
        above the last bin (index last). */
    struct Piece
    {
        std::size_t index;
        double t, w, k, logRatio;
    };
    static constexpr std::size_t belowFirst = std::numeric_limits<std::size_t>::max();

    bool fits (std::size_t valueCount, double origin, std::size_t cellCount) const noexcept
    {
        return valueCount == count && origin == gridOrigin && cellCount == cellEnds.size();
    }

    void build (std::size_t valueCount, double origin, std::size_t cellCount)
    {
        count = valueCount;
        gridOrigin = origin;
        pieces.clear();
        cellEnds.clear();
        const auto last = (double) valueCount - 1.0;
        const auto halfStep = 1.0 / (2.0 * FrequencySmoothing::pointsPerOctave);

        // Neighbouring cells share their boundary, so each boundary is computed once.
        auto a = std::exp2 (origin - halfStep);
        for (std::size_t i = 0; i < cellCount; ++i)
        {
            const auto b = std::exp2 (origin + (double) i / FrequencySmoothing::pointsPerOctave + halfStep);
            auto t = a;
            if (t < 1.0)
            {
                const auto w = std::min (b, 1.0);
                pieces.push_back ({ belowFirst, t, w, 0.0, std::log (w / t) });
                t = w;
            }
            while (t < b && t < last)
            {
                const auto k = std::floor (t);
                const auto w = std::min (b, k + 1.0);
                pieces.push_back ({ (std::size_t) k, t, w, k, std::log (w / t) });
                t = w;
            }
            if (t < b)
                pieces.push_back ({ valueCount - 1, t, b, last, std::log (b / t) });
            cellEnds.push_back (pieces.size());
            a = b;
        }
    }

    /** The integral over cell i of the values (sized as the plan was built). */
    double integral (const std::vector<double>& v, std::size_t i) const noexcept
    {
        double sum = 0.0;
        const auto last = v.size() - 1;
        for (auto p = i == 0 ? 0 : cellEnds[i - 1]; p < cellEnds[i]; ++p)
        {
            const auto& piece = pieces[p];
            if (piece.index == belowFirst)
                sum += v[1] * piece.logRatio;
            else if (piece.index == last)
                sum += v.back() * piece.logRatio;
            else
            {
                const auto slope = v[piece.index + 1] - v[piece.index];
                const auto startValue = v[piece.index] + (piece.t - piece.k) * slope;
                sum += startValue * piece.logRatio + slope * (piece.w - piece.t - piece.t * piece.logRatio);
            }
        }
        return sum;
    }

private:
    std::size_t count = 0;
    double gridOrigin = 0.0;
    std::vector<Piece> pieces;
    std::vector<std::size_t> cellEnds;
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

    // Each thread keeps the plan of its last grid: a view's curves share their size from frame to frame.
    thread_local LogMeanPlan plan;
    if (! plan.fits (values.size(), gridOrigin, size))
        plan.build (values.size(), gridOrigin, size);
    const auto cellLogWidth = std::log (2.0) / pointsPerOctave;
    for (std::size_t i = 0; i < size; ++i)
        grid[i] = plan.integral (values, i) / cellLogWidth;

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

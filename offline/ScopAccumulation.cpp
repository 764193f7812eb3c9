#include "offline/ScopAccumulation.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <tuple>

namespace wek::offline
{
namespace
{
/** Lowest crossover rate: 0.499 x this is the 10 Hz floor of a crossover frequency. */
constexpr double lowestCrossoverRate = 20.04008016032064;

inline void widen (wek::scop::Envelope& envelope, std::size_t column, float value) noexcept
{
    auto& minimum = envelope.minima[column];
    auto& maximum = envelope.maxima[column];
    minimum = std::min (minimum, value);
    maximum = std::max (maximum, value);
}

/** Left, right, mid and side of one stereo value, in 32-bit float arithmetic. */
inline void widenSet (AnalysisResult::EnvelopeSet& set, std::size_t column, float left, float right) noexcept
{
    widen (set[0], column, left);
    widen (set[1], column, right);
    widen (set[2], column, (left + right) * 0.5f);
    widen (set[3], column, (left - right) * 0.5f);
}

inline float finiteOrZero (float value) noexcept
{
    return std::isfinite (value) ? value : 0.0f;
}

/** Running extremes of the left, right, mid and side values of one stereo signal or of all six
    bands: lane 4 t + j holds trace j (left, right, mid, side) of pair t. */
template <std::size_t pairs>
struct RunExtremes
{
    static constexpr std::size_t lanes = 4 * pairs;
    std::array<float, lanes> minima, maxima;

    RunExtremes() noexcept
    {
        minima.fill (FLT_MAX);
        maxima.fill (-FLT_MAX);
    }

    /** Folds one sample: values[2 t] and values[2 t + 1] are the left and right of pair t. */
    void add (const std::array<float, 2 * pairs>& values) noexcept
    {
        std::array<float, lanes> traces;
        for (std::size_t t = 0; t < pairs; ++t)
        {
            const auto l = values[2 * t], r = values[2 * t + 1];
            traces[4 * t] = l;
            traces[4 * t + 1] = r;
            traces[4 * t + 2] = (l + r) * 0.5f;
            traces[4 * t + 3] = (l - r) * 0.5f;
        }
        for (std::size_t i = 0; i < lanes; ++i)
        {
            minima[i] = std::min (minima[i], traces[i]);
            maxima[i] = std::max (maxima[i], traces[i]);
        }
    }

    /** Widens column `column` of a set with the extremes of pair t. */
    void widenColumn (AnalysisResult::EnvelopeSet& set, std::size_t t, std::size_t column) const noexcept
    {
        for (std::size_t j = 0; j < 4; ++j)
        {
            auto& minimum = set[j].minima[column];
            auto& maximum = set[j].maxima[column];
            minimum = std::min (minimum, minima[4 * t + j]);
            maximum = std::max (maximum, maxima[4 * t + j]);
        }
    }
};

/** Columns every list of the result's sets has after initialiseEnvelopes; the shortest one decides,
    so that a result sized otherwise is never written out of bounds. */
std::size_t envelopeColumns (const AnalysisResult& result) noexcept
{
    const auto& wide = result.widebandEnvelopes[0];
    return std::min (wide.minima.size(), wide.maxima.size());
}
} // namespace

void prepareScopFilters (wek::dsp::LinkwitzRileyCrossover& crossover, wek::scop::SlopeCompensator& compensator,
                         double sampleRate, const wek::dsp::LinkwitzRileyCrossover::Frequencies& frequencies,
                         std::uint64_t crossoverCount, float slopeDbPerOctave)
{
    crossover.sampleRate = std::max (sampleRate, lowestCrossoverRate);
    for (std::size_t index = 0; index < wek::dsp::LinkwitzRileyCrossover::maxCrossovers; ++index)
        crossover.updateCrossover (index, crossover.frequencies[index]);

    compensator.prepare (sampleRate, false);
    compensator.setSlope (slopeDbPerOctave);

    crossover.crossoverCount = std::min<std::uint64_t> (crossoverCount, wek::dsp::LinkwitzRileyCrossover::maxCrossovers);
    crossover.resetStates();
    crossover.setCrossoverFrequencies (frequencies);
}

void accumulateScopSample (AnalysisResult& result, wek::dsp::LinkwitzRileyCrossover& crossover,
                           wek::scop::SlopeCompensator& compensator, std::uint64_t column, float left, float right) noexcept
{
    // Both filters run for every sample, so their state stays continuous whatever the column.
    const auto [yL, yR] = compensator.filterSample (finiteOrZero (left), finiteOrZero (right));
    const auto bands = crossover.processSample ((double) yL, (double) yR);

    if (column >= envelopeColumns (result))
        return;
    const auto c = (std::size_t) column;
    widenSet (result.widebandEnvelopes, c, yL, yR);
    const auto bandCount = std::min<std::uint64_t> (result.bandCount, AnalysisResult::maximumBands);
    for (std::size_t band = 0; band < bandCount; ++band)
        widenSet (result.bandEnvelopes[band], c, (float) bands[2 * band], (float) bands[2 * band + 1]);
}

void accumulateScopBlock (AnalysisResult& result, wek::dsp::LinkwitzRileyCrossover& crossover, wek::scop::SlopeCompensator& compensator,
                          const std::uint64_t* columns, const float* left, const float* right, int count) noexcept
{
    using Crossover = wek::dsp::LinkwitzRileyCrossover;
    constexpr std::size_t piece = Crossover::blockLength;
    constexpr std::size_t bandValues = 2 * Crossover::maxBands;
    std::array<float, piece> filteredLeft, filteredRight;
    std::array<double, piece> crossoverLeft, crossoverRight;
    std::array<double, piece * bandValues> bands;

    const auto length = envelopeColumns (result);
    const auto bandCount = (std::size_t) std::min<std::uint64_t> (result.bandCount, AnalysisResult::maximumBands);

    for (std::size_t start = 0; start < (std::size_t) std::max (count, 0); start += piece)
    {
        const auto n = std::min (piece, (std::size_t) count - start);
        // Both filters run for every sample, so their state stays continuous whatever the column.
        for (std::size_t i = 0; i < n; ++i)
        {
            std::tie (filteredLeft[i], filteredRight[i]) =
                compensator.filterSample (finiteOrZero (left[start + i]), finiteOrZero (right[start + i]));
            crossoverLeft[i] = filteredLeft[i];
            crossoverRight[i] = filteredRight[i];
        }
        crossover.processBlock (crossoverLeft.data(), crossoverRight.data(), n, bands.data());

        for (std::size_t first = 0; first < n;)
        {
            const auto column = columns[start + first];
            auto end = first + 1;
            while (end < n && columns[start + end] == column)
                ++end;
            if (column < length)
            {
                const auto c = (std::size_t) column;
                RunExtremes<1> wide;
                RunExtremes<Crossover::maxBands> split;
                for (auto i = first; i < end; ++i)
                {
                    wide.add ({ filteredLeft[i], filteredRight[i] });
                    std::array<float, bandValues> values;
                    for (std::size_t v = 0; v < bandValues; ++v)
                        values[v] = (float) bands[i * bandValues + v];
                    split.add (values);
                }
                wide.widenColumn (result.widebandEnvelopes, 0, c);
                for (std::size_t band = 0; band < bandCount; ++band)
                    split.widenColumn (result.bandEnvelopes[band], band, c);
            }
            first = end;
        }
    }
}
} // namespace wek::offline

#include "offline/ScopAccumulation.h"

#include <algorithm>
#include <cmath>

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

    // Every list of a set has the same length after initialiseEnvelopes; the shortest one decides,
    // so that a result sized otherwise is never written out of bounds.
    const auto& wide = result.widebandEnvelopes[0];
    if (column >= std::min (wide.minima.size(), wide.maxima.size()))
        return;
    const auto c = (std::size_t) column;
    widenSet (result.widebandEnvelopes, c, yL, yR);
    const auto bandCount = std::min<std::uint64_t> (result.bandCount, AnalysisResult::maximumBands);
    for (std::size_t band = 0; band < bandCount; ++band)
        widenSet (result.bandEnvelopes[band], c, (float) bands[2 * band], (float) bands[2 * band + 1]);
}
} // namespace wek::offline

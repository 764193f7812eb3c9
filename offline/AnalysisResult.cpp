/*
 * Sizes, measures and finishes the per-column envelopes of a result. forEachEnvelope visits the
 * six band sets and then the wideband set, 28 envelopes in all. initialiseEnvelopes marks every
 * column empty, the worker then widens the columns, and finishEnvelopes turns the columns that
 * stayed empty into zeros.
 */
#include "offline/AnalysisResult.h"

#include <algorithm>
#include <limits>

namespace wek::offline
{
namespace
{
template <typename Result, typename Function>
void forEachEnvelope (Result& result, Function&& function)
{
    for (auto& set : result.bandEnvelopes)
        for (auto& envelope : set)
            function (envelope);

    for (auto& envelope : result.widebandEnvelopes)
        function (envelope);
}
} // namespace

std::uint64_t AnalysisResult::bandCountFor (std::uint64_t crossoverCount) noexcept
{
    // A count of 7 gives min (7, 5) + 1 = 6 bands; a count of 0 gives 1.
    return std::min<std::uint64_t> (crossoverCount, maximumBands - 1) + 1;
}

std::size_t AnalysisResult::memoryBytes() const noexcept
{
    // Reserved capacity, not size, is counted, so spare room in the lists is included.
    std::size_t bytes = map != nullptr ? map->memoryBytes() : 0;
    forEachEnvelope (*this, [&bytes] (const wek::scop::Envelope& envelope)
    {
        bytes += (envelope.minima.capacity() + envelope.maxima.capacity()) * sizeof (float);
    });
    return bytes;
}

void initialiseEnvelopes (AnalysisResult& result, std::size_t columns)
{
    const auto largest = std::numeric_limits<float>::max();
    forEachEnvelope (result, [columns, largest] (wek::scop::Envelope& envelope)
    {
        envelope.minima.assign (columns, largest);
        envelope.maxima.assign (columns, -largest);
    });
}

void finishEnvelopes (AnalysisResult& result) noexcept
{
    forEachEnvelope (result, [] (wek::scop::Envelope& envelope)
    {
        // Only columns present in both lists are visited.
        const auto columns = std::min (envelope.minima.size(), envelope.maxima.size());
        for (std::size_t column = 0; column < columns; ++column)
        {
            // A column no sample reached still holds the largest float as minimum and its negative
            // as maximum, so this holds only for such columns.
            if (envelope.minima[column] > envelope.maxima[column])
            {
                envelope.minima[column] = 0.0f;
                envelope.maxima[column] = 0.0f;
            }
        }
    });
}
} // namespace wek::offline

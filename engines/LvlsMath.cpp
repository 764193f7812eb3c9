/*
 * Computes the meter's readings from a loudness histogram of 0.1 dB bins starting at -70 dB.
 * enterHistogram files each block's mean square by its loudness, adding its energy to sums and one
 * to counts. gatedLoudness and loudnessRange both call gatedPart, which averages the energy of all
 * entries, puts a relative gate below that mean and sums the bins from the gate's bin upward.
 * loudnessRange then turns two ranks of the gated counts into bins.
 */
#include "engines/LvlsMath.h"

#include <algorithm>
#include <cmath>

namespace wek::lvls
{
namespace
{
// The defaults stand for no gated entries, which is what an empty histogram returns.
struct GatedPart
{
    int firstBin = histogramBins;
    std::uint64_t count = 0;
    double sum = 0.0;
};

/** Sums the bins from the gate relative to the ungated loudness of all entries upward. */
GatedPart gatedPart (const HistogramSums& sums, const HistogramCounts& counts, float relativeGate) noexcept
{
    std::uint64_t total = 0;
    double energy = 0.0;
    for (int i = 0; i < histogramBins; ++i)
    {
        total += counts[(size_t) i];
        energy += sums[(size_t) i];
    }

    GatedPart part;
    if (total == 0)
        return part;

    // gateBinOf rounds up, so a gate between bin centres leaves out the bin below it: a gate of
    // -23.04 dB gives 469.6, so bin 470 (-23.0 dB) is the first one counted.
    part.firstBin = gateBinOf (loudnessOf (energy / (double) total) + relativeGate);
    for (int i = part.firstBin; i < histogramBins; ++i)
    {
        part.count += counts[(size_t) i];
        part.sum += sums[(size_t) i];
    }
    return part;
}

/** The first bin from `first` at which the running count exceeds `rank`; the last bin when none does. */
int binOfRank (const HistogramCounts& counts, int first, std::uint64_t rank) noexcept
{
    std::uint64_t running = 0;
    for (int i = first; i < histogramBins; ++i)
    {
        running += counts[(size_t) i];
        if (running > rank)
            return i;
    }
    return histogramBins - 1;
}
} // namespace

float loudnessOf (double meanSquare) noexcept
{
    const auto z = static_cast<float> (meanSquare);
    // The fallback equals 10 log10 (1e-12) - 0.691, so the result is continuous at the threshold
    // before floorDecibels limits it.
    const auto loudness = meanSquare > 1e-12 ? 10.0f * std::log10 (z) - 0.691f : -120.691f;
    return std::max (loudness, floorDecibels);
}

int histogramBinOf (float loudness) noexcept
{
    // nearbyint rounds halves to even in the default rounding mode.
    const auto bin = std::nearbyint (((double) loudness + 70.0) / 0.1);
    return (int) std::clamp (bin, 0.0, (double) (histogramBins - 1));
}

int gateBinOf (float gateLoudness) noexcept
{
    const auto bin = std::ceil ((std::max ((double) gateLoudness, -70.0) + 70.0) / 0.1);
    return (int) std::clamp (bin, 0.0, (double) (histogramBins - 1));
}

float peakDecibels (float linear) noexcept
{
    return std::max (20.0f * std::log10 (std::max (linear, 1.0e-6f)), floorDecibels);
}

float rmsDecibels (double meanSquare) noexcept
{
    // The 3.0103 dB offset makes a full-scale sine, whose mean square is 0.5, read 0 dB; the
    // fallback is -120 dB plus that offset.
    const auto decibels = meanSquare > 1e-12 ? 10.0 * std::log10 (meanSquare) + 3.0103 : -116.9897;
    return std::max (static_cast<float> (decibels), floorDecibels);
}

bool enterHistogram (HistogramSums& sums, HistogramCounts& counts, float meanSquare) noexcept
{
    const auto loudness = loudnessOf (meanSquare);
    // The negated comparison also rejects a NaN; a block below -70 dB is dropped and is not
    // counted.
    if (! (loudness >= -70.0f))
        return false;
    const auto bin = (size_t) histogramBinOf (loudness);
    sums[bin] += meanSquare;
    counts[bin] += 1;
    return true;
}

float gatedLoudness (const HistogramSums& sums, const HistogramCounts& counts, float relativeGate) noexcept
{
    const auto part = gatedPart (sums, counts, relativeGate);
    return part.count == 0 ? floorDecibels : loudnessOf (part.sum / (double) part.count);
}

float loudnessRange (const HistogramSums& sums, const HistogramCounts& counts) noexcept
{
    const auto part = gatedPart (sums, counts, -20.0f);
    if (part.count == 0)
        return 0.0f;

    // Ranks are zero-based and rounded to the nearest entry: with 11 gated entries, lowRank is 1
    // and highRank is 10. binOfRank returns the bin holding that entry, and the range is the bin
    // difference times 0.1 dB.
    const auto lowRank = (std::uint64_t) std::floor (0.1 * (double) (part.count - 1) + 0.5);
    const auto highRank = (std::uint64_t) std::floor (0.95 * (double) (part.count - 1) + 0.5);
    const auto lowBin = binOfRank (counts, part.firstBin, lowRank);
    const auto highBin = binOfRank (counts, part.firstBin, highRank);
    return std::max ((float) (highBin - lowBin) * 0.1f, 0.0f);
}
} // namespace wek::lvls

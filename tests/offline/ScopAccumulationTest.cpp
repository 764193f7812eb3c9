// Offline scope envelopes: per column minima and maxima of the whole signal after the slope
// compensator and of each crossover band, against direct computations on the same samples.

#include "offline/ScopAccumulation.h"
#include "support/AudioThreadGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

using wek::offline::AnalysisResult;
using Frequencies = wek::dsp::LinkwitzRileyCrossover::Frequencies;

namespace
{
constexpr double rate = 48000.0;
constexpr Frequencies frequencies { 150.0, 600.0, 2500.0, 6000.0, 12000.0 };

/** A stereo signal: left a square wave, right the same square wave at 0.4, a quarter period late. */
struct Signal
{
    std::vector<float> left, right;
};

Signal squareWave (int samples, double frequency)
{
    Signal s;
    const auto period = rate / frequency;
    for (int i = 0; i < samples; ++i)
    {
        s.left.push_back (std::fmod (i, period) < period / 2 ? 0.8f : -0.8f);
        s.right.push_back (std::fmod (i + period / 4, period) < period / 2 ? 0.4f : -0.4f);
    }
    return s;
}

std::uint64_t columnOf (std::size_t sample, std::size_t samples, std::uint64_t columns)
{
    return std::min<std::uint64_t> (columns - 1, (std::uint64_t) ((double) sample / (double) samples * (double) columns));
}

/** Runs one source through fresh filters into the result's columns (the whole timeline). */
void accumulate (AnalysisResult& result, const Signal& s, std::uint64_t crossoverCount, float slope, std::uint64_t columns)
{
    wek::dsp::LinkwitzRileyCrossover crossover;
    wek::scop::SlopeCompensator compensator;
    wek::offline::prepareScopFilters (crossover, compensator, rate, frequencies, crossoverCount, slope);
    for (std::size_t i = 0; i < s.left.size(); ++i)
        wek::offline::accumulateScopSample (result, crossover, compensator, columnOf (i, s.left.size(), columns), s.left[i], s.right[i]);
}

AnalysisResult makeScopResult (std::uint64_t crossoverCount, std::uint64_t columns)
{
    AnalysisResult result;
    result.bandCount = AnalysisResult::bandCountFor (crossoverCount);
    wek::offline::initialiseEnvelopes (result, columns);
    return result;
}

/** Extremes of left, right, mid and side per column, computed directly from per-sample values. */
struct DirectSet
{
    std::array<std::vector<float>, 4> minima, maxima;

    explicit DirectSet (std::uint64_t columns)
    {
        for (int j = 0; j < 4; ++j)
            minima[(size_t) j].assign (columns, std::numeric_limits<float>::max()),
                maxima[(size_t) j].assign (columns, -std::numeric_limits<float>::max());
    }

    void add (std::uint64_t column, float l, float r)
    {
        const float values[] { l, r, (l + r) * 0.5f, (l - r) * 0.5f };
        for (int j = 0; j < 4; ++j)
        {
            minima[(size_t) j][column] = std::min (minima[(size_t) j][column], values[j]);
            maxima[(size_t) j][column] = std::max (maxima[(size_t) j][column], values[j]);
        }
    }

    void expectEqual (const AnalysisResult::EnvelopeSet& set) const
    {
        for (int j = 0; j < 4; ++j)
        {
            SCOPED_TRACE (j);
            EXPECT_EQ (set[(size_t) j].minima, minima[(size_t) j]);
            EXPECT_EQ (set[(size_t) j].maxima, maxima[(size_t) j]);
        }
    }
};
} // namespace

TEST (ScopAccumulation, SquareWaveBandsMatchADirectComputation)
{
    constexpr std::uint64_t columns = 64;
    const auto s = squareWave (24000, 220.0);
    for (const std::uint64_t crossoverCount : { 5u, 2u, 0u })
    {
        SCOPED_TRACE (crossoverCount);
        auto result = makeScopResult (crossoverCount, columns);
        accumulate (result, s, crossoverCount, 0.0f, columns);
        wek::offline::finishEnvelopes (result);

        // The same split, set up directly on a crossover of its own.
        wek::dsp::LinkwitzRileyCrossover crossover;
        crossover.sampleRate = rate;
        crossover.crossoverCount = crossoverCount;
        crossover.setCrossoverFrequencies (frequencies);
        const auto bandCount = crossoverCount + 1;
        DirectSet wide (columns);
        std::vector<DirectSet> bands (bandCount, DirectSet (columns));
        for (std::size_t i = 0; i < s.left.size(); ++i)
        {
            const auto column = columnOf (i, s.left.size(), columns);
            wide.add (column, s.left[i], s.right[i]);
            const auto split = crossover.processSample (s.left[i], s.right[i]);
            for (std::size_t b = 0; b < bandCount; ++b)
                bands[b].add (column, (float) split[2 * b], (float) split[2 * b + 1]);
        }

        // Slope 0 passes the samples unchanged: the wideband envelopes are the input's extremes.
        wide.expectEqual (result.widebandEnvelopes);
        for (std::size_t b = 0; b < AnalysisResult::maximumBands; ++b)
        {
            SCOPED_TRACE (b);
            if (b < bandCount)
            {
                bands[b].expectEqual (result.bandEnvelopes[b]);
                // A square wave reaches every band of the split.
                EXPECT_GT (result.bandEnvelopes[b][0].maxima[columns / 2], 1.0e-3f);
            }
            else
            {
                // Bands beyond the count are never written and read 0 after finishing.
                for (const auto& envelope : result.bandEnvelopes[b])
                {
                    EXPECT_EQ (envelope.minima, std::vector<float> (columns, 0.0f));
                    EXPECT_EQ (envelope.maxima, std::vector<float> (columns, 0.0f));
                }
            }
        }
    }
}

TEST (ScopAccumulation, SlopeCompensationIsADirectConvolutionWithoutDelay)
{
    constexpr std::uint64_t columns = 40;
    constexpr float slope = 4.5f;
    const auto s = squareWave (9600, 330.0);
    auto result = makeScopResult (0, columns);
    accumulate (result, s, 0, slope, columns);

    // Direct convolution with the kernel's taps in double, from the first sample on.
    const auto taps = wek::scop::SlopeCompensator::designTaps (rate, slope);
    DirectSet wide (columns);
    for (std::size_t i = 0; i < s.left.size(); ++i)
    {
        double l = 0.0, r = 0.0;
        for (std::size_t k = 0; k <= i && k < taps.size(); ++k)
            l += taps[k] * s.left[i - k], r += taps[k] * s.right[i - k];
        wide.add (columnOf (i, s.left.size(), columns), (float) l, (float) r);
    }
    double worst = 0.0;
    for (int j = 0; j < 4; ++j)
        for (std::uint64_t c = 0; c < columns; ++c)
            worst = std::max ({ worst, (double) std::abs (result.widebandEnvelopes[(size_t) j].minima[c] - wide.minima[(size_t) j][c]),
                                (double) std::abs (result.widebandEnvelopes[(size_t) j].maxima[c] - wide.maxima[(size_t) j][c]) });
    EXPECT_LT (worst, 1.0e-4);
    // The tilt really changes the square wave (the comparison is not of two copies of the input).
    EXPECT_GT (std::abs (result.widebandEnvelopes[0].maxima[columns / 2] - 0.8f), 0.05f);
}

TEST (ScopAccumulation, EdgeCases)
{
    constexpr std::uint64_t columns = 8;
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto infinity = std::numeric_limits<float>::infinity();

    // Constant 1.0 on both channels: 1 in left, right and mid, 0 in side.
    {
        auto result = makeScopResult (5, columns);
        accumulate (result, { std::vector<float> (4800, 1.0f), std::vector<float> (4800, 1.0f) }, 5, 0.0f, columns);
        for (int j = 0; j < 3; ++j)
        {
            EXPECT_EQ (result.widebandEnvelopes[(size_t) j].minima, std::vector<float> (columns, 1.0f));
            EXPECT_EQ (result.widebandEnvelopes[(size_t) j].maxima, std::vector<float> (columns, 1.0f));
        }
        EXPECT_EQ (result.widebandEnvelopes[3].minima, std::vector<float> (columns, 0.0f));
        EXPECT_EQ (result.widebandEnvelopes[3].maxima, std::vector<float> (columns, 0.0f));
    }
    // Left only: mid and side are half the left value; a non-finite sample counts as 0.
    {
        auto result = makeScopResult (1, columns);
        Signal s { std::vector<float> (800, 0.6f), std::vector<float> (800, 0.0f) };
        s.left[150] = nan;
        s.right[250] = infinity;
        s.right[350] = -infinity;
        accumulate (result, s, 1, 0.0f, columns);
        for (const auto j : { 2, 3 })
            EXPECT_EQ (result.widebandEnvelopes[(size_t) j].maxima, std::vector<float> (columns, 0.3f));
        // Column 1 holds the NaN (as 0), columns 2 and 3 the infinities (as 0).
        EXPECT_EQ (result.widebandEnvelopes[0].minima[1], 0.0f);
        EXPECT_EQ (result.widebandEnvelopes[0].minima[0], 0.6f);
        EXPECT_EQ (result.widebandEnvelopes[1].maxima[2], 0.0f);
        EXPECT_EQ (result.widebandEnvelopes[1].minima[3], 0.0f);
        for (const auto& set : result.bandEnvelopes)
            for (const auto& envelope : set)
                for (std::uint64_t c = 0; c < columns; ++c)
                    EXPECT_TRUE (std::isfinite (envelope.minima[c]) || envelope.minima[c] == std::numeric_limits<float>::max());
    }
    // Two overlapping sources merge: a silent one and a loud one in the same columns.
    {
        auto result = makeScopResult (5, columns);
        const auto loud = squareWave (4800, 440.0);
        accumulate (result, loud, 5, 0.0f, columns);
        auto alone = makeScopResult (5, columns);
        accumulate (alone, loud, 5, 0.0f, columns);
        accumulate (result, { std::vector<float> (4800, 0.0f), std::vector<float> (4800, 0.0f) }, 5, 0.0f, columns);
        for (std::size_t b = 0; b < 6; ++b)
            for (int j = 0; j < 4; ++j)
                for (std::uint64_t c = 0; c < columns; ++c)
                {
                    EXPECT_EQ (result.bandEnvelopes[b][(size_t) j].minima[c], std::min (0.0f, alone.bandEnvelopes[b][(size_t) j].minima[c]));
                    EXPECT_EQ (result.bandEnvelopes[b][(size_t) j].maxima[c], std::max (0.0f, alone.bandEnvelopes[b][(size_t) j].maxima[c]));
                }
    }
    // A column beyond the envelopes is ignored; columns no sample reached read 0 after finishing.
    {
        auto result = makeScopResult (5, columns);
        wek::dsp::LinkwitzRileyCrossover crossover;
        wek::scop::SlopeCompensator compensator;
        wek::offline::prepareScopFilters (crossover, compensator, rate, frequencies, 5, 0.0f);
        wek::offline::accumulateScopSample (result, crossover, compensator, columns, 0.5f, 0.5f);
        wek::offline::accumulateScopSample (result, crossover, compensator, 3, 0.5f, -0.5f);
        wek::offline::finishEnvelopes (result);
        EXPECT_EQ (result.widebandEnvelopes[0].maxima, (std::vector<float> { 0, 0, 0, 0.5f, 0, 0, 0, 0 }));
        EXPECT_EQ (result.widebandEnvelopes[3].minima, (std::vector<float> { 0, 0, 0, 0.5f, 0, 0, 0, 0 }));
    }
}

TEST (ScopAccumulation, FiltersAreSetUpForTheSourceAndSamplesAllocateNothing)
{
    wek::dsp::LinkwitzRileyCrossover crossover;
    wek::scop::SlopeCompensator compensator;
    // A very low rate still gives a usable crossover; counts above 5 act as 5.
    wek::offline::prepareScopFilters (crossover, compensator, 8.0, frequencies, 9, 0.0f);
    EXPECT_GE (crossover.sampleRate, 20.04);
    EXPECT_EQ (crossover.crossoverCount, 5u);

    wek::offline::prepareScopFilters (crossover, compensator, 96000.0, frequencies, 3, -6.0f);
    EXPECT_EQ (crossover.sampleRate, 96000.0);
    EXPECT_EQ (crossover.crossoverCount, 3u);
    EXPECT_EQ (crossover.frequencies, frequencies);
    EXPECT_EQ (compensator.getActiveSlope(), -600);

    auto result = makeScopResult (3, 16);
    EXPECT_REALTIME_SAFE (for (int i = 0; i < 5000; ++i) wek::offline::accumulateScopSample (result, crossover, compensator,
                                                                                               (std::uint64_t) (i / 400), 0.1f * (float) (i % 7), -0.2f));
}

// The drivers hand whole blocks to accumulateScopBlock, which runs the crossover over pieces of
// samples and widens each column once per run of samples; it must leave the same envelopes, to the
// bit, as the same samples handed one at a time to accumulateScopSample: over counts, tilts, block
// lengths that split pieces and runs anywhere, columns that go back (overlapping sources) or lie
// beyond the envelopes, and non-finite samples.
TEST (ScopAccumulation, BlocksGiveTheSameEnvelopesAsSingleSamples)
{
    constexpr std::uint64_t columns = 40;
    constexpr int samples = 9000;
    struct Case
    {
        std::uint64_t crossoverCount;
        float slope;
        int blockLength;
    };
    const Case cases[] { { 5, 0.0f, 4096 }, { 5, 3.0f, 4096 }, { 5, -4.5f, 63 }, { 2, 1.5f, 1 }, { 0, 3.0f, 1000 }, { 1, 0.0f, 65 } };

    auto s = squareWave (samples, 310.0);
    std::mt19937 engine (5);
    std::uniform_real_distribution<float> noise (-0.3f, 0.3f);
    std::vector<std::uint64_t> columnOfSample (samples);
    for (int i = 0; i < samples; ++i)
    {
        s.left[(size_t) i] += noise (engine);
        s.right[(size_t) i] -= noise (engine);
        // Forward through the columns, then back over the first ones, with a stretch past the end.
        const auto column = i < 6000 ? (std::uint64_t) i * columns / 6000 : (std::uint64_t) (i - 6000) * 10 / 3000;
        columnOfSample[(size_t) i] = i >= 3000 && i < 3300 ? columns + 2 : column;
    }
    s.left[100] = std::numeric_limits<float>::quiet_NaN();
    s.right[4000] = std::numeric_limits<float>::infinity();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.crossoverCount << " crossovers, slope " << c.slope << ", blocks of " << c.blockLength);
        auto single = makeScopResult (c.crossoverCount, columns);
        auto blocked = makeScopResult (c.crossoverCount, columns);
        wek::dsp::LinkwitzRileyCrossover singleCrossover, blockCrossover;
        wek::scop::SlopeCompensator singleCompensator, blockCompensator;
        wek::offline::prepareScopFilters (singleCrossover, singleCompensator, rate, frequencies, c.crossoverCount, c.slope);
        wek::offline::prepareScopFilters (blockCrossover, blockCompensator, rate, frequencies, c.crossoverCount, c.slope);

        for (int i = 0; i < samples; ++i)
            wek::offline::accumulateScopSample (single, singleCrossover, singleCompensator, columnOfSample[(size_t) i], s.left[(size_t) i],
                                                s.right[(size_t) i]);
        for (int start = 0; start < samples; start += c.blockLength)
            wek::offline::accumulateScopBlock (blocked, blockCrossover, blockCompensator, columnOfSample.data() + start, s.left.data() + start,
                                               s.right.data() + start, std::min (c.blockLength, samples - start));

        for (std::size_t band = 0; band <= AnalysisResult::maximumBands; ++band)
        {
            SCOPED_TRACE (band == AnalysisResult::maximumBands ? testing::Message() << "wideband" : testing::Message() << "band " << band);
            const auto& ours = band == AnalysisResult::maximumBands ? blocked.widebandEnvelopes : blocked.bandEnvelopes[band];
            const auto& expected = band == AnalysisResult::maximumBands ? single.widebandEnvelopes : single.bandEnvelopes[band];
            for (std::size_t j = 0; j < 4; ++j)
            {
                EXPECT_EQ (ours[j].minima, expected[j].minima) << "trace " << j;
                EXPECT_EQ (ours[j].maxima, expected[j].maxima) << "trace " << j;
            }
        }
    }

    auto result = makeScopResult (5, columns);
    wek::dsp::LinkwitzRileyCrossover crossover;
    wek::scop::SlopeCompensator compensator;
    wek::offline::prepareScopFilters (crossover, compensator, rate, frequencies, 5, 3.0f);
    EXPECT_REALTIME_SAFE (wek::offline::accumulateScopBlock (result, crossover, compensator, columnOfSample.data(), s.left.data(),
                                                             s.right.data(), samples));
}

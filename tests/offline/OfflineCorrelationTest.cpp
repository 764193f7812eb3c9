// The correlation's two offline passes through the block feed, over several sources, against a
// double-precision brute-force model of both passes with the per-source restart.

#include "OfflineFeedSupport.h"
#include "corr/CorrOracle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <complex>

using namespace wek::test;

namespace
{
constexpr double rate = 44100.0;
constexpr int n = 512;
constexpr float overlap = 0.75f;

using Spectrum = std::vector<std::complex<double>>;
/** The frames of one source: left and right spectra. */
using SourceFrames = std::vector<std::pair<Spectrum, Spectrum>>;

std::vector<SourceFrames> framesOf (const std::vector<juce::AudioBuffer<float>>& sources, int hop)
{
    const auto window = hannWindow (n);
    std::vector<SourceFrames> out;
    for (const auto& source : sources)
    {
        const auto left = channelOf (source, 0), right = channelOf (source, 1);
        auto& frames = out.emplace_back();
        for (const auto end : frameEnds (left.size(), n, hop))
            frames.emplace_back (windowedDft (left, end - (std::size_t) n, window), windowedDft (right, end - (std::size_t) n, window));
    }
    return out;
}

/** Pass 1: per-bin mean of every measure over every frame; pass 2: per-bin minimum of the
    moving average over ceil (N / hop) frames of `mode`, the window emptied at every source and
    starting from the pass-1 mean. */
struct TwoPassModel
{
    std::array<std::vector<double>, 3> means, minima;

    TwoPassModel (const std::vector<SourceFrames>& sources, int hop, int mode)
    {
        const auto bins = (std::size_t) n / 2 + 1;
        std::array<std::vector<double>, 3> sums;
        std::array<std::vector<int>, 3> counts;
        for (std::size_t m = 0; m < 3; ++m)
            sums[m].assign (bins, 0.0), counts[m].assign (bins, 0);

        for (const auto& frames : sources)
            for (const auto& [l, r] : frames)
                for (std::size_t k = 0; k < bins; ++k)
                    addFirstPassBin (sums, counts, k, l[k], r[k]);
        for (std::size_t m = 0; m < 3; ++m)
        {
            means[m].resize (bins);
            for (std::size_t k = 0; k < bins; ++k)
                means[m][k] = counts[m][k] > 0 ? sums[m][k] / counts[m][k] : 1.0;
            minima[m] = means[m];
        }

        const auto span = (std::size_t) ((n + hop - 1) / hop);
        const auto lower = mode == 1 ? 0.0 : -1.0;
        for (const auto& frames : sources)
            for (auto f = span - 1; f < frames.size(); ++f)
                for (std::size_t k = 0; k < bins; ++k)
                {
                    double measure = 0.0, weight = 0.0;
                    for (auto g = f + 1 - span; g <= f; ++g)
                    {
                        const auto& l = frames[g].first[k];
                        const auto& r = frames[g].second[k];
                        const auto energy = std::norm (l) + std::norm (r), product = std::abs (l) * std::abs (r);
                        const auto cross = (l * std::conj (r)).real();
                        if (mode == 0 && product > 1.0e-12)
                            measure += std::clamp (cross / product, -1.0, 1.0), weight += 1.0;
                        else if (mode != 0 && energy > 1.0e-12)
                            measure += mode == 1 ? 2.0 * product : 2.0 * cross, weight += energy;
                    }
                    if (weight > 1.0e-12)
                        minima[(std::size_t) mode][k] = std::min (minima[(std::size_t) mode][k], std::clamp (measure / weight, lower, 1.0));
                }
    }
};

/** Partly correlated noise: a shared part and a part of each channel's own. */
juce::AudioBuffer<float> partlyCorrelated (int samples, int seed, double shared)
{
    const auto common = whiteNoise (seed, shared), ownLeft = whiteNoise (seed + 1, 1.0 - shared), ownRight = whiteNoise (seed + 2, 1.0 - shared);
    return makeStereo (samples, [=] (int i) { return common (i) + ownLeft (i); }, [=] (int i) { return common (i) - ownRight (i); });
}

/** Both passes through the block feed, as the driver runs them. */
wek::offline::AnalysisResult runBothPasses (const std::vector<juce::AudioBuffer<float>>& sources, int mode, int blockSize)
{
    auto result = makeResult (Page::correlation, n, overlap, mode);
    feedSources (result, sources, rate, blockSize, Page::correlation);
    result.corr->beginOfflineMinimumPass();
    // The second pass restarts at its first source too.
    result.corr->restartOfflineSource();
    feedSources (result, sources, rate, blockSize, Page::correlation);
    return result;
}
} // namespace

TEST (OfflineCorrelation, BothPassesMatchABruteForceModelOverSeveralSources)
{
    // Noise in every bin (a bin without energy would compare float rounding noise); the last
    // source is anti-correlated.
    auto inverted = partlyCorrelated (3000, 50, 0.7);
    inverted.applyGain (1, 0, 3000, -1.0f);
    const std::vector sources { partlyCorrelated (6000, 10, 0.8), partlyCorrelated (4500, 20, 0.3), inverted };
    const auto hop = wek::fft::StereoFftStream::overlapHop (n, overlap);
    const auto frames = framesOf (sources, hop);

    // The same sources as one long source: frames and windows spanning two sources.
    juce::AudioBuffer<float> joined (2, 13500);
    for (int c = 0; c < 2; ++c)
        joined.copyFrom (c, 0, sources[0], c, 0, 6000), joined.copyFrom (c, 6000, sources[1], c, 0, 4500),
            joined.copyFrom (c, 10500, sources[2], c, 0, 3000);
    const auto joinedFrames = framesOf ({ joined }, hop);

    for (int mode = 0; mode < 3; ++mode)
    {
        SCOPED_TRACE (mode);
        const TwoPassModel model (frames, hop, mode);
        const auto result = runBothPasses (sources, mode, 1000);
        EXPECT_EQ (result.corrSampleRate, rate);
        EXPECT_EQ (result.corr->publishedFftSize.load(), n);

        ErrorBounds meanError, minimumError;
        for (int m = 0; m < 3; ++m)
            for (int k = 0; k <= n / 2; ++k)
            {
                meanError.add (result.corr->publishedAverage (m)[k].load() - model.means[(std::size_t) m][(std::size_t) k]);
                minimumError.add (result.corr->publishedMinimum (m)[k].load() - model.minima[(std::size_t) m][(std::size_t) k]);
            }
        EXPECT_LT (meanError.maximum, 1.0e-3);
        EXPECT_LT (meanError.rms(), 1.0e-4);
        EXPECT_LT (minimumError.maximum, 1.0e-3);
        EXPECT_LT (minimumError.rms(), 1.0e-4);

        // The model of one joined source differs clearly: the per-source restart is what is tested.
        const TwoPassModel joinedModel (joinedFrames, hop, mode);
        int binsApart = 0;
        for (int k = 0; k <= n / 2; ++k)
            binsApart += std::abs (joinedModel.minima[(std::size_t) mode][(std::size_t) k] - model.minima[(std::size_t) mode][(std::size_t) k]) > 0.01;
        EXPECT_GT (binsApart, 10);
    }
}

TEST (OfflineCorrelation, ResultsDoNotDependOnTheBlockSize)
{
    const std::vector sources { partlyCorrelated (7000, 30, 0.6), partlyCorrelated (5000, 40, 0.9) };
    for (int mode = 0; mode < 3; ++mode)
    {
        SCOPED_TRACE (mode);
        const auto reference = runBothPasses (sources, mode, 4096);
        for (const auto blockSize : { 1, 250, 512 })
        {
            SCOPED_TRACE (blockSize);
            const auto result = runBothPasses (sources, mode, blockSize);
            for (int m = 0; m < 3; ++m)
            {
                ASSERT_EQ (copyPublished (result.corr->publishedAverage (m), n / 2 + 1), copyPublished (reference.corr->publishedAverage (m), n / 2 + 1));
                ASSERT_EQ (copyPublished (result.corr->publishedMinimum (m), n / 2 + 1), copyPublished (reference.corr->publishedMinimum (m), n / 2 + 1));
            }
        }
    }
}

TEST (OfflineCorrelation, ModeOutsideTheRangeActsAsTheNearestMode)
{
    const std::vector sources { partlyCorrelated (6000, 60, 0.5) };
    for (const auto [given, used] : { std::pair { 7, 2 }, std::pair { -3, 0 } })
    {
        SCOPED_TRACE (given);
        const auto result = runBothPasses (sources, given, 4096);
        const auto reference = runBothPasses (sources, used, 4096);
        for (int m = 0; m < 3; ++m)
            EXPECT_EQ (copyPublished (result.corr->publishedMinimum (m), n / 2 + 1), copyPublished (reference.corr->publishedMinimum (m), n / 2 + 1));
    }
}

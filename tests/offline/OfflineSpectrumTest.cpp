// The offline mean spectrum fed through the block feed: calibrated levels, the power mean over
// every frame of every source against a brute-force DFT model, the size and hop rules, and
// independence from the block size the reader hands over.

#include "OfflineFeedSupport.h"
#include "spectrum/DftOracle.h"
#include "support/AudioThreadGuard.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>

using namespace wek::test;
using wek::spec::ChannelView;

namespace
{
constexpr double rate = 48000.0;



/** Published mean and maximum of every view over the first `bins` bins. */
std::array<std::vector<float>, 10> publishedSpectra (const wek::spec::SpecProcessor& spec, int bins)
{
    std::array<std::vector<float>, 10> out;
    const auto live = spec.readPublishedLive();
    for (int v = 0; v < wek::spec::numChannelViews; ++v)
    {
        out[(std::size_t) v].assign (live.publishedAverage (v), live.publishedAverage (v) + bins);
        out[(std::size_t) v + 5].assign (live.publishedMaximum (v), live.publishedMaximum (v) + bins);
    }
    return out;
}

/** Double-precision model of the whole-analysis mean: every frame of every source (each source
    restarts the frame grid), amplitudes 2 |X| / (g N), power mean and maximum per view and bin. */
struct MeanModel
{
    std::array<std::vector<double>, 5> meanDb, maxDb;
    std::size_t frames = 0;

    MeanModel (const std::vector<juce::AudioBuffer<float>>& sources, int n, int hop)
    {
        const auto window = hannWindow (n);
        const auto scale = 2.0 / (coherentGain (window) * n);
        const auto bins = (std::size_t) n / 2 + 1;
        std::array<std::vector<double>, 5> sums;
        for (std::size_t v = 0; v < 5; ++v)
            sums[v].assign (bins, 0.0), maxDb[v].assign (bins, -300.0);

        for (const auto& source : sources)
        {
            const auto left = channelOf (source, 0), right = channelOf (source, source.getNumChannels() > 1 ? 1 : 0);
            for (const auto end : frameEnds (left.size(), n, hop))
            {
                ++frames;
                const auto l = windowedDft (left, end - (std::size_t) n, window);
                const auto r = windowedDft (right, end - (std::size_t) n, window);
                for (std::size_t k = 0; k < bins; ++k)
                {
                    const auto a = std::abs (l[k]) * scale, b = std::abs (r[k]) * scale;
                    const std::array<double, 5> amplitudes { (a + b) / 2, a, b, std::abs (l[k] + r[k]) / 2 * scale,
                                                             std::abs (l[k] - r[k]) / 2 * scale };
                    for (std::size_t v = 0; v < 5; ++v)
                    {
                        sums[v][k] += amplitudes[v] * amplitudes[v];
                        maxDb[v][k] = std::max (maxDb[v][k], decibels (amplitudes[v]));
                    }
                }
            }
        }
        for (std::size_t v = 0; v < 5; ++v)
        {
            meanDb[v].resize (bins);
            for (std::size_t k = 0; k < bins; ++k)
                meanDb[v][k] = decibels (std::sqrt (sums[v][k] / (double) frames));
        }
    }
};
} // namespace

TEST (OfflineSpectrum, FullScaleSineReadsZeroDecibelsAndMonoHasNoSide)
{
    // A mono source (one channel): left = right, so S is empty.
    constexpr int n = 4096, bin = 300;
    auto result = makeResult (Page::spectrum, n, 0.5f);
    juce::AudioBuffer<float> mono (1, (int) rate);
    for (int i = 0; i < mono.getNumSamples(); ++i)
        mono.setSample (0, i, binSine (bin, n) (i));
    feedSources (result, { mono }, rate, 4096, Page::spectrum);

    const auto& spec = *result.spec;
    EXPECT_EQ (result.specSampleRate, rate);
    EXPECT_EQ (spec.publishedLiveFftSize.load(), n);
    EXPECT_EQ (spec.getOfflineFrameCount(), frameEnds ((std::size_t) rate, n, n / 2).size());
    for (const auto view : { wek::spec::st, wek::spec::left, wek::spec::right, wek::spec::mid })
    {
        SCOPED_TRACE (view);
        EXPECT_NEAR (spec.readPublishedLive().publishedAverage (view)[bin], 0.0f, 0.01f);
        EXPECT_NEAR (spec.readPublishedLive().publishedMaximum (view)[bin], 0.0f, 0.01f);
        EXPECT_LT (spec.readPublishedLive().publishedAverage (view)[bin + 40], -100.0f);
    }
    EXPECT_EQ (spec.readPublishedLive().publishedAverage (wek::spec::side)[bin], -300.0f);
    EXPECT_EQ (spec.readPublishedLive().publishedMaximum (wek::spec::side)[bin], -300.0f);
}

TEST (OfflineSpectrum, MeanRunsOverEveryFrameOfEverySource)
{
    // A sine at -6 dB for one second, then a second of silence: both sources give the same
    // number of frames, so the power mean halves (-3 dB) while the maximum stays.
    constexpr int n = 2048, bin = 100;
    auto result = makeResult (Page::spectrum, n, 0.75f);
    const auto sine = makeStereo ((int) rate, binSine (bin, n, 0.5), binSine (bin, n, 0.5));
    const auto quiet = makeStereo ((int) rate, silence(), silence());
    feedSources (result, { sine, quiet }, rate, 4096, Page::spectrum);

    const auto& spec = *result.spec;
    EXPECT_EQ (spec.getOfflineFrameCount(), 2 * frameEnds ((std::size_t) rate, n, n / 4).size());
    const auto half = 20.0 * std::log10 (0.5);
    EXPECT_NEAR (spec.readPublishedLive().publishedAverage (wek::spec::st)[bin], half + 10.0 * std::log10 (0.5), 0.01);
    EXPECT_NEAR (spec.readPublishedLive().publishedMaximum (wek::spec::st)[bin], half, 0.01);
}

TEST (OfflineSpectrum, MeanAndMaximumMatchABruteForceModelOfTwoSources)
{
    constexpr int n = 512;
    const auto hop = wek::fft::StereoFftStream::overlapHop (n, 0.6f);
    const std::vector sources { makeStereo (5000, whiteNoise (3, 0.7), whiteNoise (4, 0.2)),
                                makeStereo (3001, binSine (40, n, 0.9), whiteNoise (5, 0.5)) };
    auto result = makeResult (Page::spectrum, n, 0.6f);
    feedSources (result, sources, rate, 700, Page::spectrum);

    const MeanModel model (sources, n, hop);
    ASSERT_EQ (result.spec->getOfflineFrameCount(), model.frames);
    const auto spectra = publishedSpectra (*result.spec, n / 2 + 1);
    for (std::size_t v = 0; v < 5; ++v)
    {
        SCOPED_TRACE (v);
        ErrorBounds mean, maximum;
        for (std::size_t k = 1; k < (std::size_t) n / 2; ++k)
        {
            mean.add (spectra[v][k] - model.meanDb[v][k]);
            maximum.add (spectra[v + 5][k] - model.maxDb[v][k]);
        }
        EXPECT_LT (mean.maximum, 0.01);
        EXPECT_LT (maximum.maximum, 0.01);
    }
}

TEST (OfflineSpectrum, SizeAndHopRules)
{
    struct Case
    {
        std::uint32_t fftSize;
        float overlap;
        int blockSamples;
        int expectedSize;
        std::uint64_t expectedFrames;
    };
    const Case cases[] = {
        { 2048, 0.75f, 4096, 2048, 5 },      // frames at fill 2048, 2560, 3072, 3584, 4096
        { 3000, 0.0f, 8192, 4096, 2 },       // 3000 rounds up to 4096, hop N
        { 20000, -1.0f, 32768, 16384, 2 },   // above 8192: 16384; a negative overlap gives hop N
        // 0.99 acts as 0.95: hop round (1024 x 0.05) = 51; the first frame at 21 hops (1071)
        { 1024, 0.99f, 51 * 21 + 51 * 10, 1024, 11 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fftSize);
        auto result = makeResult (Page::spectrum, c.fftSize, c.overlap);
        feedSources (result, { makeStereo (c.blockSamples, whiteNoise (1), whiteNoise (2)) }, rate, 4096, Page::spectrum);
        EXPECT_EQ (result.spec->publishedLiveFftSize.load(), c.expectedSize);
        EXPECT_EQ (result.spec->getOfflineFrameCount(), c.expectedFrames);
    }
}

TEST (OfflineSpectrum, ResultsDoNotDependOnTheBlockSize)
{
    const std::vector sources { makeStereo (20000, whiteNoise (7), whiteNoise (8)), makeStereo (9000, whiteNoise (9), silence()) };
    std::optional<std::array<std::vector<float>, 10>> first;
    for (const auto blockSize : { 1, 250, 512, 4096 })
    {
        SCOPED_TRACE (blockSize);
        auto result = makeResult (Page::spectrum, 2048, 0.8f);
        feedSources (result, sources, rate, blockSize, Page::spectrum);
        const auto spectra = publishedSpectra (*result.spec, 1025);
        if (! first)
            first = spectra;
        else
            EXPECT_EQ (spectra, *first);
    }
}

TEST (OfflineFeed, FirstBlockPreparesOnlyTheHeldEngineAtAPositiveRate)
{
    auto result = makeResult (Page::spectrum);
    const auto block = makeStereo (4096, whiteNoise (1), whiteNoise (2));

    // No rate (zero, negative, NaN): nothing is prepared or fed.
    for (const auto badRate : { 0.0, -48000.0, std::nan ("") })
        wek::offline::processBlock (result, block, badRate, true, true, true, {});
    EXPECT_EQ (result.specSampleRate, 0.0);
    EXPECT_EQ (result.corrSampleRate, 0.0);
    EXPECT_EQ (result.lvlsSampleRate, 0.0);
    EXPECT_EQ (result.spec->getOfflineFrameCount(), 0u);

    // An empty block prepares the engine but feeds nothing; engines the result lacks stay untouched,
    // and the first rate stays the run's rate.
    wek::offline::processBlock (result, juce::AudioBuffer<float> (2, 0), 44100.0, true, true, true, {});
    EXPECT_EQ (result.specSampleRate, 44100.0);
    EXPECT_EQ (result.spec->liveStream.sampleRate, 44100.0);
    EXPECT_EQ (result.corrSampleRate, 0.0);
    EXPECT_EQ (result.lvlsSampleRate, 0.0);
    wek::offline::processBlock (result, block, 48000.0, true, false, false, {});
    EXPECT_EQ (result.specSampleRate, 44100.0);
    EXPECT_EQ (result.spec->getOfflineFrameCount(), 5u);

    // A flag that is off feeds nothing even when the engine is there.
    wek::offline::processBlock (result, block, 44100.0, false, false, false, {});
    EXPECT_EQ (result.spec->getOfflineFrameCount(), 5u);

    // A pending reset request is honoured before the next block.
    result.spec->resetRequested.store (true);
    wek::offline::processBlock (result, makeStereo (2048, silence(), silence()), 44100.0, true, false, false, {});
    EXPECT_FALSE (result.spec->resetRequested.load());
    EXPECT_EQ (result.spec->getOfflineFrameCount(), 1u);
}

TEST (OfflineFeed, BlocksAfterTheFirstAllocateNothing)
{
    const auto block = makeStereo (4096, whiteNoise (1), whiteNoise (2));
    for (const auto page : { Page::spectrum, Page::correlation, Page::levels })
    {
        SCOPED_TRACE ((int) page);
        auto result = makeResult (page, 16384, 0.95f);
        wek::offline::processBlock (result, block, rate, page == Page::spectrum, page == Page::correlation, page == Page::levels, {});
        EXPECT_REALTIME_SAFE (for (int i = 0; i < 8; ++i) wek::offline::processBlock (result, block, rate, page == Page::spectrum,
                                                                                         page == Page::correlation, page == Page::levels, {}));
        // A mono block too, and the restart between sources.
        juce::AudioBuffer<float> mono (1, 4096);
        mono.copyFrom (0, 0, block, 0, 0, 4096);
        EXPECT_REALTIME_SAFE ({
            if (result.spec != nullptr)
                result.spec->restartOfflineStreams();
            if (result.corr != nullptr)
                result.corr->restartOfflineSource();
            wek::offline::processBlock (result, mono, rate, page == Page::spectrum, page == Page::correlation, page == Page::levels, {});
        });
    }
}

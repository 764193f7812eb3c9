#include "corr/CorrOracle.h"
#include "engines/CorrProcessor.h"
#include "spectrum/SpecTestSignals.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <numbers>

namespace
{
using wek::corr::CorrProcessor;
using Settings = CorrProcessor::RealtimeSettings;

constexpr int n = 512;
constexpr int sizeIndex = 0;
constexpr double notChecked = 99.0;

std::unique_ptr<CorrProcessor> makeProcessor()
{
    auto processor = std::make_unique<CorrProcessor>();
    processor->prepare (48000.0);
    return processor;
}

void feedRealtime (CorrProcessor& p, const juce::AudioBuffer<float>& buffer, const Settings& settings, int blockSize = 480)
{
    wek::test::forEachChunk (buffer, blockSize, [&] (const auto& chunk) { p.processRealtimeChunk (chunk, settings, false); });
}

void feedOffline (CorrProcessor& p, const juce::AudioBuffer<float>& buffer, float overlap, int mode)
{
    wek::test::forEachChunk (buffer, 1000, [&] (const auto& chunk) { p.processOfflineBlock (chunk, n, overlap, (CorrProcessor::Mode) mode); });
}

struct Fixture
{
    const char* name;
    std::function<float (int)> left, right;
    std::array<double, 3> realtime, pass1, pass2; // per mode; notChecked where the value is statistical
    int onlyBin;                                  // -1: every bin from 1 to N/2 - 1
    double tolerance;
};

std::vector<Fixture> fixtures()
{
    const auto noise = wek::test::whiteNoise (31), other = wek::test::whiteNoise (32);
    const auto sine = wek::test::binSine (32, n);
    constexpr int delay = 3;
    const auto cosine = std::cos (2.0 * std::numbers::pi * 32 * delay / n); // 0.3827
    return {
        { "L = R", noise, noise, { 1, 1, 1 }, { 1, 1, 1 }, { 1, 1, 1 }, -1, 1.0e-4 },
        { "R = -L", noise, [=] (int i) { return -noise (i); }, { -1, 1, -1 }, { -1, 1, -1 }, { -1, 1, -1 }, -1, 1.0e-4 },
        { "R = 0.5 L", noise, [=] (int i) { return 0.5f * noise (i); }, { 1, 0.8, 0.8 }, { 1, 0.8, 0.8 }, { 1, 0.8, 0.8 }, -1, 1.0e-4 },
        // Silent right: PHASE is not measurable (1, and not counted offline), FREQ and SIGNED read 0;
        // pass 2 gives SIGNED a zero numerator with the left channel's weight.
        { "right silent", noise, wek::test::silence(), { 1, 0, 0 }, { 1, 0, 1 }, { 1, 0, 0 }, -1, 1.0e-6 },
        { "R = L delayed 3 samples", sine, [=] (int i) { return i >= delay ? sine (i - delay) : 0.0f; },
          { cosine, 1, cosine }, { cosine, 1, cosine }, { cosine, 1, cosine }, 32, 1.0e-3 },
        { "independent noise", noise, other, { notChecked, notChecked, notChecked },
          { 0.0, std::numbers::pi / 4.0, 0.0 }, { notChecked, notChecked, notChecked }, -1, 0.02 },
        { "digital silence", wek::test::silence(), wek::test::silence(), { 1, 1, 1 }, { 1, 1, 1 }, { 1, 1, 1 }, -1, 0.0 },
    };
}

double meanOverBins (const std::atomic<float>* values)
{
    double sum = 0.0;
    for (int k = 1; k < n / 2; ++k)
        sum += values[k].load();
    return sum / (n / 2 - 1);
}

void expectValues (const std::atomic<float>* values, double expected, const Fixture& f, const char* path, int mode)
{
    if (expected == notChecked)
        return;
    SCOPED_TRACE (testing::Message() << path << " mode " << mode);
    if (f.onlyBin < 0 && f.tolerance > 0.01) // statistical: the mean over the bins
    {
        EXPECT_NEAR (meanOverBins (values), expected, f.tolerance);
        return;
    }
    for (int k = f.onlyBin < 0 ? 1 : f.onlyBin; k <= (f.onlyBin < 0 ? n / 2 - 1 : f.onlyBin); ++k)
        ASSERT_NEAR (values[k].load(), expected, f.tolerance) << "bin " << k;
}

TEST (CorrProcessorFixtures, EveryModeAndPathReadsTheExpectedValues)
{
    for (const auto& f : fixtures())
    {
        SCOPED_TRACE (f.name);
        const auto buffer = wek::test::makeStereo (n + 300 * 128, f.left, f.right);

        for (int mode = 0; mode < 3; ++mode)
        {
            auto realtime = makeProcessor();
            Settings settings;
            settings.sizeIndex = sizeIndex;
            settings.mode = mode;
            settings.averageTimeMs = 20.0f;
            feedRealtime (*realtime, buffer, settings);
            ASSERT_EQ (realtime->publishedFftSize.load(), f.name == std::string ("digital silence") ? n : n);
            expectValues (realtime->publishedAverage (mode), f.realtime[(size_t) mode], f, "realtime average", mode);
            // The steady fixtures move monotonically from 1 to their value: the minimum is that value.
            expectValues (realtime->publishedMinimum (mode), f.realtime[(size_t) mode], f, "realtime minimum", mode);

            auto offline = makeProcessor();
            feedOffline (*offline, buffer, 0.75f, mode);
            expectValues (offline->publishedAverage (mode), f.pass1[(size_t) mode], f, "pass 1", mode);
            offline->beginOfflineMinimumPass();
            feedOffline (*offline, buffer, 0.75f, mode);
            expectValues (offline->publishedMinimum (mode), f.pass2[(size_t) mode], f, "pass 2", mode);
            // Pass 1 measured all three; the minima of the other modes stay at their means.
            for (int other = 0; other < 3; ++other)
                if (other != mode)
                    for (int k = 0; k <= n / 2; k += 17)
                        ASSERT_EQ (offline->publishedMinimum (other)[k].load(), offline->publishedAverage (other)[k].load());
        }
    }
}

/** Compares both offline passes with the independent model over every bin. */
void expectOracleAgreement (const juce::AudioBuffer<float>& buffer, float overlap, int mode, double tolerance,
                            const wek::test::CorrOracle& oracle)
{
    auto processor = makeProcessor();
    feedOffline (*processor, buffer, overlap, mode);
    processor->beginOfflineMinimumPass();
    feedOffline (*processor, buffer, overlap, mode);

    wek::test::ErrorBounds meanError, minimumError;
    for (int m = 0; m < 3; ++m)
        for (int k = 0; k <= n / 2; ++k)
        {
            meanError.add (processor->publishedAverage (m)[k].load() - oracle.means[(size_t) m][(size_t) k]);
            minimumError.add (processor->publishedMinimum (m)[k].load() - oracle.minima[(size_t) m][(size_t) k]);
        }
    EXPECT_LT (meanError.maximum, tolerance);
    EXPECT_LT (meanError.rms(), tolerance / 10.0);
    EXPECT_LT (minimumError.maximum, tolerance);
    EXPECT_LT (minimumError.rms(), tolerance / 10.0);
}

TEST (CorrProcessorFixtures, AnAntiPhaseBurstShorterThanTheSpanLowersOnlyThePass2Minimum)
{
    const auto noise = wek::test::whiteNoise (41);
    constexpr int burstStart = 6000, burstLength = 256; // half a frame; the moving window spans 4 hops = 1 frame
    const auto buffer = wek::test::makeStereo (12000, noise, [&] (int i)
    {
        return i >= burstStart && i < burstStart + burstLength ? -noise (i) : noise (i);
    });
    const auto left = wek::test::channelOf (buffer, 0), right = wek::test::channelOf (buffer, 1);

    for (const auto mode : { (int) CorrProcessor::PHASE, (int) CorrProcessor::SIGNED })
    {
        SCOPED_TRACE (mode);
        const wek::test::CorrOracle oracle (left, right, n, 128, mode);
        expectOracleAgreement (buffer, 0.75f, mode, 2.0e-4, oracle);

        auto processor = makeProcessor();
        feedOffline (*processor, buffer, 0.75f, mode);
        processor->beginOfflineMinimumPass();
        feedOffline (*processor, buffer, 0.75f, mode);
        const auto mean = meanOverBins (processor->publishedAverage (mode));
        const auto minimum = meanOverBins (processor->publishedMinimum (mode));
        EXPECT_GT (mean, 0.9);          // the burst hardly moves the mean of all frames
        EXPECT_LT (minimum, mean - 0.4); // but the one-frame moving average dips deeply
    }
}

TEST (CorrProcessorFixtures, Pass2WeightsFramesByEnergyRatherThanAveragingTheirRatios)
{
    // A quiet anti-phase stretch, then a loud in-phase one; with hop N/2 the window spans two frames.
    // Weighted by energy the window over both reads nearly 1; a mean of the two ratios would read
    // about 0, below the pass-1 mean (about 1/3) that caps the minimum.
    const auto noise = wek::test::whiteNoise (43);
    const auto buffer = wek::test::makeStereo (2 * n, [&] (int i) { return i < n ? 0.05f * noise (i) : noise (i); },
                                               [&] (int i) { return i < n ? -0.05f * noise (i) : noise (i); });
    const auto left = wek::test::channelOf (buffer, 0), right = wek::test::channelOf (buffer, 1);

    for (const auto mode : { (int) CorrProcessor::FREQ, (int) CorrProcessor::SIGNED })
    {
        SCOPED_TRACE (mode);
        const wek::test::CorrOracle oracle (left, right, n, n / 2, mode);
        int binsApart = 0;
        for (int k = 1; k < n / 2; ++k)
            binsApart += std::abs (oracle.minima[(size_t) mode][(size_t) k] - oracle.minimaOfMeanRatios[(size_t) k]) > 0.05 ? 1 : 0;
        if (mode == CorrProcessor::SIGNED)
            EXPECT_GT (binsApart, n / 4); // the fixture tells the two averages apart
        expectOracleAgreement (buffer, 0.5f, mode, 2.0e-4, oracle);
    }
}

TEST (CorrProcessorFixtures, OfflinePassesAgreeWithTheModelOnIndependentNoise)
{
    const auto buffer = wek::test::makeStereo (8000, wek::test::whiteNoise (45), wek::test::whiteNoise (46, 0.3));
    const auto left = wek::test::channelOf (buffer, 0), right = wek::test::channelOf (buffer, 1);
    for (int mode = 0; mode < 3; ++mode)
        for (const auto overlap : { 0.75f, -1.0f })
        {
            SCOPED_TRACE (testing::Message() << "mode " << mode << " overlap " << overlap);
            const auto hop = wek::fft::StereoFftStream::overlapHop (n, overlap);
            expectOracleAgreement (buffer, overlap, mode, 2.0e-4, wek::test::CorrOracle (left, right, n, hop, mode));
        }
}
} // namespace

// The realtime frame stores only the minimum bins a frame lowered, as long as the published minimum
// of the mode equals the working one; an FFT size change, a reset and the offline passes part the
// two, and the next realtime frame must publish the minimum in full again. After every published
// frame of a run through those paths, both published arrays of the mode equal the working ones.
TEST (CorrProcessorRealtime, PublishedArraysFollowTheWorkingOnesThroughEveryChange)
{
    auto processor = makeProcessor();
    const auto alike = wek::test::makeStereo (12000, wek::test::whiteNoise (3), wek::test::whiteNoise (3));
    const auto apart = wek::test::makeStereo (12000, wek::test::whiteNoise (4), wek::test::whiteNoise (5));

    struct Step
    {
        const char* what;
        int sizeIndex, mode;
        const juce::AudioBuffer<float>* buffer;
        bool resetFirst, offlineFirst;
    };
    const Step steps[] {
        { "alike at 512", 0, CorrProcessor::PHASE, &alike, false, false },
        { "apart, the minimum falls", 0, CorrProcessor::PHASE, &apart, false, false },
        { "alike again, the minimum stays", 0, CorrProcessor::PHASE, &alike, false, false },
        { "size up to 2048", 2, CorrProcessor::PHASE, &apart, false, false },
        { "another mode without a reset", 2, CorrProcessor::SIGNED, &apart, false, false },
        { "back to the first mode", 2, CorrProcessor::PHASE, &alike, false, false },
        { "reset", 1, CorrProcessor::FREQ, &apart, true, false },
        { "after offline passes", 1, CorrProcessor::FREQ, &alike, false, true },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        if (step.resetFirst)
            processor->resetRequested.store (true);
        if (step.offlineFirst)
        {
            processor->processOfflineBlock (apart, 1024, 0.5f, CorrProcessor::FREQ);
            processor->beginOfflineMinimumPass();
            processor->processOfflineBlock (apart, 1024, 0.5f, CorrProcessor::FREQ);
        }
        Settings settings;
        settings.sizeIndex = step.sizeIndex;
        settings.mode = step.mode;
        wek::test::forEachChunk (*step.buffer, 700, [&] (const auto& chunk)
        {
            const auto framesBefore = processor->frameCounter.load();
            processor->processRealtimeChunk (chunk, settings, false);
            if (processor->frameCounter.load() == framesBefore || processor->publishedFftSize.load() == 0)
                return;
            const auto bins = processor->publishedFftSize.load() / 2 + 1;
            for (int bin = 0; bin < bins; ++bin)
            {
                ASSERT_EQ (processor->publishedMinimum (step.mode)[bin].load(), processor->minimum (step.mode)[bin]) << "bin " << bin;
                ASSERT_EQ (processor->publishedAverage (step.mode)[bin].load(), processor->average (step.mode)[bin]) << "bin " << bin;
            }
        });
    }
}

/*
 * Pins the offline analysis result's defaults and small static rules: its empty state, the band
 * count derived from crossovers, and the two origin bits stripped from a generation. It checks
 * that envelopes start with sentinel extremes and are finished so that unreached columns read
 * zero. It also checks the spectrogram map's row clamp and its frequency scale, which is linear
 * below 100 Hz and logarithmic above, and that the level configuration takes the request's level
 * settings.
 */
#include "offline/AnalysisResult.h"
#include "offline/LvlsConfig.h"
#include "offline/SpectrogramMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using wek::offline::AnalysisResult;
using wek::offline::SpectrogramMap;

TEST (AnalysisResult, StartsEmptyWithTheFftDefaults)
{
    const AnalysisResult result;
    EXPECT_EQ (result.specFftSize, 2048u);
    EXPECT_EQ (result.specOverlap, 0.75f);
    EXPECT_EQ (result.corrFftSize, 2048u);
    EXPECT_EQ (result.corrOverlap, 0.75f);
    EXPECT_EQ (result.mapTimeOverlap, 0.0f);
    EXPECT_EQ (result.bandCount, 0u);
    EXPECT_EQ (result.generation, 0u);
    EXPECT_EQ (result.timelineDuration, 0.0);
    EXPECT_FALSE (result.noSources);
    EXPECT_EQ (result.spec, nullptr);
    EXPECT_EQ (result.map, nullptr);
    EXPECT_EQ (result.corr, nullptr);
    EXPECT_EQ (result.lvls, nullptr);
    // Before initialiseEnvelopes runs, every band envelope's minima and maxima are empty.
    for (const auto& set : result.bandEnvelopes)
        for (const auto& envelope : set)
            EXPECT_TRUE (envelope.minima.empty() && envelope.maxima.empty());
}

TEST (AnalysisResult, BandCountIsTheCrossoverCountPlusOneUpToSix)
{
    // Bands are crossovers plus one, capped at six: 5 crossovers give 6 bands, and 6 or 1000 give
    // 6 as well.
    const std::pair<std::uint64_t, std::uint64_t> cases[] = { { 0, 1 }, { 1, 2 }, { 5, 6 }, { 6, 6 }, { 1000, 6 } };
    for (const auto& [count, bands] : cases)
        EXPECT_EQ (AnalysisResult::bandCountFor (count), bands) << count;
}

TEST (AnalysisResult, OriginBitsAreBits63And62)
{
    EXPECT_EQ (AnalysisResult::editorOriginBit, 0x8000000000000000ull);
    EXPECT_EQ (AnalysisResult::hostFileOriginBit, 0x4000000000000000ull);
    // Clearing both top bits of 0xc000000000000007 leaves the plain generation 7.
    EXPECT_EQ (AnalysisResult::withoutOriginBits (0xc000000000000007ull), 7u);
}

TEST (AnalysisResult, EnvelopesStartEmptyAndUnreachedColumnsFinishAtZero)
{
    AnalysisResult result;
    result.bandCount = 2;
    // Every band set is sized to five columns, not just the two bands in use, as the loop below
    // checks.
    wek::offline::initialiseEnvelopes (result, 5);

    constexpr auto largest = std::numeric_limits<float>::max();
    int lists = 0;
    // Each minimum starts at the largest float and each maximum at its negative, so any real
    // sample lowers a minimum or raises a maximum; each call counts the envelope's two lists.
    auto check = [&] (const wek::scop::Envelope& e)
    {
        ASSERT_EQ (e.minima.size(), 5u);
        ASSERT_EQ (e.maxima.size(), 5u);
        for (size_t c = 0; c < 5; ++c)
            EXPECT_TRUE (e.minima[c] == largest && e.maxima[c] == -largest);
        lists += 2;
    };
    for (const auto& set : result.bandEnvelopes)
        for (const auto& e : set)
            check (e);
    for (const auto& e : result.widebandEnvelopes)
        check (e);
    // 56 lists are 28 envelopes across the band sets and the wideband side.
    EXPECT_EQ (lists, 56);

    // Column 1 of band 0 left and column 4 of the wideband side were reached; a band beyond the
    // band count is finished as well.
    result.bandEnvelopes[0][0].minima[1] = -0.5f;
    result.bandEnvelopes[0][0].maxima[1] = 0.25f;
    result.widebandEnvelopes[3].minima[4] = 0.125f;
    result.widebandEnvelopes[3].maxima[4] = 0.125f;
    // finishEnvelopes turns each column still holding a sentinel into zero and keeps reached
    // columns as written, here -0.5 and 0.25 at column 1.
    wek::offline::finishEnvelopes (result);

    EXPECT_EQ (result.bandEnvelopes[0][0].minima, (std::vector<float> { 0, -0.5f, 0, 0, 0 }));
    EXPECT_EQ (result.bandEnvelopes[0][0].maxima, (std::vector<float> { 0, 0.25f, 0, 0, 0 }));
    EXPECT_EQ (result.widebandEnvelopes[3].minima, (std::vector<float> { 0, 0, 0, 0, 0.125f }));
    // Band 5 lies past bandCount 2, yet it is finished to zeros too.
    EXPECT_EQ (result.bandEnvelopes[5][2].maxima, (std::vector<float> (5, 0.0f)));
}

TEST (SpectrogramMap, RowCountsAreClampedToTwoThrough8193)
{
    // 0 and 1 are raised to 2, and 10000 is lowered to 8193.
    const std::pair<std::uint64_t, std::uint64_t> cases[] = { { 0, 2 }, { 1, 2 }, { 2, 2 }, { 3, 3 }, { 8193, 8193 }, { 10000, 8193 } };
    for (const auto& [asked, rows] : cases)
        EXPECT_EQ (SpectrogramMap::clampRows (asked), rows) << asked;
}

TEST (SpectrogramMap, RowFrequenciesSpan20HzTo20kHzLinearBelow100Hz)
{
    // x is the height above the bottom, 0..1; 0.8 / 8.443856 of it is the linear part below 100 Hz.
    const auto rows = std::uint64_t { 1000 };
    // At x = 0, y = -0.8 gives 100 * 0.2 = 20 Hz; at x = 1, y = 7.643856 gives 100 * 2^7.643856,
    // about 20 kHz.
    auto frequencyAtHeight = [] (double x) { const auto y = x * 8.443856 - 0.8; return y < 0 ? 100.0 * (y + 1.0) : 100.0 * std::pow (2.0, y); };

    // Row 0 is the top row, sampled at the centre of its 1/1000 slice, height 0.9995; the last row
    // sits at 0.0005.
    EXPECT_NEAR (SpectrogramMap::rowFrequency (0, rows), frequencyAtHeight (0.9995), 1e-9);
    EXPECT_NEAR (SpectrogramMap::rowFrequency (rows - 1, rows), frequencyAtHeight (0.0005), 1e-9);
    // The bottom row lies in the linear part: 20 + 0.0005 * 844.3856, about 20.42 Hz.
    EXPECT_NEAR (SpectrogramMap::rowFrequency (rows - 1, rows), 20.0 + 0.0005 * 8.443856 * 100.0, 1e-9);
    EXPECT_NEAR (frequencyAtHeight (1.0), 20000.0, 0.5);

    // Below 100 Hz equal row steps are equal frequency steps; above it, equal ratios.
    const auto bottom = SpectrogramMap::rowFrequency (rows - 1, rows);
    const auto next = SpectrogramMap::rowFrequency (rows - 2, rows);
    const auto third = SpectrogramMap::rowFrequency (rows - 3, rows);
    EXPECT_NEAR (next - bottom, third - next, 1e-9);
    const auto top = SpectrogramMap::rowFrequency (0, rows);
    const auto second = SpectrogramMap::rowFrequency (1, rows);
    const auto thirdTop = SpectrogramMap::rowFrequency (2, rows);
    EXPECT_NEAR (top / second, second / thirdTop, 1e-12);
    EXPECT_EQ (SpectrogramMap::floorDb, -200.0f);
}

TEST (LvlsConfig, TakesTheLevelSettingsOfTheRequest)
{
    wek::offline::AnalysisRequest request;
    request.loudnessVisible = false;
    request.rmsWindowMs = 50.0f;
    request.peakHoldMs = 2500.0f;
    const auto config = wek::offline::LvlsConfig::fromRequest (request);
    // loudness follows loudnessVisible, while peakRms and metrics stay on even with it off.
    EXPECT_TRUE (config.peakRms);
    EXPECT_FALSE (config.loudness);
    EXPECT_TRUE (config.metrics);
    EXPECT_EQ (config.rmsWindowMs, 50.0f);
    EXPECT_EQ (config.peakHoldMs, 2500.0f);
}

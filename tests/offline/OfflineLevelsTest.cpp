// The level meter fed through the offline block feed over whole sources: integrated loudness
// and loudness range against libebur128 on the same material, the loudness range exactly as a
// model of the nearest-rank rule computes it from libebur128's short-term values, the options of
// the run, and independence from the block size.

#include "OfflineFeedSupport.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

using namespace wek::test;
namespace rec = wek::lvls::rec;

namespace
{
constexpr double rate = 48000.0;

/** A 997 Hz sine through steps of a peak level in dBFS, each `seconds` long, phase-continuous. */
juce::AudioBuffer<float> toneSteps (const std::vector<std::pair<double, double>>& steps)
{
    int total = 0;
    for (const auto& [seconds, dbfs] : steps)
        total += (int) std::lround (seconds * rate);
    juce::AudioBuffer<float> buffer (2, total);
    int i = 0;
    for (const auto& [seconds, dbfs] : steps)
    {
        const auto amplitude = std::pow (10.0, dbfs / 20.0);
        for (const auto end = i + (int) std::lround (seconds * rate); i < end; ++i)
        {
            const auto x = (float) (amplitude * std::sin (2.0 * std::numbers::pi * 997.0 * i / rate));
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, 0.7f * x);
        }
    }
    return buffer;
}

struct Ebur128Deleter
{
    void operator() (ebur128_state* state) const { ebur128_destroy (&state); }
};

/** libebur128 over the sources in order, as one file, with the short-term loudness read at every
    whole second (where the meter enters a short-term value into its range histogram). */
struct Reference
{
    double integrated = 0.0, range = 0.0;
    std::vector<double> shortTermEverySecond;

    explicit Reference (const std::vector<juce::AudioBuffer<float>>& sources)
    {
        std::unique_ptr<ebur128_state, Ebur128Deleter> state (ebur128_init (2, (unsigned long) rate, EBUR128_MODE_S | EBUR128_MODE_I | EBUR128_MODE_LRA));
        const auto step = (int) (rate / 10);
        std::vector<float> interleaved;
        int blocks = 0;
        for (const auto& source : sources)
            for (int start = 0; start < source.getNumSamples(); start += step)
            {
                const auto count = std::min (step, source.getNumSamples() - start);
                interleaved.resize (2 * (std::size_t) count);
                for (int i = 0; i < count; ++i)
                    for (int c = 0; c < 2; ++c)
                        interleaved[2 * (std::size_t) i + (std::size_t) c] = source.getSample (std::min (c, source.getNumChannels() - 1), start + i);
                ebur128_add_frames_float (state.get(), interleaved.data(), (std::size_t) count);
                if (count == step && ++blocks % 10 == 0 && blocks >= 30)
                {
                    double value = 0.0;
                    ebur128_loudness_shortterm (state.get(), &value);
                    shortTermEverySecond.push_back (value);
                }
            }
        ebur128_loudness_global (state.get(), &integrated);
        ebur128_loudness_range (state.get(), &range);
    }
};

/** Distance of x from the nearest multiple of `step` shifted by `offset`. */
double distanceFromEdge (double x, double step, double offset)
{
    const auto t = (x - offset) / step;
    return std::abs (t - std::round (t)) * step;
}

/** The loudness range by the nearest-rank rule on 0.1 LU bins: values from -70 LUFS up in bins
    centred on multiples of 0.1 LU; the gate 20 LU below the loudness of their mean power, raised
    to the next bin edge; the 10th and 95th percentiles by nearest rank over the gated values. The
    checks make sure that no value that decides the result sits near a bin or gate edge, where
    float and double arithmetic may round apart. */
double nearestRankRange (const std::vector<double>& values)
{
    std::vector<double> entered;
    double power = 0.0;
    for (const auto v : values)
        if (v >= -70.0)
            entered.push_back (v), power += std::pow (10.0, (v + 0.691) / 10.0);
    if (entered.empty())
        return 0.0;
    const auto gate = 10.0 * std::log10 (power / (double) entered.size()) - 0.691 - 20.0;
    EXPECT_GT (distanceFromEdge (gate, 0.1, 0.0), 0.005) << "gate " << gate;
    const auto gateBin = std::ceil ((std::max (gate, -70.0) + 70.0) / 0.1 - 1e-9);
    std::vector<int> bins;
    for (const auto v : entered)
    {
        const auto bin = (int) std::nearbyint ((v + 70.0) / 0.1);
        if (bin >= gateBin)
            bins.push_back (bin);
    }
    if (bins.empty())
        return 0.0;
    std::sort (bins.begin(), bins.end());
    const auto m = bins.size();
    const auto low = (std::size_t) std::floor (0.1 * (double) (m - 1) + 0.5);
    const auto high = (std::size_t) std::floor (0.95 * (double) (m - 1) + 0.5);
    // The values at both ranks, and so the bins that decide the result, lie clear of bin edges.
    std::vector<double> gated;
    for (const auto v : entered)
        if ((int) std::nearbyint ((v + 70.0) / 0.1) >= gateBin)
            gated.push_back (v);
    std::sort (gated.begin(), gated.end());
    for (const auto rank : { low, high })
        EXPECT_GT (distanceFromEdge (gated[rank], 0.1, 0.05), 0.005) << "value " << gated[rank];
    return (bins[high] - bins[low]) * 0.1;
}

std::array<float, rec::size> runLevels (const std::vector<juce::AudioBuffer<float>>& sources, int blockSize,
                                        const wek::offline::LvlsConfig& config = {})
{
    auto result = makeResult (Page::levels);
    feedSources (result, sources, rate, blockSize, Page::levels, config);
    EXPECT_EQ (result.lvlsSampleRate, rate);
    EXPECT_EQ (result.lvls->getSampleRate(), rate);
    return result.lvls->readRecord();
}
} // namespace

TEST (OfflineLevels, WholeRunLoudnessAgreesWithLibebur128AndTheNearestRankRule)
{
    // Two sources read as one run, the second ending in silence that the meter integrates too.
    const std::vector sources { toneSteps ({ { 6, -30 }, { 8, -18 }, { 5, -26 }, { 7, -41 } }),
                                toneSteps ({ { 6, -12 }, { 4, -33 }, { 3, -200 } }) };
    const Reference reference (sources);
    const auto record = runLevels (sources, 4096);

    // Tolerances of the realtime cross-check: the integrated gate on 0.1 LU bins, the range in bins.
    EXPECT_NEAR (record[rec::integrated], reference.integrated, 0.05);
    EXPECT_NEAR (record[rec::loudnessRange], reference.range, 0.15);
    ASSERT_GE (reference.shortTermEverySecond.size(), 30u);
    EXPECT_NEAR (record[rec::loudnessRange], nearestRankRange (reference.shortTermEverySecond), 1.0e-4);
}

TEST (OfflineLevels, RangeFollowsTheNearestRankRuleOnMusicLikeMaterial)
{
    // Slow level changes: many distinct short-term values, so the ranks fall between steps.
    juce::AudioBuffer<float> source (2, (int) (40 * rate));
    juce::Random random (5);
    for (int i = 0; i < source.getNumSamples(); ++i)
    {
        const auto t = i / rate;
        const auto level = std::pow (10.0, (-25.0 + 9.0 * std::sin (2.0 * std::numbers::pi * t / 17.0)) / 20.0);
        const auto tone = std::sin (2.0 * std::numbers::pi * 440.0 * t) + 0.5 * std::sin (2.0 * std::numbers::pi * 1310.0 * t);
        source.setSample (0, i, (float) (level * (tone + 0.1 * (random.nextFloat() - 0.5))));
        source.setSample (1, i, (float) (level * (tone - 0.1 * (random.nextFloat() - 0.5))));
    }
    const std::vector sources { source };
    const Reference reference (sources);
    const auto record = runLevels (sources, 3000);
    EXPECT_NEAR (record[rec::integrated], reference.integrated, 0.05);
    EXPECT_NEAR (record[rec::loudnessRange], reference.range, 0.15);
    EXPECT_NEAR (record[rec::loudnessRange], nearestRankRange (reference.shortTermEverySecond), 1.0e-4);
}

TEST (OfflineLevels, RunOptionsFollowTheLevelSettings)
{
    const std::vector sources { toneSteps ({ { 4, -20 } }) };
    struct Case
    {
        wek::offline::LvlsConfig config;
        bool peaks, loudness, range;
    };
    const Case cases[] = {
        { { true, false, false, 300.0f, 1000.0f }, true, false, false },
        { { false, true, false, 300.0f, 1000.0f }, false, true, false },
        { { false, false, true, 300.0f, 1000.0f }, true, false, true }, // the metrics need the peaks too
    };
    for (const auto& c : cases)
    {
        const auto options = wek::offline::offlineLevelOptions (c.config);
        EXPECT_EQ (options.peaksAndRms, c.peaks);
        EXPECT_EQ (options.loudness, c.loudness);
        EXPECT_EQ (options.metrics, c.range);
        EXPECT_TRUE (options.wholeRun);

        const auto record = runLevels (sources, 4096, c.config);
        // A sine at -20 dBFS peak: its whole-run RMS reads like its peak; loudness only when asked.
        EXPECT_NEAR (record[rec::wholeRunRms], -20.0f, 0.01f);
        EXPECT_EQ (record[rec::maxTruePeak] > 0.09f, c.peaks);
        EXPECT_EQ (record[rec::integrated] > -100.0f, c.loudness);
    }
}

TEST (OfflineLevels, MonoSourcesMeterAsTwoEqualChannels)
{
    auto stereo = toneSteps ({ { 3, -10 } });
    for (int i = 0; i < stereo.getNumSamples(); ++i)
        stereo.setSample (1, i, stereo.getSample (0, i));
    juce::AudioBuffer<float> mono (1, stereo.getNumSamples());
    mono.copyFrom (0, 0, stereo, 0, 0, stereo.getNumSamples());

    // A mono source after a stereo one, and the same material as stereo only: the same readings.
    const auto mixed = runLevels ({ toneSteps ({ { 2, -30 } }), mono }, 4096);
    auto copy = toneSteps ({ { 2, -30 } });
    const auto stereoOnly = runLevels ({ copy, stereo }, 4096);
    for (int i = 0; i < rec::size; ++i)
        EXPECT_EQ (mixed[(std::size_t) i], stereoOnly[(std::size_t) i]) << "entry " << i;
}

TEST (OfflineLevels, WholeRunFiguresDoNotDependOnTheBlockSize)
{
    const std::vector sources { toneSteps ({ { 3.3, -14 }, { 2, -31 } }), makeStereo ((int) (1.7 * rate), whiteNoise (3, 0.3), whiteNoise (4, 0.1)) };
    const auto reference = runLevels (sources, 4096);
    // Figures of the whole run. Not the decaying and held peaks, which read the end of the run, and
    // not the momentary and short-term maxima, which the meter samples at the end of each block.
    std::vector<int> entries { rec::positiveEnergy, rec::polarityBalance, rec::integrated, rec::loudnessRange };
    for (int j = 0; j < 4; ++j)
        entries.push_back (rec::wholeRunRms + j), entries.push_back (rec::maxTruePeak + j);
    for (const auto blockSize : { 1, 250, 512 })
    {
        SCOPED_TRACE (blockSize);
        const auto record = runLevels (sources, blockSize);
        for (const auto entry : entries)
            EXPECT_EQ (record[(std::size_t) entry], reference[(std::size_t) entry]) << "entry " << entry;
    }
}

TEST (OfflineLevels, SilentSourcesCountInTheWholeRun)
{
    // A sine at -20 dBFS for 2 s, then a silent source of 2 s: the whole-run RMS halves its power
    // (-3.01 dB), the true-peak maximum stays.
    const std::vector sine { toneSteps ({ { 2, -20 } }) };
    const std::vector withSilence { toneSteps ({ { 2, -20 } }), makeStereo ((int) (2 * rate), silence(), silence()) };
    const auto alone = runLevels (sine, 4096);
    const auto both = runLevels (withSilence, 4096);
    EXPECT_NEAR (both[rec::wholeRunRms], alone[rec::wholeRunRms] - 10.0f * std::log10 (2.0f), 0.01f);
    EXPECT_EQ (both[rec::maxTruePeak], alone[rec::maxTruePeak]);
}

/*
 * These tests cover LinkwitzRileyCrossover, which splits each stereo sample into six bands using
 * up to five crossovers. It returns twelve outputs, interleaved as band b left at 2b and right at
 * 2b+1. impulseResponses drives the crossover with a unit impulse, and the band magnitudes are
 * compared against an analytic eighth-order response built from lowMagnitude and highMagnitude.
 * Further tests cover how frequencies are ordered and limited, the output before setup and at
 * count zero, the -6 dB points, reset, non-finite settings, realtime safety, agreement with
 * ReferenceCrossover, and block processing.
 */
#include "ReferenceCrossover.h"
#include "ScopTestSupport.h"
#include "engines/LinkwitzRileyCrossover.h"
#include "support/AudioThreadGuard.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <memory>

using wek::dsp::LinkwitzRileyCrossover;
using namespace wek::test::scop;

namespace
{
constexpr double qnan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

std::unique_ptr<LinkwitzRileyCrossover> makeCrossover (double rate, std::size_t count,
                                                       const LinkwitzRileyCrossover::Frequencies& frequencies = LinkwitzRileyCrossover::defaultFrequencies)
{
    auto crossover = std::make_unique<LinkwitzRileyCrossover>();
    // The rate and count are set before the frequencies because the frequencies are limited by the
    // rate; at 1000 Hz the top limit is 499 Hz.
    crossover->sampleRate = rate;
    crossover->crossoverCount = count;
    crossover->setCrossoverFrequencies (frequencies);
    return crossover;
}

/** Impulse responses of the six bands (left channel) and of their sum, `length` samples. */
struct BandResponses
{
    std::array<std::vector<double>, 6> bands;
    std::vector<double> sum;
};

BandResponses impulseResponses (LinkwitzRileyCrossover& crossover, std::size_t length)
{
    BandResponses r;
    for (auto& band : r.bands)
        band.assign (length, 0.0);
    r.sum.assign (length, 0.0);
    for (std::size_t n = 0; n < length; ++n)
    {
        // A unit impulse on the left and its negative on the right, so that each right output can
        // be checked as the mirror of its left output.
        const auto x = n == 0 ? 1.0 : 0.0;
        const auto out = crossover.processSample (x, -x);
        for (std::size_t b = 0; b < 6; ++b)
        {
            r.bands[b][n] = out[2 * b];
            r.sum[n] += out[2 * b];
            EXPECT_EQ (out[2 * b + 1], -out[2 * b]) << "right must mirror left, band " << b;
        }
    }
    return r;
}

/** |LR8 low-pass| and |LR8 high-pass| of the bilinear-transformed Butterworth pair, by hand:
    with x = tan (pi f / fs) / tan (pi fc / fs), low = 1 / (1 + x^8), high = x^8 / (1 + x^8). */
double lowMagnitude (double f, double fc, double fs)
{
    // At f = fc, x = 1, so low = high = 1/2: the -6.02 dB point of each split.
    const auto x = std::tan (pi * f / fs) / std::tan (pi * fc / fs);
    return 1.0 / (1.0 + std::pow (x, 8.0));
}

double highMagnitude (double f, double fc, double fs)
{
    const auto x8 = std::pow (std::tan (pi * f / fs) / std::tan (pi * fc / fs), 8.0);
    return x8 / (1.0 + x8);
}

/** The magnitude band b should have at f: the high-passes of every crossover below it (the tree
    passes the remainder on through each of them) times the low-pass of the crossover above it; the
    compensation all-passes have unit magnitude. */
double expectedBandMagnitude (std::size_t band, std::size_t count, const LinkwitzRileyCrossover::Frequencies& fc, double f, double fs)
{
    // Bands above count are silent. With count 2, bands 0 to 2 carry signal and bands 3 to 5 are
    // zero.
    if (band > count)
        return 0.0;
    double m = 1.0;
    // Example: band 2 with count 3 gives high(fc0) · high(fc1) · low(fc2). The top band, band ==
    // count, gets no low-pass.
    for (std::size_t below = 0; below < band; ++below)
        m *= highMagnitude (f, fc[below], fs);
    if (band < count)
        m *= lowMagnitude (f, fc[band], fs);
    return m;
}
} // namespace

TEST (LinkwitzRileyCrossover, OrdersAndLimitsFrequencies)
{
    // The upper limit is 0.499 of the rate, 22005.9 Hz at 44.1 kHz. The cases show a floor of 10
    // Hz, a gap of at least 1 Hz between neighbours, crowding pushed down from the top, the floor
    // winning when the rate leaves no room, and NaN keeping the stored default.
    const auto limit44 = 0.499 * 44100.0;
    struct Case
    {
        const char* name;
        double rate;
        LinkwitzRileyCrossover::Frequencies input, expected;
    };
    const std::array<Case, 8> cases { {
        { "defaults", 44100.0, { 134, 523, 2093, 5000, 10000 }, { 134, 523, 2093, 5000, 10000 } },
        { "all zero", 44100.0, { 0, 0, 0, 0, 0 }, { 10, 11, 12, 13, 14 } },
        { "all above the limit", 44100.0, { 1e6, 1e6, 1e6, 1e6, 1e6 }, { limit44 - 4, limit44 - 3, limit44 - 2, limit44 - 1, limit44 } },
        { "below predecessor", 48000.0, { 100, 50, 2000, 1000, 5000 }, { 100, 101, 2000, 2001, 5000 } },
        { "NaN keeps the stored frequency", 48000.0, { qnan, 523, qnan, 5000, 10000 }, { 134, 523, 2093, 5000, 10000 } },
        { "infinities are clamped", 48000.0, { -inf, 523, 2093, 5000, inf }, { 10, 523, 2093, 5000, 0.499 * 48000.0 } },
        { "no room at 20 Hz", 20.0, { 5000, 5000, 5000, 5000, 5000 }, { 10, 11, 12, 13, 14 } },
        { "tight top", 1000.0, { 100, 499, 499, 499, 499 }, { 100, 496, 497, 498, 499 } },
    } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto crossover = makeCrossover (c.rate, 5, c.input);
        for (std::size_t i = 0; i < 5; ++i)
            EXPECT_NEAR (crossover->frequencies[i], c.expected[i], 1e-9) << "crossover " << i;
    }
}

TEST (LinkwitzRileyCrossover, EffectiveFrequencyIsLimited)
{
    // 5 Hz is raised to the 10 Hz floor, and 30000 Hz is lowered to 0.499 × 48000 = 23952 Hz.
    EXPECT_EQ (LinkwitzRileyCrossover::effectiveFrequency (5.0, 48000.0), 10.0);
    EXPECT_EQ (LinkwitzRileyCrossover::effectiveFrequency (30000.0, 48000.0), 0.499 * 48000.0);
    EXPECT_EQ (LinkwitzRileyCrossover::effectiveFrequency (1000.0, 48000.0), 1000.0);

    // A crossover computed for 5 Hz splits at 10 Hz: each branch is -6.02 dB there.
    LinkwitzRileyCrossover crossover;
    crossover.sampleRate = 48000.0;
    crossover.crossoverCount = 1;
    crossover.updateCrossover (0, 5.0);
    // 262144 samples, about 5.5 s at 48 kHz, hold many periods of the 10 Hz split.
    const auto responses = impulseResponses (crossover, 1 << 18);
    EXPECT_NEAR (std::abs (responseAt (responses.bands[0], 10.0, 48000.0)), 0.5, 1e-9);
    EXPECT_NEAR (std::abs (responseAt (responses.bands[1], 10.0, 48000.0)), 0.5, 1e-9);
}

TEST (LinkwitzRileyCrossover, OutputsZeroBeforeCoefficientsExist)
{
    // A crossover with no rate or frequencies set returns zeros on all twelve outputs.
    auto crossover = std::make_unique<LinkwitzRileyCrossover>();
    const auto signal = noise (256, 3);
    for (auto s : signal)
        for (auto v : crossover->processSample (s, -s))
            ASSERT_EQ (v, 0.0);
}

TEST (LinkwitzRileyCrossover, CountZeroPassesTheInput)
{
    auto crossover = makeCrossover (48000.0, 0);
    const auto signal = noise (1000, 4);
    for (auto s : signal)
    {
        // Scaling the right channel by 0.25 shows that each channel is passed to its own band-0
        // output unchanged.
        const auto out = crossover->processSample (s, 0.25 * s);
        ASSERT_EQ (out[0], (double) s);
        ASSERT_EQ (out[1], 0.25 * s);
        for (std::size_t i = 2; i < out.size(); ++i)
            ASSERT_EQ (out[i], 0.0);
    }
}

TEST (LinkwitzRileyCrossover, BandsMatchTheAnalyticResponseAndSumToAnAllPass)
{
    constexpr std::size_t length = 1 << 16;
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
        for (std::size_t count = 1; count <= 5; ++count)
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, " << count << " crossovers");
            auto crossover = makeCrossover (rate, count);
            const auto responses = impulseResponses (*crossover, length);

            // Every bin of the summed response must have magnitude 1 within 1e-9.
            const auto sum = realSpectrum (responses.sum);
            double worstSum = 0.0;
            for (const auto& bin : sum)
                worstSum = std::max (worstSum, std::abs (std::abs (bin) - 1.0));
            EXPECT_LT (worstSum, 1e-9) << "the sum of the bands is not an all-pass";

            for (std::size_t b = 0; b < 6; ++b)
            {
                const auto spectrum = realSpectrum (responses.bands[b]);
                double worst = 0.0, squares = 0.0;
                // The first and last bins are skipped.
                for (std::size_t k = 1; k < spectrum.size() - 1; ++k)
                {
                    const auto f = rate * (double) k / (double) length;
                    const auto e = std::abs (spectrum[k]) - expectedBandMagnitude (b, count, crossover->frequencies, f, rate);
                    worst = std::max (worst, std::abs (e));
                    squares += e * e;
                }
                EXPECT_LT (worst, 1e-9) << "band " << b;
                // Besides the worst bin, the RMS error over all bins must stay below 1e-11.
                EXPECT_LT (std::sqrt (squares / (double) spectrum.size()), 1e-11) << "band " << b;
            }

            // At each crossover both neighbours sit at -6.02 dB of the two-band split, times the
            // (hand-computed) effect of the crossovers further away.
            for (std::size_t c = 0; c < count; ++c)
            {
                const auto fc = crossover->frequencies[c];
                for (const auto b : { c, c + 1 })
                {
                    const auto measured = std::abs (responseAt (responses.bands[b], fc, rate));
                    const auto expected = expectedBandMagnitude (b, count, crossover->frequencies, fc, rate);
                    EXPECT_NEAR (measured, expected, 1e-9) << "band " << b << " at crossover " << c;
                }
            }
        }
}

TEST (LinkwitzRileyCrossover, EachSplitIsMinus6dBAtItsFrequency)
{
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
        for (const auto fc : LinkwitzRileyCrossover::defaultFrequencies)
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, split at " << fc);
            // With a count of 1, only the first frequency is used; the 20000 Hz values fill the
            // unused crossovers.
            auto crossover = makeCrossover (rate, 1, { fc, 20000, 20000, 20000, 20000 });
            const auto responses = impulseResponses (*crossover, 1 << 16);
            for (const auto b : { 0, 1 })
            {
                // 20 log10 (0.5) is about -6.0206 dB.
                const auto decibels = 20.0 * std::log10 (std::abs (responseAt (responses.bands[(std::size_t) b], fc, rate)));
                EXPECT_NEAR (decibels, 20.0 * std::log10 (0.5), 1e-8) << "band " << b;
            }
        }
}

TEST (LinkwitzRileyCrossover, ResetStatesRestartsFromSilence)
{
    auto crossover = makeCrossover (48000.0, 5);
    // After reset, the crossover must match a fresh one bit for bit on the same input.
    auto fresh = makeCrossover (48000.0, 5);
    for (auto s : noise (5000, 5))
        crossover->processSample (s, s);
    crossover->resetStates();
    for (auto s : noise (2000, 6))
        ASSERT_EQ (crossover->processSample (s, -s), fresh->processSample (s, -s));
}

TEST (LinkwitzRileyCrossover, NonFiniteSettingsNeverReachTheFilters)
{
    // NaN frequencies leave the stored defaults in place, so the values stay finite.
    auto crossover = makeCrossover (48000.0, 5, { qnan, qnan, qnan, qnan, qnan });
    for (std::size_t i = 0; i < 5; ++i)
    {
        EXPECT_TRUE (std::isfinite (crossover->frequencies[i]));
        crossover->updateCrossover (i, qnan);
    }
    // A NaN sample rate and an infinite frequency must not put non-finite values into the filters
    // either.
    crossover->sampleRate = qnan;
    crossover->updateCrossover (2, 1000.0);
    crossover->sampleRate = 48000.0;
    crossover->updateCrossover (3, inf);

    for (auto s : noise (20000, 7))
        for (auto v : crossover->processSample (s, s))
            ASSERT_TRUE (std::isfinite (v));
}

TEST (LinkwitzRileyCrossover, ProcessSampleIsRealtimeSafe)
{
    auto crossover = makeCrossover (48000.0, 5);
    const auto signal = noise (4096, 8);
    double sink = 0.0;
    // sink adds up output 4 (band 2, left), so every processed sample is used.
    EXPECT_REALTIME_SAFE (for (auto s : signal) sink += crossover->processSample (s, -s)[4]);
    EXPECT_TRUE (std::isfinite (sink));
}

// The vectorised crossover with its all-pass compensation against the crossover as it ran before
// (eight sections per band and higher crossover, left and right one after the other): the same
// noise and sweeps at four rates, every count, with the frequencies and the count changed half-way.
// Both run in double; what differs is rounding: at most 1e-10 of the input's peak (about 4e-12 was
// measured, the largest at 192 kHz).
TEST (LinkwitzRileyCrossover, EqualsThePreviousCrossoverWithinRounding)
{
    // 16384 samples per half, 32768 per run.
    constexpr std::size_t half = 1 << 14;
    constexpr double bound = 1e-10;
    for (const auto rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (std::size_t count = 0; count <= 5; ++count)
            for (const bool sweep : { false, true })
            {
                SCOPED_TRACE (testing::Message() << rate << " Hz, " << count << " crossovers, " << (sweep ? "sweep" : "noise"));
                std::vector<double> left (2 * half), right (2 * half);
                const auto a = noise (2 * half, 9), b = noise (2 * half, 10);
                for (std::size_t n = 0; n < left.size(); ++n)
                {
                    if (sweep)
                    {
                        // 10 Hz to Nyquist, exponentially, over each half; right a quarter turn behind.
                        const auto t = (double) (n % half) / (double) half;
                        // The instantaneous frequency is 10·e^(k t) Hz, which reaches rate/2 at t
                        // = 1. At 48 kHz, k = ln 2400 ≈ 7.78.
                        const auto k = std::log (0.5 * rate / 10.0);
                        const auto phase = 2.0 * pi * 10.0 * (double) half / rate * (std::exp (k * t) - 1.0) / k;
                        left[n] = 0.9 * std::sin (phase);
                        right[n] = 0.9 * std::cos (phase);
                    }
                    else
                    {
                        left[n] = 2.0 * a[n];
                        right[n] = 2.0 * b[n];
                    }
                }

                auto fast = std::make_unique<LinkwitzRileyCrossover>();
                auto previous = std::make_unique<ReferenceCrossover>();
                fast->sampleRate = previous->sampleRate = rate;
                fast->crossoverCount = previous->crossoverCount = 5;
                fast->setCrossoverFrequencies ({ 60.0, 400.0, 1500.0, 6000.0, 15000.0 });
                previous->setCrossoverFrequencies ({ 60.0, 400.0, 1500.0, 6000.0, 15000.0 });
                // Both start from (count + 3) % 6, so the count changes half-way: count 0 starts
                // at 3, and count 3 starts at 0.
                fast->crossoverCount = previous->crossoverCount = (count + 3) % 6;
                fast->resetStates();
                previous->resetStates();

                double worst = 0.0;
                for (std::size_t n = 0; n < left.size(); ++n)
                {
                    if (n == half)
                    {
                        // The owner's changes: new frequencies (states cleared), then the count.
                        fast->setCrossoverFrequencies (LinkwitzRileyCrossover::defaultFrequencies);
                        previous->setCrossoverFrequencies (LinkwitzRileyCrossover::defaultFrequencies);
                        fast->crossoverCount = previous->crossoverCount = count;
                        fast->resetStates();
                        previous->resetStates();
                    }
                    const auto ours = fast->processSample (left[n], right[n]);
                    const auto expected = previous->processSample (left[n], right[n]);
                    // All twelve outputs are compared, not just the active bands.
                    for (std::size_t v = 0; v < ours.size(); ++v)
                        worst = std::max (worst, std::abs (ours[v] - expected[v]));
                }
                EXPECT_LT (worst, bound) << "largest difference, input peak 1";
            }
}

// The store runs the crossover a block at a time, offline analysis a sample at a time: the same
// signal must give the same bands to the bit, for any block length and count.
TEST (LinkwitzRileyCrossover, BlocksGiveTheSameBandsAsSingleSamples)
{
    const auto left = noise (3000, 11), right = noise (3000, 12);
    const std::vector<double> l (left.begin(), left.end()), r (right.begin(), right.end());
    for (std::size_t count = 0; count <= 5; ++count)
        for (const std::size_t block : { 1u, 7u, 64u, 65u, 1000u })
        {
            SCOPED_TRACE (testing::Message() << count << " crossovers, blocks of " << block);
            auto single = makeCrossover (96000.0, count);
            auto blocked = makeCrossover (96000.0, count);
            // Twelve outputs per sample, in the same order processSample returns them.
            std::vector<double> bands (l.size() * 12);
            for (std::size_t start = 0; start < l.size(); start += block)
                blocked->processBlock (l.data() + start, r.data() + start, std::min (block, l.size() - start), bands.data() + 12 * start);
            for (std::size_t n = 0; n < l.size(); ++n)
            {
                const auto expected = single->processSample (l[n], r[n]);
                for (std::size_t v = 0; v < 12; ++v)
                    ASSERT_EQ (bands[12 * n + v], expected[v]) << "sample " << n << ", output " << v;
            }
        }
}

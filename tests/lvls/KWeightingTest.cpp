#include "engines/LvlsBiquad.h"
#include "engines/LvlsProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

using wek::lvls::LvlsBiquad;

// The coefficient tables of ITU-R BS.1770-4 (48 kHz).
TEST (KWeighting, CoefficientsAt48kHzMatchTheRecommendationsTables)
{
    struct Row
    {
        const char* name;
        LvlsBiquad filter;
        double b0, b1, b2, a1, a2;
    };
    const Row rows[] = {
        { "shelf", LvlsBiquad::kWeightingShelf (48000.0), 1.53512485958697, -2.69169618940638, 1.19839281085285,
          -1.69065929318241, 0.73248077421585 },
        { "high-pass", LvlsBiquad::kWeightingHighPass (48000.0), 1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        EXPECT_NEAR (row.filter.b0, row.b0, 1e-6);
        EXPECT_NEAR (row.filter.b1, row.b1, 1e-6);
        EXPECT_NEAR (row.filter.b2, row.b2, 1e-6);
        EXPECT_NEAR (row.filter.a1, row.a1, 1e-6);
        EXPECT_NEAR (row.filter.a2, row.a2, 1e-6);
        EXPECT_EQ (row.filter.s1, 0.0f);
        EXPECT_EQ (row.filter.s2, 0.0f);
    }

    wek::lvls::LvlsProcessor meter;
    meter.prepare (48000.0, 64);
    for (int channel = 0; channel < 2; ++channel)
    {
        EXPECT_NEAR (meter.preFilter[(size_t) channel].b0, rows[0].b0, 1e-6);
        EXPECT_NEAR (meter.highPass[(size_t) channel].a2, rows[1].a2, 1e-6);
    }
}

namespace
{
/** Gain in dB of the two-stage cascade at a frequency, from its transfer function. */
double cascadeGainDb (double sampleRate, double frequency)
{
    const auto z = std::polar (1.0, -2.0 * 3.14159265358979323846 * frequency / sampleRate); // z^-1
    auto response = [&] (const LvlsBiquad& f) {
        return ((double) f.b0 + (double) f.b1 * z + (double) f.b2 * z * z) / (1.0 + (double) f.a1 * z + (double) f.a2 * z * z);
    };
    return 20.0 * std::log10 (std::abs (response (LvlsBiquad::kWeightingShelf (sampleRate))
                                        * response (LvlsBiquad::kWeightingHighPass (sampleRate))));
}
} // namespace

// The weighting's response depends on the rate only through the bilinear warping: at other rates
// it matches the 48 kHz response well inside the audible band.
TEST (KWeighting, ResponseAtOtherRatesMatchesThe48kHzCurve)
{
    for (const auto rate : { 32000.0, 44100.0, 88200.0, 96000.0, 192000.0 })
    {
        for (const auto frequency : { 20.0, 40.0, 100.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0 })
        {
            if (frequency > rate * 0.3)
                continue;
            SCOPED_TRACE (std::to_string (rate) + " Hz rate, " + std::to_string (frequency) + " Hz");
            EXPECT_NEAR (cascadeGainDb (rate, frequency), cascadeGainDb (48000.0, frequency), 0.05);
        }
    }
    // Anchors of the curve: about +0.7 dB at 1 kHz, +4 dB in the treble, the high-pass below 40 Hz.
    EXPECT_NEAR (cascadeGainDb (48000.0, 1000.0), 0.691, 0.01);
    EXPECT_NEAR (cascadeGainDb (48000.0, 10000.0), 4.0, 0.1);
    EXPECT_LT (cascadeGainDb (48000.0, 20.0), -7.0);
}

// The sample loop of a section is the transposed direct form II of its transfer function: an
// impulse response computed by the recursion of the direct form I must match it.
TEST (KWeighting, SectionImpulseResponseMatchesTheDifferenceEquation)
{
    auto filter = LvlsBiquad::kWeightingShelf (44100.0);
    const auto reference = filter;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    double maxError = 0.0;
    for (int n = 0; n < 200; ++n)
    {
        const double x = n == 0 ? 1.0 : 0.0;
        const double y = reference.b0 * x + reference.b1 * x1 + reference.b2 * x2 - reference.a1 * y1 - reference.a2 * y2;
        x2 = x1; x1 = x; y2 = y1; y1 = y;
        maxError = std::max (maxError, std::abs (filter.process ((float) x) - y));
    }
    EXPECT_LT (maxError, 1e-6);
}

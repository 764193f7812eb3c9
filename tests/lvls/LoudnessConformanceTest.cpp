// Conformance with the EBU minimum requirements for loudness meters: the tone cases of Tech 3341
// (±0.1 LU; true peak +0.2/-0.4 dB) and the loudness-range cases of Tech 3342 (±1 LU), each
// synthesised as a stereo sine and run at 44.1 and 48 kHz.

#include "LvlsTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace wek::test::lvls;
namespace rec = wek::lvls::rec;

namespace
{
constexpr double rates[] = { 44100.0, 48000.0 };

struct LoudnessCase
{
    const char* name;
    std::vector<Segment> segments;
    double integrated;
    bool steady; // momentary and short-term also read the level at the end
};

const std::vector<LoudnessCase>& loudnessCases()
{
    static const std::vector<LoudnessCase> cases {
        { "1: -23 dBFS steady", { { 20.0, -23.0 } }, -23.0, true },
        { "2: -33 dBFS steady", { { 20.0, -33.0 } }, -33.0, true },
        { "3: -36/-23/-36", { { 10.0, -36.0 }, { 60.0, -23.0 }, { 10.0, -36.0 } }, -23.0, false },
        { "4: -72/-36/-23/-36/-72", { { 10.0, -72.0 }, { 10.0, -36.0 }, { 60.0, -23.0 }, { 10.0, -36.0 }, { 10.0, -72.0 } }, -23.0, false },
        { "5: -26/-20/-26", { { 20.0, -26.0 }, { 20.1, -20.0 }, { 20.0, -26.0 } }, -23.0, false },
    };
    return cases;
}
} // namespace

TEST (LoudnessConformance, Tech3341ToneCasesReadWithinATenthOfALu)
{
    for (const auto rate : rates)
    {
        for (const auto& c : loudnessCases())
        {
            SCOPED_TRACE (std::string (c.name) + " at " + std::to_string ((int) rate) + " Hz");
            auto signal = toneSegments (rate, 1000.0, c.segments);
            wek::lvls::LvlsProcessor meter;
            meter.prepare (rate, 512);
            feed (meter, signal, 512, allRealtime());

            const auto record = meter.readRecord();
            EXPECT_NEAR (record[rec::integrated], c.integrated, 0.1);
            if (c.steady)
            {
                EXPECT_NEAR (record[rec::momentary], c.integrated, 0.1);
                EXPECT_NEAR (record[rec::shortTerm], c.integrated, 0.1);
                EXPECT_NEAR (record[rec::maxMomentary], c.integrated, 0.1);
                EXPECT_NEAR (record[rec::maxShortTerm], c.integrated, 0.1);
            }
        }
    }
}

// Tones switching between -20 and -30 dBFS with a period of one window, so every full window
// holds the same energy (-23 LUFS): the reading must stay constant, checked every 100 ms.
TEST (LoudnessConformance, Tech3341WindowedReadingsStayConstantOnSwitchingTones)
{
    struct Case
    {
        const char* name;
        double loud, quiet; // seconds at -20 and at -30 dBFS per period
        int repeats;
        int entry;          // record entry to watch
        double settled;     // s after which the window is full
    };
    const Case cases[] = {
        { "short-term (case 9)", 1.34, 1.66, 5, rec::shortTerm, 3.0 },
        { "momentary", 0.18, 0.22, 25, rec::momentary, 0.4 },
    };

    for (const auto rate : rates)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (c.name) + " at " + std::to_string ((int) rate) + " Hz");
            std::vector<Segment> segments;
            for (int i = 0; i < c.repeats; ++i)
            {
                segments.push_back ({ c.loud, -20.0 });
                segments.push_back ({ c.quiet, -30.0 });
            }
            auto signal = toneSegments (rate, 1000.0, segments);

            wek::lvls::LvlsProcessor meter;
            meter.prepare (rate, 4096);
            const auto step = (int) std::llround (rate * 0.1);
            int checked = 0;
            double worst = 0.0;
            feed (meter, signal, step, allRealtime(), 300.0f, 1000.0f, [&] (std::size_t done) {
                if ((double) done / rate < c.settled + 1e-9)
                    return;
                worst = std::max (worst, std::abs (meter.readRecord()[(size_t) c.entry] + 23.0));
                ++checked;
            });
            EXPECT_GT (checked, 50);
            EXPECT_LE (worst, 0.1);
        }
    }
}

// Maxima of momentary and short-term loudness over a burst of a -23 dBFS tone between silences.
TEST (LoudnessConformance, MaximaOfABurstReadItsLoudness)
{
    for (const auto rate : rates)
    {
        SCOPED_TRACE (rate);
        auto signal = toneSegments (rate, 1000.0, { { 1.25, -200.0 }, { 3.1, -23.0 }, { 4.0, -200.0 } });
        wek::lvls::LvlsProcessor meter;
        meter.prepare (rate, 512);
        feed (meter, signal, 512, allRealtime());
        const auto record = meter.readRecord();
        EXPECT_NEAR (record[rec::maxMomentary], -23.0, 0.1);
        EXPECT_NEAR (record[rec::maxShortTerm], -23.0, 0.1);
        EXPECT_EQ (record[rec::momentary], -120.0f);
    }
}

// True peak: sines at fs/4, fs/6 and fs/8 whose samples miss the crests, so the sample peak lies
// below the true peak; the reading must be within +0.2/-0.4 dB of the sine's peak. The tones are
// faded in over 20 ms: an abrupt start rings above the sine by up to 0.7 dB, truly, and libebur128
// reads that overshoot as well.
TEST (LoudnessConformance, Tech3341TruePeakCasesReadTheSinePeak)
{
    struct Case
    {
        const char* name;
        double divisor;  // frequency = rate / divisor
        double phaseDegrees;
        double peakDb;   // true peak of the sine
    };
    const Case cases[] = {
        { "fs/4, 0 deg", 4.0, 0.0, -6.0 },
        { "fs/4, 45 deg", 4.0, 45.0, -6.0 },
        { "fs/6, 60 deg", 6.0, 60.0, -6.0 },
        { "fs/8, 67.5 deg", 8.0, 67.5, -6.0 },
        { "fs/4, 45 deg, +3 dBTP", 4.0, 45.0, 20.0 * std::log10 (std::sqrt (2.0)) },
        { "near fs/4, 10 deg", 4.0 / 0.98, 10.0, -1.0 },
    };

    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (c.name) + " at " + std::to_string ((int) rate) + " Hz");
            auto signal = sine (rate, rate / c.divisor, std::pow (10.0, c.peakDb / 20.0), 1.0,
                                c.phaseDegrees * 3.14159265358979323846 / 180.0);
            fadeIn (signal, 0.02);
            wek::lvls::LvlsProcessor meter;
            meter.prepare (rate, 512);
            feed (meter, signal, 512, { true, false, false, false });

            float samplePeak = 0.0f;
            for (const auto x : signal.left)
                samplePeak = std::max (samplePeak, std::abs (x));
            const auto record = meter.readRecord();
            for (const auto channel : { 0, 1, 2 }) // L, R and M = L
            {
                const auto truePeakDb = decibels (record[(size_t) (rec::maxTruePeak + channel)]);
                EXPECT_LE (truePeakDb, c.peakDb + 0.2) << "channel " << channel;
                EXPECT_GE (truePeakDb, c.peakDb - 0.4) << "channel " << channel;
                EXPECT_NEAR (record[(size_t) (rec::heldPeak + channel)], truePeakDb, 1e-3);
            }
            EXPECT_EQ (record[rec::maxTruePeak + 3], 0.0f); // S of identical channels
            if (c.phaseDegrees != 0.0 && c.divisor == 4.0)
                EXPECT_LT (decibels (samplePeak), c.peakDb - 2.5); // the case does hide the crest
        }
    }
}

TEST (LoudnessConformance, TruePeakOversamplingFollowsTheRate)
{
    struct Case
    {
        double rate;
        int factor;
    };
    for (const auto c : { Case { 44100.0, 4 }, Case { 48000.0, 4 }, Case { 95999.0, 4 }, Case { 96000.0, 2 },
                          Case { 191999.0, 2 }, Case { 192000.0, 1 }, Case { 384000.0, 1 } })
    {
        SCOPED_TRACE (c.rate);
        wek::lvls::LvlsProcessor meter;
        meter.prepare (c.rate, 256);
        ASSERT_NE (meter.oversampler, nullptr);
        EXPECT_EQ (meter.oversampler->getOversamplingFactor(), c.factor);

        // At 192 kHz and above the samples themselves are measured: a sine at fs/4 with its
        // crests between samples reads its sample peak exactly.
        auto signal = sine (c.rate, c.rate / 4.0, 0.5, 0.2, 3.14159265358979323846 / 4.0);
        feed (meter, signal, 256, { true, false, false, false });
        float samplePeak = 0.0f;
        for (const auto x : signal.left)
            samplePeak = std::max (samplePeak, std::abs (x));
        const auto truePeak = meter.readRecord()[rec::maxTruePeak];
        if (c.factor == 1)
            EXPECT_EQ (truePeak, samplePeak);
        else
            EXPECT_GT (decibels (truePeak), decibels (samplePeak) + 2.5);
    }
}

TEST (LoudnessConformance, Tech3342RangeCasesReadWithinOneLu)
{
    struct Case
    {
        const char* name;
        std::vector<Segment> segments;
        double range;
    };
    const std::vector<Case> cases {
        { "1: -20/-30", { { 20.0, -20.0 }, { 20.0, -30.0 } }, 10.0 },
        { "2: -20/-15", { { 20.0, -20.0 }, { 20.0, -15.0 } }, 5.0 },
        { "3: -40/-20", { { 20.0, -40.0 }, { 20.0, -20.0 } }, 20.0 },
        { "4: -50/-35/-20/-35/-50", { { 20.0, -50.0 }, { 20.0, -35.0 }, { 20.0, -20.0 }, { 20.0, -35.0 }, { 20.0, -50.0 } }, 15.0 },
    };

    for (const auto rate : rates)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (c.name) + " at " + std::to_string ((int) rate) + " Hz");
            auto signal = toneSegments (rate, 1000.0, c.segments);
            wek::lvls::LvlsProcessor meter;
            meter.prepare (rate, 1024);
            feed (meter, signal, 1024, allRealtime());
            EXPECT_NEAR (meter.readRecord()[rec::loudnessRange], c.range, 1.0);
        }
    }
}

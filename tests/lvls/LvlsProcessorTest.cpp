#include "LvlsTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace wek::test::lvls;
namespace rec = wek::lvls::rec;
using wek::lvls::LvlsProcessor;

namespace
{
const Options peaksOnly { true, false, false, false };
const Options loudnessOnly { false, true, false, false };
const Options metricsOnly { false, false, true, false };
const Options offline { true, true, true, true };

/** RMS in dB (+3.0103) of samples [end - length, end) of one of L, R, M, S, computed in double. */
double bruteForceRmsDb (const Stereo& s, int channel, std::size_t end, std::size_t length)
{
    double sum = 0.0;
    for (std::size_t n = end - length; n < end; ++n)
    {
        const double l = s.left[n], r = s.right[n];
        const double x = channel == 0 ? l : channel == 1 ? r : channel == 2 ? (l + r) * 0.5 : (l - r) * 0.5;
        sum += x * x;
    }
    const auto q = sum / (double) length;
    return q > 1e-12 ? 10.0 * std::log10 (q) + 3.0103 : -116.9897;
}

Stereo silence (double rate, double seconds)
{
    Stereo s;
    s.sampleRate = rate;
    s.left.assign ((std::size_t) std::llround (seconds * rate), 0.0f);
    s.right = s.left;
    return s;
}
} // namespace

TEST (LvlsProcessor, FullScaleSineReadsItsPeakAsRms)
{
    auto signal = sine (48000.0, 1000.0, 1.0, 1.0);
    LvlsProcessor meter;
    meter.prepare (48000.0, 512);
    feed (meter, signal, 512, allRealtime());
    const auto r = meter.readRecord();
    for (const auto channel : { 0, 1, 2 })
    {
        EXPECT_NEAR (r[(size_t) (rec::rms + channel)], 0.0, 0.01) << channel;
        EXPECT_NEAR (r[(size_t) (rec::decayingPeak + channel)], 0.0, 0.05) << channel;
    }
    EXPECT_EQ (r[rec::decayingPeak + 3], -120.0f);
    EXPECT_FLOAT_EQ (r[rec::rms + 3], -116.9897f);
    EXPECT_NEAR (r[rec::positiveEnergy], 50.0, 0.5);
    EXPECT_NEAR (r[rec::polarityBalance], 0.0, 0.5);
}

// The window sums against a direct sum over the same samples, for several windows and block
// sizes, checked after every block, including the warm-up while the window is not yet full.
TEST (LvlsProcessor, RmsMatchesADirectSumOverTheWindow)
{
    auto signal = noise (48000.0, 4.0, -12.0, 3);
    auto loud = toneSegments (48000.0, 440.0, { { 2.0, -3.0 } });
    signal.append (loud); // a level step inside the windows
    for (std::size_t n = 0; n < signal.size(); ++n)
        signal.right[n] *= 0.25f; // L, R, M and S all differ

    struct Case { float windowMs; int block; };
    for (const auto c : { Case { 10.0f, 64 }, Case { 300.0f, 512 }, Case { 1234.0f, 1000 }, Case { 3000.0f, 4096 } })
    {
        SCOPED_TRACE (std::to_string (c.windowMs) + " ms in blocks of " + std::to_string (c.block));
        LvlsProcessor meter;
        meter.prepare (48000.0, 4096);
        const auto window = (std::size_t) std::nearbyint (c.windowMs * 48.0);
        double worst = 0.0, sumSquares = 0.0;
        int count = 0;
        feed (meter, signal, c.block, peaksOnly, c.windowMs, 1000.0f, [&] (std::size_t done) {
            const auto r = meter.readRecord();
            for (int j = 0; j < 4; ++j)
            {
                const auto e = r[(size_t) (rec::rms + j)] - bruteForceRmsDb (signal, j, done, std::min (done, window));
                worst = std::max (worst, std::abs (e));
                sumSquares += e * e;
                ++count;
            }
        });
        EXPECT_EQ (meter.getRmsWindowLength(), window);
        EXPECT_LT (worst, 1e-3);
        EXPECT_LT (std::sqrt (sumSquares / count), 1e-4);
    }
}

// A 3000 ms window at an integer rate is exactly as long as the ring: each sample's slot is the
// one leaving the window, which must be read before it is overwritten, or the window never lets
// the old level go.
TEST (LvlsProcessor, ThreeSecondWindowFollowsALevelStepAfterThreeSeconds)
{
    for (const auto rate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        auto signal = toneSegments (rate, 1000.0, { { 4.0, -6.0 }, { 6.5, -26.0 } });
        LvlsProcessor meter;
        meter.prepare (rate, 512);
        ASSERT_EQ (meter.getRingSize(), (std::size_t) (3.0 * rate));
        std::size_t checked = 0;
        feed (meter, signal, 512, peaksOnly, 3000.0f, 1000.0f, [&] (std::size_t done) {
            if (done < (std::size_t) (3.5 * rate))
                return;
            const auto expected = bruteForceRmsDb (signal, 0, done, (std::size_t) (3.0 * rate));
            ASSERT_NEAR (meter.readRecord()[rec::rms], expected, 1e-3) << done;
            ++checked;
        });
        EXPECT_GT (checked, 100u);
        EXPECT_EQ (meter.getRmsWindowLength(), meter.getRingSize());
        EXPECT_NEAR (meter.readRecord()[rec::rms], -26.0, 0.01);
    }
}

// Hours of adding and removing leave rounding residue in a running sum; a silent window must still
// read the floor. Loud noise makes the residue of a plain running sum show within seconds.
TEST (LvlsProcessor, SilenceAfterALoudRunReadsTheFloorExactly)
{
    auto signal = noise (48000.0, 20.0, 60.0, 5);
    signal.append (silence (48000.0, 7.0));
    LvlsProcessor meter;
    meter.prepare (48000.0, 480);
    feed (meter, signal, 480, { true, true, true, false }, 3000.0f);
    const auto r = meter.readRecord();
    for (int j = 0; j < 4; ++j)
        EXPECT_EQ (r[(size_t) (rec::rms + j)], -116.9897f) << j;
    EXPECT_EQ (r[rec::momentary], -120.0f);
    EXPECT_EQ (r[rec::shortTerm], -120.0f);
    EXPECT_EQ (r[rec::positiveEnergy], -1.0f);
    EXPECT_EQ (r[rec::polarityBalance], 0.0f);
}

TEST (LvlsProcessor, WholeRunRmsAndPolarityCoverEverythingSinceTheReset)
{
    auto signal = noise (44100.0, 3.0, -10.0, 9);
    signal.append (toneSegments (44100.0, 300.0, { { 4.0, -30.0 } }));
    for (std::size_t n = 0; n < signal.size(); ++n)
        signal.right[n] = 0.5f * signal.right[n] + 0.1f; // an offset: more positive energy

    LvlsProcessor meter;
    meter.prepare (44100.0, 32768);
    feed (meter, signal, 32768, offline, 300.0f);
    const auto r = meter.readRecord();
    double positive = 0.0, negative = 0.0;
    for (std::size_t n = 0; n < signal.size(); ++n)
        for (const double x : { (double) signal.left[n], (double) signal.right[n] })
            (x > 0.0 ? positive : negative) += x * x;
    for (int j = 0; j < 4; ++j)
        EXPECT_NEAR (r[(size_t) (rec::wholeRunRms + j)], bruteForceRmsDb (signal, j, signal.size(), signal.size()), 1e-3) << j;
    EXPECT_NEAR (r[rec::positiveEnergy], 100.0 * positive / (positive + negative), 1e-3);
    EXPECT_NEAR (r[rec::polarityBalance], 100.0 * (positive - negative) / (positive + negative), 1e-3);
}

TEST (LvlsProcessor, PolarityOfInvertedAndOneSidedSignals)
{
    struct Case { const char* name; bool invertRight; bool rectify; double share, balance; };
    for (const auto c : { Case { "inverted right", true, false, 50.0, 0.0 }, Case { "positive only", false, true, 100.0, 100.0 } })
    {
        SCOPED_TRACE (c.name);
        auto signal = sine (48000.0, 997.0, 0.5, 1.0);
        for (std::size_t n = 0; n < signal.size(); ++n)
        {
            if (c.rectify)
                signal.left[n] = signal.right[n] = std::abs (signal.left[n]);
            if (c.invertRight)
                signal.right[n] = -signal.left[n];
        }
        LvlsProcessor meter;
        meter.prepare (48000.0, 512);
        feed (meter, signal, 512, { true, false, true, false });
        const auto r = meter.readRecord();
        EXPECT_NEAR (r[rec::positiveEnergy], c.share, 0.1);
        EXPECT_NEAR (r[rec::polarityBalance], c.balance, 0.1);
        if (c.invertRight)
        {
            EXPECT_FLOAT_EQ (r[rec::rms + 3], r[rec::rms]);       // S = L
            EXPECT_FLOAT_EQ (r[rec::rms + 2], -116.9897f);        // M silent
            EXPECT_FLOAT_EQ (r[rec::maxTruePeak + 3], r[rec::maxTruePeak]);
        }
    }
}

// A tone burst, then silence while the transport plays: the decaying peak falls 20 dB per second
// of audio; the held peak keeps the maximum for the hold time, then follows the decaying peak.
// The oversampler's delay carries the burst into the block after it, so the checks start two
// blocks after the burst and leave out two blocks around the end of the hold.
TEST (LvlsProcessor, PeaksDecayAndHold)
{
    constexpr double rate = 48000.0;
    constexpr int block = 480;
    constexpr double blockSeconds = block / rate;
    for (const float holdMs : { 1000.0f, 250.0f, 0.0f })
    {
        SCOPED_TRACE (holdMs);
        auto signal = sine (rate, 1000.0, 0.5, 0.48);
        fadeIn (signal, 0.02);
        signal.append (silence (rate, 2.0));
        const auto burstEnd = (std::size_t) (0.48 * rate);

        LvlsProcessor meter;
        meter.prepare (rate, block);
        float lastDecaying = 0.0f;
        int checked = 0;
        feed (meter, signal, block, peaksOnly, 300.0f, holdMs, [&] (std::size_t done) {
            const auto r = meter.readRecord();
            const auto since = (double) done / rate - (double) burstEnd / rate;
            if (since >= 3.0 * blockSeconds - 1e-9)
            {
                ASSERT_NEAR (r[rec::decayingPeak] - lastDecaying, -20.0 * blockSeconds, 1e-3) << done;
                const auto hold = holdMs / 1000.0;
                if (since < hold - 2.0 * blockSeconds)
                    ASSERT_NEAR (r[rec::heldPeak], r[rec::maxDecayingPeak], 0.05) << done;
                else if (since > hold + 2.0 * blockSeconds)
                    ASSERT_EQ (r[rec::heldPeak], r[rec::decayingPeak]) << done;
                ++checked;
            }
            lastDecaying = r[rec::decayingPeak];
        });
        EXPECT_GT (checked, 150);
        EXPECT_NEAR (meter.readRecord()[rec::maxDecayingPeak], decibels (0.5), 0.05);
        EXPECT_NEAR (meter.readRecord()[rec::maxTruePeak], 0.5, 0.01);
    }
}

TEST (LvlsProcessor, OutOfRangeSettingsAreClamped)
{
    struct Case { float windowMs; std::uint64_t samples; };
    const Case cases[] = { { 5.0f, 480 }, { 10.0f, 480 }, { 5000.0f, 144000 }, { -3.0f, 480 },
                           { std::numeric_limits<float>::quiet_NaN(), 480 }, { 20.01f, 960 } };
    LvlsProcessor meter;
    meter.prepare (48000.0, 64);
    auto signal = noise (48000.0, 0.01, -20.0, 1);
    for (const auto& c : cases)
    {
        feedRange (meter, signal, 0, 64, peaksOnly, c.windowMs);
        EXPECT_EQ (meter.getRmsWindowLength(), c.samples) << c.windowMs;
    }

    LvlsProcessor unprepared;
    unprepared.prepare (0.0, 0); // rate and block size at least 1
    EXPECT_EQ (unprepared.getSampleRate(), 1.0);
    EXPECT_EQ (unprepared.maxBlockSize, 1u);
    EXPECT_EQ (unprepared.getBlockLength(), 1);
}

TEST (LvlsProcessor, WindowsWarmUpAfterAReset)
{
    auto signal = toneSegments (48000.0, 1000.0, { { 3.5, -23.0 } });
    LvlsProcessor meter;
    meter.prepare (48000.0, 4800);
    feed (meter, signal, 4800, allRealtime(), 300.0f, 1000.0f, [&] (std::size_t done) {
        const auto r = meter.readRecord();
        const auto t = (double) done / 48000.0;
        SCOPED_TRACE (t);
        if (t < 0.4 - 1e-9)
        {
            EXPECT_EQ (r[rec::momentary], -120.0f);
            EXPECT_EQ (r[rec::integrated], -120.0f);
            EXPECT_EQ (r[rec::maxMomentary], -120.0f);
        }
        else
        {
            EXPECT_NEAR (r[rec::momentary], -23.0, 0.1);
            EXPECT_NEAR (r[rec::integrated], -23.0, 0.1);
        }
        if (t < 3.0 - 1e-9)
        {
            EXPECT_EQ (r[rec::shortTerm], -120.0f);
            EXPECT_EQ (r[rec::maxShortTerm], -120.0f);
            EXPECT_EQ (r[rec::loudnessRange], 0.0f);
        }
        else
        {
            EXPECT_NEAR (r[rec::shortTerm], -23.0, 0.1);
        }
    });
}

TEST (LvlsProcessor, SignalBelowTheAbsoluteGateNeverEntersTheHistograms)
{
    auto signal = toneSegments (48000.0, 1000.0, { { 10.0, -80.0 } });
    LvlsProcessor meter;
    meter.prepare (48000.0, 1024);
    feed (meter, signal, 1024, allRealtime());
    const auto r = meter.readRecord();
    EXPECT_NEAR (r[rec::momentary], -80.0, 0.1);
    EXPECT_EQ (r[rec::integrated], -120.0f);
    EXPECT_EQ (r[rec::maxIntegrated], -120.0f);
    EXPECT_EQ (r[rec::loudnessRange], 0.0f);
}

TEST (LvlsProcessor, StoppedTransportIgnoresSilenceButPlayingTransportMetersIt)
{
    auto tone = sine (48000.0, 1000.0, 0.5, 0.5);
    auto quiet = silence (48000.0, 0.5);
    for (std::size_t n = 0; n < quiet.size(); n += 7)
        quiet.left[n] = 1e-7f; // at the threshold still counts as silence

    LvlsProcessor meter;
    meter.prepare (48000.0, 512);
    feed (meter, tone, 512, allRealtime());
    const auto before = meter.readRecord();
    const auto frames = meter.frameCounter.load();

    feedRange (meter, quiet, 0, 512, allRealtime(), 300.0f, 1000.0f, true);
    EXPECT_EQ (meter.frameCounter.load(), frames);
    EXPECT_EQ (meter.readRecord(), before);

    feedRange (meter, tone, 0, 512, allRealtime(), 300.0f, 1000.0f, true); // loud: metered
    EXPECT_EQ (meter.frameCounter.load(), frames + 1);

    // Playing: silence is metered and the peaks decay (the first quiet block still holds the
    // oversampler's delayed tail of the tone).
    feedRange (meter, quiet, 0, 512, allRealtime(), 300.0f, 1000.0f, false);
    const auto first = meter.readRecord();
    feedRange (meter, quiet, 0, 512, allRealtime(), 300.0f, 1000.0f, false);
    EXPECT_EQ (meter.frameCounter.load(), frames + 3);
    EXPECT_NEAR (meter.readRecord()[rec::decayingPeak], first[rec::decayingPeak] - 20.0 * 512 / 48000.0, 1e-3);
}

// Each group writes only its own entries; a call with no option changes nothing at all.
TEST (LvlsProcessor, OptionsWriteOnlyTheirOwnEntries)
{
    struct Case { const char* name; Options options; std::vector<int> untouched; };
    std::vector<int> peakEntries, loudnessEntries { rec::momentary, rec::shortTerm, rec::integrated, rec::maxMomentary,
                                                    rec::maxShortTerm, rec::maxIntegrated };
    for (int i = 0; i < 20; ++i)
        peakEntries.push_back (i);
    for (int i = rec::maxTruePeak; i < rec::size; ++i)
        peakEntries.push_back (i);
    std::vector<int> metricEntries { rec::positiveEnergy, rec::polarityBalance, rec::loudnessRange };
    std::vector<int> wholeRunEntries { 20, 21, 22, 23 };
    auto join = [] (std::initializer_list<std::vector<int>> parts) {
        std::vector<int> all;
        for (const auto& p : parts)
            all.insert (all.end(), p.begin(), p.end());
        return all;
    };
    const Case cases[] = {
        { "peaks", peaksOnly, join ({ loudnessEntries, metricEntries, wholeRunEntries }) },
        { "loudness", loudnessOnly, join ({ peakEntries, metricEntries, wholeRunEntries }) },
        { "metrics", metricsOnly, join ({ peakEntries, loudnessEntries, wholeRunEntries }) },
        { "none", Options {}, join ({ peakEntries, loudnessEntries, metricEntries, wholeRunEntries }) },
    };
    auto signal = noise (48000.0, 4.0, -15.0, 2);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LvlsProcessor meter, untouched;
        meter.prepare (48000.0, 1024);
        untouched.prepare (48000.0, 1024);
        const auto frames = meter.frameCounter.load();
        feed (meter, signal, 1024, c.options);
        const auto r = meter.readRecord(), floors = untouched.readRecord();
        for (const auto i : c.untouched)
            EXPECT_EQ (r[(size_t) i], floors[(size_t) i]) << "entry " << i;
        if (c.untouched.size() == (size_t) rec::size)
            EXPECT_EQ (meter.frameCounter.load(), frames);
        else
            EXPECT_NE (r, floors);
    }
}

// The same signal in blocks of 1, 250, 512 and 4096 samples gives the same readings. Peak decay
// and the maxima of windowed values are taken per block, so those depend on the block size by
// design and are left out.
TEST (LvlsProcessor, ReadingsDoNotDependOnTheBlockSize)
{
    auto signal = multitone (48000.0, 5.0, 4);
    std::vector<std::array<float, rec::size>> results;
    for (const auto block : { 1, 250, 512, 4096 })
    {
        LvlsProcessor meter;
        meter.prepare (48000.0, 4096);
        feed (meter, signal, block, offline, 700.0f);
        results.push_back (meter.readRecord());
    }
    const int compared[] = { 4, 5, 6, 7, 20, 21, 22, 23, rec::positiveEnergy, rec::polarityBalance, rec::momentary, rec::shortTerm,
                             rec::integrated, rec::loudnessRange, 33, 34, 35, 36 };
    for (std::size_t k = 1; k < results.size(); ++k)
        for (const auto i : compared)
            EXPECT_NEAR (results[k][(size_t) i], results[0][(size_t) i], 1e-4) << "entry " << i << ", run " << k;
}

TEST (LvlsProcessor, ResetRequestIsHonouredWhilePausedAndUnprepared)
{
    auto signal = sine (48000.0, 1000.0, 0.5, 0.5);
    LvlsProcessor floors;
    for (const bool prepared : { true, false })
    {
        SCOPED_TRACE (prepared);
        LvlsProcessor meter;
        if (prepared)
        {
            meter.prepare (48000.0, 512);
            feed (meter, signal, 512, allRealtime());
        }
        meter.paused = true;
        meter.resetRequested = true;
        const auto generation = meter.resetGeneration.load();
        const auto frames = meter.frameCounter.load();
        feedRange (meter, signal, 0, 512, allRealtime());
        EXPECT_FALSE (meter.resetRequested.load());
        EXPECT_EQ (meter.resetGeneration.load(), generation + 1);
        EXPECT_EQ (meter.frameCounter.load(), frames + 1); // the reset's, no metered block
        EXPECT_EQ (meter.readRecord(), floors.readRecord());

        meter.paused = false;
        feedRange (meter, signal, 0, 512, allRealtime());
        EXPECT_EQ (meter.frameCounter.load(), frames + (prepared ? 2 : 1));
    }
}

// A mono block is L = R for levels and a single channel for loudness.
TEST (LvlsProcessor, MonoBlockMetersOneChannel)
{
    auto signal = toneSegments (48000.0, 1000.0, { { 4.0, -20.0 } });
    auto leftOnly = signal;
    std::fill (leftOnly.right.begin(), leftOnly.right.end(), 0.0f);

    LvlsProcessor mono, stereo;
    mono.prepare (48000.0, 512);
    stereo.prepare (48000.0, 512);
    for (std::size_t start = 0; start < signal.size(); start += 512)
    {
        float* channel[] = { signal.left.data() + start };
        const juce::AudioBuffer<float> block (channel, 1, 512);
        mono.processBlock (block, 300.0f, 1000.0f, false, allRealtime());
    }
    feed (stereo, leftOnly, 512, allRealtime());
    const auto m = mono.readRecord(), s = stereo.readRecord();
    EXPECT_EQ (m[rec::rms + 1], m[rec::rms]);
    EXPECT_EQ (m[rec::maxTruePeak + 1], m[rec::maxTruePeak]);
    EXPECT_EQ (m[rec::maxTruePeak + 2], m[rec::maxTruePeak]);
    EXPECT_EQ (m[rec::maxTruePeak + 3], 0.0f);
    EXPECT_NEAR (m[rec::momentary], s[rec::momentary], 1e-4);
    EXPECT_NEAR (m[rec::integrated], -23.01, 0.1); // one channel of a -20 dBFS tone
}

TEST (LvlsProcessor, PrepareFollowsTheSampleRate)
{
    struct Case { double rate; std::size_t ring; std::uint64_t momentary, shortTerm; int block; };
    LvlsProcessor meter;
    for (const auto c : { Case { 44100.0, 132300, 17640, 132300, 4410 }, Case { 96000.0, 288000, 38400, 288000, 9600 },
                          Case { 22050.5, 66152, 8820, 66152, 2205 }, Case { 48000.0, 144000, 19200, 144000, 4800 } })
    {
        SCOPED_TRACE (c.rate);
        meter.prepare (c.rate, 333);
        EXPECT_EQ (meter.getRingSize(), c.ring);
        EXPECT_EQ (meter.getMomentaryLength(), c.momentary);
        EXPECT_EQ (meter.getShortTermLength(), c.shortTerm);
        EXPECT_EQ (meter.getBlockLength(), c.block);
        EXPECT_EQ (meter.maxBlockSize, 333u);
        auto signal = toneSegments (c.rate, 1000.0, { { 3.2, -23.0 } });
        feed (meter, signal, 333, allRealtime());
        EXPECT_NEAR (meter.readRecord()[rec::shortTerm], -23.0, 0.1);
    }
}

// Samples that are not finite (an offline source may hold them) pass through the meter without
// leaving it stuck: once they have left the windows the readings are those of the audio after them.
TEST (LvlsProcessor, RecoversFromSamplesThatAreNotFinite)
{
    auto signal = toneSegments (48000.0, 1000.0, { { 0.5, -23.0 } });
    for (std::size_t n = 1000; n < 1100; ++n)
    {
        signal.left[n] = std::numeric_limits<float>::quiet_NaN();
        signal.right[n] = std::numeric_limits<float>::infinity();
    }
    signal.append (toneSegments (48000.0, 1000.0, { { 7.0, -23.0 } }));
    LvlsProcessor meter;
    meter.prepare (48000.0, 512);
    feed (meter, signal, 512, allRealtime(), 1000.0f);
    const auto r = meter.readRecord();
    EXPECT_NEAR (r[rec::momentary], -23.0, 0.1);
    EXPECT_NEAR (r[rec::shortTerm], -23.0, 0.1);
    EXPECT_NEAR (r[rec::rms], -23.0, 0.05);
    EXPECT_NEAR (r[rec::decayingPeak], -23.0, 0.1);
    EXPECT_NEAR (r[rec::positiveEnergy], 50.0, 0.5);
}

// A smooth signal with equal sides, its stereo blocks separated by mono blocks: the meter must not
// see a jump in the right channel where a stereo block follows mono ones, so the held true peaks
// stay at the signal's own level and the side stays at zero until the next reset.
TEST (LvlsProcessor, StereoBlocksAfterMonoBlocksKeepTheTruePeakMaxima)
{
    constexpr double rate = 48000.0;
    constexpr int block = 480;
    LvlsProcessor meter;
    meter.prepare (rate, block);
    std::vector<float> samples (block);
    std::size_t written = 0;
    for (int b = 0; b < 40; ++b)
    {
        // A slow 2 Hz sine from 0: every block ends far from where the last stereo one did.
        for (std::size_t i = 0; i < samples.size(); ++i, ++written)
            samples[i] = 0.9f * (float) std::sin (2.0 * 3.141592653589793 * 2.0 * (double) written / rate);
        float* channels[] = { samples.data(), samples.data() };
        const bool stereo = b % 10 == 0 || b % 10 == 9;
        const juce::AudioBuffer<float> buffer (channels, stereo ? 2 : 1, block);
        meter.processBlock (buffer, 300.0f, 1000.0f, false, peaksOnly);
    }
    const auto r = meter.readRecord();
    for (int j = 0; j < 3; ++j)
        EXPECT_LE (r[(std::size_t) (rec::maxTruePeak + j)], 0.9f * 1.0001f) << "channel " << j;
    EXPECT_EQ (r[rec::maxTruePeak + 3], 0.0f) << "side of a signal with equal sides";
}

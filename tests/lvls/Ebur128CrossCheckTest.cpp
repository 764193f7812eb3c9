// The meter against libebur128, an independent implementation of BS.1770-4 / Tech 3342, on
// noise, a music-like multitone and tone steps, fed in the same 100 ms blocks.
//
// Tolerances, from where the two legitimately differ:
// - momentary and short-term: same window, same samples; the meter filters in float, libebur128
//   in double: max 0.01 LU, RMS 0.003 LU;
// - integrated: the meter gates on 0.1 LU histogram bins (the relative gate is rounded up to a bin
//   edge), libebur128 on each block: 0.05 LU;
// - loudness range: the meter reads percentiles as 0.1 LU bins: 0.1 LU plus the 0.05 LU gate
//   rounding, 0.15 LU;
// - true peak: different interpolation filters (the meter's half-band FIR cascade, libebur128's
//   polyphase interpolator): 0.2 dB on the multitone and the tone steps. White noise has as much
//   energy in the top octave, where the two filters differ by design, as anywhere else; its rare
//   extreme sample patterns then read up to 1.3 dB apart, so on noise the meter is only checked
//   to read above the sample peak.

#include "LvlsTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace wek::test::lvls;
namespace rec = wek::lvls::rec;

namespace
{
struct Signal
{
    const char* name;
    Stereo (*make) (double rate);
    bool comparesTruePeak;
};

Stereo noiseSignal (double rate) { return noise (rate, 30.0, -20.0, 7); }
Stereo musicSignal (double rate) { return multitone (rate, 45.0, 11); }
Stereo stepSignal (double rate)
{
    return toneSegments (rate, 997.0, { { 6.0, -30.0 }, { 8.0, -18.0 }, { 5.0, -26.0 }, { 7.0, -41.0 }, { 6.0, -12.0 }, { 4.0, -33.0 } });
}

struct Errors
{
    double max = 0.0, sumSquares = 0.0;
    int count = 0;

    void add (double difference)
    {
        max = std::max (max, std::abs (difference));
        sumSquares += difference * difference;
        ++count;
    }
    double rms() const { return count > 0 ? std::sqrt (sumSquares / count) : 0.0; }
};
} // namespace

TEST (Ebur128CrossCheck, ReadingsAgreeWithLibebur128)
{
    const Signal signals[] = { { "noise", noiseSignal, false }, { "multitone", musicSignal, true }, { "tone steps", stepSignal, true } };
    for (const auto rate : { 44100.0, 48000.0 })
    {
        for (const auto& s : signals)
        {
            SCOPED_TRACE (std::string (s.name) + " at " + std::to_string ((int) rate) + " Hz");
            auto signal = s.make (rate);
            Ebur128 reference (rate, EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK);
            wek::lvls::LvlsProcessor meter;
            const auto block = (int) std::llround (rate * 0.1);
            meter.prepare (rate, block);

            Errors momentary, shortTerm;
            feed (meter, signal, block, allRealtime(), 300.0f, 1000.0f, [&] (std::size_t done) {
                reference.add (signal, done - (std::size_t) std::min<std::size_t> (done, (std::size_t) block),
                               std::min<std::size_t> (done, (std::size_t) block));
                if ((double) done / rate < 3.0)
                    return;
                const auto record = meter.readRecord();
                // Only where a reading is above the display floor; both clamp differently below.
                if (reference.momentary() > -100.0)
                    momentary.add (record[rec::momentary] - reference.momentary());
                if (reference.shortTerm() > -100.0)
                    shortTerm.add (record[rec::shortTerm] - reference.shortTerm());
            });

            const auto record = meter.readRecord();
            EXPECT_GT (momentary.count, 200);
            EXPECT_LE (momentary.max, 0.01);
            EXPECT_LE (momentary.rms(), 0.003);
            EXPECT_LE (shortTerm.max, 0.01);
            EXPECT_LE (shortTerm.rms(), 0.003);
            EXPECT_NEAR (record[rec::integrated], reference.integrated(), 0.05);
            EXPECT_NEAR (record[rec::loudnessRange], reference.range(), 0.15);

            const auto truePeak = std::max (record[rec::maxTruePeak], record[rec::maxTruePeak + 1]);
            if (s.comparesTruePeak)
            {
                EXPECT_NEAR (decibels (truePeak), decibels (reference.truePeak()), 0.2);
            }
            else
            {
                float samplePeak = 0.0f;
                for (std::size_t n = 0; n < signal.size(); ++n)
                    samplePeak = std::max ({ samplePeak, std::abs (signal.left[n]), std::abs (signal.right[n]) });
                EXPECT_GT (truePeak, samplePeak);
            }
        }
    }
}

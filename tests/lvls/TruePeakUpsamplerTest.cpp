/*
 * Checks TruePeakUpsampler against JUCE's dsp::Oversampling built with the same stages, shows that
 * reset leaves no filter history behind, and shows that mono chunks keep the right channel's
 * filters in step. For each case, the input goes to the reference in host-sized blocks. Each block
 * is then cut into chunkLength pieces for the upsampler, one channel at a time, and every
 * upsampled sample is compared at its matching position.
 */
#include "engines/TruePeakUpsampler.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <random>
#include <vector>

using wek::lvls::TruePeakUpsampler;

namespace
{
/** The framework's oversampler with the stages the meter uses at a rate. */
std::unique_ptr<juce::dsp::Oversampling<float>> frameworkOversampler (double rate, int maxBlock)
{
    using Oversampling = juce::dsp::Oversampling<float>;
    // Below 96 kHz two stages are added (factor 4), from 96 kHz up to below 192 kHz one stage
    // (factor 2), and at 192 kHz and above none (factor 1). The test cases expect these factors.
    auto o = std::make_unique<Oversampling> (2);
    if (rate < 192000.0)
    {
        o->clearOversamplingStages();
        // These stage parameters must match the meter's exactly, or the sample-by-sample
        // comparison below fails.
        o->addOversamplingStage (Oversampling::filterHalfBandFIREquiripple, 0.05f, -90.0f, 0.06f, -75.0f);
        if (rate < 96000.0)
            o->addOversamplingStage (Oversampling::filterHalfBandFIREquiripple, 0.1f, -80.0f, 0.12f, -65.0f);
    }
    // The reference is prepared for maxBlock samples, so no block passed to it may be longer.
    o->initProcessing ((size_t) maxBlock);
    return o;
}
} // namespace

// The upsampler must produce the samples of the framework's own oversampler with the same stages,
// for any split of the input into blocks.
TEST (TruePeakUpsampler, MatchesTheFrameworksOversamplerSampleBySample)
{
    struct Case { double rate; int factor; int block; };
    for (const auto c : { Case { 44100.0, 4, 1 }, Case { 48000.0, 4, 100 }, Case { 48000.0, 4, 256 }, Case { 88200.0, 4, 777 },
                          Case { 96000.0, 2, 64 }, Case { 176400.0, 2, 256 }, Case { 192000.0, 1, 50 } })
    {
        SCOPED_TRACE (std::to_string (c.rate) + " Hz in blocks of " + std::to_string (c.block));
        TruePeakUpsampler upsampler (c.rate);
        ASSERT_EQ (upsampler.getOversamplingFactor(), c.factor);
        const int maxBlock = std::max (c.block, 1);
        auto reference = frameworkOversampler (c.rate, maxBlock);
        ASSERT_EQ ((int) reference->getOversamplingFactor(), c.factor);

        // A fixed seed keeps the input the same on every run. Left is full-scale noise and right
        // is a slow sine plus a little noise, so the two channels clearly differ.
        std::mt19937 random (17);
        std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
        std::vector<float> left (6000), right (6000);
        for (size_t n = 0; n < left.size(); ++n)
        {
            left[n] = uniform (random);
            right[n] = 0.5f * std::sin (0.01f * (float) n) + 0.1f * uniform (random);
        }

        double maxError = 0.0, sumSquares = 0.0;
        std::size_t count = 0;
        // Holds one chunk's output: chunkLength input samples times the factor.
        std::vector<float> ours ((size_t) (TruePeakUpsampler::chunkLength * c.factor));
        for (size_t start = 0; start < left.size(); start += (size_t) c.block)
        {
            const auto n = std::min ((size_t) c.block, left.size() - start);
            const float* channels[] = { left.data() + start, right.data() + start };
            const auto up = reference->processSamplesUp (juce::dsp::AudioBlock<const float> (channels, 2, n));
            for (int channel = 0; channel < 2; ++channel)
            {
                // Upsampled sample i of the piece starting at input offset done sits at done ×
                // factor + i in the reference block.
                for (size_t done = 0; done < n; done += TruePeakUpsampler::chunkLength)
                {
                    const auto m = std::min ((size_t) TruePeakUpsampler::chunkLength, n - done);
                    upsampler.process (channel, channels[channel] + done, (int) m, ours.data());
                    for (size_t i = 0; i < m * (size_t) c.factor; ++i)
                    {
                        const double e = ours[i] - up.getSample (channel, (int) (done * (size_t) c.factor + i));
                        maxError = std::max (maxError, std::abs (e));
                        sumSquares += e * e;
                        ++count;
                    }
                }
            }
        }
        // Every output sample was compared: 6000 × 2 × factor, which is 48000 at factor 4.
        EXPECT_EQ (count, left.size() * 2 * (size_t) c.factor);
        // Small tolerances allow for float rounding differences while still requiring the same
        // filter arithmetic.
        EXPECT_LE (maxError, 1e-6);
        EXPECT_LE (std::sqrt (sumSquares / (double) count), 1e-7);
    }
}

TEST (TruePeakUpsampler, ResetClearsTheHistory)
{
    TruePeakUpsampler upsampler (48000.0);
    std::vector<float> loud (256, 0.9f), silence (256, 0.0f), out (1024);
    // A loud constant fills the filter history first, so any residue left after reset would show
    // up as nonzero output from silence.
    upsampler.process (0, loud.data(), 256, out.data());
    upsampler.reset();
    upsampler.process (0, silence.data(), 256, out.data());
    for (const auto x : out)
        ASSERT_EQ (x, 0.0f);

    // After reset and silence, all four measured peaks must be exactly zero.
    std::array<float, 4> peaks {};
    upsampler.measurePeaks (silence.data(), silence.data(), 256, peaks);
    EXPECT_EQ (peaks, (std::array<float, 4> {}));
}

// A mono chunk is a stereo chunk whose right channel is its left: whatever mix of mono and stereo
// chunks arrives, the peaks must be those of the same signal fed as stereo throughout. The right
// channel's filters must therefore see the mono chunks too, or a stereo chunk after them starts
// from the last stereo chunk's samples.
TEST (TruePeakUpsampler, MonoChunksAdvanceTheRightChannelLikeStereoChunksWithEqualSides)
{
    struct Chunk { bool stereo; int length; };
    // Lengths are mixed (odd, tiny and larger than 512) and alternate between mono and stereo
    // chunks.
    const std::array<Chunk, 9> chunks { { { true, 300 }, { false, 256 }, { false, 7 }, { true, 100 }, { false, 40 },
                                          { true, 513 }, { false, 1000 }, { true, 256 }, { false, 5 } } };
    for (const auto rate : { 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        TruePeakUpsampler mixed (rate), stereo (rate);
        std::mt19937 random (23);
        std::uniform_real_distribution<float> uniform (-0.8f, 0.8f);
        for (std::size_t c = 0; c < chunks.size(); ++c)
        {
            const auto n = (std::size_t) chunks[c].length;
            std::vector<float> left (n), right (n);
            for (std::size_t i = 0; i < n; ++i)
            {
                left[i] = uniform (random);
                // Mono chunks use fewer random draws, but both upsamplers get identical samples
                // because right equals left.
                right[i] = chunks[c].stereo ? uniform (random) : left[i];
            }
            std::array<float, 4> ours {}, expected {};
            // The mixed upsampler gets nullptr for the right channel on mono chunks, while the
            // stereo one gets the explicit copy. Exact equality is expected because both run the
            // same arithmetic on the same data.
            mixed.measurePeaks (left.data(), chunks[c].stereo ? right.data() : nullptr, (int) n, ours);
            stereo.measurePeaks (left.data(), right.data(), (int) n, expected);
            EXPECT_EQ (ours, expected) << "chunk " << c << (chunks[c].stereo ? " (stereo)" : " (mono)");
        }
    }
}

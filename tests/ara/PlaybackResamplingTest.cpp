/*
 * Checks that the renderer resamples regions and host takes to match a double-precision
 * RegionModel, at several rates, steps and channel counts. compare walks a rendered channel sample
 * by sample and asks the model for each sample with the start of the block that holds it, which
 * allows for a model output that depends on where each block begins. The tests also cover the
 * window capacity, overlapping regions summing, failure when a take needs more window than there
 * is, silence while the transport is stopped, direct reads in offline rendering, replaced source
 * samples and a wide read-ahead.
 */
#include "PlaybackTestSupport.h"
#include "support/AudioThreadGuard.h"

#include <gtest/gtest.h>

#include <array>

using wek::test::PlaybackRig;
using wek::test::RegionModel;
using wek::test::playhead;

namespace
{
constexpr double pi = 3.14159265358979323846;

/** Maximum and RMS difference of one rendered channel from a model over [from, to). */
struct ErrorBounds
{
    // rms holds the sum of squared differences until the end of compare.
    double maximum = 0.0, rms = 0.0;
};

// model is called as model(spanStart, t), with t the absolute output sample.
template <typename Model>
ErrorBounds compare (const juce::AudioBuffer<float>& rendered, int channel, std::int64_t renderStart, int blockSize, Model&& model)
{
    ErrorBounds e;
    for (int i = 0; i < rendered.getNumSamples(); ++i)
    {
        const auto t = renderStart + i;
        // This assumes the render started on a block boundary. For example, with renderStart 4800,
        // blocks of 512 and i = 600, t = 5400 and spanStart = 5400 - 88 = 5312.
        const auto spanStart = t - (i % blockSize);
        const auto diff = std::abs ((double) rendered.getSample (channel, i) - model (spanStart, t));
        e.maximum = std::max (e.maximum, diff);
        e.rms += diff * diff;
    }
    e.rms = std::sqrt (e.rms / rendered.getNumSamples());
    return e;
}
} // namespace

TEST (PlaybackResampling, SineAt44k1PlaysAtItsFrequencyAndLevelInA48kRender)
{
    PlaybackRig rig;
    constexpr double frequency = 1000.0, amplitude = 0.5;
    // A 1 s source at 44.1 kHz; channel c shifts the phase by c radians, which does not change the
    // level being measured.
    const auto samples = rig.addAssignedRegion (wek::test::functionSource ("sine", 44100.0, 44100, 2, [] (int c, int i)
                                                                            { return amplitude * std::sin (2.0 * pi * frequency * i / 44100.0 + c); }),
                                                0.0, 1.0);
    rig.prepare (48000.0, 512);

    constexpr std::int64_t start = 4800;
    // 9600 samples at 48 kHz are 0.2 s, a whole number of 1 kHz periods, so the sine and cosine
    // sums below separate cleanly.
    constexpr int length = 9600; // 200 periods at 48 kHz
    const auto rendered = rig.renderRange (start, length, 512);

    for (int c = 0; c < 2; ++c)
    {
        SCOPED_TRACE (c);
        // Fit a 1 kHz sinusoid at the output rate: its level is the source's, and nothing else is left.
        double sine = 0.0, cosine = 0.0;
        for (int i = 0; i < length; ++i)
        {
            // The phase is taken at output time. With the region at playback 0, output sample t
            // plays source time t / 48000 s.
            const auto w = 2.0 * pi * frequency * (double) (start + i) / 48000.0;
            sine += rendered.getSample (c, i) * std::sin (w);
            cosine += rendered.getSample (c, i) * std::cos (w);
        }
        // Scaling by 2 / length turns the sums into the fitted amplitudes; their hypot is the
        // level, compared in dB with the source amplitude.
        sine *= 2.0 / length;
        cosine *= 2.0 / length;
        EXPECT_NEAR (20.0 * std::log10 (std::hypot (sine, cosine) / amplitude), 0.0, 0.1);

        double residual = 0.0;
        for (int i = 0; i < length; ++i)
        {
            const auto w = 2.0 * pi * frequency * (double) (start + i) / 48000.0;
            // What remains after the fitted sine is subtracted must have an RMS below 5e-4.
            const auto r = rendered.getSample (c, i) - (sine * std::sin (w) + cosine * std::cos (w));
            residual += r * r;
        }
        EXPECT_LT (std::sqrt (residual / length), 1e-3 * amplitude) << "another frequency or distortion in the output";

        // The fields are samples, count, source rate, output rate, playback start and duration,
        // then source start and duration in modification time.
        RegionModel model { samples.getReadPointer (c), samples.getNumSamples(), 44100.0, 48000.0, 0.0, 1.0, 0.0, 1.0 };
        const auto error = compare (rendered, c, start, 512, [&] (auto a, auto t) { return model.at (a, t); });
        EXPECT_LT (error.maximum, 2e-6);
        EXPECT_LT (error.rms, 5e-7);
    }
}

TEST (PlaybackResampling, EveryLevelAndStepMatchesTheDoublePrecisionModel)
{
    struct Case
    {
        const char* name;
        // The step is sourceRate / outputRate × durationInModificationTime / 0.5. For example,
        // 48000 / 44100 × 1 ≈ 1.088, and 1 × 2.0 / 0.5 = 4.
        double sourceRate, outputRate, durationInModificationTime; // playback duration 0.5 s
        int expectedLevel;
        int channels;
    };
    const std::array<Case, 5> cases { {
        { "48k source at 44.1k: step 1.088", 48000.0, 44100.0, 0.5, 1, 2 },
        { "stretched to twice its length: step 0.5", 48000.0, 48000.0, 0.25, 0, 2 },
        { "four times faster: step 4", 48000.0, 48000.0, 2.0, 8, 2 },
        { "twice faster, mono: step 2", 48000.0, 48000.0, 1.0, 4, 1 },
        { "mono at the output rate: direct", 48000.0, 48000.0, 0.5, 0, 1 },
    } };

    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.name);
        // The expected level for each step is checked before anything renders.
        EXPECT_EQ (wek::offline::BandlimitedResampler::levelForStep (k.sourceRate / k.outputRate * k.durationInModificationTime / 0.5),
                   k.expectedLevel);

        PlaybackRig rig;
        const auto samples = rig.addAssignedRegion (wek::test::functionSource ("s", k.sourceRate, (int) k.sourceRate * 3, k.channels, [] (int c, int i)
                                                                               { return 0.3 * std::sin (0.013 * i * (c + 1)) + 0.2 * std::sin (0.31 * i + c); }),
                                                    0.25, 0.5, 0.1, k.durationInModificationTime);
        rig.prepare (k.outputRate, 256);

        // From before the region's start to past its end: silence, region, silence.
        const auto first = (std::int64_t) (0.2 * k.outputRate);
        // Renders 0.2 s to 0.8 s, around the region's 0.25 s to 0.75 s: silence, region, silence.
        const auto rendered = rig.renderRange (first, (int) (0.6 * k.outputRate), 256);
        for (int c = 0; c < 2; ++c)
        {
            // A mono source plays on both channels.
            RegionModel model { samples.getReadPointer (std::min (c, k.channels - 1)), samples.getNumSamples(), k.sourceRate, k.outputRate,
                                0.25, 0.5, 0.1, k.durationInModificationTime };
            // The span start is clamped to no earlier than the model's first sample, for the block
            // that straddles the region's start.
            const auto error = compare (rendered, c, first, 256, [&] (auto a, auto t) { return model.at (std::max (a, model.firstSample()), t); });
            EXPECT_LT (error.maximum, 2e-6) << "channel " << c;
            EXPECT_LT (error.rms, 5e-7) << "channel " << c;
        }
        // Rendered offset 0.1 s is absolute 0.3 s, inside the region, and must be audible.
        EXPECT_GT (rendered.getMagnitude (1, (int) (0.1 * k.outputRate), 256), 0.1f);
    }
}

TEST (PlaybackResampling, EightOverlappingRegionsAddUp)
{
    PlaybackRig rig;
    std::vector<RegionModel> models;
    std::vector<juce::AudioBuffer<float>> signals;
    signals.reserve (8);
    for (int k = 0; k < 8; ++k)
    {
        const auto rate = k % 2 == 0 ? 48000.0 : 44100.0;
        // Starts staggered by 10 ms, stretches from 0.5 to 3.
        const auto start = 0.1 + 0.01 * k, stretch = 0.5 + 2.5 * k / 7.0;
        // Each source is 2 s long. Region k plays 0.3 s and reads 0.3 × stretch s of the source
        // from 0.05k s; stretch runs from 0.5 for k = 0 to 3 for k = 7.
        signals.push_back (rig.addAssignedRegion (wek::test::functionSource ("s" + std::to_string (k), rate, (int) rate * 2, 2, [k] (int c, int i)
                                                                             { return 0.1 * std::sin (0.002 * (k + 1) * i + c + k) + 0.02 * std::sin (0.7 * i); }),
                                                  start, 0.3, 0.05 * k, 0.3 * stretch));
        // The samples pointer stays null here and is set for each channel before comparing.
        models.push_back ({ nullptr, signals.back().getNumSamples(), rate, 48000.0, start, 0.3, 0.05 * k, 0.3 * stretch });
    }
    // The window capacity is fixed at prepare from the steepest step, region 7 at 44.1 kHz
    // stretched 3 times: 3 × 44100 / 48000 × 512 = 1411.2, rounded up to 1412, plus 132, giving
    // 1544.
    rig.prepare (48000.0, 512);
    // The window is sized for the steepest region (step 3 x 44.1 / 48), so nothing fails for want of room.
    EXPECT_EQ (rig.renderer().getWindowCapacity(), (int) std::ceil (3.0 * 44100.0 / 48000.0 * 512) + 132);

    const std::int64_t first = 4600;
    // 4600 to 14200 spans all eight starts (0.10 to 0.17 s) and lies before any of them ends (0.40
    // s onwards), so every region sounds in the window.
    const auto rendered = rig.renderRange (first, 9600, 512);
    for (int c = 0; c < 2; ++c)
    {
        for (size_t k = 0; k < models.size(); ++k)
            models[k].samples = signals[k].getReadPointer (c);
        const auto error = compare (rendered, c, first, 512, [&] (auto a, auto t)
                                    {
                                        double sum = 0.0;
                                        for (const auto& m : models)
                                            sum += m.at (std::max (a, m.firstSample()), t);
                                        return sum;
                                    });
        // Eight regions are summed, so the bounds are looser than for one region.
        EXPECT_LT (error.maximum, 1e-5) << c;
        EXPECT_LT (error.rms, 2e-6) << c;
    }

    // Eight resampled regions in one block, under the audio-thread guard.
    juce::AudioBuffer<float> block (2, 512);
    // Rendered buffered first, so that the guarded block reads what the reader thread has filled
    // in.
    rig.renderBuffered (block, 9000);
    bool ok = false;
    EXPECT_REALTIME_SAFE (ok = rig.renderer().processBlock (block, juce::AudioProcessor::Realtime::yes, playhead (9000, true)));
    EXPECT_TRUE (ok);
}

TEST (PlaybackResampling, HostTakesPlayAtTheirRateAndGainAndAStepBeyondTheWindowFails)
{
    PlaybackRig rig;
    auto spec = wek::test::sourceSpec ("src", 96000, 0.0, 44100.0);
    const juce::AudioBuffer<float> samples (spec.samples);
    auto* source = rig.host.addAudioSource (std::move (spec));
    rig.bind();
    rig.prepare (48000.0, 256);

    using Take = wek::offline::PlaybackRenderer::RtTake;
    auto takes = std::make_shared<wek::offline::PlaybackRenderer::RtTakeList>();
    // Take fields are source, start, length, source offset, rate and gain.
    takes->push_back (Take { source, 0.0, 1.0, 0.2, 1.05, 0.5 }); // 5 % faster from source second 0.2, half gain
    rig.renderer().publishHostTakes (takes);

    const std::int64_t first = 2400;
    const auto rendered = rig.renderRange (first, 2048, 256);
    for (int c = 0; c < 2; ++c)
    {
        // A take is a region starting at its start, at step rate x source rate / output rate.
        RegionModel model { samples.getReadPointer (c), samples.getNumSamples(), 44100.0, 48000.0, 0.0, 1.0, 0.2, 1.05 };
        const auto error = compare (rendered, c, first, 256, [&] (auto a, auto t) { return 0.5 * model.at (a, t); });
        EXPECT_LT (error.maximum, 2e-6) << c;
    }

    // Twice faster needs a window of two blocks; the capacity holds one block and the taps (takes do
    // not size the window).
    takes = std::make_shared<wek::offline::PlaybackRenderer::RtTakeList>();
    // Rate 2 at 44.1 into 48 kHz is a step of 1.8375, about 471 source samples for a 256-sample
    // block, more than the window sized at prepare without regions.
    takes->push_back (Take { source, 0.0, 1.0, 0.0, 2.0, 1.0 });
    rig.renderer().publishHostTakes (takes);
    juce::AudioBuffer<float> block (2, 256);
    block.clear();
    block.setSample (0, 0, 0.75f);
    // The buffered render reports failure, and the marker sample shows the host's buffer was left
    // untouched.
    EXPECT_FALSE (rig.renderBuffered (block, 2400));
    EXPECT_EQ (block.getSample (0, 0), 0.75f) << "a failed block leaves the output as the host gave it";
}

TEST (PlaybackResampling, StoppedTransportIsSilentAndOfflineRenderingReadsDirectly)
{
    PlaybackRig rig;
    const auto samples = rig.addAssignedRegion (wek::test::sourceSpec ("src", 48000 * 20, 0.0, 44100.0), 0.0, 20.0);
    rig.prepare (48000.0, 512);

    juce::AudioBuffer<float> block (2, 512);
    // The block is zeroed with a marker at channel 1, sample 100; getMagnitude covers every
    // channel, so the stopped block must clear the marker too.
    block.applyGain (0.0f);
    block.setSample (1, 100, 0.5f);
    EXPECT_TRUE (rig.renderer().processBlock (block, juce::AudioProcessor::Realtime::yes, playhead (24000, false)));
    EXPECT_EQ (block.getMagnitude (0, 512), 0.0f);

    // Far from anything buffered, an offline render falls back to the direct reader and still plays.
    const std::int64_t far = 48000 * 15;
    // Realtime::no lets the renderer read directly when nothing is buffered at 15 s.
    ASSERT_TRUE (rig.renderer().processBlock (block, juce::AudioProcessor::Realtime::no, playhead (far, true)));
    RegionModel model { samples.getReadPointer (0), samples.getNumSamples(), 44100.0, 48000.0, 0.0, 20.0, 0.0, 20.0 };
    // With the span starting at far, each sample must match the 44.1 kHz model within 2e-6.
    for (int i = 0; i < 512; ++i)
        ASSERT_NEAR (block.getSample (0, i), model.at (far, far + i), 2e-6) << i;
}

TEST (PlaybackResampling, ReplacedSamplesPlayAfterTheEdit)
{
    // The host replaces a source's samples (an offline edit): its readers stop for good, so the
    // renderer must read the new samples through new ones.
    PlaybackRig rig;
    rig.addAssignedRegion (wek::test::functionSource ("s", 48000.0, 48000, 2, [] (int, int) { return 0.25; }), 0.0, 1.0);
    auto* source = rig.host.getDocument().getAudioSources().front();
    rig.prepare (48000.0, 256);
    juce::AudioBuffer<float> block (2, 256);
    ASSERT_TRUE (rig.renderBuffered (block, 4800));
    EXPECT_EQ (block.getSample (1, 10), 0.25f);

    juce::AudioBuffer<float> replaced (2, 48000);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (replaced.getWritePointer (c), -0.5f, 48000);
    // After the replacement, the next buffered render must play -0.5 from the first sample of the
    // block to the last.
    rig.host.replaceSamples (source, replaced);
    ASSERT_TRUE (rig.renderBuffered (block, 4800));
    EXPECT_EQ (block.getSample (0, 0), -0.5f);
    EXPECT_EQ (block.getSample (1, 255), -0.5f);
}

TEST (PlaybackResampling, ReadAheadHoldsTheWidestWindow)
{
    // At 8 kHz in blocks of 2048, an eight-times faster region reads 16 k source samples a block:
    // more than two seconds of buffering would hold ahead of the read position.
    PlaybackRig rig;
    // A 4 s region that reads 32 s of modification time is a step of 8: each 2048-sample block
    // reads 16384 source samples.
    const auto samples = rig.addAssignedRegion (wek::test::sourceSpec ("s", 8000 * 40, 0.0, 8000.0), 0.0, 4.0, 0.0, 32.0);
    rig.prepare (8000.0, 2048);
    const auto rendered = rig.renderRange (4000, 4096, 2048, 2, 8 * 2048 + 200);
    RegionModel model { samples.getReadPointer (0), samples.getNumSamples(), 8000.0, 8000.0, 0.0, 4.0, 0.0, 32.0 };
    // Only channel 0 is checked against the model.
    const auto error = compare (rendered, 0, 4000, 2048, [&] (auto a, auto t) { return model.at (a, t); });
    EXPECT_LT (error.maximum, 2e-6);
}

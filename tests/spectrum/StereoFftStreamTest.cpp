/*
 * Tests StereoFftStream and its static helpers. The helpers cover: how a requested FFT size maps
 * to a size index, how overlap maps to a hop, and how an averaging time maps to a smoothing
 * coefficient. Windows are compared with reference shapes, and frames with a brute-force windowed
 * DFT of the newest N samples. Further tests show that frame times depend only on the hop, and
 * that configure restarts the stream on a size or window change but only recounts on a hop change.
 * Pushing is checked under the realtime check, and JUCE's FFT is checked against FFTW bit for bit.
 */
#include "engines/FftwPlans.h"
#include "engines/StereoFftStream.h"
#include "spectrum/DftOracle.h"
#include "spectrum/RealtimeCheck.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include <fftw3.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
using wek::fft::StereoFftStream;

// Uniform in [-amplitude, amplitude), seeded so that each test is reproducible.
std::vector<float> noise (std::size_t count, int seed, float amplitude = 1.0f)
{
    juce::Random random (seed);
    std::vector<float> samples (count);
    for (auto& s : samples)
        s = amplitude * (random.nextFloat() * 2.0f - 1.0f);
    return samples;
}

// Rounds up to the next supported size and clamps to indices 0 to 5. So 513 gives index 1, 2000
// gives index 2, and anything at or below 512, negative sizes included, gives index 0.
TEST (StereoFftStream, SizeIndexOfRequestedFftSizeRoundsUp)
{
    struct Case { int fftSize, index; };
    for (const auto c : std::array<Case, 12> { { { -5, 0 }, { 0, 0 }, { 512, 0 }, { 513, 1 }, { 1024, 1 }, { 2000, 2 },
                                                  { 2048, 2 }, { 4096, 3 }, { 4097, 4 }, { 8192, 4 }, { 16384, 5 }, { 1 << 20, 5 } } })
        EXPECT_EQ (StereoFftStream::sizeIndexForFftSize (c.fftSize), c.index) << c.fftSize;
}

// The hop is N × (1 − overlap), rounded, with overlap limited to the range 0 to 0.95. For example,
// 0.99 on 2048 acts as 0.95, giving 102.4 → 102. A negative overlap acts as 0, giving 2048. NaN
// acts as the maximum.
TEST (StereoFftStream, OverlapHopFollowsTheOverlapFraction)
{
    struct Case { int fftSize; float overlap; int hop; };
    for (const auto c : std::array<Case, 9> { { { 2048, 0.75f, 512 }, { 2048, 0.99f, 102 }, { 2048, -1.0f, 2048 },
                                                 { 2048, 0.0f, 2048 }, { 2048, 0.5f, 1024 }, { 512, 0.95f, 26 },
                                                 { 16384, 0.75f, 4096 }, { 1000, 0.9995f, 50 },
                                                 { 2048, std::nanf (""), 102 } } })
        EXPECT_EQ (StereoFftStream::overlapHop (c.fftSize, c.overlap), c.hop) << c.fftSize << " " << c.overlap;
    // Exact halves round to even.
    EXPECT_EQ (StereoFftStream::overlapHop (5, 0.5f), 2);
    // 5 × 0.5 = 2.5 rounds to 2, and 7 × 0.5 = 3.5 rounds to 4.
    EXPECT_EQ (StereoFftStream::overlapHop (7, 0.5f), 4);
}

// The coefficient is 0.01^(hop / samples in the averaging time). For example, 500 ms at 51200 Hz
// is 25600 samples. Times are limited to 20 ms to 10 s, and a non-positive sample rate gives 0.
TEST (StereoFftStream, AveragingCoefficientLeavesOnePercentAfterTheTime)
{
    struct Case { int hop; double rate; float ms; double expected; };
    for (const auto c : std::array<Case, 5> { { { 128, 51200.0, 500.0f, std::pow (0.01, 128.0 / 25600.0) },
                                                 { 512, 48000.0, 5.0f, std::pow (0.01, 512.0 / 960.0) },        // 5 ms acts as 20
                                                 { 512, 48000.0, 60000.0f, std::pow (0.01, 512.0 / 480000.0) }, // 60 s acts as 10
                                                 { 512, 0.0, 500.0f, 0.0 },
                                                 { 512, -3.0, 500.0f, 0.0 } } })
        EXPECT_NEAR (StereoFftStream::averagingCoefficient (c.hop, c.rate, c.ms), c.expected, 2.0e-6) << c.hop << " " << c.ms;
}

// For each supported size: the Hann window matches its reference to 1e-7, and the Gaussian matches
// within float precision. The Hann gain equals its coherent gain, while the Gaussian reports a
// gain of 1. The Gaussian's first sample lies about 200 dB below its centre.
TEST (StereoFftStream, WindowsHaveTheirDefinedShapeAndGain)
{
    StereoFftStream stream;
    for (int i = 0; i < StereoFftStream::numSizes; ++i)
    {
        const auto n = StereoFftStream::supportedFftSizes[(size_t) i];
        const auto hann = wek::test::hannWindow (n);
        const auto gaussian = wek::test::gaussianWindow (n);
        wek::test::ErrorBounds hannError, gaussianError;
        for (int j = 0; j < n; ++j)
        {
            hannError.add (stream.getWindow (i, StereoFftStream::hann)[j] - hann[(size_t) j]);
            gaussianError.add (stream.getWindow (i, StereoFftStream::gaussian)[j] - gaussian[(size_t) j]);
        }
        EXPECT_LT (hannError.maximum, 1.0e-7) << n;
        EXPECT_LT (gaussianError.maximum, 2.0e-5) << n; // the window is defined in float
        EXPECT_LT (gaussianError.rms(), 2.0e-6) << n;
        EXPECT_NEAR (stream.getWindowGain (i, StereoFftStream::hann), wek::test::coherentGain (hann), 1.0e-7) << n;
        EXPECT_EQ (stream.getWindowGain (i, StereoFftStream::gaussian), 1.0f);
        // The Gaussian ends about 200 dB below its centre.
        const auto ends = 20.0 * std::log10 (stream.getWindow (i, StereoFftStream::gaussian)[0]
                                              / stream.getWindow (i, StereoFftStream::gaussian)[n / 2]);
        EXPECT_NEAR (ends, -200.0, 1.0) << n;
    }
}

/** Frames of a stream fed with a known signal, compared with a brute-force DFT of the same samples. */
TEST (StereoFftStream, FramesMatchTheDftOfTheNewestWindowedSamples)
{
    for (int sizeIndex = 0; sizeIndex < StereoFftStream::numSizes; ++sizeIndex)
        for (const auto kind : { StereoFftStream::hann, StereoFftStream::gaussian })
        {
            const auto n = StereoFftStream::supportedFftSizes[(size_t) sizeIndex];
            SCOPED_TRACE (testing::Message() << "N " << n << " window " << kind);
            auto stream = std::make_unique<StereoFftStream>();
            // A hop of N/2 + 3 does not divide N, so frame ends never fall on multiples of N.
            const auto hop = n / 2 + 3;
            stream->configure (sizeIndex, hop, kind);

            // More than a ring's worth in one call: the copy wraps in the ring.
            const auto total = (size_t) (n + 3 * hop + 20000);
            const auto left = noise (total, 1 + sizeIndex), right = noise (total, 100 + sizeIndex, 0.5f);
            const auto window = kind == StereoFftStream::hann ? wek::test::hannWindow (n) : wek::test::gaussianWindow (n);

            std::vector<int> ends;
            stream->push (left.data(), right.data(), (int) total, [&] (int consumed)
            {
                ends.push_back (consumed);
                // Only the first two frames and the last one are compared.
                if (ends.size() > 2 && consumed + hop <= (int) total)
                    return; // the brute-force DFT is slow for large N: check the first two and the last frames
                // Each frame covers the N samples that end at `consumed`.
                const auto start = (size_t) consumed - (size_t) n;
                for (const auto& [frame, samples] : { std::pair { stream->getFrameLeft(), &left }, std::pair { stream->getFrameRight(), &right } })
                {
                    // For N above 2048, only every 7th bin is computed and compared.
                    const auto step = (size_t) (n > 2048 ? 7 : 1);
                    const auto expected = wek::test::windowedDft (*samples, start, window, step);
                    wek::test::ErrorBounds error;
                    for (int k = 0; k <= n / 2; k += (int) step)
                    {
                        error.add (frame[2 * k] - expected[(size_t) k].real());
                        error.add (frame[2 * k + 1] - expected[(size_t) k].imag());
                    }
                    // Relative to the frame's energy scale sqrt (N) of unit noise.
                    EXPECT_LT (error.maximum / std::sqrt ((double) n), 2.0e-5);
                    EXPECT_LT (error.rms() / std::sqrt ((double) n), 3.0e-6);
                }
            });

            ASSERT_FALSE (ends.empty());
            // The first frame ends at the first hop multiple holding N samples. For example, N =
            // 512 with hop 259 gives 2 × 259 = 518.
            EXPECT_EQ (ends.front(), hop * ((n + hop - 1) / hop)); // the first hop boundary with N samples in
            for (size_t i = 1; i < ends.size(); ++i)
                EXPECT_EQ (ends[i] - ends[i - 1], hop);
        }
}

// Size index 1 (N = 1024) with a hop of 300, fed in blocks of 1 to 4096 samples. The absolute
// frame positions must come out identical for every block size.
TEST (StereoFftStream, FrameTimesDoNotDependOnTheBlockSize)
{
    const auto signal = noise (20000, 3);
    std::vector<std::vector<int>> framePositions;
    for (const auto blockSize : { 1, 250, 512, 4096 })
    {
        StereoFftStream stream;
        stream.configure (1, 300, StereoFftStream::hann);
        std::vector<int> positions;
        std::vector<float> firstBins;
        for (int start = 0; start < (int) signal.size(); start += blockSize)
        {
            const auto count = std::min (blockSize, (int) signal.size() - start);
            stream.push (signal.data() + start, signal.data() + start, count, [&] (int consumed)
            {
                positions.push_back (start + consumed);
                firstBins.push_back (stream.getFrameLeft()[10]);
            });
        }
        framePositions.push_back (positions);
        EXPECT_EQ (positions.front(), 1200) << blockSize; // 4 hops of 300 hold the first 1024 samples
    }
    for (size_t i = 1; i < framePositions.size(); ++i)
        EXPECT_EQ (framePositions[i], framePositions[0]);
}

TEST (StereoFftStream, ConfigureRestartsOnSizeOrWindowAndRecountsOnHop)
{
    StereoFftStream stream;
    EXPECT_EQ (stream.getSizeIndex(), -1);
    int frames = 0;
    const auto count = [&] (int) { ++frames; };
    const auto signal = noise (8192, 4);

    // Unconfigured: nothing is taken.
    stream.push (signal.data(), signal.data(), 100, count);
    // An unconfigured stream consumes nothing, so its write index stays at 0.
    EXPECT_EQ (stream.getWriteIndex(), 0);

    stream.configure (0, 128, StereoFftStream::hann);
    stream.push (signal.data(), signal.data(), 511, count);
    EXPECT_EQ (frames, 0); // no frame before N samples
    stream.push (signal.data(), signal.data(), 1, count);
    EXPECT_EQ (frames, 1);

    // A new hop alone: the fill stays, the hop count restarts.
    stream.push (signal.data(), signal.data(), 50, count);
    // After 512 + 50 samples, the fill stays at 512, which is all of N. Only the hop count
    // restarts, so 64 more samples give the next frame.
    stream.configure (0, 64, StereoFftStream::hann);
    EXPECT_EQ (stream.getFilled(), 512);
    EXPECT_EQ (stream.getSamplesSinceHop(), 0);
    stream.push (signal.data(), signal.data(), 64, count);
    EXPECT_EQ (frames, 2);

    // The same settings again change nothing.
    stream.push (signal.data(), signal.data(), 10, count);
    // Identical settings keep the 10 samples already counted toward the hop.
    stream.configure (0, 64, StereoFftStream::hann);
    EXPECT_EQ (stream.getSamplesSinceHop(), 10);

    // A new window or size restarts: N new samples are needed.
    for (const auto [size, kind] : { std::pair { 0, (int) StereoFftStream::gaussian }, std::pair { 1, (int) StereoFftStream::gaussian } })
    {
        // A new window, and then a new size, each empty the stream, so a full N samples are needed
        // again.
        stream.configure (size, 64, kind);
        EXPECT_EQ (stream.getFilled(), 0);
        const auto before = frames;
        const auto n = StereoFftStream::supportedFftSizes[(size_t) size];
        stream.push (signal.data(), signal.data(), n - 1, count);
        EXPECT_EQ (frames, before);
        stream.push (signal.data(), signal.data(), 1, count);
        EXPECT_EQ (frames, before + 1);
    }

    // clear returns the stream to its unconfigured state.
    stream.clear();
    EXPECT_EQ (stream.getSizeIndex(), -1);
    EXPECT_EQ (stream.getHop(), -1);
    EXPECT_EQ (stream.getWriteIndex(), 0);
    EXPECT_EQ (stream.getFilled(), 0);
}

TEST (StereoFftStream, SingleChannelBufferFeedsBothSides)
{
    StereoFftStream stream;
    stream.configure (0, 512, StereoFftStream::hann);
    const auto signal = noise (512, 5);
    juce::AudioBuffer<float> mono (1, 512);
    mono.copyFrom (0, 0, signal.data(), 512);
    int frames = 0;
    // A one-channel buffer feeds both sides, so the 514 floats (257 interleaved bins for N = 512)
    // must match exactly.
    stream.push (mono, [&] (int)
    {
        ++frames;
        for (int i = 0; i < 514; ++i)
            ASSERT_EQ (stream.getFrameLeft()[i], stream.getFrameRight()[i]);
    });
    EXPECT_EQ (frames, 1);
}

TEST (StereoFftStream, PushingAllocatesNothing)
{
    auto stream = std::make_unique<StereoFftStream>();
    const auto signal = noise (40000, 6);
    for (int sizeIndex = 0; sizeIndex < StereoFftStream::numSizes; ++sizeIndex)
        wek::test::runRealtimeChecked ([&]
        {
            // The window kind alternates between 0 and 1 with the size index. Configure, push and
            // clear all run inside the checked body.
            stream->configure (sizeIndex, 100 + sizeIndex, sizeIndex % 2);
            stream->push (signal.data(), signal.data(), (int) signal.size(), [] (int) {});
            stream->clear();
        });
}

/** The build routes juce::dsp::FFT to FFTW: its real transform equals FFTW's bit for bit when
    planned the way JUCE plans it (estimate, unaligned). JUCE's own fallback would differ. */
TEST (StereoFftStream, JuceFftRunsOnFftw)
{
    // Compares JUCE's real forward transform with an FFTW r2c plan made with FFTW_ESTIMATE and
    // FFTW_UNALIGNED, for N = 1024. The comparison covers n + 2 interleaved floats, which are the
    // 513 complex bins.
    constexpr int order = 10, n = 1 << order;
    juce::dsp::FFT fft (order);
    const auto signal = noise (n, 7);
    std::vector<float> juceData (2 * n, 0.0f);
    std::copy (signal.begin(), signal.end(), juceData.begin());
    fft.performRealOnlyForwardTransform (juceData.data(), true);

    std::vector<float> fftwData (2 * n, 0.0f);
    std::copy (signal.begin(), signal.end(), fftwData.begin());
    auto* plan = fftwf_plan_dft_r2c_1d (n, fftwData.data(), reinterpret_cast<fftwf_complex*> (fftwData.data()),
                                        FFTW_UNALIGNED | FFTW_ESTIMATE);
    ASSERT_NE (plan, nullptr);
    // The signal is copied again after planning, so the input is intact whatever the planner did
    // to the array.
    std::copy (signal.begin(), signal.end(), fftwData.begin());
    fftwf_execute (plan);
    fftwf_destroy_plan (plan);

    for (int i = 0; i < n + 2; ++i)
        ASSERT_EQ (juceData[(size_t) i], fftwData[(size_t) i]) << i;
}
} // namespace

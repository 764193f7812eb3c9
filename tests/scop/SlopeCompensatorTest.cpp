#include "ScopTestSupport.h"
#include "engines/SlopeCompensator.h"
#include "support/AudioThreadGuard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <memory>
#include <thread>

using wek::scop::SlopeCompensator;
using namespace wek::test::scop;

namespace
{
struct Stereo
{
    std::vector<float> left, right;
};

Stereo run (SlopeCompensator& compensator, const std::vector<float>& left, const std::vector<float>& right)
{
    Stereo out { std::vector<float> (left.size()), std::vector<float> (left.size()) };
    for (std::size_t i = 0; i < left.size(); ++i)
        std::tie (out.left[i], out.right[i]) = compensator.filterSample (left[i], right[i]);
    return out;
}

/** The target tilt in dB at f Hz for a slope in dB per octave, written out from its definition. */
double targetDecibels (double f, double slope, double fs)
{
    const auto knee = [fs] (double x)
    {
        const auto g = 0.45 * fs, w = 0.05 * fs;
        if (x <= g)
            return x;
        const auto u = std::min (1.0, (x - g) / w);
        return g + w * (u + u * u - u * u * u);
    };
    return slope * std::log2 (knee (std::sqrt (f * f + 9.0)) / knee (std::sqrt (632.0 * 632.0 + 9.0)));
}
} // namespace

TEST (SlopeCompensator, TransformsMatchABruteForceDft)
{
    for (const std::size_t n : { 2u, 8u, 64u, 512u, 4096u })
    {
        SCOPED_TRACE (n);
        std::vector<std::complex<double>> input (n);
        const auto re = noise (n, 11), im = noise (n, 12);
        for (std::size_t i = 0; i < n; ++i)
            input[i] = { re[i], im[i] };

        for (const bool inverse : { false, true })
        {
            std::vector<std::complex<double>> expected (n);
            for (std::size_t k = 0; k < n; ++k)
            {
                std::complex<double> sum;
                for (std::size_t i = 0; i < n; ++i)
                    sum += input[i] * std::polar (1.0, (inverse ? 2.0 : -2.0) * pi * (double) ((k * i) % n) / (double) n);
                expected[k] = inverse ? sum / (double) n : sum;
            }

            auto asDouble = input;
            SlopeCompensator::transform (asDouble.data(), n, inverse);
            std::vector<std::complex<float>> asFloat (input.begin(), input.end());
            SlopeCompensator::transform (asFloat.data(), n, inverse);

            std::vector<double> expectedParts, doubleParts, floatParts;
            for (std::size_t k = 0; k < n; ++k)
            {
                expectedParts.insert (expectedParts.end(), { expected[k].real(), expected[k].imag() });
                doubleParts.insert (doubleParts.end(), { asDouble[k].real(), asDouble[k].imag() });
                floatParts.insert (floatParts.end(), { asFloat[k].real(), asFloat[k].imag() });
            }
            const auto d = relativeError (doubleParts, expectedParts);
            EXPECT_LT (d.maximum, 1e-12) << "double, inverse " << inverse;
            EXPECT_LT (d.rms, 1e-13) << "double, inverse " << inverse;
            const auto f = relativeError (floatParts, expectedParts);
            EXPECT_LT (f.maximum, 2e-6) << "float, inverse " << inverse;
            EXPECT_LT (f.rms, 5e-7) << "float, inverse " << inverse;
        }
    }
}

TEST (SlopeCompensator, KernelLengthFollowsTheRate)
{
    const std::array<std::pair<double, std::size_t>, 10> cases { { { 500.0, 1024 }, { 1000.0, 1024 }, { 8000.0, 4096 },
                                                                   { 44100.0, 16384 }, { 48000.0, 16384 }, { 88200.0, 32768 },
                                                                   { 96000.0, 32768 }, { 176400.0, 65536 }, { 192000.0, 65536 },
                                                                   { 1.0e7, 65536 } } };
    for (const auto& [rate, length] : cases)
        EXPECT_EQ (SlopeCompensator::kernelLength (rate), length) << rate;

    EXPECT_EQ (SlopeCompensator::clampRate (500.0), 1000.0);
    EXPECT_EQ (SlopeCompensator::clampRate (1.0e6), 384000.0);
    EXPECT_EQ (SlopeCompensator::clampRate (std::numeric_limits<double>::quiet_NaN()), 44100.0);
}

TEST (SlopeCompensator, SlopeRequestsAreLimitedAndRounded)
{
    const std::array<std::pair<float, std::int32_t>, 9> cases { { { 20.0f, 1200 }, { -20.0f, -1200 }, { 0.125f, 13 }, { -0.125f, -13 },
                                                                  { 3.0f, 300 }, { -4.5f, -450 }, { 0.004f, 0 },
                                                                  { std::numeric_limits<float>::quiet_NaN(), 0 },
                                                                  { std::numeric_limits<float>::infinity(), 0 } } };
    auto compensator = std::make_unique<SlopeCompensator>();
    compensator->prepare (1000.0, false);
    for (const auto& [slope, hundredths] : cases)
    {
        compensator->setSlope (slope);
        EXPECT_EQ (compensator->getRequestedSlope(), hundredths) << slope;
        EXPECT_EQ (compensator->getActiveSlope(), hundredths) << slope;
    }
}

TEST (SlopeCompensator, OutputsSilenceBeforePrepare)
{
    auto compensator = std::make_unique<SlopeCompensator>();
    compensator->setSlope (6.0f); // only recorded: there is nothing to run a kernel on yet
    const auto x = noise (1000, 21);
    const auto out = run (*compensator, x, x);
    for (std::size_t i = 0; i < x.size(); ++i)
    {
        ASSERT_EQ (out.left[i], 0.0f);
        ASSERT_EQ (out.right[i], 0.0f);
    }
}

TEST (SlopeCompensator, UnitKernelPassesBitExactWithoutDelay)
{
    for (const auto slope : { 0.0f, std::numeric_limits<float>::quiet_NaN(), 0.004f })
    {
        auto compensator = std::make_unique<SlopeCompensator>();
        compensator->prepare (48000.0, false);
        compensator->setSlope (slope);
        const auto left = noise (3000, 31), right = noise (3000, 32);
        const auto out = run (*compensator, left, right);
        EXPECT_EQ (out.left, left) << slope;
        EXPECT_EQ (out.right, right) << slope;
    }
}

TEST (SlopeCompensator, StreamingOutputEqualsDirectConvolution)
{
    struct Case
    {
        double rate;
        float slope;
        std::size_t samples;
    };
    const std::array<Case, 5> cases { { { 1000.0, 3.0f, 5000 }, { 1000.0, -12.0f, 3333 }, { 48000.0, 3.0f, 40000 },
                                        { 48000.0, -4.5f, 36001 }, { 44100.0, 12.0f, 20000 } } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, " << c.slope << " dB/oct");
        auto compensator = std::make_unique<SlopeCompensator>();
        compensator->prepare (c.rate, false);
        compensator->setSlope (c.slope);

        const auto left = noise (c.samples, 41), right = noise (c.samples, 42);
        const auto out = run (*compensator, left, right);
        const auto taps = SlopeCompensator::designTaps (c.rate, c.slope);
        const auto expectedLeft = directConvolution (left, taps);
        const auto expectedRight = directConvolution (right, taps);

        for (const auto& [actual, expected] : { std::pair { &out.left, &expectedLeft }, std::pair { &out.right, &expectedRight } })
        {
            const auto error = relativeError (*actual, *expected);
            EXPECT_LT (error.maximum, 1e-4);
            EXPECT_LT (error.rms, 2e-5);
        }
    }
}

TEST (SlopeCompensator, MagnitudeFollowsTheTargetTilt)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const double slope : { 3.0, -3.0, 12.0, -12.0, 1.5, -0.25 })
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, " << slope << " dB/oct");
            auto taps = SlopeCompensator::designTaps (rate, slope);
            ASSERT_EQ (taps.size(), SlopeCompensator::kernelLength (rate));
            EXPECT_NEAR (std::abs (responseAt (taps, 632.0, rate)), 1.0, 1e-12) << "0 dB at 632 Hz";

            // The response on a fine grid from 0 Hz to Nyquist (the taps padded to four times).
            const auto bins = 2 * taps.size(); // bin `bins` is Nyquist
            taps.resize (2 * bins, 0.0);
            const auto spectrum = realSpectrum (taps);
            const auto frequencyOf = [&] (std::size_t k) { return 0.5 * rate * (double) k / (double) bins; };
            const auto decibelsAt = [&] (std::size_t k) { return 20.0 * std::log10 (std::abs (spectrum[k])); };

            // The whole band, the knee at the top included, within 0.05 dB; below 50 Hz, where the
            // finite kernel smooths the bend into the 3 Hz floor, within 3 % of the slope.
            double worst = 0.0, worstAt = 0.0, worstLow = 0.0, worstLowAt = 0.0;
            for (std::size_t k = 0; k <= bins; ++k)
            {
                const auto f = frequencyOf (k);
                const auto e = std::abs (decibelsAt (k) - targetDecibels (f, slope, rate));
                auto& w = f < 50.0 ? worstLow : worst;
                auto& at = f < 50.0 ? worstLowAt : worstAt;
                if (e > w)
                    w = e, at = f;
            }
            EXPECT_LT (worst, 0.05) << "dB off the target from 50 Hz up, worst at " << worstAt << " Hz";
            EXPECT_LT (worstLow, 0.03 * std::abs (slope)) << "dB off the target below 50 Hz, worst at " << worstLowAt << " Hz";

            // The floor: 0 Hz reads as 3 Hz on a plain tilt, slope x log2 (3 / 632.0071 Hz)
            // (-23.16 dB at +3 dB per octave), where a plain tilt would fall without end.
            EXPECT_NEAR (decibelsAt (0), slope * std::log2 (3.0 / SlopeCompensator::pivotFrequency), 0.02 * std::abs (slope));

            // The knee: Nyquist keeps the plain tilt's value, but the response arrives there with
            // zero slope, where a plain tilt still rises by slope x log2 (1 / 0.998) over the last
            // 0.2 % of the band.
            EXPECT_NEAR (decibelsAt (bins), slope * std::log2 (0.5 * rate / SlopeCompensator::pivotFrequency), 0.002 * std::abs (slope));
            const auto lastStep = decibelsAt (bins) - decibelsAt ((std::size_t) std::lround (0.998 * (double) bins));
            EXPECT_LT (std::abs (lastStep), 0.1 * std::abs (slope * std::log2 (1.0 / 0.998))) << lastStep;
        }
}

TEST (SlopeCompensator, KernelIsMinimumPhase)
{
    // A minimum-phase response is fixed by its magnitude: rebuilding the minimum-phase response
    // from |H| (folded real cepstrum, by FFTW) must give H back. A linear- or mixed-phase kernel
    // with the same magnitude would be far off.
    constexpr double rate = 48000.0;
    for (const double slope : { 3.0, -6.0, 12.0 })
    {
        SCOPED_TRACE (slope);
        auto taps = SlopeCompensator::designTaps (rate, slope);
        const auto n = 4 * taps.size();
        taps.resize (n, 0.0);

        std::vector<std::complex<double>> h (taps.begin(), taps.end());
        const auto spectrum = complexTransform (h, false);

        std::vector<std::complex<double>> logMagnitude (n);
        for (std::size_t k = 0; k < n; ++k)
            logMagnitude[k] = std::log (std::abs (spectrum[k]));
        auto cepstrum = complexTransform (logMagnitude, true);
        for (std::size_t i = 0; i < n; ++i)
            cepstrum[i] *= (i == 0 || i == n / 2) ? 1.0 / (double) n : (i < n / 2 ? 2.0 / (double) n : 0.0);
        auto rebuilt = complexTransform (cepstrum, false);
        for (auto& bin : rebuilt)
            bin = std::exp (bin);

        double worst = 0.0;
        for (std::size_t k = 0; k < n; ++k)
            worst = std::max (worst, std::abs (rebuilt[k] - spectrum[k]) / std::abs (spectrum[k]));
        EXPECT_LT (worst, 1e-3);

        // The same test rejects the time-reversed (maximum-phase) kernel.
        std::vector<std::complex<double>> reversed (n);
        for (std::size_t i = 0; i < taps.size() / 4; ++i)
            reversed[i] = taps[taps.size() / 4 - 1 - i];
        const auto reversedSpectrum = complexTransform (reversed, false);
        double reversedWorst = 0.0;
        for (std::size_t k = 0; k < n; ++k)
            reversedWorst = std::max (reversedWorst, std::abs (rebuilt[k] - reversedSpectrum[k]) / std::abs (reversedSpectrum[k]));
        EXPECT_GT (reversedWorst, 0.5);
    }
}

TEST (SlopeCompensator, FilterSampleIsRealtimeSafeInThreadedMode)
{
    auto compensator = std::make_unique<SlopeCompensator>();
    compensator->prepare (48000.0, true);
    const auto x = noise (SlopeCompensator::blockSize, 51);
    const auto generation = compensator->getKernelGeneration();
    float sink = 0.0f;

    // A slope request, the designer's answer and its adoption all happen inside the guard; the
    // designer needs some milliseconds, so blocks keep running until the new kernel is in use.
    const auto work = [&] {
        compensator->setSlope (4.0f);
        for (int block = 0; block < 1000000 && compensator->getKernelGeneration() == generation; ++block)
            for (auto s : x)
                sink += compensator->filterSample (s, -s).first;
        for (int block = 0; block < 100; ++block)
            for (auto s : x)
                sink += compensator->filterSample (s, -s).first;
    };
    EXPECT_REALTIME_SAFE (work());
    if (! wek::test::AudioThreadGuard::available())
        work(); // sanitizer builds have no guard; the behaviour below is still checked
    EXPECT_GT (compensator->getKernelGeneration(), generation);
    EXPECT_EQ (compensator->getActiveSlope(), 400);
    EXPECT_TRUE (std::isfinite (sink));
}

//==============================================================================
// Designer thread against the audio thread; run under ThreadSanitizer.

namespace
{
/** Feeds blocks of noise until `done` holds, sleeping a little between blocks the way a host's
    callback leaves time; gives up after `limit`. */
template <typename Done>
bool feedUntil (SlopeCompensator& compensator, Done done, std::vector<float>* record = nullptr,
                std::chrono::seconds limit = std::chrono::seconds (30))
{
    const auto x = noise (SlopeCompensator::blockSize, 61);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (! done())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        for (auto s : x)
        {
            const auto y = compensator.filterSample (s, 0.5f * s);
            if (record != nullptr)
                record->push_back (y.first);
        }
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }
    return true;
}
} // namespace

TEST (SlopeCompensatorConcurrency, LastOfSeveralQuickRequestsWins)
{
    auto compensator = std::make_unique<SlopeCompensator>();
    compensator->prepare (48000.0, true);

    for (const auto slope : { 1.0f, 2.0f, -3.0f, 4.5f, 6.0f, -7.25f })
        compensator->setSlope (slope);

    ASSERT_TRUE (feedUntil (*compensator, [&] { return compensator->getActiveSlope() == -725; }));
    const auto generation = compensator->getKernelGeneration();
    EXPECT_GE (generation, 1u);
    EXPECT_LE (generation, 6u);

    // Nothing else is on its way: more blocks over several designer periods adopt nothing.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds (100);
    feedUntil (*compensator, [&] { return std::chrono::steady_clock::now() > until; });
    EXPECT_EQ (compensator->getKernelGeneration(), generation);
    EXPECT_EQ (compensator->getActiveSlope(), -725);
}

TEST (SlopeCompensatorConcurrency, AdoptedKernelConvolvesFromTheSecondBlockOn)
{
    constexpr double rate = 48000.0;
    auto compensator = std::make_unique<SlopeCompensator>();
    compensator->prepare (rate, true);

    // Noise left, half of it right; the delay lines stay current under the unit kernel, so the new
    // kernel convolves the whole past once one transition block has passed.
    std::vector<float> output;
    const auto x = noise (SlopeCompensator::blockSize, 61);
    for (int i = 0; i < 80; ++i)
        for (auto s : x)
            output.push_back (compensator->filterSample (s, 0.5f * s).first);

    compensator->setSlope (5.0f);
    std::size_t adoptedAt = 0;
    ASSERT_TRUE (feedUntil (*compensator, [&] {
        if (compensator->getKernelGeneration() > 0 && adoptedAt == 0)
            adoptedAt = output.size();
        return adoptedAt != 0 && output.size() >= adoptedAt + 12 * SlopeCompensator::blockSize;
    }, &output));

    std::vector<float> input;
    while (input.size() < output.size())
        input.insert (input.end(), x.begin(), x.end());
    input.resize (output.size());
    const auto expected = directConvolution (input, SlopeCompensator::designTaps (rate, 5.0));

    const auto from = adoptedAt + SlopeCompensator::blockSize;
    const auto error = relativeError (output, expected, from);
    EXPECT_LT (error.maximum, 1e-4);
    EXPECT_LT (error.rms, 2e-5);
    // The unit kernel ran before the adoption.
    EXPECT_EQ (std::vector<float> (output.begin(), output.begin() + 256), std::vector<float> (x.begin(), x.end()));
}

//==============================================================================
// Teardown with kernels in flight; run under AddressSanitizer and LeakSanitizer.

TEST (SlopeCompensatorLifetime, DestructionWithKernelsInFlightIsClean)
{
    for (int round = 0; round < 6; ++round)
    {
        auto compensator = std::make_unique<SlopeCompensator>();
        compensator->prepare (round % 2 == 0 ? 44100.0 : 8000.0, true);
        const auto x = noise (SlopeCompensator::blockSize, (unsigned) round);
        for (int step = 0; step < 8 + 6 * round; ++step)
        {
            compensator->setSlope ((float) (step % 7) - 3.0f);
            for (auto s : x)
                compensator->filterSample (s, s);
            if (step % 3 == 0)
                std::this_thread::sleep_for (std::chrono::milliseconds (step % 5));
        }
        if (round == 3)
            compensator->prepare (16000.0, true); // a second prepare ends the first designer
        compensator->setSlope (11.0f);
        // Destroyed with a request, possibly a pending and a retired kernel outstanding.
    }
}

TEST (SlopeCompensatorLifetime, UnthreadedReplacementFreesTheOldKernel)
{
    auto compensator = std::make_unique<SlopeCompensator>();
    compensator->prepare (2000.0, false);
    for (const auto slope : { 1.0f, 2.0f, 2.0f, 0.0f, -3.0f })
    {
        compensator->setSlope (slope);
        for (int i = 0; i < 600; ++i)
            compensator->filterSample (0.1f, -0.1f);
    }
    compensator->prepare (2000.0, true);
}

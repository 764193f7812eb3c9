#pragma once

// Independent oracles for the scope engines: FFTW's double-precision transforms, a brute-force
// DFT at one frequency, a direct convolution, and error measures that keep the maximum and the RMS
// error apart.

#include <fftw3.h>

#include <cmath>
#include <algorithm>
#include <complex>
#include <cstddef>
#include <random>
#include <vector>

namespace wek::test::scop
{
constexpr double pi = 3.14159265358979323846;

/** Uniform noise in [-amplitude, amplitude) from a fixed seed. */
inline std::vector<float> noise (std::size_t count, unsigned seed, float amplitude = 0.5f)
{
    std::mt19937 engine (seed);
    std::uniform_real_distribution<float> distribution (-amplitude, amplitude);
    std::vector<float> samples (count);
    for (auto& s : samples)
        s = distribution (engine);
    return samples;
}

/** Spectrum bins 0..n/2 of a real sequence, by FFTW (double). */
inline std::vector<std::complex<double>> realSpectrum (const std::vector<double>& signal)
{
    const auto n = signal.size();
    std::vector<double> in (signal);
    std::vector<std::complex<double>> out (n / 2 + 1);
    auto plan = fftw_plan_dft_r2c_1d ((int) n, in.data(), reinterpret_cast<fftw_complex*> (out.data()), FFTW_ESTIMATE);
    fftw_execute (plan);
    fftw_destroy_plan (plan);
    return out;
}

/** Full complex DFT (forward, unscaled; or inverse, unscaled) by FFTW (double). */
inline std::vector<std::complex<double>> complexTransform (std::vector<std::complex<double>> data, bool inverse)
{
    auto* p = reinterpret_cast<fftw_complex*> (data.data());
    auto plan = fftw_plan_dft_1d ((int) data.size(), p, p, inverse ? FFTW_BACKWARD : FFTW_FORWARD, FFTW_ESTIMATE);
    fftw_execute (plan);
    fftw_destroy_plan (plan);
    return data;
}

/** Brute-force DFT of a real sequence at one frequency in Hz. */
inline std::complex<double> responseAt (const std::vector<double>& taps, double frequency, double sampleRate)
{
    const auto w = -2.0 * pi * frequency / sampleRate;
    double re = 0.0, im = 0.0;
    for (std::size_t n = 0; n < taps.size(); ++n)
    {
        re += taps[n] * std::cos (w * (double) n);
        im += taps[n] * std::sin (w * (double) n);
    }
    return { re, im };
}

/** y[n] = sum over k of h[k] x[n - k], in double, for n < x.size(). */
inline std::vector<double> directConvolution (const std::vector<float>& x, const std::vector<double>& h)
{
    std::vector<double> y (x.size(), 0.0);
    for (std::size_t n = 0; n < x.size(); ++n)
    {
        double sum = 0.0;
        const auto taps = std::min (h.size(), n + 1);
        for (std::size_t k = 0; k < taps; ++k)
            sum += h[k] * (double) x[n - k];
        y[n] = sum;
    }
    return y;
}

/** Maximum and RMS of the error, each relative to the reference's own maximum and RMS. */
struct RelativeError
{
    double maximum = 0.0;
    double rms = 0.0;
};

template <typename A, typename B>
RelativeError relativeError (const A& actual, const B& reference, std::size_t from = 0, std::size_t to = ~std::size_t {})
{
    to = std::min (to, std::min ((std::size_t) actual.size(), (std::size_t) reference.size()));
    double maxError = 0.0, maxReference = 0.0, sumError = 0.0, sumReference = 0.0;
    for (auto i = from; i < to; ++i)
    {
        const auto e = std::abs ((double) actual[i] - (double) reference[i]);
        maxError = std::max (maxError, e);
        maxReference = std::max (maxReference, std::abs ((double) reference[i]));
        sumError += e * e;
        sumReference += (double) reference[i] * (double) reference[i];
    }
    RelativeError result;
    result.maximum = maxReference > 0.0 ? maxError / maxReference : maxError;
    result.rms = sumReference > 0.0 ? std::sqrt (sumError / sumReference) : std::sqrt (sumError);
    return result;
}
} // namespace wek::test::scop

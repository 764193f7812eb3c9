#pragma once

// Independent references for the spectrum and correlation tests: windows from their definitions
// and a brute-force DFT, all in double precision.

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace wek::test
{
/** Hann window of N values, 0.5 - 0.5 cos (2 pi j / (N - 1)). */
inline std::vector<double> hannWindow (int n)
{
    std::vector<double> w ((size_t) n);
    for (int j = 0; j < n; ++j)
        w[(size_t) j] = 0.5 - 0.5 * std::cos (2.0 * std::numbers::pi * j / (n - 1));
    return w;
}

/** Gaussian window of N values, exp (-0.5 x^2 / 0.021714674) on x in [-1, 1], scaled to sum N. */
inline std::vector<double> gaussianWindow (int n)
{
    std::vector<double> w ((size_t) n);
    double sum = 0.0;
    for (int j = 0; j < n; ++j)
    {
        const auto x = 2.0 * j / (n - 1) - 1.0;
        sum += w[(size_t) j] = std::exp (-0.5 * x * x / 0.021714674);
    }
    for (auto& v : w)
        v *= n / sum;
    return w;
}

inline double coherentGain (const std::vector<double>& window)
{
    double sum = 0.0;
    for (auto v : window)
        sum += v;
    return sum / (double) window.size();
}

/** Bins 0 to N/2 of the DFT of the windowed frame samples[start .. start + N); only every
    binStep-th bin is computed, the others stay 0. */
inline std::vector<std::complex<double>> windowedDft (const std::vector<float>& samples, std::size_t start,
                                                      const std::vector<double>& window, std::size_t binStep = 1)
{
    const auto n = window.size();
    std::vector<double> cosTable (n), sinTable (n);
    for (std::size_t i = 0; i < n; ++i)
    {
        cosTable[i] = std::cos (2.0 * std::numbers::pi * (double) i / (double) n);
        sinTable[i] = std::sin (2.0 * std::numbers::pi * (double) i / (double) n);
    }
    std::vector<std::complex<double>> bins (n / 2 + 1);
    for (std::size_t k = 0; k <= n / 2; k += binStep)
    {
        double re = 0.0, im = 0.0;
        std::size_t phase = 0;
        for (std::size_t j = 0; j < n; ++j)
        {
            const auto x = (double) samples[start + j] * window[j];
            re += x * cosTable[phase];
            im -= x * sinTable[phase];
            phase = (phase + k) % n;
        }
        bins[k] = { re, im };
    }
    return bins;
}

/** 20 log10 of an amplitude, floored at -300 dB. */
inline double decibels (double amplitude)
{
    return amplitude > 0.0 ? std::max (20.0 * std::log10 (amplitude), -300.0) : -300.0;
}

/** Maximum and root-mean-square of a set of errors. */
struct ErrorBounds
{
    double maximum = 0.0, sumSquares = 0.0;
    std::size_t count = 0;

    void add (double error)
    {
        maximum = std::max (maximum, std::abs (error));
        sumSquares += error * error;
        ++count;
    }
    double rms() const { return count > 0 ? std::sqrt (sumSquares / (double) count) : 0.0; }
};
} // namespace wek::test

#pragma once

// An independent double-precision model of the correlation engine's offline passes, built on
// brute-force DFTs of the frames the stream cuts (one frame per hop once N samples are in).

#include "spectrum/DftOracle.h"

#include <algorithm>
#include <array>
#include <vector>

namespace wek::test
{
/** Pass 1 of one bin of one frame: adds PHASE, FREQ and SIGNED to their sums and counts (a silent
    bin counts in none, a bin silent on one side only in FREQ). */
inline void addFirstPassBin (std::array<std::vector<double>, 3>& sums, std::array<std::vector<int>, 3>& counts, std::size_t k,
                             std::complex<double> l, std::complex<double> r)
{
    const auto energy = std::norm (l) + std::norm (r), product = std::abs (l) * std::abs (r);
    const auto cross = (l * std::conj (r)).real();
    if (energy <= 1.0e-12)
        return;
    if (product > 1.0e-12)
    {
        sums[0][k] += std::clamp (cross / product, -1.0, 1.0), ++counts[0][k];
        sums[2][k] += std::clamp (2.0 * cross / energy, -1.0, 1.0), ++counts[2][k];
    }
    sums[1][k] += std::clamp (2.0 * product / energy, 0.0, 1.0), ++counts[1][k];
}

struct CorrOracle
{
    /** Pass-1 means per mode (PHASE, FREQ, SIGNED) and the pass-2 minima of `mode`. */
    std::array<std::vector<double>, 3> means, minima;
    /** What pass 2 would give if it averaged per-frame ratios instead of a ratio of sums. */
    std::vector<double> minimaOfMeanRatios;

    CorrOracle (const std::vector<float>& left, const std::vector<float>& right, int n, int hop, int mode)
    {
        const auto bins = (std::size_t) n / 2 + 1;
        const auto window = hannWindow (n);
        std::vector<std::vector<std::complex<double>>> lefts, rights;
        for (auto end = (std::size_t) (hop * ((n + hop - 1) / hop)); end <= left.size(); end += (std::size_t) hop)
        {
            lefts.push_back (windowedDft (left, end - (std::size_t) n, window));
            rights.push_back (windowedDft (right, end - (std::size_t) n, window));
        }

        std::array<std::vector<double>, 3> sums;
        std::array<std::vector<int>, 3> counts;
        for (int m = 0; m < 3; ++m)
            sums[(size_t) m].assign (bins, 0.0), counts[(size_t) m].assign (bins, 0);
        for (std::size_t f = 0; f < lefts.size(); ++f)
            for (std::size_t k = 0; k < bins; ++k)
                addFirstPassBin (sums, counts, k, lefts[f][k], rights[f][k]);
        for (int m = 0; m < 3; ++m)
        {
            means[(size_t) m].resize (bins);
            for (std::size_t k = 0; k < bins; ++k)
                means[(size_t) m][k] = counts[(size_t) m][k] > 0 ? sums[(size_t) m][k] / counts[(size_t) m][k] : 1.0;
            minima[(size_t) m] = means[(size_t) m];
        }
        minimaOfMeanRatios = means[(size_t) mode];

        // Pass 2: a moving window of ceil (N / hop) frames over the same frames.
        const auto span = (std::size_t) std::max (1, (hop + n - 1) / hop);
        const auto lower = mode == 1 ? 0.0 : -1.0;
        for (auto f = span - 1; f < lefts.size(); ++f)
            for (std::size_t k = 0; k < bins; ++k)
            {
                double measure = 0.0, weight = 0.0, ratioSum = 0.0;
                int ratioCount = 0;
                for (auto g = f + 1 - span; g <= f; ++g)
                {
                    const auto l = lefts[g][k], r = rights[g][k];
                    const auto energy = std::norm (l) + std::norm (r), product = std::abs (l) * std::abs (r);
                    const auto cross = (l * std::conj (r)).real();
                    double x = 0.0, w = 0.0;
                    if (mode == 0 && product > 1.0e-12)
                        x = std::clamp (cross / product, -1.0, 1.0), w = 1.0;
                    else if (mode != 0 && energy > 1.0e-12)
                        x = mode == 1 ? 2.0 * product : 2.0 * cross, w = energy;
                    measure += x, weight += w;
                    if (w > 0.0)
                        ratioSum += x / w, ++ratioCount;
                }
                if (weight > 1.0e-12)
                {
                    auto& lowest = minima[(size_t) mode][k];
                    lowest = std::min (lowest, std::clamp (measure / weight, lower, 1.0));
                    auto& alternative = minimaOfMeanRatios[k];
                    alternative = std::min (alternative, std::clamp (ratioSum / ratioCount, lower, 1.0));
                }
            }
    }
};
} // namespace wek::test

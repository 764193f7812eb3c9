#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace wek::lvls
{
/** Histogram of gating blocks shared by the integrated loudness and the loudness range: bin i
    (0..940) holds the values whose loudness rounds to -70 + 0.1 i LUFS. */
constexpr int histogramBins = 941;

/** The lowest reading in dB and LUFS. */
constexpr float floorDecibels = -120.0f;
using HistogramSums = std::array<double, histogramBins>;
using HistogramCounts = std::array<std::uint64_t, histogramBins>;

/** [any thread] Loudness in LUFS of a K-weighted mean square: 10 log10 (z) - 0.691, with
    -120.691 for z at or below 1e-12, and never below -120. */
float loudnessOf (double meanSquare) noexcept;

/** [any thread] Histogram bin of a loudness in LUFS: (L + 70) / 0.1 rounded to the nearest
    integer (halves to even), clamped to 0..940. Values below -70 LUFS are not entered by callers. */
int histogramBinOf (float loudness) noexcept;

/** [any thread] First bin at or above a gate in LUFS: ceil ((max (gate, -70) + 70) / 0.1),
    clamped to 0..940. */
int gateBinOf (float gateLoudness) noexcept;

/** [any thread] dB of a linear peak: 20 log10 (max (x, 1e-6)), at least -120. */
float peakDecibels (float linear) noexcept;

/** [any thread] dB of a mean square, raised by 3.0103 dB so that a sine reads like its peak:
    10 log10 (q) + 3.0103 for q above 1e-12, else -116.9897; at least -120. */
float rmsDecibels (double meanSquare) noexcept;

/** [any thread] Enters a mean square at the bin of its loudness when that is at least -70 LUFS;
    returns whether it entered. */
bool enterHistogram (HistogramSums& sums, HistogramCounts& counts, float meanSquare) noexcept;

/** [any thread] Gated loudness of a histogram in LUFS: the mean square of every entry gives an
    ungated loudness G; the mean square of the bins from the gate G + relativeGate (at least
    -70 LUFS) upward gives the result; -120 when the histogram or the gated part is empty. */
float gatedLoudness (const HistogramSums& sums, const HistogramCounts& counts, float relativeGate) noexcept;

/** [any thread] Loudness range in LU of a histogram of short-term values: the spread between the
    10th and the 95th percentile of the entries at or above G - 20 LU (G their ungated loudness,
    the gate at least -70 LUFS), in whole bins of 0.1 LU; 0 when nothing passes the gate. */
float loudnessRange (const HistogramSums& sums, const HistogramCounts& counts) noexcept;
} // namespace wek::lvls

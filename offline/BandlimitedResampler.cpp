#include "offline/BandlimitedResampler.h"

#include "engines/VectorClones.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace wek::offline
{
namespace
{
constexpr double pi = 3.14159265358979323846;

// The helpers below are always inlined into the one vectorised loop, so the ABI of a 64-byte vector
// argument on targets without AVX-512 never applies.
#pragma GCC diagnostic ignored "-Wpsabi"

/** Sixteen floats: one AVX-512 register, two AVX ones, four SSE ones, as the variant the loader
    picks has them. */
using Vec16 = float __attribute__ ((vector_size (64)));

[[gnu::always_inline]] inline Vec16 load16 (const float* p) noexcept
{
    Vec16 v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

using Vec8 = float __attribute__ ((vector_size (32)));
using Vec4 = float __attribute__ ((vector_size (16)));

/** The sum of the sixteen lanes, pairwise, halving in registers. */
[[gnu::always_inline]] inline float sum16 (const Vec16& v) noexcept
{
    const Vec8 eight = __builtin_shufflevector (v, v, 0, 1, 2, 3, 4, 5, 6, 7) + __builtin_shufflevector (v, v, 8, 9, 10, 11, 12, 13, 14, 15);
    const Vec4 four = __builtin_shufflevector (eight, eight, 0, 1, 2, 3) + __builtin_shufflevector (eight, eight, 4, 5, 6, 7);
    return (four[0] + four[2]) + (four[1] + four[3]);
}

/** 128 products of two channels' windows with one kernel in one pass over the taps, sharing the
    kernel loads; two partial sums per channel keep two multiply-adds in flight. */
[[gnu::always_inline]] inline void dot128x2 (const float* a, const float* b, const float* kernel, float& outA, float& outB) noexcept
{
    Vec16 a0 {}, a1 {}, b0 {}, b1 {};
    for (int i = 0; i < BandlimitedResampler::numTaps; i += 32)
    {
        const auto k0 = load16 (kernel + i), k1 = load16 (kernel + i + 16);
        a0 += load16 (a + i) * k0;
        a1 += load16 (a + i + 16) * k1;
        b0 += load16 (b + i) * k0;
        b1 += load16 (b + i + 16) * k1;
    }
    outA = sum16 (a0 + a1);
    outB = sum16 (b0 + b1);
}

[[gnu::always_inline]] inline float dot128 (const float* a, const float* kernel) noexcept
{
    Vec16 a0 {}, a1 {};
    for (int i = 0; i < BandlimitedResampler::numTaps; i += 32)
    {
        a0 += load16 (a + i) * load16 (kernel + i);
        a1 += load16 (a + i + 16) * load16 (kernel + i + 16);
    }
    return sum16 (a0 + a1);
}

/** BandlimitedResampler::interpolate for the outputs first..count-1 whose 128 window positions all
    lie inside the window; returns the first output that does not (or count). */
WEK_VECTOR_CLONES
int interpolateInside (const BandlimitedResampler::KernelTable& table, int level, const float* const* windows, int numChannels,
                       int windowLength, double offset, double step, float* const* destinations, int first, int count) noexcept
{
    for (int i = first; i < count; ++i)
    {
        const auto c = offset + (double) i * step;
        const auto d = std::floor (c);
        const auto start = (std::int64_t) d - BandlimitedResampler::tapsBefore;
        if (start < 0 || start + BandlimitedResampler::numTaps > windowLength)
            return i;

        const auto* kernel = table.kernel (level, BandlimitedResampler::phaseForFraction (c - d));
        int ch = 0;
        for (; ch + 1 < numChannels; ch += 2)
            dot128x2 (windows[ch] + start, windows[ch + 1] + start, kernel, destinations[ch][i], destinations[ch + 1][i]);
        if (ch < numChannels)
            destinations[ch][i] = dot128 (windows[ch] + start, kernel);
    }
    return count;
}
} // namespace

double BandlimitedResampler::KernelTable::rawTap (int level, int phase, int tap) noexcept
{
    const auto cutoff = std::pow (2.0, -(double) level / 4.0);
    const auto x = (double) (tap - tapsBefore) - (double) phase / (double) phaseResolution;
    const auto ax = cutoff * x;
    const auto sinc = std::abs (ax) < 1e-12 ? cutoff : std::sin (pi * ax) / (pi * ax) * cutoff;
    const auto window = std::abs (x / 64.0) < 1.0 ? 0.42 + 0.5 * std::cos (pi * x / 64.0) + 0.08 * std::cos (2.0 * pi * x / 64.0) : 0.0;
    return sinc * window;
}

BandlimitedResampler::KernelTable::KernelTable() : taps ((std::size_t) numLevels * numPhases * numTaps)
{
    for (int level = 0; level < numLevels; ++level)
        for (int phase = 0; phase < numPhases; ++phase)
        {
            auto* k = taps.data() + ((std::size_t) level * numPhases + (std::size_t) phase) * numTaps;
            double sum = 0.0;
            for (int tap = 0; tap < numTaps; ++tap)
            {
                k[tap] = (float) rawTap (level, phase, tap);
                sum += (double) k[tap];
            }
            if (std::abs (sum) > 1e-12)
                for (int tap = 0; tap < numTaps; ++tap)
                    k[tap] = (float) ((double) k[tap] / sum);
        }
}

const BandlimitedResampler::KernelTable& BandlimitedResampler::getKernelTable()
{
    static const KernelTable table;
    return table;
}

int BandlimitedResampler::levelForStep (double step) noexcept
{
    if (! (step > 1.0))
        return 0;
    const auto level = std::ceil (4.0 * std::log2 (step));
    return (int) std::clamp (level, 0.0, (double) (numLevels - 1));
}

int BandlimitedResampler::phaseForFraction (double fraction) noexcept
{
    // nearbyint rounds in the current mode, which is round-to-nearest-even unless someone changed it.
    const auto phase = std::nearbyint (fraction * (double) phaseResolution);
    return (int) std::clamp (phase, 0.0, (double) phaseResolution);
}

void BandlimitedResampler::interpolate (const KernelTable& table, int level, const float* const* windows, int numChannels, int windowLength,
                                        double offset, double step, float* const* destinations, int count) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        i = interpolateInside (table, level, windows, numChannels, windowLength, offset, step, destinations, i, count);
        if (i >= count)
            break;

        // Near the window's edges: positions outside it are silence.
        const auto c = offset + (double) i * step;
        const auto d = std::floor (c);
        const auto* kernel = table.kernel (level, phaseForFraction (c - d));
        const auto first = (std::int64_t) d - tapsBefore;
        for (int ch = 0; ch < numChannels; ++ch)
        {
            float sum = 0.0f;
            for (int l = 0; l < numTaps; ++l)
                if (const auto at = first + l; at >= 0 && at < windowLength)
                    sum += windows[ch][at] * kernel[l];
            destinations[ch][i] = sum;
        }
    }
}
} // namespace wek::offline

#include "offline/BandlimitedResampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace wek::offline
{
namespace
{
constexpr double pi = 3.14159265358979323846;

#if defined(__GNUC__)
using Vec4 = float __attribute__ ((vector_size (16)));
inline Vec4 load4 (const float* p) noexcept
{
    Vec4 v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}
inline float sum4 (Vec4 v) noexcept { return (v[0] + v[2]) + (v[1] + v[3]); }

/** 128 products of two channels' windows with one kernel, sharing the kernel loads. */
inline void dot128x2 (const float* a, const float* b, const float* kernel, float& outA, float& outB) noexcept
{
    Vec4 a0 {}, a1 {}, b0 {}, b1 {};
    for (int i = 0; i < BandlimitedResampler::numTaps; i += 8)
    {
        const auto k0 = load4 (kernel + i), k1 = load4 (kernel + i + 4);
        a0 += load4 (a + i) * k0;
        a1 += load4 (a + i + 4) * k1;
        b0 += load4 (b + i) * k0;
        b1 += load4 (b + i + 4) * k1;
    }
    outA = sum4 (a0 + a1);
    outB = sum4 (b0 + b1);
}

inline float dot128 (const float* a, const float* kernel) noexcept
{
    Vec4 a0 {}, a1 {};
    for (int i = 0; i < BandlimitedResampler::numTaps; i += 8)
    {
        a0 += load4 (a + i) * load4 (kernel + i);
        a1 += load4 (a + i + 4) * load4 (kernel + i + 4);
    }
    return sum4 (a0 + a1);
}
#else
inline float dot128 (const float* samples, const float* kernel) noexcept
{
    float lanes[8] {};
    for (int i = 0; i < BandlimitedResampler::numTaps; i += 8)
        for (int k = 0; k < 8; ++k)
            lanes[k] += samples[i + k] * kernel[i + k];
    return ((lanes[0] + lanes[4]) + (lanes[1] + lanes[5])) + ((lanes[2] + lanes[6]) + (lanes[3] + lanes[7]));
}

inline void dot128x2 (const float* a, const float* b, const float* kernel, float& outA, float& outB) noexcept
{
    outA = dot128 (a, kernel);
    outB = dot128 (b, kernel);
}
#endif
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
        const auto c = offset + (double) i * step;
        const auto d = std::floor (c);
        const auto* kernel = table.kernel (level, phaseForFraction (c - d));
        const auto first = (std::int64_t) d - tapsBefore;

        if (first >= 0 && first + numTaps <= windowLength)
        {
            int ch = 0;
            for (; ch + 1 < numChannels; ch += 2)
                dot128x2 (windows[ch] + first, windows[ch + 1] + first, kernel, destinations[ch][i], destinations[ch + 1][i]);
            if (ch < numChannels)
                destinations[ch][i] = dot128 (windows[ch] + first, kernel);
            continue;
        }

        // Near the window's edges: positions outside it are silence.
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

#include "offline/BandlimitedResampler.h"

#include <algorithm>
#include <cmath>

namespace wek::offline
{
namespace
{
constexpr double pi = 3.14159265358979323846;

/** Sum of 128 products, in eight independent lanes so the compiler can vectorise it without
    reassociating a single float sum. */
inline float dot128 (const float* samples, const float* kernel) noexcept
{
    float lanes[8] {};
    for (int i = 0; i < BandlimitedResampler::numTaps; i += 8)
        for (int k = 0; k < 8; ++k)
            lanes[k] += samples[i + k] * kernel[i + k];
    return ((lanes[0] + lanes[4]) + (lanes[1] + lanes[5])) + ((lanes[2] + lanes[6]) + (lanes[3] + lanes[7]));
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

void BandlimitedResampler::interpolate (const KernelTable& table, int level, const float* window, int windowLength, double offset,
                                        double step, float* destination, int count) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        const auto c = offset + (double) i * step;
        const auto d = std::floor (c);
        const auto* kernel = table.kernel (level, phaseForFraction (c - d));
        const auto first = (std::int64_t) d - tapsBefore;

        if (first >= 0 && first + numTaps <= windowLength)
        {
            destination[i] = dot128 (window + first, kernel);
            continue;
        }

        // Near the window's edges: positions outside it are silence.
        float sum = 0.0f;
        for (int l = 0; l < numTaps; ++l)
            if (const auto at = first + l; at >= 0 && at < windowLength)
                sum += window[at] * kernel[l];
        destination[i] = sum;
    }
}
} // namespace wek::offline

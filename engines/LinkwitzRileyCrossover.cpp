#include "engines/LinkwitzRileyCrossover.h"

#include "engines/VectorClones.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace wek::dsp
{
namespace
{
constexpr double lowestFrequency = 10.0;
constexpr double nyquistShare = 0.499;
// 2 Q of the two sections of a 4th-order Butterworth: 1 / cos (pi / 8) and 1 / cos (3 pi / 8).
constexpr double twoQ1 = 1.082392200292394;
constexpr double twoQ2 = 2.613125929752754;

double usableRate (double rate) noexcept
{
    return std::isfinite (rate) && rate > 0.0 ? rate : 44100.0;
}

using Double4 = double __attribute__ ((vector_size (32)));

// The helpers below are always inlined into their one caller, so the ABI of a four-double return
// on targets without AVX never applies.
#pragma GCC diagnostic ignored "-Wpsabi"

[[gnu::always_inline]] inline Double4 load (const double* p) noexcept
{
    Double4 v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

[[gnu::always_inline]] inline void store (double* p, Double4 v) noexcept
{
    std::memcpy (p, &v, sizeof (v));
}

/** Offsets in the state block: the splits first, then the compensation pairs of each crossover. */
constexpr std::size_t laneStates = 8; // s1 and s2 of four lanes
constexpr std::size_t splitStates = 5 * 4 * laneStates;
constexpr std::array<std::size_t, 5> firstPairOf { 0, 0, 1, 2, 4 }; // pairs of bands below crossovers 0..4
constexpr std::size_t sectionDoubles = 20;                             // b0, b1, b2, a1, a2 of four lanes

/** Transposed direct form II on four lanes: y = b0 x + s1; s1 = b1 x - a1 y + s2; s2 = b2 x - a2 y. */
[[gnu::always_inline]] inline Double4 runSection (const double* c, double* state, Double4 x) noexcept
{
    const auto y = load (c) * x + load (state);
    store (state, load (c + 4) * x - load (c + 12) * y + load (state + 4));
    store (state + 4, load (c + 8) * x - load (c + 16) * y);
    return y;
}

/** The split of `count` (1..5) crossovers and the compensation of the bands below each crossover,
    writing band b to out[2b], out[2b + 1]. Sections: 4 per crossover in `split`, 2 in `allPass`. */
WEK_VECTOR_CLONES void runCrossovers (const double* split, const double* allPass, double* states, std::size_t count,
                                      double left, double right, double* out) noexcept
{
    // Lanes 0-1 carry the low-pass of left and right, lanes 2-3 the high-pass: the remainder.
    Double4 x { left, right, left, right };
    for (std::size_t i = 0; i < count; ++i)
    {
        auto v = x;
        for (std::size_t s = 0; s < 4; ++s)
            v = runSection (split + (4 * i + s) * sectionDoubles, states + (4 * i + s) * laneStates, v);
        out[2 * i] = v[0];
        out[2 * i + 1] = v[1];
        x = __builtin_shufflevector (v, v, 2, 3, 2, 3);
    }
    out[2 * count] = x[0];
    out[2 * count + 1] = x[1];

    // Each band below crossover c meets that crossover's phase through its all-pass; the bands go
    // two at a time, and each band meets the crossovers above it in increasing order.
    for (std::size_t c = 1; c < count; ++c)
        for (std::size_t band = 0; band < c; band += 2)
        {
            const bool pair = band + 1 < c;
            Double4 v { out[2 * band], out[2 * band + 1], pair ? out[2 * band + 2] : 0.0, pair ? out[2 * band + 3] : 0.0 };
            auto* state = states + splitStates + (firstPairOf[c] + band / 2) * 2 * laneStates;
            v = runSection (allPass + 2 * c * sectionDoubles, state, v);
            v = runSection (allPass + (2 * c + 1) * sectionDoubles, state + laneStates, v);
            out[2 * band] = v[0];
            out[2 * band + 1] = v[1];
            if (pair)
            {
                out[2 * band + 2] = v[2];
                out[2 * band + 3] = v[3];
            }
        }
}
} // namespace

double LinkwitzRileyCrossover::effectiveFrequency (double frequency, double rate) noexcept
{
    if (frequency < lowestFrequency)
        return lowestFrequency;
    return std::min (frequency, nyquistShare * usableRate (rate));
}

void LinkwitzRileyCrossover::updateCrossover (std::size_t index, double frequency) noexcept
{
    if (index >= maxCrossovers)
        return;

    // A NaN would poison every coefficient and, through the states, every later sample.
    if (std::isnan (frequency))
        frequency = std::isfinite (frequencies[index]) ? frequencies[index] : defaultFrequencies[index];

    const auto rate = usableRate (sampleRate);
    const auto w0 = 2.0 * std::numbers::pi * effectiveFrequency (frequency, rate) / rate;
    const auto c = std::cos (w0);
    const auto s = std::sin (w0);

    for (std::size_t section = 0; section < sectionsPerCascade; ++section)
    {
        const auto twoQ = (section % 2 == 0) ? twoQ1 : twoQ2;
        const auto alpha = s / twoQ;
        const auto a0 = 1.0 + alpha;
        const auto a1 = -2.0 * c / a0;
        const auto a2 = (1.0 - alpha) / a0;
        const auto lowB0 = (1.0 - c) / 2.0 / a0, lowB1 = (1.0 - c) / a0;
        const auto highB0 = (1.0 + c) / 2.0 / a0, highB1 = -(1.0 + c) / a0;

        auto& lanes = split[index][section];
        for (std::size_t lane = 0; lane < 4; ++lane)
        {
            const bool high = lane >= 2;
            lanes.b0[lane] = lanes.b2[lane] = high ? highB0 : lowB0;
            lanes.b1[lane] = high ? highB1 : lowB1;
            lanes.a1[lane] = a1;
            lanes.a2[lane] = a2;
        }

        // The Butterworth pair's all-pass: the section's denominator over its mirror image.
        if (section < 2)
        {
            auto& ap = allPass[index][section];
            for (std::size_t lane = 0; lane < 4; ++lane)
            {
                ap.b0[lane] = a2;
                ap.b1[lane] = a1;
                ap.b2[lane] = 1.0;
                ap.a1[lane] = a1;
                ap.a2[lane] = a2;
            }
        }
    }
}

void LinkwitzRileyCrossover::setCrossoverFrequencies (const Frequencies& requested) noexcept
{
    const auto limit = nyquistShare * usableRate (sampleRate);

    Frequencies ordered {};
    for (std::size_t i = 0; i < maxCrossovers; ++i)
    {
        auto x = requested[i];
        if (std::isnan (x))
            x = std::isfinite (frequencies[i]) ? frequencies[i] : defaultFrequencies[i];

        const auto lower = i == 0 ? lowestFrequency : ordered[i - 1] + 1.0;
        const auto upper = std::max (limit - (double) (maxCrossovers - 1 - i), lower);
        ordered[i] = x < lower ? lower : std::min (x, upper);
    }

    frequencies = ordered;
    for (std::size_t i = 0; i < maxCrossovers; ++i)
        updateCrossover (i, frequencies[i]);
    resetStates();
}

void LinkwitzRileyCrossover::resetStates() noexcept
{
    states.fill (0.0);
}

LinkwitzRileyCrossover::BandSamples LinkwitzRileyCrossover::processSample (double left, double right) noexcept
{
    BandSamples out {};
    const auto count = (std::size_t) std::min<std::uint64_t> (crossoverCount, maxCrossovers);
    if (count == 0)
    {
        out[0] = left;
        out[1] = right;
        return out;
    }
    static_assert (sizeof (Section) == sectionDoubles * sizeof (double));
    runCrossovers (split.data()->data()->b0, allPass.data()->data()->b0, states.data(), count, left, right, out.data());
    return out;
}
} // namespace wek::dsp

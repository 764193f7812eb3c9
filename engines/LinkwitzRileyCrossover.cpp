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

/** Transposed direct form II on four lanes: y = b0 x + s1; s1 = (b1 x + s2) - a1 y; s2 = b2 x - a2 y.
    s1 adds s2 before y is known, so only one multiply-add stands between one sample's y and the
    next one's. */
[[gnu::always_inline]] inline Double4 runSection (const double* c, double* state, Double4 x) noexcept
{
    const auto y = load (c) * x + load (state);
    store (state, (load (c + 4) * x + load (state + 4)) - load (c + 12) * y);
    store (state + 4, load (c + 8) * x - load (c + 16) * y);
    return y;
}

/** One sample through the same steps as runCrossovers, with the same arithmetic: the split of
    `count` (1..5) crossovers and the compensation of the bands below each crossover,
    writing band b to out[2b], out[2b + 1]. Sections: 4 per crossover in `split`, 2 in `allPass`. */
WEK_VECTOR_CLONES void runSample (const double* split, const double* allPass, double* states, std::size_t count,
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

/** A cascade of `sections` transposed direct form II sections on four lanes (as runSection) run over `count` samples in place, coefficients and
    states held in registers for the whole run. */
template <std::size_t sections>
[[gnu::always_inline]] inline void runCascade (const double* coefficients, double* state, Double4* samples, std::size_t count) noexcept
{
    Double4 b0[sections], b1[sections], b2[sections], a1[sections], a2[sections], s1[sections], s2[sections];
    for (std::size_t k = 0; k < sections; ++k)
    {
        const auto* c = coefficients + k * sectionDoubles;
        b0[k] = load (c);
        b1[k] = load (c + 4);
        b2[k] = load (c + 8);
        a1[k] = load (c + 12);
        a2[k] = load (c + 16);
        s1[k] = load (state + k * laneStates);
        s2[k] = load (state + k * laneStates + 4);
    }
    for (std::size_t n = 0; n < count; ++n)
    {
        auto x = samples[n];
        for (std::size_t k = 0; k < sections; ++k)
        {
            const auto y = b0[k] * x + s1[k];
            s1[k] = (b1[k] * x + s2[k]) - a1[k] * y;
            s2[k] = b2[k] * x - a2[k] * y;
            x = y;
        }
        samples[n] = x;
    }
    for (std::size_t k = 0; k < sections; ++k)
    {
        store (state + k * laneStates, s1[k]);
        store (state + k * laneStates + 4, s2[k]);
    }
}

/** Splits `count` (at most blockLength) stereo samples with `crossovers` (1..5) crossovers and
    compensates the bands below each crossover, writing band b of sample n to out[12 n + 2b] (left)
    and out[12 n + 2b + 1] (right). Stage by stage over the block, so that consecutive samples
    overlap in the pipeline instead of waiting for one another's 32 sections. Sections: 4 per
    crossover in `split`, 2 in `allPass`. */
WEK_VECTOR_CLONES void runCrossovers (const double* split, const double* allPass, double* states, std::size_t crossovers,
                                      const double* left, const double* right, std::size_t count, double* out) noexcept
{
    constexpr auto bands = 2 * LinkwitzRileyCrossover::maxBands;
    alignas (32) Double4 lanes[LinkwitzRileyCrossover::blockLength];
    alignas (32) Double4 remainder[LinkwitzRileyCrossover::blockLength];

    // Lanes 0-1 carry the low-pass of left and right, lanes 2-3 the high-pass: the remainder.
    for (std::size_t n = 0; n < count; ++n)
        remainder[n] = Double4 { left[n], right[n], left[n], right[n] };
    for (std::size_t i = 0; i < crossovers; ++i)
    {
        std::copy (remainder, remainder + count, lanes);
        runCascade<4> (split + 4 * i * sectionDoubles, states + 4 * i * laneStates, lanes, count);
        for (std::size_t n = 0; n < count; ++n)
        {
            const auto v = lanes[n];
            out[bands * n + 2 * i] = v[0];
            out[bands * n + 2 * i + 1] = v[1];
            remainder[n] = __builtin_shufflevector (v, v, 2, 3, 2, 3);
        }
    }
    for (std::size_t n = 0; n < count; ++n)
    {
        out[bands * n + 2 * crossovers] = remainder[n][0];
        out[bands * n + 2 * crossovers + 1] = remainder[n][1];
    }

    // Each band below crossover c meets that crossover's phase through its all-pass; the bands go
    // two at a time, and each band meets the crossovers above it in increasing order.
    for (std::size_t c = 1; c < crossovers; ++c)
        for (std::size_t band = 0; band < c; band += 2)
        {
            const bool pair = band + 1 < c;
            for (std::size_t n = 0; n < count; ++n)
            {
                const auto* b = out + bands * n + 2 * band;
                lanes[n] = Double4 { b[0], b[1], pair ? b[2] : 0.0, pair ? b[3] : 0.0 };
            }
            runCascade<2> (allPass + 2 * c * sectionDoubles, states + splitStates + (firstPairOf[c] + band / 2) * 2 * laneStates,
                           lanes, count);
            for (std::size_t n = 0; n < count; ++n)
            {
                auto* b = out + bands * n + 2 * band;
                b[0] = lanes[n][0];
                b[1] = lanes[n][1];
                if (pair)
                {
                    b[2] = lanes[n][2];
                    b[3] = lanes[n][3];
                }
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
    runSample (split.data()->data()->b0, allPass.data()->data()->b0, states.data(), count, left, right, out.data());
    return out;
}

void LinkwitzRileyCrossover::processBlock (const double* left, const double* right, std::size_t numSamples, double* bands) noexcept
{
    const auto count = (std::size_t) std::min<std::uint64_t> (crossoverCount, maxCrossovers);
    for (std::size_t start = 0; start < numSamples; start += blockLength)
    {
        const auto n = std::min (blockLength, numSamples - start);
        auto* out = bands + start * 2 * maxBands;
        std::fill (out, out + n * 2 * maxBands, 0.0);
        if (count == 0)
        {
            for (std::size_t i = 0; i < n; ++i)
            {
                out[2 * maxBands * i] = left[start + i];
                out[2 * maxBands * i + 1] = right[start + i];
            }
            continue;
        }
        runCrossovers (split.data()->data()->b0, allPass.data()->data()->b0, states.data(), count, left + start, right + start, n, out);
    }
}
} // namespace wek::dsp

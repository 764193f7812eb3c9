/*
 * A double-precision crossover the tests use as a reference. setCrossoverFrequencies clamps and
 * orders the split points, designs four low-pass and four high-pass sections per crossover, and
 * zeroes all filter state. processSample splits the signal one crossover after another, with each
 * high-pass output feeding the next split. It then passes every lower band through the
 * low-plus-high sum of each crossover above it, so all bands end with the same phase. All state
 * lives in one flat array addressed through splitState and compensationState; updateCrossover on
 * its own leaves that state untouched.
 */
#pragma once

// The crossover as it ran before its filters were vectorised and its compensation shortened to
// all-passes: eight sections per band and higher crossover, left and right one after the other. The
// tests hold the engine's crossover against it.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>

namespace wek::test::scop
{
namespace referenceCrossover
{
// Frequencies are kept between 10 Hz and 0.499 of the rate.
constexpr double lowestFrequency = 10.0;
constexpr double nyquistShare = 0.499;
// Sections alternate between these: even sections use twoQ1 and odd sections use twoQ2.
constexpr double twoQ1 = 1.082392200292394;
constexpr double twoQ2 = 2.613125929752754;

// Any non-finite or non-positive rate is replaced by 44100.
inline double usableRate (double rate) noexcept
{
    return std::isfinite (rate) && rate > 0.0 ? rate : 44100.0;
}
} // namespace referenceCrossover
using namespace referenceCrossover;

class ReferenceCrossover
{
public:
    static constexpr std::size_t maxCrossovers = 5;
    static constexpr std::size_t maxBands = maxCrossovers + 1;
    static constexpr std::size_t sectionsPerCascade = 4;
    static constexpr std::size_t stateCount = 480;

    static constexpr std::array<double, maxCrossovers> defaultFrequencies { 134.0, 523.0, 2093.0, 5000.0, 10000.0 };

    using Frequencies = std::array<double, maxCrossovers>;
    using BandSamples = std::array<double, 2 * maxBands>;

    double sampleRate = 44100.0;
    Frequencies frequencies = defaultFrequencies;
    // Counts above maxCrossovers are treated as maxCrossovers in processSample.
    std::uint64_t crossoverCount = maxCrossovers;

    void updateCrossover (std::size_t index, double frequency) noexcept;

    void setCrossoverFrequencies (const Frequencies& requested) noexcept;

    BandSamples processSample (double left, double right) noexcept;

    void resetStates() noexcept;

    static double effectiveFrequency (double frequency, double rate) noexcept;

private:
    struct Section
    {
        double b0 = 0.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    };
    using Cascade = std::array<Section, sectionsPerCascade>;
    // Each section takes four doubles: two delay terms for left and two for right, interleaved.
    static constexpr std::size_t cascadeStateSize = sectionsPerCascade * 4;

    static void runCascade (const Cascade& cascade, double* state, double& left, double& right) noexcept;
    double* splitState (std::size_t crossover, bool highPass) noexcept;
    double* compensationState (std::size_t band, std::size_t crossover, bool highPass) noexcept;

    std::array<Cascade, maxCrossovers> lowPass {};
    std::array<Cascade, maxCrossovers> highPass {};
    // 5 crossovers x 2 branches x 16, then 10 band/crossover pairs x 2 branches x 16.
    alignas (16) std::array<double, stateCount> states {};
};

// Anything below 10 becomes 10, and the rest is capped at 0.499 of the rate, so 30000 at 48000
// becomes 23952. NaN is not caught here, because updateCrossover replaces it first.
inline double ReferenceCrossover::effectiveFrequency (double frequency, double rate) noexcept
{
    if (frequency < lowestFrequency)
        return lowestFrequency;
    return std::min (frequency, nyquistShare * usableRate (rate));
}

inline void ReferenceCrossover::updateCrossover (std::size_t index, double frequency) noexcept
{
    // An index out of range changes nothing.
    if (index >= maxCrossovers)
        return;

    // A NaN would poison every coefficient and, through the states, every later sample.
    if (std::isnan (frequency))
        frequency = std::isfinite (frequencies[index]) ? frequencies[index] : defaultFrequencies[index];

    const auto rate = usableRate (sampleRate);
    // The crossover's low-pass and high-pass share their denominator, and every coefficient is
    // divided by a0 so each section runs with a0 = 1.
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

        auto& lp = lowPass[index][section];
        lp.b0 = (1.0 - c) / 2.0 / a0;
        lp.b1 = (1.0 - c) / a0;
        lp.b2 = lp.b0;
        lp.a1 = a1;
        lp.a2 = a2;

        auto& hp = highPass[index][section];
        hp.b0 = (1.0 + c) / 2.0 / a0;
        hp.b1 = -(1.0 + c) / a0;
        hp.b2 = hp.b0;
        hp.a1 = a1;
        hp.a2 = a2;
    }
}

inline void ReferenceCrossover::setCrossoverFrequencies (const Frequencies& requested) noexcept
{
    const auto limit = nyquistShare * usableRate (sampleRate);

    Frequencies ordered {};
    for (std::size_t i = 0; i < maxCrossovers; ++i)
    {
        auto x = requested[i];
        // A NaN keeps the current frequency, or the default if the current one is not finite.
        if (std::isnan (x))
            x = std::isfinite (frequencies[i]) ? frequencies[i] : defaultFrequencies[i];

        // Each point sits at least 1 Hz above the one before and leaves 1 Hz below the limit for
        // each crossover still to come. At 48000 the limit is 23952, so the first point can reach
        // 23948. Where lower exceeds upper, lower wins.
        const auto lower = i == 0 ? lowestFrequency : ordered[i - 1] + 1.0;
        const auto upper = std::max (limit - (double) (maxCrossovers - 1 - i), lower);
        ordered[i] = x < lower ? lower : std::min (x, upper);
    }

    // Coefficients are also redone for crossovers beyond crossoverCount, and the state is zeroed
    // so that samples filtered with the old coefficients do not ring on.
    frequencies = ordered;
    for (std::size_t i = 0; i < maxCrossovers; ++i)
        updateCrossover (i, frequencies[i]);
    resetStates();
}

inline void ReferenceCrossover::resetStates() noexcept
{
    states.fill (0.0);
}

inline double* ReferenceCrossover::splitState (std::size_t crossover, bool high) noexcept
{
    // This is block 2 * crossover + high among the first ten blocks of 16.
    return states.data() + (crossover * 2 + (high ? 1 : 0)) * cascadeStateSize;
}

inline double* ReferenceCrossover::compensationState (std::size_t band, std::size_t crossover, bool high) noexcept
{
    // Band/crossover pairs with band < crossover are counted, and crossover c starts at c(c-1)/2.
    // Band 1 with crossover 3 is pair 4, and five crossovers make pairs 0..9.
    const auto pair = band + crossover * (crossover - 1) / 2;
    return states.data() + (maxCrossovers * 2 + pair * 2 + (high ? 1 : 0)) * cascadeStateSize;
}

inline void ReferenceCrossover::runCascade (const Cascade& cascade, double* state, double& left, double& right) noexcept
{
    // Transposed direct form II; left and right share the coefficients and sit side by side.
    auto l = left, r = right;
    for (const auto& s : cascade)
    {
        const auto yl = s.b0 * l + state[0];
        const auto yr = s.b0 * r + state[1];
        state[0] = s.b1 * l - s.a1 * yl + state[2];
        state[1] = s.b1 * r - s.a1 * yr + state[3];
        state[2] = s.b2 * l - s.a2 * yl;
        state[3] = s.b2 * r - s.a2 * yr;
        l = yl;
        r = yr;
        state += 4;
    }
    left = l;
    right = r;
}

inline ReferenceCrossover::BandSamples ReferenceCrossover::processSample (double left, double right) noexcept
{
    BandSamples out {};
    // A count of 0 passes the input straight into band 0.
    const auto count = (std::size_t) std::min<std::uint64_t> (crossoverCount, maxCrossovers);

    if (count == 0)
    {
        out[0] = left;
        out[1] = right;
        return out;
    }

    auto xl = left, xr = right;
    for (std::size_t i = 0; i < count; ++i)
    {
        // The low-pass of the remainder becomes band i, and the high-pass replaces the remainder
        // that feeds the next split.
        auto bl = xl, br = xr;
        runCascade (lowPass[i], splitState (i, false), bl, br);
        runCascade (highPass[i], splitState (i, true), xl, xr);
        out[2 * i] = bl;
        out[2 * i + 1] = br;
    }
    // The last remainder is the top band, so a count of 2 fills bands 0, 1 and 2 in out[0..5].
    out[2 * count] = xl;
    out[2 * count + 1] = xr;

    // Each band meets the phase of every crossover above it through that crossover's all-pass.
    for (std::size_t band = 0; band + 1 < count; ++band)
    {
        // Low-pass and high-pass of crossover c run on copies of the band and are summed. The two
        // highest bands have no crossover above them to compensate for.
        for (std::size_t c = band + 1; c < count; ++c)
        {
            auto ll = out[2 * band], lr = out[2 * band + 1];
            auto hl = ll, hr = lr;
            runCascade (lowPass[c], compensationState (band, c, false), ll, lr);
            runCascade (highPass[c], compensationState (band, c, true), hl, hr);
            out[2 * band] = ll + hl;
            out[2 * band + 1] = lr + hr;
        }
    }
    return out;
}
} // namespace wek::test::scop

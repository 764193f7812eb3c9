#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace wek::dsp
{
/** Splits a stereo signal, one sample at a time, into up to six bands with up to five 8th-order
    Linkwitz-Riley crossovers (two cascaded 4th-order Butterworth sections per branch) arranged as a
    tree: crossover 0 splits off the lowest band, crossover 1 splits the remainder, and so on. Every
    band below the top two then runs through the all-pass (low-pass + high-pass) of each higher
    crossover, so all bands leave in phase and add up to an all-pass copy of the input.

    All arithmetic is in double precision; left and right run side by side. The owner writes
    `sampleRate` and `crossoverCount` directly, calls `resetStates` whenever it changes the count and
    recomputes the coefficients after changing the rate. */
class LinkwitzRileyCrossover
{
public:
    static constexpr std::size_t maxCrossovers = 5;
    static constexpr std::size_t maxBands = maxCrossovers + 1;
    static constexpr std::size_t sectionsPerCascade = 4;
    /** Doubles of filter state: the split and the compensation states, cleared in one step. */
    static constexpr std::size_t stateCount = 480;

    /** The default crossover frequencies in Hz. */
    static constexpr std::array<double, maxCrossovers> defaultFrequencies { 134.0, 523.0, 2093.0, 5000.0, 10000.0 };

    using Frequencies = std::array<double, maxCrossovers>;
    /** Band b (0 = lowest) left at index 2b, right at 2b + 1. */
    using BandSamples = std::array<double, 2 * maxBands>;

    /** Sample rate in Hz used for the coefficients. A non-finite or non-positive rate counts as
        44100 Hz when coefficients are computed. */
    double sampleRate = 44100.0;
    /** The five crossover frequencies in Hz, increasing, as last stored by setCrossoverFrequencies. */
    Frequencies frequencies = defaultFrequencies;
    /** Number of active crossovers, 0 to 5 (larger values count as 5). */
    std::uint64_t crossoverCount = maxCrossovers;

    /** [owner's thread] Computes the low-pass and high-pass coefficients of crossover `index`
        (0 to 4) for `frequency` in Hz at the current rate: below 10 Hz counts as 10 Hz, above
        0.499 x rate as 0.499 x rate; a NaN counts as the stored frequency of that crossover.
        Stores no frequency and touches no state. */
    void updateCrossover (std::size_t index, double frequency) noexcept;

    /** [owner's thread] Orders and limits the five frequencies in Hz (at least 10 Hz, each at
        least 1 Hz above its predecessor, crossover i at most 0.499 x rate - (4 - i) while there is
        room), stores them, computes all five crossovers and clears every state. A NaN entry keeps
        the frequency stored for that crossover. */
    void setCrossoverFrequencies (const Frequencies& requested) noexcept;

    /** [audio thread] Splits one stereo sample. Bands above `crossoverCount` are 0; before any
        coefficients were computed every band is 0. */
    BandSamples processSample (double left, double right) noexcept;

    /** [owner's thread] Clears all filter states; coefficients, frequencies and count stay. */
    void resetStates() noexcept;

    /** [any thread] The frequency in Hz that updateCrossover uses for `frequency` at `rate`. */
    static double effectiveFrequency (double frequency, double rate) noexcept;

private:
    /** One second-order section, already divided by a0. */
    struct Section
    {
        double b0 = 0.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    };
    using Cascade = std::array<Section, sectionsPerCascade>;
    /** State doubles of one stereo cascade: per section s1 left, s1 right, s2 left, s2 right. */
    static constexpr std::size_t cascadeStateSize = sectionsPerCascade * 4;

    static void runCascade (const Cascade& cascade, double* state, double& left, double& right) noexcept;
    double* splitState (std::size_t crossover, bool highPass) noexcept;
    double* compensationState (std::size_t band, std::size_t crossover, bool highPass) noexcept;

    std::array<Cascade, maxCrossovers> lowPass {};
    std::array<Cascade, maxCrossovers> highPass {};
    // 5 crossovers x 2 branches x 16, then 10 band/crossover pairs x 2 branches x 16.
    alignas (16) std::array<double, stateCount> states {};
};
} // namespace wek::dsp

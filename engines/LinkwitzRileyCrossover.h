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

    The low-pass plus the high-pass of a crossover is the 4th-order all-pass of its Butterworth
    denominator, so each compensation runs that all-pass (two sections) in place of both eight-section
    cascades. All arithmetic is in double precision, four lanes wide: a split runs the low-pass and
    the high-pass of left and right side by side, a compensation two bands' left and right.

    The owner writes `sampleRate` and `crossoverCount` directly, calls `resetStates` whenever it
    changes the count and recomputes the coefficients after changing the rate. */
class LinkwitzRileyCrossover
{
public:
    static constexpr std::size_t maxCrossovers = 5;
    static constexpr std::size_t maxBands = maxCrossovers + 1;
    static constexpr std::size_t sectionsPerCascade = 4;
    /** Doubles of filter state, cleared in one step: 4 sections x 2 states x 4 lanes for each
        split, then 2 sections x 2 states x 4 lanes for each pair of bands below a crossover
        (1, 1, 2 and 2 pairs below crossovers 1 to 4). */
    static constexpr std::size_t stateCount = 160 + 96;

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

    /** [audio thread] processSample for `numSamples` stereo samples in turn, with the same results:
        band b of sample n lands at bands[12 n + 2b] (left) and bands[12 n + 2b + 1] (right). */
    void processBlock (const double* left, const double* right, std::size_t numSamples, double* bands) noexcept;

    /** Samples the block kernel runs stage by stage; longer blocks go in pieces of this length. */
    static constexpr std::size_t blockLength = 64;

    /** [owner's thread] Clears all filter states; coefficients, frequencies and count stay. */
    void resetStates() noexcept;

    /** [any thread] The frequency in Hz that updateCrossover uses for `frequency` at `rate`. */
    static double effectiveFrequency (double frequency, double rate) noexcept;

private:
    /** One second-order section, already divided by a0, for four lanes. */
    struct alignas (32) Section
    {
        double b0[4] {}, b1[4] {}, b2[4] {}, a1[4] {}, a2[4] {};
    };

    // Per crossover: the four split sections (lanes: low-pass left, right, high-pass left, right)
    // and the two all-pass sections (the same coefficients in every lane).
    std::array<std::array<Section, sectionsPerCascade>, maxCrossovers> split {};
    std::array<std::array<Section, 2>, maxCrossovers> allPass {};
    alignas (32) std::array<double, stateCount> states {};
};
} // namespace wek::dsp

#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace wek::offline
{
/** The windowed-sinc interpolator every resampling in the offline subsystem uses: one table of
    band-limited kernels shared by the module, the level rule and the per-sample interpolation. */
class BandlimitedResampler
{
public:
    static constexpr int numLevels = 16;
    static constexpr int numPhases = 513; // steps of 1/512 source sample; phase 512 is the next sample
    static constexpr int numTaps = 128;   // source samples 63 before to 64 after the sample at or below the point
    static constexpr int tapsBefore = 63;
    static constexpr int phaseResolution = 512;

    /** 16 levels x 513 phases x 128 taps of 32-bit floats. Level 0 keeps the full band, each
        further level lowers the cut-off by a quarter octave; each phase's taps sum to 1. */
    class KernelTable
    {
    public:
        /** [any thread] Builds every kernel (about 1 M sines; tens of milliseconds). */
        KernelTable();

        /** [any thread] The 128 taps of one level and phase, starting on a 64-byte boundary. */
        const float* kernel (int level, int phase) const noexcept
        {
            return kernels[(std::size_t) level * numPhases + (std::size_t) phase].taps.data();
        }

        /** The unnormalised tap of the table's formula, in double precision (for checks). */
        static double rawTap (int level, int phase, int tap) noexcept;

    private:
        /** One kernel on its own cache lines, so that no vector load of its taps straddles two. */
        struct alignas (64) Kernel
        {
            std::array<float, numTaps> taps;
        };
        std::vector<Kernel> kernels;
    };

    /** [any thread] The one table of the module; the first call builds it (exactly once, even when
        several threads ask at the same time), later calls only read it. It is never destroyed, so
        that it outlives a host's exit while blocks are still rendered. */
    static const KernelTable& getKernelTable();

    /** [any thread] The level for a read step r (source samples per output sample): 0 for r <= 1,
        else ceil (4 log2 r) clamped to 0..15. */
    static int levelForStep (double step) noexcept;

    /** [any thread] The phase of a fractional position 0..1: rounded to the nearest 1/512, ties to
        even, clamped to 0..512. */
    static int phaseForFraction (double fraction) noexcept;

    /** [audio thread] Interpolates count output samples of each channel from that channel's window
        of windowLength source samples: output i is at window position c = offset + i x step, the sum
        over taps l of window[floor (c) - 63 + l] x kernel[level][phase of c][l]; positions outside
        the window count as silence. Two channels whose windows sit at the same place within their
        64-byte cache lines run fastest (on processors with AVX-512 the kernel then reads whole
        lines); every layout gives the same samples. Allocates nothing. */
    static void interpolate (const KernelTable& table, int level, const float* const* windows, int numChannels, int windowLength, double offset,
                             double step, float* const* destinations, int count) noexcept;
};
} // namespace wek::offline

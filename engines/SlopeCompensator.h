#pragma once

#include "engines/KernelSlots.h"

#include <array>
#include <atomic>
#include <complex>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace wek::scop
{
/** Tilts a stereo signal by a constant number of dB per octave around 632 Hz with zero latency.

    The tilt is a minimum-phase FIR kernel designed by the real-cepstrum method and run as a
    uniformly partitioned convolution: taps 0..255 as a direct FIR per sample (the head), the rest as
    256-tap partitions multiplied with 512-point spectra once per 256-sample block (the tail). Left
    and right travel packed as the real and imaginary part of one complex block, which halves the
    transforms and the spectral products (the kernel is real, so the two channels stay apart).

    Threaded mode (the scope store's): a kernel-designer thread designs kernels and hands them over
    through atomic pointer slots, so the audio thread never allocates or frees. Unthreaded mode
    (offline analysis): setSlope designs at once on the caller's thread. */
class SlopeCompensator
{
public:
    static constexpr std::size_t blockSize = 256;
    static constexpr std::size_t spectrumSize = 2 * blockSize;
    static constexpr double pivotFrequency = 632.0071202130558; // sqrt (632^2 + 9): 632 Hz seen through the 3 Hz floor
    static constexpr float maximumSlope = 12.0f;
    static constexpr double minimumRate = 1000.0, maximumRate = 384000.0;

    using Spectrum = std::array<std::complex<float>, spectrumSize>;

    /** One designed kernel, owned by whichever slot holds it. */
    struct Kernel
    {
        /** Slope in hundredths of a dB per octave; 0 marks the unit kernel (one tap of 1). */
        std::int32_t slopeHundredths = 0;
        /** Kernel length / 256. */
        std::uint64_t partitionCount = 0;
        /** Taps 0..255, run by the per-sample head FIR. */
        alignas (32) std::array<float, blockSize> headTaps {};
        /** Entry j (1..P-1): forward 512-point transform of taps 256j..256j+255 and 256 zeros;
            entry 0 stays zero. */
        std::vector<Spectrum> partitions;
    };

    SlopeCompensator();
    ~SlopeCompensator();

    /** [owner's thread, audio thread idle] Ends a running designer, installs the unit kernel for the
        rate (clamped to 1000..384000 Hz; a non-finite rate counts as 44100 Hz), sizes and clears
        every buffer and, when `threaded`, starts the kernel-designer thread. */
    void prepare (double sampleRate, bool threaded);

    /** [audio thread when threaded, owner's thread otherwise] Requests a tilt in dB per octave,
        limited to -12..+12; a non-finite value counts as 0. Threaded it only publishes the request
        (no allocation, no lock); unthreaded it designs and installs the kernel at once. */
    void setSlope (float dbPerOctave);

    /** [audio thread] Filters one stereo sample; runs the block step after every 256th sample.
        Before prepare it returns zeros. */
    std::pair<float, float> filterSample (float left, float right) noexcept;

    /** [audio thread] The block step: adopts a pending kernel (threaded), transforms the finished
        block and computes the tail of the next block. */
    void processCompletedBlock() noexcept;

    /** [audio thread] Clears histories, block, tail and overlap buffers and the spectral delay
        line; kernels, slope request, kernel generation and designer stay. */
    void clearHistory() noexcept;

    /** [any thread] Counts kernels the audio thread adopted. */
    std::uint64_t getKernelGeneration() const noexcept { return kernelGeneration.load(); }
    /** [any thread] The slope last requested, in hundredths of a dB per octave. */
    std::int32_t getRequestedSlope() const noexcept { return requestedSlope.load(); }
    /** [audio thread, or the owner's thread when unthreaded] The slope of the kernel in use in
        hundredths of a dB per octave; 0 also when no kernel is installed (see hasKernel). */
    std::int32_t getActiveSlope() const noexcept { return activeKernel != nullptr ? activeKernel->slopeHundredths : 0; }
    /** [audio thread, or the owner's thread when unthreaded] Whether a kernel is installed. */
    bool hasKernel() const noexcept { return activeKernel != nullptr; }
    /** [any thread] The clamped sample rate in Hz. */
    double getSampleRate() const noexcept { return sampleRate; }

    /** [any thread] Kernel length in taps for a rate in Hz: the smallest power of two at least
        min (65536, rate / 3) and at least 1024. */
    static std::size_t kernelLength (double sampleRate) noexcept;
    /** [any thread] dB per octave to hundredths, rounding halves away from zero. */
    static std::int32_t toHundredths (double dbPerOctave) noexcept;
    /** [any thread] The rate in Hz the compensator works at for a requested rate. */
    static double clampRate (double sampleRate) noexcept;

    /** [any thread] The time-domain taps of the kernel for a rate in Hz and a slope in dB per
        octave, in double precision (kernelLength taps). */
    static std::vector<double> designTaps (double sampleRate, double dbPerOctave);
    /** [any thread] A newly allocated kernel for a rate in Hz and a slope in dB per octave. */
    static std::unique_ptr<Kernel> designKernel (double sampleRate, double dbPerOctave);

    /** [any thread] In-place radix-2 transform of a power-of-two `count`: forward with the
        negative exponent and no scaling, inverse with the positive exponent scaled by 1 / count. */
    template <typename T>
    static void transform (std::complex<T>* data, std::uint64_t count, bool inverse) noexcept;

    /** [message thread, the audio thread stopped] Asks the designer thread to end and returns at
        once; the destructor or the next prepare then joins it (a prepare starts a new one). */
    void requestDesignerStop() noexcept;

    SlopeCompensator (const SlopeCompensator&) = delete;
    SlopeCompensator& operator= (const SlopeCompensator&) = delete;

private:
    void stopDesigner();
    void freeKernels() noexcept;
    void designerLoop();

    double sampleRate = 44100.0;
    bool threaded = false;
    Kernel* activeKernel = nullptr;
    // A new kernel from the designer not yet adopted, and the replaced one waiting to be freed.
    KernelSlots<Kernel> kernelSlots;
    std::atomic<std::int32_t> requestedSlope { 0 };
    std::atomic<std::uint64_t> kernelGeneration { 0 };
    std::atomic<bool> stopRequested { false };
    std::mutex designerMutex;
    std::condition_variable designerWake;
    std::thread designer;

    // Input of the current block, left in the real and right in the imaginary part.
    Spectrum block {};
    // Tail contribution for each sample of the current block and the carry into the next one.
    alignas (32) std::array<float, 2 * blockSize> tail {};   // left 0..255, right 256..511
    alignas (32) std::array<float, 2 * blockSize> overlap {};
    // Spectra of the last P blocks, written cyclically; one packed stereo spectrum per block.
    std::vector<Spectrum> delayLine;
    Spectrum accumulator {};
    // Head histories, newest first and written twice, so the 256 inputs under the head taps are
    // always contiguous: the input of block position j sits at 255 - j and 511 - j.
    alignas (32) std::array<float, 2 * blockSize> historyLeft {};
    alignas (32) std::array<float, 2 * blockSize> historyRight {};
    std::uint64_t partitionCount = 0;
    std::uint64_t blockCount = 0;
    std::size_t headIndex = 0;
};
} // namespace wek::scop

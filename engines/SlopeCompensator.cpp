/*
 * Tilts stereo audio with zero latency by running a minimum-phase FIR kernel as a head FIR plus a
 * uniformly partitioned spectral tail. designTaps builds the kernel from a log-amplitude target by
 * the real-cepstrum method, and designKernel splits it into 256 head taps and 512-point partition
 * spectra. filterSample stores each sample in doubled histories and returns the head FIR plus the
 * tail value computed at the last block boundary. After every 256th sample, processCompletedBlock
 * transforms the block into the delay line and sums the partition products into the next block's
 * tail and the overlap. In threaded mode, designerLoop redesigns whenever requestedSlope changes
 * and hands kernels through kernelSlots, which the audio thread adopts only at block boundaries.
 */
#include "engines/SlopeCompensator.h"

#include "platform/host/ThreadAllocator.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <cstring>
#include <new>

namespace wek::scop
{
namespace
{
constexpr double decibelsToNepers = 0.11512925464970229; // ln 10 / 20
constexpr double normalisationFrequency = 632.0;
constexpr std::size_t maximumKernelLength = 65536;
constexpr std::size_t minimumKernelLength = 1024;
// The design transform uses max (32768, 4 × length) points: 32768 for a 1024-tap kernel, 262144
// for 65536 taps.
constexpr std::size_t minimumDesignSize = 32768;

/** e^(-2 pi i k / 512) for k < 256, rounded once from double: the block transforms use exact
    twiddles instead of a running product, which would drift by up to 256 float roundings. */
struct BlockTwiddles
{
    BlockTwiddles() noexcept
    {
        // 256 entries cover half the circle; a stage of length L reads entry k × 512 / L, so L = 2
        // uses only entry 0 and L = 512 uses every entry.
        for (std::size_t k = 0; k < values.size(); ++k)
        {
            const auto angle = -2.0 * std::numbers::pi * (double) k / (double) SlopeCompensator::spectrumSize;
            values[k] = { (float) std::cos (angle), (float) std::sin (angle) };
        }
    }
    std::array<std::complex<float>, SlopeCompensator::spectrumSize / 2> values {};
};
const BlockTwiddles blockTwiddles;

template <typename T>
inline void butterfly (std::complex<T>& a, std::complex<T>& b, T wr, T wi) noexcept
{
    const auto br = b.real() * wr - b.imag() * wi;
    const auto bi = b.real() * wi + b.imag() * wr;
    b = { a.real() - br, a.imag() - bi };
    a = { a.real() + br, a.imag() + bi };
}

/** One channel's head FIR over a contiguous history. Eight independent partial sums break the
    dependency chain of the 256 additions so they can run in vector registers. */
inline float headFir (const float* taps, const float* history) noexcept
{
    float acc[8] = {};
    for (std::size_t k = 0; k < SlopeCompensator::blockSize; k += 8)
        for (std::size_t j = 0; j < 8; ++j)
            acc[j] += taps[k + j] * history[k + j];
    return ((acc[0] + acc[1]) + (acc[2] + acc[3])) + ((acc[4] + acc[5]) + (acc[6] + acc[7]));
}
// 65536 / 256 = 256 partitions, which sizes the pointer arrays built for each block.
constexpr std::size_t maximumPartitions = maximumKernelLength / SlopeCompensator::blockSize;

using Float4 = float __attribute__ ((vector_size (16)));

// Loading through memcpy puts no alignment or aliasing demand on p.
inline Float4 load4 (const float* p) noexcept
{
    Float4 v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

/** y = sum over i = 1..count-1 of x_i * h_i, bin by bin, on interleaved complex spectra of 512
    bins, partition by partition so that both inputs stream through memory in order. The products
    x_re * h and x_im * swap (h) are summed apart and combined once at the end. */
inline void multiplyAccumulate (const float* const* x, const float* const* h, std::uint64_t count, float* y) noexcept
{
    constexpr std::size_t floats = 2 * SlopeCompensator::spectrumSize;
    alignas (16) float straight[floats] = {}, swapped[floats] = {};
    // Partition 0 is left to the head FIR, so the sum starts at 1; with count below 2 the output
    // is all zeros.
    for (std::uint64_t i = 1; i < count; ++i)
    {
        const auto* xi = x[i];
        const auto* hi = h[i];
        for (std::size_t n = 0; n < floats; n += 4)
        {
            const auto xv = load4 (xi + n), hv = load4 (hi + n);
            auto a = load4 (straight + n), b = load4 (swapped + n);
            // For x = (xr, xi) and h = (hr, hi), straight gathers (xr hr, xr hi) and swapped
            // gathers (xi hi, xi hr); the final sign (-1, +1) turns them into (xr hr - xi hi, xr
            // hi + xi hr), the complex product.
            a += __builtin_shufflevector (xv, xv, 0, 0, 2, 2) * hv;
            b += __builtin_shufflevector (xv, xv, 1, 1, 3, 3) * __builtin_shufflevector (hv, hv, 1, 0, 3, 2);
            std::memcpy (straight + n, &a, sizeof (a));
            std::memcpy (swapped + n, &b, sizeof (b));
        }
    }
    constexpr Float4 sign { -1.0f, 1.0f, -1.0f, 1.0f };
    for (std::size_t n = 0; n < floats; n += 4)
    {
        const auto v = load4 (straight + n) + sign * load4 (swapped + n);
        std::memcpy (y + n, &v, sizeof (v));
    }
}

} // namespace

//==============================================================================
template <typename T>
void SlopeCompensator::transform (std::complex<T>* data, std::uint64_t count, bool inverse) noexcept
{
    if (count < 2)
        return;

    // Bit-reversal permutation: j is i with its bits reversed, counted up by carrying from the top
    // bit (count 8: i = 1 gives j = 4); swapping only when i < j exchanges each pair once.
    for (std::uint64_t i = 1, j = 0; i < count; ++i)
    {
        auto bit = count >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (data[i], data[j]);
    }

    // The table applies only to float data of 512 points; for the inverse its imaginary part is
    // negated.
    const bool useTable = std::is_same_v<T, float> && count == spectrumSize;
    const double sign = inverse ? 1.0 : -1.0;

    for (std::uint64_t length = 2; length <= count; length <<= 1)
    {
        const auto half = length / 2;
        if (useTable)
        {
            const auto stride = spectrumSize / length;
            for (std::uint64_t start = 0; start < count; start += length)
                for (std::uint64_t k = 0; k < half; ++k)
                {
                    const auto& w = blockTwiddles.values[k * stride];
                    butterfly<T> (data[start + k], data[start + k + half], (T) w.real(), (T) (inverse ? -w.imag() : w.imag()));
                }
        }
        else
        {
            // Other sizes, including the double-precision design transforms, advance the twiddle
            // by a running product in double.
            const auto angle = sign * 2.0 * std::numbers::pi / (double) length;
            const std::complex<double> step { std::cos (angle), std::sin (angle) };
            for (std::uint64_t start = 0; start < count; start += length)
            {
                std::complex<double> w { 1.0, 0.0 };
                for (std::uint64_t k = 0; k < half; ++k)
                {
                    butterfly<T> (data[start + k], data[start + k + half], (T) w.real(), (T) w.imag());
                    w *= step;
                }
            }
        }
    }

    if (inverse)
    {
        const T scale = T (1) / (T) count;
        for (std::uint64_t i = 0; i < count; ++i)
            data[i] *= scale;
    }
}

template void SlopeCompensator::transform<float> (std::complex<float>*, std::uint64_t, bool) noexcept;
template void SlopeCompensator::transform<double> (std::complex<double>*, std::uint64_t, bool) noexcept;

//==============================================================================
std::size_t SlopeCompensator::kernelLength (double rate) noexcept
{
    // 48000 Hz gives a target of 16000 and length 16384; 1000 Hz gives 333 and stays at 1024;
    // 384000 Hz is capped at 65536.
    const auto target = std::min ((double) maximumKernelLength, clampRate (rate) / 3.0);
    std::size_t length = minimumKernelLength;
    while ((double) length < target)
        length <<= 1;
    return length;
}

std::int32_t SlopeCompensator::toHundredths (double dbPerOctave) noexcept
{
    if (! std::isfinite (dbPerOctave))
        return 0;
    // Clamping to ±1e9 keeps the int32 cast in range.
    const auto limited = std::clamp (dbPerOctave * 100.0, -1.0e9, 1.0e9);
    return (std::int32_t) std::round (limited);
}

double SlopeCompensator::clampRate (double rate) noexcept
{
    if (! std::isfinite (rate))
        return 44100.0;
    return std::clamp (rate, minimumRate, maximumRate);
}

std::vector<double> SlopeCompensator::designTaps (double rate, double slope)
{
    const auto fs = clampRate (rate);
    const auto length = kernelLength (fs);
    std::vector<double> taps (length, 0.0);

    // Slopes smaller than 0.005 dB per octave round to 0 and get the unit impulse.
    if (toHundredths (slope) == 0)
    {
        taps[0] = 1.0;
        return taps;
    }

    // The axis bends smoothly into Nyquist above 0.45 fs, so the target has zero slope there.
    const auto g = 0.45 * fs, w = 0.05 * fs;
    const auto knee = [g, w] (double x)
    {
        // Below g the axis is unchanged; above it u + u² - u³ has slope 1 at u = 0 and 0 at u = 1,
        // so the axis joins smoothly and ends flat at g + w = 0.5 fs.
        if (x <= g)
            return x;
        const auto u = std::clamp ((x - g) / w, 0.0, 1.0);
        return g + w * (u + u * u - u * u * u);
    };
    const auto pivot = knee (pivotFrequency);

    const auto n = std::max (minimumDesignSize, 4 * length);
    std::vector<std::complex<double>> bins (n);
    for (std::size_t i = 0; i < n; ++i)
    {
        // Using min (i, n - i) makes the target real and even; bin i sits at k × fs / n Hz.
        const auto k = std::min (i, n - i);
        const auto t = (double) k * fs / (double) n;
        const auto floored = std::sqrt (t * t + 9.0); // 0 Hz counts as 3 Hz
        // Log amplitude in nepers: octaves from the pivot times dB per octave times ln 10 / 20; at
        // 3 dB per octave, one octave above the pivot (below the knee) gives 3 dB, about 0.345
        // nepers.
        bins[i] = { std::log2 (knee (floored) / pivot) * slope * decibelsToNepers, 0.0 };
    }

    // Real cepstrum, folded onto positive quefrencies: the minimum-phase log spectrum.
    transform (bins.data(), n, true);
    // Doubling quefrencies 1..n/2-1 and zeroing those above n/2 keeps 0 and n/2 once and makes the
    // cepstrum causal, so the exponential of its spectrum is minimum phase.
    for (std::size_t i = 1; i < n / 2; ++i)
        bins[i] *= 2.0;
    for (std::size_t i = n / 2 + 1; i < n; ++i)
        bins[i] = 0.0;
    transform (bins.data(), n, false);
    for (auto& bin : bins)
        bin = std::exp (bin);
    transform (bins.data(), n, true);

    // Taps from three quarters of the length onward get a raised-cosine fade from 1 toward 0 (for
    // 16384 taps, from tap 12288).
    const auto fadeStart = 3 * length / 4;
    for (std::size_t l = 0; l < length; ++l)
    {
        const auto fade = l < fadeStart ? 1.0
                                        : 0.5 + 0.5 * std::cos ((double) (l - fadeStart) * std::numbers::pi / (double) (length - fadeStart));
        taps[l] = bins[l].real() * fade;
    }

    // The truncated kernel's magnitude at 632 Hz is computed directly and divided out, so that
    // frequency passes at unity gain; the 1e-12 floor keeps the division finite.
    const auto c = -2.0 * std::numbers::pi * normalisationFrequency / fs;
    double re = 0.0, im = 0.0;
    for (std::size_t l = 0; l < length; ++l)
    {
        re += taps[l] * std::cos ((double) l * c);
        im += taps[l] * std::sin ((double) l * c);
    }
    const auto gain = std::max (std::hypot (re, im), 1.0e-12);
    for (auto& tap : taps)
        tap /= gain;
    return taps;
}

std::unique_ptr<SlopeCompensator::Kernel> SlopeCompensator::designKernel (double rate, double slope)
{
    const auto taps = designTaps (rate, slope);
    auto kernel = std::make_unique<Kernel>();
    kernel->slopeHundredths = toHundredths (slope);
    // Kernel length / 256, for example 16384 taps give 64 partitions; partitions[0] stays zero
    // because the head runs taps 0..255.
    kernel->partitionCount = taps.size() / blockSize;
    kernel->partitions.resize (kernel->partitionCount);

    for (std::size_t k = 0; k < blockSize; ++k)
        kernel->headTaps[k] = (float) taps[k];

    for (std::size_t j = 1; j < kernel->partitionCount; ++j)
    {
        auto& spectrum = kernel->partitions[j];
        // 256 taps padded with 256 zeros: the 511 outputs of a block times a partition fit 512
        // points without wrapping.
        for (std::size_t k = 0; k < blockSize; ++k)
            spectrum[k] = { (float) taps[j * blockSize + k], 0.0f };
        transform (spectrum.data(), spectrumSize, false);
    }
    return kernel;
}

//==============================================================================
SlopeCompensator::SlopeCompensator() = default;

SlopeCompensator::~SlopeCompensator()
{
    // The designer is joined before the kernels go, because it writes kernelSlots.
    stopDesigner();
    freeKernels();
}

void SlopeCompensator::stopDesigner()
{
    if (designer.joinable())
    {
        {
            // Under the mutex, so the flag cannot slip in between the designer's check and its wait.
            const std::lock_guard<std::mutex> lock (designerMutex);
            stopRequested.store (true);
        }
        designerWake.notify_all();
        designer.join();
    }
    // Cleared after joining so the next designer does not end at once.
    stopRequested.store (false);
}

void SlopeCompensator::requestDesignerStop() noexcept
{
    if (! designer.joinable())
        return;
    {
        const std::lock_guard<std::mutex> lock (designerMutex);
        stopRequested.store (true);
    }
    designerWake.notify_all();
}

void SlopeCompensator::freeKernels() noexcept
{
    kernelSlots.clear();
    delete activeKernel;
    activeKernel = nullptr;
}

void SlopeCompensator::prepare (double rate, bool runThreaded)
{
    // The designer reads sampleRate and kernelSlots, so it ends before either changes.
    stopDesigner();
    freeKernels();

    sampleRate = clampRate (rate);
    threaded = runThreaded;
    activeKernel = designKernel (sampleRate, 0.0).release();
    // Matches the designer's starting value of last, so no kernel is designed until the slope
    // changes.
    requestedSlope.store (0);

    // The delay line takes the same length as every kernel designed at this rate.
    partitionCount = kernelLength (sampleRate) / blockSize;
    delayLine.assign (partitionCount, Spectrum {});
    clearHistory();

    if (threaded)
        designer = std::thread ([this] { designerLoop(); });
}

void SlopeCompensator::setSlope (float dbPerOctave)
{
    const auto limited = std::isfinite (dbPerOctave) ? std::clamp (dbPerOctave, -maximumSlope, maximumSlope) : 0.0f;
    const auto hundredths = toHundredths ((double) limited);

    if (threaded)
    {
        // The designer is woken only when the request actually changes; its wait predicate reads
        // requestedSlope, so a wake sent before it waits is not lost.
        if (requestedSlope.exchange (hundredths) != hundredths)
            designerWake.notify_one();
        return;
    }

    requestedSlope.store (hundredths);
    // Before prepare there are no delay lines a kernel could run on; prepare starts at the unit kernel.
    if (partitionCount == 0 || (activeKernel != nullptr && activeKernel->slopeHundredths == hundredths))
        return;

    auto kernel = designKernel (sampleRate, hundredths / 100.0);
    delete activeKernel;
    activeKernel = kernel.release();
}

void SlopeCompensator::clearHistory() noexcept
{
    historyLeft.fill (0.0f);
    historyRight.fill (0.0f);
    block.fill ({});
    tail.fill (0.0f);
    overlap.fill (0.0f);
    for (auto& spectrum : delayLine)
        spectrum.fill ({});
    blockCount = 0;
    headIndex = 0;
}

std::pair<float, float> SlopeCompensator::filterSample (float left, float right) noexcept
{
    const auto idx = headIndex;
    // The newest sample goes to 255 - idx and 511 - idx; reading 256 values from 255 - idx finds
    // the sample m steps back at 255 - idx + m, from the second copy once m passes idx (idx = 0
    // reads the previous block's last sample at 256).
    historyLeft[blockSize - 1 - idx] = historyLeft[2 * blockSize - 1 - idx] = left;
    historyRight[blockSize - 1 - idx] = historyRight[2 * blockSize - 1 - idx] = right;

    std::pair<float, float> out;
    if (activeKernel == nullptr)
    {
        // With no kernel only the tail remains, which is zero after clearHistory.
        out = { tail[idx], tail[blockSize + idx] };
    }
    else if (activeKernel->slopeHundredths == 0)
    {
        // The unit kernel passes the input through; its tail is never computed.
        out = { left, right };
    }
    else
    {
        const auto* taps = activeKernel->headTaps.data();
        out = { tail[idx] + headFir (taps, historyLeft.data() + (blockSize - 1 - idx)),
                tail[blockSize + idx] + headFir (taps, historyRight.data() + (blockSize - 1 - idx)) };
    }
    block[idx] = { left, right };

    if (++headIndex == blockSize)
    {
        headIndex = 0;
        processCompletedBlock();
    }
    return out;
}

void SlopeCompensator::processCompletedBlock() noexcept
{
    if (threaded)
    {
        // A kernel is adopted only at a block boundary; the carry computed with the old kernel is
        // dropped, while the delay line keeps the input history for the new one.
        if (auto* adopted = kernelSlots.adopt (activeKernel))
        {
            activeKernel = adopted;
            tail.fill (0.0f);
            overlap.fill (0.0f);
            kernelGeneration.fetch_add (1);
        }
    }

    if (activeKernel == nullptr || partitionCount == 0)
        return;

    // This block's spectrum overwrites the oldest of the P cyclic slots.
    auto& slot = delayLine[blockCount % partitionCount];
    std::copy (block.begin(), block.begin() + blockSize, slot.begin());
    std::fill (slot.begin() + blockSize, slot.end(), std::complex<float> {});
    transform (slot.data(), spectrumSize, false);

    if (activeKernel->slopeHundredths != 0)
    {
        const auto count = std::min<std::uint64_t> (partitionCount, activeKernel->partitionCount);
        std::array<const float*, maximumPartitions> inputs {};
        std::array<const float*, maximumPartitions> kernels {};
        for (std::uint64_t i = 1; i < count; ++i)
        {
            // Partition i pairs with the block i - 1 back (i = 1 gives the block just stored),
            // whose product lands in the next block; adding P keeps the unsigned index from
            // wrapping below zero.
            inputs[i] = reinterpret_cast<const float*> (delayLine[(blockCount + partitionCount + 1 - i) % partitionCount].data());
            kernels[i] = reinterpret_cast<const float*> (activeKernel->partitions[i].data());
        }
        multiplyAccumulate (inputs.data(), kernels.data(), count, reinterpret_cast<float*> (accumulator.data()));
        // One inverse transform serves the sum of all partition products.
        transform (accumulator.data(), spectrumSize, true);

        for (std::size_t j = 0; j < blockSize; ++j)
        {
            // The kernel is real, so the real part stays left and the imaginary part right; the
            // first 256 outputs plus the old overlap become the next tail, and the last 256 become
            // the new overlap.
            tail[j] = overlap[j] + accumulator[j].real();
            tail[blockSize + j] = overlap[blockSize + j] + accumulator[j].imag();
            overlap[j] = accumulator[blockSize + j].real();
            overlap[blockSize + j] = accumulator[blockSize + j].imag();
        }
    }

    ++blockCount;
}

//==============================================================================
void SlopeCompensator::designerLoop()
{
    platform::claimAllocatorOnThisThread();
    std::int32_t last = 0; // prepare installed the unit kernel

    for (;;)
    {
        kernelSlots.freeRetired();

        const auto wanted = requestedSlope.load();
        // delivered stays false only when allocation failed; last then stays unchanged, so the
        // next pass designs again after the wait.
        bool delivered = true;
        if (wanted != last)
        {
            std::unique_ptr<Kernel> kernel;
            try
            {
                kernel = designKernel (sampleRate, wanted / 100.0);
            }
            catch (const std::bad_alloc&)
            {
                delivered = false; // try again after the wait
            }

            // Designs of long kernels take time, so stop is checked before anything is offered.
            if (stopRequested.load())
                break;
            // A newer request arrived during the design: this kernel is discarded and the loop
            // designs again without waiting.
            if (requestedSlope.load() != wanted)
                continue;
            if (kernel != nullptr)
                kernelSlots.offer (std::move (kernel));
        }

        {
            std::unique_lock<std::mutex> lock (designerMutex);
            // The wait ends on a stop, a new request or a retired kernel, and otherwise after 20
            // ms.
            designerWake.wait_for (lock, std::chrono::milliseconds (20), [this, wanted]
                                   { return stopRequested.load() || requestedSlope.load() != wanted || kernelSlots.hasRetired(); });
        }

        if (stopRequested.load())
            break;
        if (delivered)
            last = wanted;
    }

    kernelSlots.freeRetired();
}
} // namespace wek::scop
